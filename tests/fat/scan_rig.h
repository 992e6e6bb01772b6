#pragma once
// A CFATDrive whose entries become rows of an in-memory list, as the scan
// command makes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fat/fat_drive.h"
#include "fat/fat_file_system.h"
#include "rows/entry_texts.h"
#include "session/name_filter.h"
#include "session/type_lookup.h"
#include "ui/event_messages.h"
#include "ui/memory_ports.h"

namespace tovane::test {

// Drive number 24 is X, so folders read "X:\...".
inline constexpr uint8_t kDriveX = 24;

struct Row {
  std::string name, folder, size, attributes, key1, key2, key3;
  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.name << " | " << r.folder << " | " << r.size << " | " << r.attributes << " | " << r.key1
             << " | " << r.key2 << " | " << r.key3 << "}";
}

// Sets the stop flag at the n-th step of the progress bar.
class StoppingProgress : public MemoryProgress {
 public:
  explicit StoppingProgress(int64_t at) : at_(at) {}
  void StepIt() override {
    MemoryProgress::StepIt();
    if (steps() == at_) g_stopScan = true;
  }

 private:
  int64_t at_;
};

// Takes what the engine finds into a store as the session does: the
// entries whose names pass the filter.
class StoreSink : public FatEntrySink {
 public:
  StoreSink(FoundStore& store, const std::string& filter) : store_(store), filter_(filter) {}
  void OnEntry(const FatEntry& entry) override {
    if (!filter_.Matches(entry.name)) return;
    FoundEntry e = FatFoundEntry(entry);
    const FileTypeInfo& type = entry.isDirectory ? TypeLookup::ForFolder() : types_.ForFile(entry.name);
    e.type = store_.InternType(type.typeName, type.iconIndex);
    store_.Append(e);
  }

 private:
  FoundStore& store_;
  NameFilter filter_;
  TypeLookup types_;
};

struct ScanRig {
  FoundStore store;
  MemoryProgress progress;
  ScriptedMessages messages;
  EventMessages events{&messages};
  CFATDrive drive;
  StoreSink sink{store, ""};

  ScanRig() {
    g_stopScan = false;
    store.SetVolume({"X:\\", FileSystemKind::Fat16});
  }

  Result Load(VolumeHandle volume) {
    drive.SetDrive(std::move(volume), kDriveX, true, &progress);
    drive.SetEventSink(&events);
    const Result code = drive.LoadFAT();
    store.SetVolume({"X:\\", drive.Type() == FatType::Fat16 ? FileSystemKind::Fat16
                              : drive.Type() == FatType::Fat12 ? FileSystemKind::Fat12 : FileSystemKind::Fat32});
    return code;
  }
  // Rows of the free-cluster scan alone, added to what the list holds.
  void ScanFree() { drive.ScanFreeClusters(sink); }
  // One free cluster's entries, added to the list; false when it cannot
  // be read.
  bool ScanFreeCluster(uint32_t cluster) { return drive.ScanFreeCluster(cluster, sink); }
  // The directory scan, and with `freeScan` the free-cluster scan after it.
  std::vector<Row> Scan(const std::string& filter = "", bool freeScan = false) {
    const StoreVolume volume = store.Volume();
    store.Clear();
    store.SetVolume(volume);
    StoreSink filtered(store, filter);
    drive.ScanDirectories(filtered, store.Folders());
    if (freeScan) drive.ScanFreeClusters(filtered);
    return Rows();
  }
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    EntryTexts texts(store, EntryTexts::For::People);
    const FoundStore::Reader read = store.Read();
    for (size_t i = 0; i < read.Size(); ++i) {
      const auto cell = [&](int column) { return texts.Cell(read, i, column); };
      rows.push_back({cell(kColName), cell(kColFolder), cell(kColSize), cell(kColAttributes), cell(kColKey1),
                      cell(kColKey2), cell(kColKey3)});
    }
    return rows;
  }
  // Every column of every entry, as the list shows them.
  std::vector<std::array<std::string, kColumnCount>> Cells() {
    std::vector<std::array<std::string, kColumnCount>> all;
    EntryTexts texts(store, EntryTexts::For::People);
    const FoundStore::Reader read = store.Read();
    for (size_t i = 0; i < read.Size(); ++i) {
      all.emplace_back();
      for (int c = 0; c < kColumnCount; ++c) all.back()[static_cast<size_t>(c)] = texts.Cell(read, i, c);
    }
    return all;
  }
  // Texts of the messages shown, in order.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& m : messages.Shown())
      if (m.caption != "Tovane") texts.push_back(m.text);
    return texts;
  }
};

inline std::vector<std::string> Names(const std::vector<Row>& rows) {
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.name);
  return names;
}

inline bool HasName(const std::vector<Row>& rows, const std::string& name) {
  return std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.name == name; });
}

}  // namespace tovane::test
