#pragma once
// An ExfatVolume on an in-memory or file volume, with a sink that records
// what the scans hand it and messages that are only kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ui/event_messages.h"
#include "exfat/exfat_volume.h"
#include "platform/result_codes.h"
#include "platform/volume.h"
#include "ui/memory_ports.h"

namespace tovane::test {

// A set a scan listed, with the path of its folder below the root as the
// scan placed it (empty in the root, and for a set whose folder is unknown).
struct ExfatFound : ExfatEntry {
  std::string folder;
};

class RecordingSink : public ExfatEntrySink {
 public:
  explicit RecordingSink(const FolderTable& folders) : folders_(folders) {}
  void OnEntry(const ExfatEntry& entry) override {
    ExfatFound found{entry, {}};
    if (!entry.folderUnknown) found.folder = folders_.Path(entry.parent, {"<?>", "<?>", "<?>"});
    entries.push_back(std::move(found));
  }
  std::vector<ExfatFound> entries;

 private:
  const FolderTable& folders_;
};

struct ExfatRig {
  ScriptedMessages messages;
  EventMessages events{&messages};
  MemoryProgress progress;
  std::atomic<bool> stop{false};
  ExfatVolume volume;
  FolderTable folders;
  std::shared_ptr<MemoryVolume> memory;

  explicit ExfatRig(VolumeHandle v) {
    volume.SetVolume(std::move(v));
    volume.SetEventSink(&events);
    volume.SetStopFlag(&stop);
  }
  explicit ExfatRig(std::vector<uint8_t> bytes, bool writable = false, uint32_t sectorSize = 512)
      : memory(std::make_shared<MemoryVolume>(std::move(bytes), writable, sectorSize)) {
    volume.SetVolume(memory);
    volume.SetEventSink(&events);
    volume.SetStopFlag(&stop);
  }

  std::vector<ExfatFound> Scan() {
    RecordingSink sink(folders);
    EXPECT_EQ(volume.ScanDirectories(sink, folders, &progress), kOk);
    return sink.entries;
  }
  std::vector<ExfatFound> ScanFree() {
    RecordingSink sink(folders);
    EXPECT_EQ(volume.ScanFreeClusters(sink, &progress), kOk);
    return sink.entries;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& m : messages.Shown()) texts.push_back(m.text);
    return texts;
  }
};

// Seconds since 1970 of a UTC calendar time, by the standard library's
// calendar: a route independent of the engine's own.
inline int64_t UnixSeconds(int y, int mo, int d, int h, int mi, int s) {
  namespace c = std::chrono;
  const c::sys_days date{c::year{y} / c::month{static_cast<unsigned>(mo)} / c::day{static_cast<unsigned>(d)}};
  return date.time_since_epoch().count() * int64_t{86400} + h * 3600 + mi * 60 + s;
}

// "folder\name", or the name alone in the root.
inline std::string FullName(const ExfatFound& e) { return e.folder.empty() ? e.name : e.folder + "\\" + e.name; }

inline std::vector<std::string> FullNames(const std::vector<ExfatFound>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(FullName(e));
  return out;
}

}  // namespace tovane::test
