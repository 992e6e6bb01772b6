#pragma once
// A CFATDrive whose entries become rows of an in-memory list, as the scan
// command makes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/event_messages.h"
#include "fat/fat_drive.h"
#include "rows/row_maker.h"
#include "scan/fat_rows.h"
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

struct ScanRig {
  MemoryFoundList list;
  MemoryText count;
  MemoryProgress progress;
  ScriptedMessages messages;
  EventMessages events{&messages};
  CFATDrive drive;
  RowAppender appender{list, count};
  FatRowSink sink{appender, "", FatDriveRoot(kDriveX)};

  ScanRig() { g_stopScan = false; }

  Result Load(VolumeHandle volume) {
    drive.SetDrive(std::move(volume), kDriveX, true, &progress);
    drive.SetEventSink(&events);
    return drive.LoadFAT();
  }
  // Rows of the free-cluster scan alone, added to what the list holds.
  void ScanFree() { drive.ScanFreeClusters(sink); }
  // One free cluster's entries, added to the list; false when it cannot
  // be read.
  bool ScanFreeCluster(uint32_t cluster) { return drive.ScanFreeCluster(cluster, sink); }
  // The directory scan, and with `freeScan` the free-cluster scan after it.
  std::vector<Row> Scan(const std::string& filter = "", bool freeScan = false) {
    RowAppender rows(list, count);
    rows.Clear();
    FatRowSink filtered(rows, filter, FatDriveRoot(kDriveX));
    drive.ScanDirectories(filtered);
    if (freeScan) drive.ScanFreeClusters(filtered);
    return Rows();
  }
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const auto& r : list.Rows()) {
      const auto& c = r.cells;
      rows.push_back({c[kColName], c[kColFolder], c[kColSize], c[kColAttributes], c[kColKey1], c[kColKey2], c[kColKey3]});
    }
    return rows;
  }
  // Texts of the messages shown, in order (the free-cluster offer left out).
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
