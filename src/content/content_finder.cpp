/*
 * Finds files by their content in the space a volume's cluster map calls free, and offers them as
 * entries that can be read, copied, wiped and described. Scan turns each detection into a
 * FoundEntry whose ContentKey, an offset and a length, is what the later calls work from. Area
 * supplies the cluster map, either the engine's or one covering the whole volume when there is no
 * engine. ReadEntry and WipeEntry first ask StillThere whether a known head still stands at the
 * offset. WipeEntry also needs the writable handle given to BeginWipe, which EndWipe lets go.
 */
#include "content/content_finder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "content/content_search.h"
#include "content/raw_volume.h"
#include "platform/recoverability.h"

namespace tovane {
namespace {

// File names count in these units whatever the volume's own sector size is.
constexpr uint64_t kNameSector = 512;
constexpr size_t kCopyBytes = size_t{1} << 20;
// The sample read to measure the speed.
constexpr uint64_t kSampleBytes = uint64_t{32} << 20;

// 1000 with a step of 512 gives 1024, and 1024 stays. The step must not be 0, which is why callers
// raise the sector size to at least 1.
uint64_t AlignUp(uint64_t value, uint64_t step) { return value % step == 0 ? value : value + (step - value % step); }

// `std::get` throws when the entry holds another kind of key, so Owns must be true before this is
// called.
const ContentKey& KeyOf(const FoundEntry& entry) { return std::get<ContentKey>(entry.key); }

}  // namespace

std::string ContentFileName(uint64_t offset, ContentKind kind) {
  char number[32];
  // Offset 1048576 is unit 2048 and gives `f0002048.` followed by the kind's extension. Seven
  // digits is the least width, and larger numbers simply run longer.
  std::snprintf(number, sizeof number, "f%07llu.", static_cast<unsigned long long>(offset / kNameSector));
  return number + std::string(ContentKindExtension(kind));
}

Result ContentFinder::Open(VolumeHandle volume, FileSystemEngine* engine, EventSink* events,
                           std::unique_ptr<EntryFinder>* out) {
  out->reset();
  // Nothing to search is not an error: the result is kOk with `out` empty, so a caller has to test
  // the pointer as well as the code.
  if (!volume || volume->Size() == 0) return kOk;
  *out = std::make_unique<ContentFinder>(std::move(volume), engine, events);
  return kOk;
}

ContentFinder::ContentFinder(VolumeHandle volume, FileSystemEngine* engine, EventSink* events)
    : volume_(std::move(volume)), engine_(engine), events_(events) {
  // A volume without a file system that could be read: every sector counts
  // as free.
  if (engine_ == nullptr) whole_ = std::make_unique<WholeVolumeMap>(volume_->Size() / volume_->SectorSize());
}

ContentFinder::~ContentFinder() = default;

bool ContentFinder::Owns(const FoundEntry& entry) const { return std::holds_alternative<ContentKey>(entry.key); }

Result ContentFinder::Area(DataArea* out) {
  // Without an engine each sector is a cluster of its own, counted from the volume's first byte.
  if (whole_) {
    out->clusterBytes = volume_->SectorSize();
    out->lowOffset = 0;
    out->map = whole_.get();
    return kOk;
  }
  const Result code = engine_->GetDataArea(out);
  // Callers divide by the cluster size and dereference the map without testing them, so an area
  // lacking either is turned away here.
  if (code == kOk && (out->map == nullptr || out->clusterBytes == 0)) return kErrNotSupported;
  return code;
}

// Tallies each cluster the range touches with just the bytes that overlap it. With 4096-byte
// clusters from offset 0, a file at 6144 of 4096 bytes touches clusters 1 and 2 (counted from the
// map's lowest) with 2048 bytes each.
Recoverability ContentFinder::Judge(const DataArea& area, uint64_t offset, uint64_t length) const {
  ClusterTally tally;
  const ClusterMap& map = *area.map;
  const uint64_t size = volume_->Size();
  Recoverability past;
  if (offset + length > size) past.ranOffEnd = true;
  // Before the data area the subtraction below would wrap, and with length 0 the last byte would
  // lie before the first; both get the verdict of an empty tally.
  if (offset < area.lowOffset || length == 0) return tally.Judge();
  const uint64_t cb = area.clusterBytes;
  const uint64_t first = (offset - area.lowOffset) / cb + map.Low();
  const uint64_t last = (offset + length - 1 - area.lowOffset) / cb + map.Low();
  // Bounded by the range's clusters.
  for (uint64_t c = first; c <= last; ++c) {
    const uint64_t from = std::max(offset, area.lowOffset + (c - map.Low()) * cb);
    const uint64_t to = std::min(offset + length, area.lowOffset + (c - map.Low() + 1) * cb);
    // Clusters beyond the map count as in use, and the map is not asked about them.
    const bool used = c > map.High() || !map.IsFree(c);
    tally.Add(1, used ? 1 : 0, used ? to - from : 0, to - from);
  }
  Recoverability r = tally.Judge();
  r.ranOffEnd = past.ranOffEnd;
  return r;
}

Result ContentFinder::Scan(ScanDepth depth, ScanContext& context) {
  // Other depths succeed without finding anything, so this finder can be run alongside others at
  // any depth.
  if (depth != ScanDepth::Content) return kOk;
  DataArea area;
  if (const Result code = Area(&area); code != kOk) return code;
  const ContentLimits limits = context.contentLimits ? *context.contentLimits : ContentLimits{};
  std::array<FolderId, kLastContentKind + 1> folders{};
  const auto folderOf = [&](ContentKind kind) {
    FolderId& id = folders[static_cast<size_t>(kind)];
    // 0 stands for a folder not yet added, so a kind gets its folder only when its first file is
    // reported.
    if (id == 0) id = context.folders.Add(kContentFolder, ContentKindExtension(kind));
    return id;
  };
  ContentSearch search(*volume_, area, std::max<uint32_t>(volume_->SectorSize(), 512));
  const uint64_t total = search.FreeBytes();
  const auto started = std::chrono::steady_clock::now();
  // Set back by a second so that the first report is not held up by the 200 ms limit below.
  auto toldAt = started - std::chrono::seconds(1);
  if (context.progress != nullptr) context.progress->SetRange(0, 1000);
  const auto progress = [&](uint64_t done, uint64_t all) {
    const auto now = std::chrono::steady_clock::now();
    // Reports closer together than 200 ms are dropped, except the one that reaches the end.
    if (now - toldAt < std::chrono::milliseconds(200) && done < all) return;
    toldAt = now;
    const double seconds = std::chrono::duration<double>(now - started).count();
    const uint64_t speed = seconds > 0 ? static_cast<uint64_t>(static_cast<double>(done) / seconds) : 0;
    const uint64_t left = speed > 0 ? (all - std::min(done, all)) / speed : 0;
    // In thousandths, to match the range set above: 512 MiB done of 2 GiB is position 250.
    if (context.progress != nullptr && all > 0) context.progress->SetPosition(static_cast<int64_t>(done * 1000 / all));
    if (context.counters != nullptr) context.counters->SetBytes(done, all, speed, left);
  };
  const auto found = [&](uint64_t offset, Detection& d) {
    if (d.length < limits.minBytes) return;
    // The pixel limit applies only when a size is known, and to the longer side; a picture with
    // both sides 0 is kept.
    if (IsPictureKind(d.facts.kind) && (d.facts.width != 0 || d.facts.height != 0) &&
        std::max(d.facts.width, d.facts.height) < limits.minPixels)
      return;
    FoundEntry entry;
    entry.key = ContentKey{offset, d.length};
    entry.parent = folderOf(d.facts.kind);
    entry.name = ContentFileName(offset, d.facts.kind);
    entry.size = d.length;
    entry.times.modified = d.made;
    entry.notes = d.broken ? kNoteDataBroken : 0;
    entry.state = Judge(area, offset, d.length);
    // Moved last, since the kind is still needed above for the folder, the name and the notes'
    // neighbours.
    entry.content = std::move(d.facts);
    context.found.OnFound(entry);
  };
  const auto failed = [this](Result code) { ReportIo(events_, code); };
  progress(0, total);
  const Result code = search.Run(found, progress, failed, context.stop);
  toldAt = started - std::chrono::seconds(1);
  // A stopped scan must not show as complete, so the final report is left out.
  if (!context.Stopped()) progress(total, total);
  return code;
}

Result ContentFinder::Estimate(bool measure, FinderEstimate* out) {
  *out = FinderEstimate{};
  DataArea area;
  if (const Result code = Area(&area); code != kOk) return code;
  ContentSearch search(*volume_, area, 512);
  out->bytes = search.FreeBytes();
  if (!measure) return kOk;
  // A sample from the middle of the volume, read as the search reads.
  const uint64_t size = volume_->Size();
  const uint64_t sample = std::min(kSampleBytes, size);
  // Too small to time. The estimate then holds the byte count alone, as it does when a sample read
  // fails.
  if (sample < 4096) return kOk;
  const uint64_t at = (size / 2) - (size / 2) % 4096;
  // Start and length are both multiples of 4096. A volume of 10000 bytes is sampled at 4096, where
  // 5904 bytes remain and 4096 are read.
  const uint64_t length = std::min(sample, size - at) / 4096 * 4096;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(length, uint64_t{4} << 20)));
  const auto started = std::chrono::steady_clock::now();
  for (uint64_t done = 0; done < length; done += buffer.size()) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
    if (volume_->ReadAt(at + done, buffer.data(), take) != kOk) return kOk;
  }
  // The floor of a millisecond keeps a very fast sample from dividing by zero.
  const double seconds = std::max(1e-3, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  out->bytesPerSecond = static_cast<uint64_t>(static_cast<double>(length) / seconds);
  // The added second covers the remainder dropped by the division: 250 bytes at 100 a second give
  // 3.
  out->seconds = out->bytesPerSecond > 0 ? out->bytes / out->bytesPerSecond + 1 : 0;
  return kOk;
}

