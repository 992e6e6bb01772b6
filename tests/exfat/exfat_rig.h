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

class RecordingSink : public ExfatEntrySink {
 public:
  void OnEntry(const ExfatEntry& entry) override { entries.push_back(entry); }
  std::vector<ExfatEntry> entries;
};

struct ExfatRig {
  ScriptedMessages messages;
  EventMessages events{&messages};
  MemoryProgress progress;
  std::atomic<bool> stop{false};
  ExfatVolume volume;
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

  std::vector<ExfatEntry> Scan() {
    RecordingSink sink;
    EXPECT_EQ(volume.ScanDirectories(sink, &progress), kOk);
    return sink.entries;
  }
  std::vector<ExfatEntry> ScanFree() {
    RecordingSink sink;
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
inline std::string FullName(const ExfatEntry& e) { return e.folder.empty() ? e.name : e.folder + "\\" + e.name; }

inline std::vector<std::string> FullNames(const std::vector<ExfatEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(FullName(e));
  return out;
}

}  // namespace tovane::test
