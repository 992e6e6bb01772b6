#pragma once
// Volumes that behave like awkward devices: ones that record what was
// asked of them, accept only whole large sectors, or fail with a set code.

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/result_codes.h"
#include "platform/volume.h"

namespace tovane::test {

class RecordingVolume : public Volume {
 public:
  struct Request {
    uint64_t offset;
    size_t length;
  };

  explicit RecordingVolume(VolumeHandle base, uint32_t wholeSectors = 0)
      : base_(std::move(base)), wholeSectors_(wholeSectors) {}

  Result ReadAt(uint64_t offset, void* buffer, size_t length) override {
    {
      // The scans read ahead on a thread of their own.
      std::lock_guard lock(mutex_);
      reads_.push_back({offset, length});
    }
    // A device of large sectors refuses anything but whole ones.
    if (wholeSectors_ != 0 && (offset % wholeSectors_ != 0 || length % wholeSectors_ != 0))
      return kErrInvalidParameter;
    return base_->ReadAt(offset, buffer, length);
  }
  Result WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    return base_->WriteAt(offset, buffer, length);
  }
  uint64_t Size() const override { return base_->Size(); }
  uint32_t SectorSize() const override { return base_->SectorSize(); }
  bool Writable() const override { return base_->Writable(); }
  Result Lock() override { return kOk; }
  Result Unlock() override { return kOk; }

  const std::vector<Request>& reads() const { return reads_; }
  void ClearReads() { reads_.clear(); }

 private:
  VolumeHandle base_;
  uint32_t wholeSectors_;
  std::mutex mutex_;
  std::vector<Request> reads_;
};

// Every read and write fails with `code`.
class FaultVolume : public Volume {
 public:
  explicit FaultVolume(Result code) : code_(code) {}
  Result ReadAt(uint64_t, void*, size_t) override { return code_; }
  Result WriteAt(uint64_t, const void*, size_t) override { return code_; }
  uint64_t Size() const override { return 0; }
  uint32_t SectorSize() const override { return 512; }
  bool Writable() const override { return true; }
  Result Lock() override { return kOk; }
  Result Unlock() override { return kOk; }

 private:
  Result code_;
};

}  // namespace tovane::test
