#pragma once
// Run lists (mapping pairs): where the clusters of a non-resident attribute
// lie on the volume.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovane {

struct DataRun {
  uint64_t vcn = 0;        // first cluster of the run within the attribute
  uint64_t length = 0;     // clusters
  int64_t lcnOffset = 0;   // as stored: relative to the previous run's LCN
  uint64_t lcn = 0;        // absolute; meaningless for a sparse run
  bool sparse = false;     // no clusters on disk: reads as zeros
};

// Decodes one run list. Each run's header byte gives the byte count of its
// length (low four bits) and of its signed LCN offset (high four bits); an
// offset size of 0 makes the run sparse; a zero header byte ends the list.
class RunListDecoder {
 public:
  enum Status { kRun, kEnd, kMalformed };

  // `startVcn` is the lowest VCN of the attribute record the list belongs
  // to; every list starts its LCN from 0.
  RunListDecoder(std::span<const uint8_t> bytes, uint64_t startVcn) : bytes_(bytes), vcn_(startVcn) {}

  // kRun with the next run, kEnd at the end marker (or the end of the
  // bytes), kMalformed for a length of 0, a field wider than 8 bytes, a
  // field past the bytes, or an LCN or VCN that overflows.
  Status Next(DataRun* run);
  uint64_t NextVcn() const { return vcn_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  uint64_t vcn_;
  int64_t lcn_ = 0;
  bool done_ = false;
};

// Decodes a whole list, appending to `runs`. Returns kEnd or kMalformed; at
// most `maxRuns` runs are taken, and kRun is returned when there were more.
RunListDecoder::Status DecodeRunList(std::span<const uint8_t> bytes, uint64_t startVcn, size_t maxRuns,
                                     std::vector<DataRun>* runs);

}  // namespace tovane
