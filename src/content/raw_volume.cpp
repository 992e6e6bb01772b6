/*
 * Answers from the volume alone: Identity reads and hashes its start, while GetDataArea lends out
 * the map sized at construction.
 */
#include "content/raw_volume.h"

#include <algorithm>
#include <vector>

#include "platform/sha256.h"

namespace tovane {
namespace {

constexpr uint64_t kIdentityBytes = uint64_t{64} << 10;

}  // namespace

// volume_ must stay declared before map_, whose sector count is read through it.
RawVolume::RawVolume(VolumeHandle volume) : volume_(std::move(volume)), map_(volume_->Size() / volume_->SectorSize()) {}

RawVolume::~RawVolume() = default;

Result RawVolume::Identity(VolumeIdentity* out) {
  *out = VolumeIdentity{};
  out->size = volume_->Size();
  // Whole sectors only: 1300 bytes in 512-byte sectors give 1024.
  const auto length = static_cast<size_t>(std::min(kIdentityBytes, out->size - out->size % volume_->SectorSize()));
  std::vector<uint8_t> head(length);
  if (length > 0) {
    if (const Result code = volume_->ReadAt(0, head.data(), length); code != kOk) return code;
  }
  Sha256 sha;
  sha.Update(head.data(), head.size());
  out->bootHash = sha.Finish();
  return kOk;
}

Result RawVolume::GetDataArea(DataArea* out) {
  if (volume_->Size() < volume_->SectorSize()) return kErrNotSupported;
  out->clusterBytes = volume_->SectorSize();
  out->lowOffset = 0;
  // Points into this engine, so it must not be used after it.
  out->map = &map_;
  return kOk;
}

}  // namespace tovane
