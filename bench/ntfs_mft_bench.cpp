// ntfs_mft_bench: how fast CNTFSDrive loads a large MFT and answers the scan.
//
//   ntfs_mft_bench make OUT TEMPLATE RECORDS
//       Writes OUT, an NTFS image whose MFT holds RECORDS records: the records
//       of TEMPLATE (a small volume made by mkntfs and libntfs-3g) replicated
//       block after block, each copy's parent references moved into its own
//       block so that every copy keeps its folder tree, and every replicated
//       record marked deleted, so that each one costs a full parse and a
//       parent walk. The MFT is one run placed behind the template's clusters.
//   ntfs_mft_bench run IMAGE
//       Loads the MFT (timed; counts the volume reads and their sizes), then
//       asks GetFileDetail with the parent path for every record from 16 on
//       (timed; counts heap allocations), and prints the figures with the
//       peak resident memory beside the MFT's own size.
//
// Figures only; nothing here passes or fails.

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "ntfs/attribute.h"
#include "ntfs/boot_sector.h"
#include "ntfs/file_detail.h"
#include "ntfs/fixups.h"
#include "ntfs/ntfs_drive.h"
#include "ntfs/ntfs_layout.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"
#include "platform/volume.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Counts every heap allocation of the process, to show that the per-record
// query makes none.
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace tovane {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Peak resident memory of the process, MiB.
double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Passes reads through and counts them.
class CountingVolume : public Volume {
 public:
  explicit CountingVolume(VolumeHandle base) : base_(std::move(base)) { path_ = base_->Path(); }
  Result ReadAt(uint64_t offset, void* buffer, size_t length) override {
    ++reads_;
    bytes_ += length;
    if (length > largest_) largest_ = length;
    return base_->ReadAt(offset, buffer, length);
  }
  Result WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    return base_->WriteAt(offset, buffer, length);
  }
  uint64_t Size() const override { return base_->Size(); }
  uint32_t SectorSize() const override { return base_->SectorSize(); }
  bool Writable() const override { return base_->Writable(); }
  Result Lock() override { return base_->Lock(); }
  Result Unlock() override { return base_->Unlock(); }

  uint64_t reads_ = 0, bytes_ = 0;
  size_t largest_ = 0;

 private:
  VolumeHandle base_;
};

// Puts the update sequence back over a record whose strides were fixed up.
void Protect(std::vector<uint8_t>& record) {
  const size_t usa = LoadU16(&record[ntfs::kRecUsaOffset]);
  const size_t count = LoadU16(&record[ntfs::kRecUsaCount]);
  const uint16_t usn = LoadU16(&record[usa]);
  for (size_t i = 1; i < count; ++i) {
    const size_t end = i * ntfs::kFixupStride - 2;
    record[usa + 2 * i] = record[end];
    record[usa + 2 * i + 1] = record[end + 1];
    StoreU16(&record[end], usn);
  }
}

// Moves the parent references of a replicated record into its block.
void Relocate(std::vector<uint8_t>& record, uint64_t shift) {
  AttributeWalker walk(record, LoadU16(&record[ntfs::kRecFirstAttribute]));
  AttributeHeader h;
  while (walk.Next(&h)) {
    if (h.type != ntfs::kAttrFileName || h.nonResident) continue;
    std::span<const uint8_t> value;
    if (ResidentValue(record, h, &value) != kOk || value.size() < 8) continue;
    uint8_t* parent = &record[h.offset + h.valueOffset];
    const uint64_t reference = LoadU64(parent);
    if (ntfs::RecordNumber(reference) >= 16) StoreU64(parent, reference + shift);
  }
}

