/*
 * Turns packed run-list bytes into runs with absolute cluster numbers. Next carries the byte
 * position, VCN and LCN from call to call, because each stored offset builds on the previous
 * non-sparse run. DecodeRunList drives it to the end; runs appended before a malformed one stay in
 * the vector.
 */
#include "ntfs/run_list.h"

namespace tovane {

RunListDecoder::Status RunListDecoder::Next(DataRun* run) {
  // Malformed input is reported once; later calls return kEnd.
  if (done_) return kEnd;
  if (pos_ >= bytes_.size() || bytes_[pos_] == 0) {
    done_ = true;
    return kEnd;
  }
  const uint8_t header = bytes_[pos_];
  const size_t lengthSize = header & 0x0F;
  const size_t offsetSize = header >> 4;
  if (lengthSize == 0 || lengthSize > 8 || offsetSize > 8 ||
      bytes_.size() - pos_ - 1 < lengthSize + offsetSize) {
    done_ = true;
    return kMalformed;
  }
  const uint8_t* p = &bytes_[pos_ + 1];
  uint64_t length = 0;
  for (size_t i = 0; i < lengthSize; ++i) length |= uint64_t{p[i]} << (8 * i);
  uint64_t raw = 0;
  for (size_t i = 0; i < offsetSize; ++i) raw |= uint64_t{p[lengthSize + i]} << (8 * i);
  // Sign-extend from the top byte of the offset field.
  if (offsetSize > 0 && offsetSize < 8 && (p[lengthSize + offsetSize - 1] & 0x80) != 0)
    raw |= ~uint64_t{0} << (8 * offsetSize);
  // Bytes 11 08 F0 give length 8 and offset 0xF0, extended to -16: after a run at LCN 256, this
  // one starts at 240.
  const auto offset = static_cast<int64_t>(raw);

  if (length == 0 || length > UINT64_MAX - vcn_) {
    done_ = true;
    return kMalformed;
  }
  DataRun out;
  out.vcn = vcn_;
  out.length = length;
  out.sparse = offsetSize == 0;
  if (!out.sparse) {
    // Tested before adding, since signed overflow is undefined.
    if ((offset > 0 && lcn_ > INT64_MAX - offset) || (offset < 0 && lcn_ < INT64_MIN - offset)) {
      done_ = true;
      return kMalformed;
    }
    lcn_ += offset;
    if (lcn_ < 0) {
      done_ = true;
      return kMalformed;
    }
    out.lcnOffset = offset;
    out.lcn = static_cast<uint64_t>(lcn_);
  }
  vcn_ += length;
  pos_ += 1 + lengthSize + offsetSize;
  *run = out;
  return kRun;
}

RunListDecoder::Status DecodeRunList(std::span<const uint8_t> bytes, uint64_t startVcn, size_t maxRuns,
                                     std::vector<DataRun>* runs) {
  RunListDecoder decoder(bytes, startVcn);
  DataRun run;
  // Every run takes at least two bytes, so the list ends within bytes/2 runs.
  for (size_t taken = 0;; ++taken) {
    const auto status = decoder.Next(&run);
    if (status != RunListDecoder::kRun) return status;
    // Checked after decoding, so a list of exactly maxRuns still returns kEnd; the extra run is
    // dropped.
    if (taken == maxRuns) return RunListDecoder::kRun;
    runs->push_back(run);
  }
}

}  // namespace tovane
