/*
 * Provides a volume held in a byte vector and a window that shifts offsets into another volume.
 * The window checks a request against its own bounds, adds its start and passes it to the base,
 * which then applies its own checks. Locking, sector size and writability come straight from the
 * base.
 */
#include <cstring>

#include "platform/result_codes.h"
#include "platform/volume.h"

namespace tovane {

MemoryVolume::MemoryVolume(std::vector<uint8_t> bytes, bool writable, uint32_t sectorSize)
    : bytes_(std::move(bytes)), writable_(writable), sectorSize_(sectorSize) {
  path_ = "<memory>";
}

Result MemoryVolume::ReadAt(uint64_t offset, void* buffer, size_t length) {
  // Counted before the checks, so refused reads count too.
  ++readCalls_;
  if (offset > INT64_MAX) return kErrNegativeSeek;
  // Simulates a bad area: with failFrom_ at 1024, 512 bytes read at 512 succeed, while 513 bytes
  // fail.
  if (length > 0 && offset + length > failFrom_) return kErrReadFault;
  // Subtracting avoids a sum that could wrap. An offset equal to the size is refused even for zero
  // bytes.
  if (offset >= bytes_.size() || bytes_.size() - offset < length) return kErrHandleEof;
  if (length > 0) std::memcpy(buffer, bytes_.data() + offset, length);
  return kOk;
}

Result MemoryVolume::WriteAt(uint64_t offset, const void* buffer, size_t length) {
  ++writeCalls_;
  if (!writable_) return kErrAccessDenied;
  if (offset > INT64_MAX) return kErrNegativeSeek;
  // A raw volume cannot grow; writing past its end is a fault.
  if (offset >= bytes_.size() || bytes_.size() - offset < length) return kErrWriteFault;
  if (length > 0) std::memcpy(bytes_.data() + offset, buffer, length);
  return kOk;
}

namespace {

class OffsetVolume : public Volume {
 public:
  OffsetVolume(VolumeHandle base, uint64_t offset, uint64_t size)
      : base_(std::move(base)), offset_(offset), size_(size) {
    // Uses the member, because the parameter `base` has already been moved from.
    path_ = base_->Path();
  }
  Result ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (!Inside(offset, length)) return kErrHandleEof;
    return base_->ReadAt(offset_ + offset, buffer, length);
  }
  Result WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    if (!Inside(offset, length)) return kErrWriteFault;
    return base_->WriteAt(offset_ + offset, buffer, length);
  }
  uint64_t Size() const override { return size_; }
  uint32_t SectorSize() const override { return base_->SectorSize(); }
  bool Writable() const override { return base_->Writable(); }
  Result Lock() override { return base_->Lock(); }
  Result Unlock() override { return base_->Unlock(); }

 private:
  // Every read and write is checked here, so nothing done through the
  // window reaches the base outside it, not even by an offset that wraps.
  bool Inside(uint64_t offset, size_t length) const {
    // Refuses an offset whose sum with offset_ would wrap round to the start of the base.
    if (offset > UINT64_MAX - offset_) return false;
    // A size of zero sets no upper bound here and leaves that to the base. Otherwise, with size
    // 1000, 200 bytes at 900 fail because only 100 remain.
    return size_ == 0 || (offset <= size_ && size_ - offset >= length);
  }
  VolumeHandle base_;
  uint64_t offset_;
  uint64_t size_;
};

}  // namespace

VolumeHandle MakeOffsetVolume(VolumeHandle base, uint64_t offset, uint64_t size) {
  // Zero asks for the rest of the base: 1000 bytes with offset 200 give a window of 800. It stays
  // zero when the base reports no bytes past the offset.
  if (size == 0 && base->Size() > offset) size = base->Size() - offset;
  return std::make_shared<OffsetVolume>(std::move(base), offset, size);
}

}  // namespace tovane
