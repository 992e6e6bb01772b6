#pragma once
// Where the MFT lies on the volume: the runs of record 0's own $DATA and
// the extents its extension records hold. Nothing of the MFT's records is
// read here but those: the scan streams the MFT through these runs, and
// recovery and the wipe fetch a record by its number through them.

#include <cstdint>
#include <span>
#include <vector>

#include "ntfs/attribute.h"
#include "ntfs/cluster_reader.h"
#include "ntfs/file_record.h"
#include "platform/read_ahead.h"
#include "platform/result_codes.h"

namespace tovane {

inline constexpr const char* kTextMftOverflow = "MFT overflow!!";
inline constexpr const char* kTextExtractReadFailed = "CMFTRecord::ExtractFullMFT#ReadRaw Failed!!";

// The data runs of the MFT.
struct MftRunTable {
  // Runs record 0's own run list may hold; more makes the MFT too
  // fragmented. The lists of its extension records are bounded by their
  // bytes alone, and every run of them is kept.
  static constexpr size_t kMaxRuns = 200;
  std::vector<uint64_t> lengths;  // clusters
  // LCN of each run relative to the previous run of this table (the first
  // relative to 0), whichever extension record the run came from.
  std::vector<int64_t> offsets;
  std::vector<uint64_t> vcns;  // first cluster of the run within the MFT
  uint32_t count = 0;

  void Clear();
  void Add(uint64_t vcn, uint64_t length, uint64_t lcn);
  // The LCN of run `i`, summed from the offsets.
  uint64_t Lcn(uint32_t i) const;
  // Volume byte offset (from the volume start) of MFT byte `offset`; false
  // when no run holds it.
  bool Locate(uint64_t offset, uint32_t clusterSize, uint64_t* volumeOffset) const;
  // Where the MFT's bytes [from, from + length) lie, as ranges of the
  // volume (its start added) in MFT order, each with its MFT offset; parts
  // no run holds are left out.
  struct Segment {
    uint64_t mftOffset;
    ByteRange volume;
  };
  std::vector<Segment> Segments(uint64_t from, uint64_t length, uint32_t clusterSize, uint64_t volumeStart) const;
};

struct MftLayout {
  MftRunTable runs;
  uint64_t dataSize = 0;  // bytes of the MFT's data, as record 0 gives them
  // Record 0's $FILE_NAME, when an extension record holds it (the span
  // points into `nameRecord`).
  std::vector<uint8_t> nameRecord;
  std::span<const uint8_t> fileName;
};

// Reads the MFT's layout from its record 0 (update sequence applied) that
// has been parsed into `parsed`: the runs of its first extent, then those of
// the extents its $ATTRIBUTE_LIST puts in extension records, each fetched
// through the runs known so far. Returns 0 (an MFT of no records when
// record 0 has no non-resident $DATA); kResultTooFragmented for more than
// 200 runs in record 0; kResultValueOutside. A missing or unreadable
// extension record, and runs past what the MFT says it has allocated, are
// shown; what was read stands.
Result ReadMftLayout(std::span<const uint8_t> record0, const ParsedRecord& parsed, uint32_t recordSize,
                     const ClusterReader& clusters, MftLayout* out);

}  // namespace tovane