bool ContentFinder::StillThere(const FoundEntry& entry) {
  const ContentKey& key = KeyOf(entry);
  const uint64_t size = volume_->Size();
  // The offset is compared first so the subtraction can't wrap. A file shorter than a head needs
  // only its own length before the volume's end.
  if (key.offset >= size || key.length == 0 || size - key.offset < std::min<uint64_t>(key.length, kHeadBytes))
    return false;
  // Starts as zeros, so near the volume's end the part of the head that can't be read is still
  // defined.
  std::array<uint8_t, 512> sector{};
  const auto want = static_cast<size_t>(std::min<uint64_t>(sector.size(), size - key.offset));
  if (volume_->ReadAt(key.offset, sector.data(), want) != kOk) return false;
  const std::span<const uint8_t, kHeadBytes> head(sector.data(), kHeadBytes);
  // A head of any known kind is enough. The entry's own kind and the bytes after the head are not
  // compared.
  for (const Detector& d : Detectors())
    if (d.looks(head)) return true;
  return false;
}

Result ContentFinder::ReadEntry(const FoundEntry& entry, EntryData* data) {
  if (!Owns(entry)) return kErrInvalidParameter;
  if (!StillThere(entry)) return kResultVolumeChanged;
  *data = EntryData{};
  data->size = KeyOf(entry).length;
  // 0 stays in place when the found time can't be turned into one for restoring.
  data->times.lastWrite = 0;
  uint64_t utc = 0;
  if (FoundTimeForRestore(entry.times.modified, &utc)) data->times.lastWrite = utc;
  return kOk;
}