int Make(const std::string& out, const std::string& templatePath, uint64_t records) {
  std::ifstream in(templatePath, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
  NtfsBootSector boot;
  if (image.size() < 4096 || ParseBootSector(image, &boot) != kOk) {
    std::fprintf(stderr, "%s is not an NTFS image\n", templatePath.c_str());
    return 1;
  }
  const uint32_t rs = boot.recordSize, cs = boot.clusterSize;

  // The template's MFT, read through the engine.
  VolumeHandle volume;
  if (OpenVolume(templatePath, VolumeAccess::ReadOnly, &volume) != kOk) return 1;
  CNTFSDrive drive;
  drive.SetVolumeHandle(volume);
  drive.SetVolumeOrigin(0, 512, false);
  uint32_t count = 0;
  if (drive.Initialize(&count) != kOk || count <= 16) return 1;
  const auto mft = drive.MftBuffer();
  // The template's user records: 16 up to the last one in use or deleted.
  uint64_t last = 16;
  for (uint64_t i = 16; i < count; ++i)
    if (mft[i * rs] == 'F') last = i + 1;
  const uint64_t block = last - 16;

  const uint64_t mftLcn = boot.totalClusters + 1;
  const uint64_t mftClusters = (records * rs + cs - 1) / cs;
  const uint64_t totalClusters = mftLcn + mftClusters + 1;

  // Record 0: the template's, with its $DATA pointing at the new MFT.
  std::vector<uint8_t> record0(mft.begin(), mft.begin() + rs);
  ApplyFixups(record0);
  {
    AttributeWalker walk(record0, LoadU16(&record0[ntfs::kRecFirstAttribute]));
    AttributeHeader h;
    bool done = false;
    while (!done && walk.Next(&h)) {
      if (h.type != ntfs::kAttrData || h.nameLength != 0 || !h.nonResident) continue;
      // One run, its fields as narrow as they go, then the end marker.
      auto width = [](uint64_t v, bool isSigned) {
        size_t n = 1;
        while (n < 8 && (v >> (8 * n - (isSigned ? 1 : 0))) != 0) ++n;
        return n;
      };
      const size_t lw = width(mftClusters, false), ow = width(mftLcn, true);
      uint8_t* runs = &record0[h.offset + h.runListOffset];
      if (h.length - h.runListOffset < 2 + lw + ow) {
        std::fprintf(stderr, "no room for the run list in the template's record 0\n");
        return 1;
      }
      std::memset(runs, 0, h.length - h.runListOffset);
      runs[0] = static_cast<uint8_t>(lw | (ow << 4));
      for (size_t k = 0; k < lw; ++k) runs[1 + k] = static_cast<uint8_t>(mftClusters >> (8 * k));
      for (size_t k = 0; k < ow; ++k) runs[1 + lw + k] = static_cast<uint8_t>(mftLcn >> (8 * k));
      StoreU64(&record0[h.offset + ntfs::kAttHighestVcn], mftClusters - 1);
      StoreU64(&record0[h.offset + ntfs::kAttAllocatedSize], mftClusters * cs);
      StoreU64(&record0[h.offset + ntfs::kAttDataSize], records * rs);
      StoreU64(&record0[h.offset + ntfs::kAttInitializedSize], records * rs);
      done = true;
    }
    if (!done) return 1;
  }
  Protect(record0);

  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (f == nullptr) return 1;
  StoreU64(&image[0x28], totalClusters * boot.sectorsPerCluster);
  StoreU64(&image[0x30], mftLcn);
  // The mirror keeps record 0 as it is in the new MFT.
  std::copy(record0.begin(), record0.end(), image.begin() + static_cast<ptrdiff_t>(boot.mirrorLcn * cs));
  std::fwrite(image.data(), 1, image.size(), f);

  std::vector<uint8_t> buffer;
  buffer.reserve(size_t{1} << 20);
  auto flush = [&] {
    std::fwrite(buffer.data(), 1, buffer.size(), f);
    buffer.clear();
  };
  std::fseek(f, static_cast<long>(mftLcn * cs), SEEK_SET);
  std::vector<uint8_t> record(rs);
  for (uint64_t i = 0; i < records; ++i) {
    if (i == 0) {
      record = record0;
    } else if (i < 16) {
      std::copy(mft.begin() + static_cast<ptrdiff_t>(i * rs), mft.begin() + static_cast<ptrdiff_t>((i + 1) * rs),
                record.begin());
    } else {
      const uint64_t copy = (i - 16) / block;
      const uint64_t source = 16 + (i - 16) % block;
      std::copy(mft.begin() + static_cast<ptrdiff_t>(source * rs),
                mft.begin() + static_cast<ptrdiff_t>((source + 1) * rs), record.begin());
      if (record[0] == 'F') {
        ApplyFixups(record);
        Relocate(record, copy * block);
        record[ntfs::kRecFlags] = static_cast<uint8_t>(record[ntfs::kRecFlags] & ~ntfs::kRecFlagInUse);
        Protect(record);
      }
    }
    buffer.insert(buffer.end(), record.begin(), record.end());
    if (buffer.size() >= (size_t{1} << 20)) flush();
  }
  flush();
  // Pad the image to its last cluster.
  std::fseek(f, static_cast<long>(totalClusters * cs - 1), SEEK_SET);
  std::fputc(0, f);
  std::fclose(f);
  std::printf("made %s: %llu records of %u bytes (%.1f MiB of MFT), %llu template records per block\n", out.c_str(),
              static_cast<unsigned long long>(records), rs, static_cast<double>(records * rs) / (1 << 20),
              static_cast<unsigned long long>(block));
  return 0;
}

int Run(const std::string& path) {
  VolumeHandle file;
  if (OpenVolume(path, VolumeAccess::ReadOnly, &file) != kOk) return 1;
  auto counting = std::make_shared<CountingVolume>(file);
  CNTFSDrive drive;
  drive.SetVolumeHandle(counting);
  drive.SetVolumeOrigin(0, 512, false);

  const double before = PeakMiB();
  uint32_t count = 0;
  auto start = Clock::now();
  if (const int r = drive.Initialize(&count); r != kOk) {
    std::fprintf(stderr, "Initialize: %d\n", r);
    return 1;
  }
  const double load = Seconds(start);
  const double mftMiB = static_cast<double>(drive.MftDataSize()) / (1 << 20);
  std::printf("MFT load:      %u records, %.1f MiB in %.3f s (%.0f MiB/s)\n", count, mftMiB, load, mftMiB / load);
  std::printf("volume reads:  %llu, %.1f MiB, largest %zu KiB, average %.0f KiB\n",
              static_cast<unsigned long long>(counting->reads_), static_cast<double>(counting->bytes_) / (1 << 20),
              counting->largest_ / 1024,
              static_cast<double>(counting->bytes_) / 1024.0 / static_cast<double>(counting->reads_));

  FileDetail detail;
  // One pass to grow the strings to their longest, as a scan's first rows do.
  for (uint32_t i = 16; i < count && i < 16 + 4096; ++i) drive.GetFileDetail(i, &detail, true);

  uint64_t listed = 0, unusable = 0, other = 0, pathBytes = 0, unknownPaths = 0;
  const std::string unknown = "<\xE4\xB8\x8D\xE6\x98\x8E>";  // <不明>
  const uint64_t allocationsBefore = g_allocations.load();
  start = Clock::now();
  for (uint32_t i = 16; i < count; ++i) {
    const int r = drive.GetFileDetail(i, &detail, true);
    if (r == kOk) {
      ++listed;
      pathBytes += detail.path.size();
      if (!detail.name.empty() && detail.path.compare(0, unknown.size(), unknown) == 0) ++unknownPaths;
    } else if (r == kResultRecordUnusable) {
      ++unusable;
    } else {
      ++other;
    }
  }
  const double query = Seconds(start);
  const uint64_t allocations = g_allocations.load() - allocationsBefore;
  std::printf("GetFileDetail: %u records with paths in %.3f s: %.0f records/s (%llu answered, %llu unusable, %llu "
              "other; mean path %.1f bytes)\n",
              count - 16, query, (count - 16) / query, static_cast<unsigned long long>(listed),
              static_cast<unsigned long long>(unusable), static_cast<unsigned long long>(other),
              listed ? static_cast<double>(pathBytes) / static_cast<double>(listed) : 0.0);
  std::printf("named records whose path could not be walked to the root: %llu\n", static_cast<unsigned long long>(unknownPaths));
  std::printf("heap allocations during the queries: %llu\n", static_cast<unsigned long long>(allocations));
  std::printf("peak memory:   %.1f MiB (%.1f MiB before the load; the MFT itself is %.1f MiB)\n", PeakMiB(), before,
              mftMiB);
  return 0;
}

}  // namespace
}  // namespace tovane

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "make") == 0)
    return tovane::Make(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
  if (argc == 3 && std::strcmp(argv[1], "run") == 0) return tovane::Run(argv[2]);
  std::fprintf(stderr, "usage: %s make OUT TEMPLATE RECORDS | run IMAGE\n", argv[0]);
  return 2;
}
