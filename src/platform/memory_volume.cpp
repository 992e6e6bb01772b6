#include <cstring>

#include "platform/result_codes.h"
#include "platform/volume.h"

namespace tovane {

MemoryVolume::MemoryVolume(std::vector<uint8_t> bytes, bool writable, uint32_t sectorSize)
    : bytes_(std::move(bytes)), writable_(writable), sectorSize_(sectorSize) {
  path_ = "<memory>";
}

int MemoryVolume::ReadAt(uint64_t offset, void* buffer, size_t length) {
  ++readCalls_;
  if (offset > INT64_MAX) return kErrNegativeSeek;
  if (length > 0 && offset + length > failFrom_) return kErrReadFault;
  if (offset >= bytes_.size() || bytes_.size() - offset < length) return kErrHandleEof;
  if (length > 0) std::memcpy(buffer, bytes_.data() + offset, length);
  return kOk;
}

int MemoryVolume::WriteAt(uint64_t offset, const void* buffer, size_t length) {
  ++writeCalls_;
  if (!writable_) return kErrAccessDenied;
  if (offset > INT64_MAX) return kErrNegativeSeek;
  // A raw volume cannot grow; writing past its end is a fault.
  if (offset >= bytes_.size() || bytes_.size() - offset < length) return kErrWriteFault;
  if (length > 0) std::memcpy(bytes_.data() + offset, buffer, length);
  return kOk;
}

}  // namespace tovane
