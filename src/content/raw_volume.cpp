#include "content/raw_volume.h"

#include <algorithm>
#include <vector>

#include "platform/sha256.h"

namespace tovane {
namespace {

constexpr uint64_t kIdentityBytes = uint64_t{64} << 10;

}  // namespace

class RawVolume::AllSectors : public ClusterMap {
 public:
  explicit AllSectors(uint64_t sectors) : sectors_(sectors) {}
  uint64_t Low() const override { return 0; }
  uint64_t High() const override { return sectors_ == 0 ? 0 : sectors_ - 1; }
  bool IsFree(uint64_t sector) const override { return sector < sectors_; }

 private:
  uint64_t sectors_;
};

RawVolume::RawVolume(VolumeHandle volume)
    : volume_(std::move(volume)), map_(std::make_unique<AllSectors>(volume_->Size() / volume_->SectorSize())) {}

RawVolume::~RawVolume() = default;

Result RawVolume::Identity(VolumeIdentity* out) {
  *out = VolumeIdentity{};
  out->size = volume_->Size();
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
  out->map = map_.get();
  return kOk;
}

}  // namespace tovane
