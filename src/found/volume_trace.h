#pragma once
// A trace a volume keeps of a file that may not be listed as a row: a
// change-journal record of its creation, rename or deletion. Traces name a
// file by its record and sequence where the file system has them, and
// the folder it lay in as far as the scan's folders rebuild it.

#include <cstdint>
#include <string>

#include "found/folder_table.h"
#include "found/found_time.h"

namespace tovane {

enum class TraceEvent : uint8_t { Created, Renamed, Deleted };

struct VolumeTrace {
  FoundTime time;
  TraceEvent event = TraceEvent::Created;
  std::string name;
  FolderId folder = kUnknownFolder;
  // The file's record and the sequence it had then (hasRecord: the file
  // system names files so).
  bool hasRecord = false;
  uint64_t record = 0;
  uint16_t sequence = 0;
  // Where the trace was read: its source ("$UsnJrnl:$J") and its place in
  // it (the USN).
  std::string source;
  uint64_t place = 0;
};

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void OnTrace(const VolumeTrace& trace) = 0;
};

}  // namespace tovane
