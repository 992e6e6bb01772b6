#pragma once
// What of a record's data the volume still holds: the clusters of its
// non-resident streams (every $DATA, named ones too, and a folder's index
// allocation) judged against the volume's $Bitmap as the scan read it. A
// resident stream lies in the record itself and is always whole.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ntfs/attribute.h"
#include "ntfs/run_list.h"
#include "ntfs/stream_layout.h"
#include "platform/allocation_map.h"
#include "platform/recoverability.h"

namespace tovane {

// Whether streams of this attribute type hold an entry's data.
bool HoldsEntryData(uint32_t type);

// The bytes of a stream that recovery reads from its clusters: up to its
// initialized size (zeros follow), or the data size of a compressed or
// encrypted stream, whose clusters hold the data in another form.
uint64_t StreamReadLimit(uint16_t flags, uint64_t dataSize, uint64_t initializedSize);

// The runs of a gathered stream whose clusters recovery reads: those that
// hold its bytes below StreamReadLimit, the last of them cut there (holes
// stay: they read as zeros). Clusters past the initialized size are never
// read, whoever holds them now.
std::vector<DataRun> ReadRuns(const StreamLayout& layout, uint32_t clusterSize);

// Runs of clusters of `from` bytes as runs of clusters of `to` bytes: every
// cluster of the new size that holds a byte of them.
std::vector<DataRun> ScaleRuns(const std::vector<DataRun>& runs, uint32_t from, uint32_t to);

// Adds the clusters of `run` that hold the stream's bytes below `limit`.
void TallyRun(const DataRun& run, uint64_t limit, uint32_t clusterSize, const AllocationMap& map,
              ClusterTally* tally);

// The state of an entry's data adds up two tallies: its content (the
// unnamed $DATA, or a folder's $I30 index allocation) decides, and the other
// streams (named $DATA, other indexes) can only make a whole entry partly
// overwritten. A file whose content is gone stays overwritten however
// whole a small resident stream beside it is.
struct RecordTally {
  ClusterTally content;
  ClusterTally others;
  Recoverability Judge() const;
};

// The state of a record's data from its own attributes alone (update
// sequence applied): a stream whose first extent lies in an extension
// record is not counted. Unknown when the map is not loaded.
Recoverability JudgeRecordData(std::span<const uint8_t> record, uint32_t clusterSize, const AllocationMap& map);

// One stream of a record that holds its data, gathered whole.
struct RecordStream {
  uint32_t type = 0;
  std::string name;  // UTF-8; empty for the unnamed $DATA
  StreamLayout layout;
  // The entry's content: the unnamed $DATA, or a folder's $I30.
  bool IsContent() const;
};

// The state of streams gathered whole (with their extension records).
Recoverability JudgeStreams(std::span<const RecordStream> streams, uint32_t clusterSize, const AllocationMap& map);

}  // namespace tovane
