#include "finding/registry.h"

#include <array>

#include "content/content_finder.h"
#include "content/raw_volume.h"
#include "exfat/exfat_file_system.h"
#include "fat/fat_file_system.h"
#include "finding/engine_with_finders.h"
#include "former/former_finder.h"
#include "ntfs/ntfs_file_system.h"

namespace tovane {
namespace {

constexpr std::array<FileSystemType, 3> kRegistry = {{
    {"NTFS", RecogniseNtfs, NtfsFileSystem::Open},
    {"exFAT", RecogniseExfat, ExfatFileSystem::Open},
    {"FAT", RecogniseFat, FatFileSystem::Open},
}};

constexpr std::array<FinderType, 2> kFinders = {{
    {"former FAT or exFAT volume", FormerVolumeFinder::Open},
    {"content", ContentFinder::Open},
}};

}  // namespace

std::span<const FileSystemType> FileSystemRegistry() { return kRegistry; }

std::span<const FinderType> FinderRegistry() { return kFinders; }

namespace {

// The finders beside an engine, around it as the session drives them.
Result WithFinders(std::unique_ptr<FileSystemEngine> engine, const VolumeHandle& volume, EventSink* events,
                   std::unique_ptr<EngineWithFinders>* out) {
  std::vector<std::unique_ptr<EntryFinder>> finders;
  for (const FinderType& finder : kFinders) {
    std::unique_ptr<EntryFinder> opened;
    // Finders get a bare pointer to the engine; moving the unique_ptr afterwards leaves the engine
    // at the same address, so the pointer stays good. A finder may also return kOk with nothing
    // opened, hence the second test.
    if (finder.open(volume, engine.get(), events, &opened) == kOk && opened) finders.push_back(std::move(opened));
  }
  *out = std::make_unique<EngineWithFinders>(std::move(engine), std::move(finders));
  return kOk;
}

}  // namespace

Result OpenEngineWithFinders(const FileSystemType& type, const VolumeHandle& volume, EventSink* events,
                             std::unique_ptr<EngineWithFinders>* out) {
  std::unique_ptr<FileSystemEngine> engine;
  if (const Result code = type.open(volume, events, &engine); code != kOk) return code;
  return WithFinders(std::move(engine), volume, events, out);
}

Result OpenRawWithFinders(const VolumeHandle& volume, EventSink* events, std::unique_ptr<EngineWithFinders>* out) {
  // The null test must come first, as the sizes are read through the handle. A source of 511 bytes
  // with 512-byte sectors is refused.
  if (!volume || volume->Size() < volume->SectorSize()) return kErrInvalidParameter;
  return WithFinders(std::make_unique<RawVolume>(volume), volume, events, out);
}

Result ProbeVolume(Volume& volume, VolumeProbe* out) {
  *out = VolumeProbe{};
  std::vector<uint8_t> head;
  if (const Result code = ReadVolumeStart(volume, &head); code != kOk) return code;
  // The file systems no engine reads, first: a name-only claim wins the
  // shown name where an engine's boot sector hides it (BitLocker To Go).
  const FileSystemInfo other = ProbeOtherFileSystems(head);
  const bool otherClaims = other.kind != FileSystemKind::Unknown && other.kind != FileSystemKind::Empty;
  if (otherClaims) {
    out->info = other;
    out->claims.push_back(other.kind);
  }
  for (const FileSystemType& type : kRegistry) {
    FileSystemInfo info;
    if (!type.recognise(volume, head, &info)) continue;
    // Only the first claim sets info and type. If NTFS and exFAT both claim, info stays NTFS's and
    // type is cleared after the loop.
    if (out->claims.empty()) {
      out->info = info;
      out->type = &type;
    }
    out->claims.push_back(info.kind);
  }
  if (out->claims.size() > 1) out->type = nullptr;
  out->info.engineReads = out->type != nullptr;
  if (out->claims.empty()) out->info = other;  // Empty or Unknown
  return kOk;
}

Result ProbeFileSystem(Volume& volume, FileSystemInfo* out) {
  VolumeProbe probe;
  const Result code = ProbeVolume(volume, &probe);
  *out = probe.info;
  return code;
}

}  // namespace tovane
