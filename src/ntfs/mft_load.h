#pragma once
// Reading the MFT into memory from its record 0: the runs of record 0's own
// $DATA, then the extents its extension records hold, into one buffer; and
// the table of those runs, which finds any record on the volume again.

#include <cstdint>
#include <span>
#include <vector>

#include "ntfs/attribute.h"
#include "ntfs/cluster_reader.h"
#include "ntfs/file_record.h"
#include "platform/byte_vector.h"
#include "platform/result_codes.h"

namespace tovane {

// Texts the load shows (in English, as the engine always showed them).
inline constexpr const char* kTextAllocationTooLarge =
    "Allocation size is too large ( > 1GB). The MFT record may be corrupted.";
inline constexpr const char* kTextAllocationFailed = "Failed to allocate memory. The MFT appears to be too large.";
inline constexpr const char* kTextMftOverflow = "MFT overflow!!";
inline constexpr const char* kTextExtractReadFailed = "CMFTRecord::ExtractFullMFT#ReadRaw Failed!!";

// Largest value the MFT load reads into memory.
inline constexpr uint64_t kMaxAttributeValue = 0x40000000;

// The data runs of the MFT, kept for the wipe to find a record on disk.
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
};

// What the load of the MFT leaves.
struct MftData {
  ByteVector bytes;         // the MFT as read; what no read filled is zeros
  uint64_t length = 0;      // its data size, at most bytes.size()
  MftRunTable runs;
  // Record 0's $FILE_NAME, when an extension record holds it (the span the
  // caller gets points into `nameRecord`).
  std::vector<uint8_t> nameRecord;
  std::span<const uint8_t> fileName;
};

// Reads the MFT whose record 0 (update sequence applied) has been parsed
// into `parsed`. Returns 0; kErrFileNotFound when its allocation is above
// 1 GiB; kErrOutOfMemory; kResultTooFragmented for more than 200 runs in
// record 0; kResultValueOutside. Read problems are shown and end the
// reading, but do not fail the load: what was read stands.
Result LoadMft(std::span<const uint8_t> record0, const ParsedRecord& parsed, uint32_t recordSize,
               const ClusterReader& clusters, MftData* out);

}  // namespace tovane
