/*
 * Identifies a volume by its size, its serial and a SHA-256 of its first 512 bytes, with the
 * changing ranges blanked so that ordinary use leaves the hash alone.
 */
#include "found/volume_identity.h"

#include <algorithm>
#include <vector>

#include "platform/le_reader.h"
#include "platform/sha256.h"

namespace tovane {

Result BootSectorIdentity(Volume& volume, size_t serialAt, size_t serialBytes,
                          std::initializer_list<std::pair<size_t, size_t>> changing, VolumeIdentity* out) {
  constexpr size_t kBoot = 512;
  *out = VolumeIdentity{};
  out->size = volume.Size();
  // A volume of larger sectors is read a whole sector at a time.
  std::vector<uint8_t> sector(std::max<size_t>(kBoot, volume.SectorSize()));
  if (const Result code = volume.ReadAt(0, sector.data(), sector.size()); code != kOk) return code;
  sector.resize(kBoot);
  // The serial is read before the ranges are zeroed, so one of them may cover it. `serialBytes`
  // must not exceed 8; bytes 78 56 34 12 give 0x12345678.
  for (size_t i = 0; i < serialBytes && serialAt + i < kBoot; ++i) out->serial |= uint64_t{sector[serialAt + i]} << (8 * i);
  // Ranges are clipped to the sector: offset 510 with length 4 clears two bytes.
  for (const auto& [at, length] : changing)
    if (at < kBoot) std::fill_n(sector.begin() + static_cast<ptrdiff_t>(at), std::min(length, kBoot - at), uint8_t{0});
  Sha256 sha;
  sha.Update(sector.data(), sector.size());
  out->bootHash = sha.Finish();
  return kOk;
}

}  // namespace tovane