Result ContentFinder::CopyData(const FoundEntry& entry, const EntryData&, DataSink& out, Progress* progress) {
  if (!Owns(entry)) return kErrInvalidParameter;
  const ContentKey& key = KeyOf(entry);
  const uint64_t size = volume_->Size();
  const uint32_t sector = std::max<uint32_t>(volume_->SectorSize(), 1);
  std::vector<uint8_t> buffer(kCopyBytes);
  // Whole sectors are read (raw devices read nothing less); the file's own
  // bytes are written. What lies past the volume's end was never there.
  for (uint64_t done = 0; done < key.length && key.offset + done < size;) {
    const uint64_t want = std::min<uint64_t>(kCopyBytes, key.length - done);
    // A file of 1000 bytes on 512-byte sectors reads 1024 and writes 1000. The rounded read must
    // fit the buffer, so kCopyBytes has to remain a multiple of the sector size.
    const uint64_t read = std::min(AlignUp(want, sector), size - (key.offset + done));
    if (const Result code = volume_->ReadAt(key.offset + done, buffer.data(), static_cast<size_t>(read)); code != kOk)
      return code;
    const auto take = static_cast<size_t>(std::min(want, read));
    if (const Result code = out.Write(buffer.data(), take); code != kOk) return code;
    if (progress != nullptr) progress->Advance(static_cast<int64_t>(take));
    done += take;
  }
  // Also reached when the volume ends before the file does, so success can mean fewer bytes than
  // the key's length.
  return kOk;
}

