#pragma once
// The exFAT scans' entries made rows: each one that passes the name filter,
// with what recovery will have to guess said in the row.

#include <algorithm>
#include <string>

#include "exfat/exfat_entry.h"
#include "exfat/exfat_volume.h"
#include "rows/row_format.h"
#include "rows/row_maker.h"
#include "scan/row_appender.h"

namespace tovane {

// True when the data of `entry`, read by `rule`, is a guess: the next-free-
// clusters rule over more than one cluster (a single cluster is the first
// cluster whatever the rule).
inline bool ExfatDataGuessed(ExfatDataRule rule, const ExfatEntry& entry, uint32_t bytesPerCluster) {
  const uint64_t valid = std::min(entry.validDataLength, entry.dataLength);
  return rule == ExfatDataRule::NextFree && bytesPerCluster != 0 && valid > bytesPerCluster;
}

class ExfatRowSink : public ExfatEntrySink {
 public:
  ExfatRowSink(ExfatVolume& volume, RowAppender& rows, const std::string& filter, std::string driveRoot)
      : volume_(volume), rows_(rows), filter_(filter), maker_(std::move(driveRoot)) {}
  void OnEntry(const ExfatEntry& entry) override {
    if (!filter_.Matches(entry.name)) return;
    const bool guessed = !entry.isDirectory && ExfatDataGuessed(volume_.DataRule(entry), entry, volume_.BytesPerCluster());
    rows_.Append(maker_.Exfat(entry, guessed));
  }

 private:
  ExfatVolume& volume_;
  RowAppender& rows_;
  NameFilter filter_;
  RowMaker maker_;
};

}  // namespace tovane
