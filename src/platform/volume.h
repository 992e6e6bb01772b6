#pragma once
// An open raw volume: a block device, an image file, or on Windows a drive's
// device path (\\.\X:). Reads and writes are positioned at 64-bit byte
// offsets; the engines keep them at multiples of the sector size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/result_codes.h"

namespace tovane {

enum class VolumeAccess { ReadOnly, ReadWrite };

class Volume {
 public:
  virtual ~Volume() = default;

  // Reads exactly `length` bytes at `offset`. Returns 0, a system error, or
  // kErrHandleEof when the volume ends before the last byte.
  virtual Result ReadAt(uint64_t offset, void* buffer, size_t length) = 0;
  // Writes exactly `length` bytes at `offset`; 0 or a system error.
  virtual Result WriteAt(uint64_t offset, const void* buffer, size_t length) = 0;

  // Size in bytes, or 0 where the system cannot tell (Wine answers the disk
  // size requests with "not supported"; callers then go by the boot sector).
  virtual uint64_t Size() const = 0;
  // Logical sector size; 512 where the system cannot tell.
  virtual uint32_t SectorSize() const = 0;
  virtual bool Writable() const = 0;

  // Exclusive use of the volume for a wipe: the file system's volume lock on
  // Windows, an exclusive open of a block device or a lock of an image file
  // on POSIX. 0 or a system error (kErrAccessDenied: in use).
  virtual Result Lock() = 0;
  virtual Result Unlock() = 0;

  const std::string& Path() const { return path_; }

 protected:
  std::string path_;
};

using VolumeHandle = std::shared_ptr<Volume>;

// Opens an image file, a block device, or (Windows) a drive path "\\.\X:".
// Returns 0 and the volume, or a system error.
Result OpenVolume(const std::string& path, VolumeAccess access, VolumeHandle* out);

// A window onto part of another volume: a partition inside a disk image.
// Offsets are relative to `offset`; `size` 0 means up to the base's end.
VolumeHandle MakeOffsetVolume(VolumeHandle base, uint64_t offset, uint64_t size = 0);

// A volume held in memory: tests and fuzzers run the engines on it.
class MemoryVolume : public Volume {
 public:
  explicit MemoryVolume(std::vector<uint8_t> bytes, bool writable = false,
                        uint32_t sectorSize = 512);

  Result ReadAt(uint64_t offset, void* buffer, size_t length) override;
  Result WriteAt(uint64_t offset, const void* buffer, size_t length) override;
  uint64_t Size() const override { return bytes_.size(); }
  uint32_t SectorSize() const override { return sectorSize_; }
  bool Writable() const override { return writable_; }
  Result Lock() override { return kOk; }
  Result Unlock() override { return kOk; }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  // Reads at or after this offset fail with kErrReadFault (a bad area).
  void FailReadsFrom(uint64_t offset) { failFrom_ = offset; }
  uint64_t readCalls() const { return readCalls_; }
  uint64_t writeCalls() const { return writeCalls_; }

 private:
  std::vector<uint8_t> bytes_;
  bool writable_;
  uint32_t sectorSize_;
  uint64_t failFrom_ = UINT64_MAX;
  uint64_t readCalls_ = 0;
  uint64_t writeCalls_ = 0;
};

}  // namespace tovane