Result ContentFinder::CopyStream(const FoundEntry&, const std::string&, DataSink&) { return kErrNotSupported; }

Result ContentFinder::BeginWipe(VolumeHandle writable) {
  // WipeEntry refuses to run while this is empty. Checks before a wipe still read through
  // `volume_`.
  writable_ = std::move(writable);
  return kOk;
}

void ContentFinder::EndWipe(VolumeHandle) { writable_.reset(); }

Result ContentFinder::WipeEntry(const FoundEntry& entry, Progress* progress) {
  if (!Owns(entry) || !writable_) return kErrInvalidParameter;
  if (!StillThere(entry)) return kResultRecordUnusable;
  DataArea area;
  if (const Result code = Area(&area); code != kOk) return code;
  const ContentKey& key = KeyOf(entry);
  const uint64_t size = writable_->Size();
  const uint64_t sector = std::max<uint32_t>(writable_->SectorSize(), 1);
  // The rest of the last sector is zeroed too: offset 4096 with length 1000 ends at 5096 and is
  // wiped up to 5120, but not past the volume's end.
  const uint64_t end = std::min(AlignUp(key.offset + key.length, sector), size);
  const uint64_t cb = area.clusterBytes;
  const ClusterMap& map = *area.map;
  // Capped at 1 MiB, so a larger cluster is written in several pieces by the inner loop.
  std::vector<uint8_t> zeros(static_cast<size_t>(std::min<uint64_t>(cb, kCopyBytes)), 0);
  if (key.offset < area.lowOffset) return kResultRecordUnusable;
  // Cluster by cluster: a cluster in use now holds another file's bytes and
  // is never written.
  for (uint64_t c = (key.offset - area.lowOffset) / cb + map.Low(); c <= map.High(); ++c) {
    const uint64_t clusterAt = area.lowOffset + (c - map.Low()) * cb;
    if (clusterAt >= end) break;
    // Skipping is not an error: the remaining free clusters are still wiped, the result is kOk,
    // and progress does not advance for the skipped ones.
    if (!map.IsFree(c)) continue;
    uint64_t from = std::max(key.offset, clusterAt);
    const uint64_t to = std::min(end, clusterAt + cb);
    while (from < to) {
      const auto take = static_cast<size_t>(std::min<uint64_t>(to - from, zeros.size()));
      if (const Result code = writable_->WriteAt(from, zeros.data(), take); code != kOk) return code;
      from += take;
    }
    // `from` has moved on to `to` by now, so the start is worked out again.
    if (progress != nullptr) progress->Advance(static_cast<int64_t>(to - std::max(key.offset, clusterAt)));
  }
  return kOk;
}

Result ContentFinder::Describe(const FoundEntry& entry, const FolderMarkers&, EntryDescription* out) {
  if (!Owns(entry)) return kErrInvalidParameter;
  DataArea area;
  if (const Result code = Area(&area); code != kOk) return code;
  const ContentKey& key = KeyOf(entry);
  *out = EntryDescription{};
  out->places.emplace_back("content_offset", key.offset);
  out->places.emplace_back("content_length", key.length);
  DescribedStream stream;
  stream.bytes = key.length;
  if (key.length > 0 && key.offset >= area.lowOffset) {
    const ClusterMap& map = *area.map;
    const uint64_t cb = area.clusterBytes;
    const uint64_t first = (key.offset - area.lowOffset) / cb + map.Low();
    // Cut to the map's last cluster, since IsFree is asked for each one up to here.
    const uint64_t last = std::min(map.High(), (key.offset + key.length - 1 - area.lowOffset) / cb + map.Low());
    // Ranges of clusters all free or all in use, in order.
    for (uint64_t c = first; c <= last; ++c) {
      const bool used = !map.IsFree(c);
      DescribedRange* back = stream.ranges.empty() ? nullptr : &stream.ranges.back();
      // A range is all free or all in use, so `inUse` is 0 or equals `count`, and testing it tells
      // which. Two free clusters, two in use and one free give three ranges.
      if (back != nullptr && (back->inUse > 0) == used) {
        ++back->count;
        back->inUse += used ? 1 : 0;
      } else {
        stream.ranges.push_back({c, 1, used ? 1u : 0u, {}});
      }
    }
  }
  // Added even when there are no ranges, so the stream's length is still reported.
  out->streams.push_back(std::move(stream));
  return kOk;
}

}  // namespace tovane
