// ntfs_volume_gen: grows the MFT of an NTFS image that mkntfs made to
// RECORDS records, filled with a folder tree and files of which a share is
// deleted, written as records directly (libntfs-3g takes hours for
// millions of files).
//
//   ntfs_volume_gen IMAGE RECORDS DELETED_PERCENT TRUTH
//
// The records past mkntfs's own go into one free run of the volume, behind
// which the $MFT's $BITMAP goes; record 0 (and its mirror) gets the new runs
// and sizes, the volume's $Bitmap marks the clusters used. Folders in use
// get an empty $INDEX_ROOT: live entries are not in their folder's index
// (The Sleuth Kit lists them as orphans), deleted ones never are. One file
// in twenty lies in a folder created after it, as reused records make it.
// TRUTH receives "record<TAB>path" for every deleted file and folder, the
// path from the root with '\' (what a scan's folder column and name make).
//
// Deterministic: the same arguments give the same image.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "hand_built_ntfs.h"
#include "ntfs/attribute.h"
#include "ntfs/boot_sector.h"
#include "ntfs/file_record.h"
#include "ntfs/fixups.h"
#include "ntfs/ntfs_layout.h"
#include "ntfs/run_list.h"
#include "platform/le_reader.h"
#include "platform/volume.h"

namespace tovane {
namespace {

using test::RecordBuilder;
using test::RunList;

constexpr uint64_t kRoot = 5;
constexpr uint64_t kTime = 133000000000000000ull;  // 2022

struct Image {
  VolumeHandle volume;
  NtfsBootSector boot;

  bool Read(uint64_t offset, void* bytes, size_t length) const {
    return volume->ReadAt(offset, bytes, length) == kOk;
  }
  bool Write(uint64_t offset, const void* bytes, size_t length) const {
    return volume->WriteAt(offset, bytes, length) == kOk;
  }
  uint64_t Cluster(uint64_t lcn) const { return lcn * boot.clusterSize; }
};

// Runs of the unnamed $DATA of a record (fixed up), and its data size.
bool DataRuns(std::span<const uint8_t> record, std::vector<DataRun>* runs, uint64_t* size) {
  AttributeWalker walk(record, LoadU16(&record[ntfs::kRecFirstAttribute]));
  AttributeHeader h;
  while (walk.Next(&h)) {
    if (h.type != ntfs::kAttrData || h.nameLength != 0 || !h.nonResident) continue;
    *size = h.dataSize;
    return DecodeRunList(RunListBytes(record, h), h.lowestVcn, 1000, runs) == RunListDecoder::kEnd;
  }
  return false;
}

bool ReadRecord(const Image& image, uint64_t lcn, uint32_t index, std::vector<uint8_t>* record) {
  record->resize(image.boot.recordSize);
  if (!image.Read(image.Cluster(lcn) + uint64_t{index} * image.boot.recordSize, record->data(), record->size()))
    return false;
  ApplyFixups(*record);
  return true;
}

struct Node {
  uint64_t record = 0;
  uint64_t parent = kRoot;
  bool folder = false;
  bool deleted = false;
  std::string name;
};

std::string PathOf(const std::vector<Node>& nodes, const std::vector<int64_t>& byRecord, const Node& node) {
  std::string path = node.name;
  // Bounded by the tree's depth: every folder's parent was made before it.
  for (uint64_t p = node.parent; p != kRoot;) {
    const Node& folder = nodes[static_cast<size_t>(byRecord[p])];
    path = folder.name + "\\" + path;
    p = folder.parent;
  }
  return path;
}

int Generate(const std::string& path, uint64_t records, unsigned deletedPercent, const std::string& truthPath) {
  Image image;
  if (OpenVolume(path, VolumeAccess::ReadWrite, &image.volume) != kOk) return 1;
  std::vector<uint8_t> sector(4096);
  if (!image.Read(0, sector.data(), sector.size()) || ParseBootSector(sector, &image.boot) != kOk) {
    std::fprintf(stderr, "%s is not NTFS\n", path.c_str());
    return 1;
  }
  const uint32_t rs = image.boot.recordSize, cs = image.boot.clusterSize;

  std::vector<uint8_t> record0;
  std::vector<DataRun> mftRuns;
  uint64_t mftSize = 0;
  if (!ReadRecord(image, image.boot.mftLcn, 0, &record0) || !DataRuns(record0, &mftRuns, &mftSize)) return 1;
  // New records start behind the MFT's last allocated cluster.
  uint64_t mftClustersNow = 0;
  for (const DataRun& run : mftRuns) mftClustersNow += run.length;
  const uint64_t firstNew = mftClustersNow * cs / rs;
  if (records <= firstNew) {
    std::fprintf(stderr, "the MFT has %llu records already\n", static_cast<unsigned long long>(firstNew));
    return 1;
  }

  // The volume's cluster bitmap: $Bitmap, record 6.
  std::vector<uint8_t> record6;
  std::vector<DataRun> bitmapRuns;
  uint64_t bitmapSize = 0;
  if (!ReadRecord(image, image.boot.mftLcn, 6, &record6) || !DataRuns(record6, &bitmapRuns, &bitmapSize)) return 1;
  std::vector<uint8_t> clusterBits(static_cast<size_t>(bitmapSize));
  for (uint64_t done = 0; const DataRun& run : bitmapRuns) {
    const uint64_t bytes = std::min<uint64_t>(run.length * cs, bitmapSize - done);
    if (!image.Read(image.Cluster(run.lcn), clusterBits.data() + done, static_cast<size_t>(bytes))) return 1;
    done += bytes;
  }

  // One free run for the new records and the MFT's bitmap behind them.
  const uint64_t newClusters = (records * rs + cs - 1) / cs - mftClustersNow;
  const uint64_t mftBitmapBytes = (records + 63) / 64 * 8;
  const uint64_t bitmapClusters = (mftBitmapBytes + cs - 1) / cs;
  const uint64_t wanted = newClusters + bitmapClusters;
  auto used = [&](uint64_t c) { return (clusterBits[c / 8] >> (c % 8)) & 1; };
  uint64_t start = 0, length = 0;
  for (uint64_t c = 0; c < image.boot.totalClusters && length < wanted; ++c) {
    if (used(c)) {
      length = 0;
      start = c + 1;
    } else {
      ++length;
    }
  }
  if (length < wanted) {
    std::fprintf(stderr, "no free run of %llu clusters: make the image larger\n",
                 static_cast<unsigned long long>(wanted));
    return 1;
  }
  for (uint64_t c = start; c < start + wanted; ++c) clusterBits[c / 8] |= static_cast<uint8_t>(1u << (c % 8));

  // The tree: one folder per forty records, each below an earlier folder;
  // a folder is deleted with its whole subtree, files on their own too.
  std::mt19937_64 random(records * 131 + deletedPercent);
  std::vector<Node> nodes;
  std::vector<int64_t> byRecord(records, -1);
  std::vector<uint64_t> folders{kRoot};
  std::vector<bool> folderDeleted(records, false);
  const uint64_t userRecords = records - firstNew;
  for (uint64_t r = firstNew; r < records; ++r) {
    Node n;
    n.record = r;
    n.folder = (r - firstNew) % 40 == 0;
    if (n.folder) {
      // Deep trees near the start, wide ones later.
      const uint64_t pick = folders.size() < 8 ? folders.size() - 1 : random() % folders.size();
      n.parent = folders[pick];
      n.deleted = folderDeleted[n.parent] || random() % 100 < deletedPercent / 3;
      n.name = "Folder " + std::to_string(r);
      folders.push_back(r);
      folderDeleted[r] = n.deleted;
    } else {
      n.parent = folders[random() % folders.size()];
      n.deleted = folderDeleted[n.parent] || random() % 100 < deletedPercent * 2 / 3;
      n.name = "Document " + std::to_string(r) + (r % 3 == 0 ? ".txt" : r % 3 == 1 ? ".docx" : ".jpg");
    }
    byRecord[r] = static_cast<int64_t>(nodes.size());
    nodes.push_back(std::move(n));
  }
  // Each folder's children, by their place in `nodes`: a child comes after
  // its folder there, whatever records are swapped below.
  std::vector<uint32_t> folderSlot(nodes.size(), UINT32_MAX);
  std::vector<std::vector<size_t>> children;
  for (size_t k = 0; k < nodes.size(); ++k) {
    if (nodes[k].folder) {
      folderSlot[k] = static_cast<uint32_t>(children.size());
      children.emplace_back();
    }
    if (nodes[k].parent != kRoot) children[folderSlot[static_cast<size_t>(byRecord[nodes[k].parent])]].push_back(k);
  }
  // Every twentieth file swaps its record with the next folder's, which
  // puts the folder behind its child in the MFT.
  for (size_t i = 1; i + 40 < nodes.size(); i += 20) {
    if (nodes[i].folder) continue;
    size_t f = i + 1;
    while (f < nodes.size() && !nodes[f].folder) ++f;
    if (f >= nodes.size() || nodes[i].parent == nodes[f].record) continue;
    std::swap(nodes[i].record, nodes[f].record);
    byRecord[nodes[i].record] = static_cast<int64_t>(i);
    byRecord[nodes[f].record] = static_cast<int64_t>(f);
    // Children keep pointing at the folder, now at its new record.
    const uint64_t from = nodes[i].record, to = nodes[f].record;
    for (const size_t k : children[folderSlot[f]]) nodes[k].parent = to;
    folderDeleted[to] = folderDeleted[from];
  }

  // mkntfs's records keep their in-use bits.
  std::vector<uint8_t> mftBits(static_cast<size_t>(mftBitmapBytes), 0);
  std::vector<uint8_t> old;
  for (uint32_t r = 0; r < mftSize / rs; ++r) {
    uint64_t vcnOffset = uint64_t{r} * rs, lcn = 0;
    for (const DataRun& run : mftRuns) {
      if (vcnOffset < run.length * cs) {
        lcn = run.lcn;
        break;
      }
      vcnOffset -= run.length * cs;
    }
    old.resize(rs);
    if (!image.Read(image.Cluster(lcn) + vcnOffset, old.data(), rs)) return 1;
    RecordHeader header;
    if (HasFileSignature(old) && ReadRecordHeader(old, &header) && header.InUse())
      mftBits[r / 8] |= static_cast<uint8_t>(1u << (r % 8));
  }
  std::ofstream truth(truthPath);
  std::vector<uint8_t> buffer;
  buffer.reserve(size_t{4} << 20);
  uint64_t writeAt = image.Cluster(start);
  uint64_t deleted = 0;
  for (uint64_t r = firstNew; r < records; ++r) {
    const Node& n = nodes[static_cast<size_t>(byRecord[r])];
    const uint16_t sequence = static_cast<uint16_t>(1 + r % 7);
    const uint64_t parentRef = n.parent | (uint64_t{n.parent == kRoot ? 5u : 1u + n.parent % 7} << 48);
    const uint64_t t = kTime + r * 10000000ull;
    RecordBuilder b(rs);
    b.Sequence(sequence);
    if (n.folder) {
      b.Flags(static_cast<uint16_t>(n.deleted ? 2 : 3))
          .StandardInformation(t, t, t, t, 0x10)
          .FileName(parentRef, n.name, 1, test::kDirFlag);
      // An empty $I30 index root: the attribute a folder ends with.
      std::vector<uint8_t> root(0x30, 0);
      StoreU32(&root[0x00], 0x30);
      StoreU32(&root[0x04], 1);
      StoreU32(&root[0x08], 4096);
      root[0x0C] = 1;
      StoreU32(&root[0x10], 0x10);
      StoreU32(&root[0x14], 0x20);
      StoreU32(&root[0x18], 0x20);
      StoreU16(&root[0x20 + 0x08], 0x10);  // the end entry: its length
      StoreU16(&root[0x20 + 0x0C], 2);     // and "last"
      b.Resident(0x90, root, "$I30");
    } else {
      std::vector<uint8_t> data(static_cast<size_t>(40 + r % 300));
      for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>('a' + (r + k) % 26);
      b.Flags(static_cast<uint16_t>(n.deleted ? 0 : 1))
          .StandardInformation(t, t + 5, t + 5, t + 9, 0x20)
          .FileName(parentRef, n.name, 1, 0x20, data.size())
          .ResidentData(data);
    }
    std::vector<uint8_t> bytes = b.Build(static_cast<uint16_t>(0x0100 + r % 200));
    StoreU32(&bytes[0x2C], static_cast<uint32_t>(r));  // the record's own number
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    if (!n.deleted) mftBits[r / 8] |= static_cast<uint8_t>(1u << (r % 8));
    if (n.deleted) {
      ++deleted;
      truth << r << '\t' << PathOf(nodes, byRecord, n) << '\n';
    }
    if (buffer.size() >= (size_t{4} << 20) || r + 1 == records) {
      if (!image.Write(writeAt, buffer.data(), buffer.size())) return 1;
      writeAt += buffer.size();
      buffer.clear();
    }
  }

  // The MFT's bitmap, behind the new records; record 0 with the new sizes.
  const uint64_t bitmapLcn = start + newClusters;
  std::vector<uint8_t> bitmapCluster(static_cast<size_t>(bitmapClusters * cs), 0);
  std::copy(mftBits.begin(), mftBits.end(), bitmapCluster.begin());
  if (!image.Write(image.Cluster(bitmapLcn), bitmapCluster.data(), bitmapCluster.size())) return 1;

  std::vector<test::Run> runs;
  for (const DataRun& run : mftRuns) runs.push_back({run.length, static_cast<int64_t>(run.lcn)});
  runs.push_back({newClusters, static_cast<int64_t>(start)});
  const uint64_t allocated = (mftClustersNow + newClusters) * cs;
  RecordBuilder::NonResidentSpec data;
  data.runList = RunList(runs);
  data.allocated = allocated;
  data.dataSize = records * rs;
  data.highestVcn = mftClustersNow + newClusters - 1;
  RecordBuilder::NonResidentSpec bits;
  bits.runList = RunList({{bitmapClusters, static_cast<int64_t>(bitmapLcn)}});
  bits.allocated = bitmapClusters * cs;
  bits.dataSize = mftBitmapBytes;
  bits.highestVcn = bitmapClusters - 1;
  std::vector<uint8_t> newRecord0 = RecordBuilder(rs)
                                        .Flags(1)
                                        .StandardInformation(kTime, kTime, kTime, kTime, 6)
                                        .FileName(kRoot | (uint64_t{5} << 48), "$MFT", 3, 6, records * rs)
                                        .NonResidentData(data)
                                        .NonResident(0xB0, bits)
                                        .Build();
  if (!image.Write(image.Cluster(image.boot.mftLcn), newRecord0.data(), rs) ||
      !image.Write(image.Cluster(image.boot.mirrorLcn), newRecord0.data(), rs))
    return 1;

  for (uint64_t done = 0; const DataRun& run : bitmapRuns) {
    const uint64_t bytes = std::min<uint64_t>(run.length * cs, bitmapSize - done);
    if (!image.Write(image.Cluster(run.lcn), clusterBits.data() + done, static_cast<size_t>(bytes))) return 1;
    done += bytes;
  }
  std::printf("%llu records (%llu new, %llu deleted files and folders), MFT %llu MiB\n",
              static_cast<unsigned long long>(records), static_cast<unsigned long long>(userRecords),
              static_cast<unsigned long long>(deleted), static_cast<unsigned long long>(records * rs >> 20));
  return 0;
}

}  // namespace
}  // namespace tovane

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s IMAGE RECORDS DELETED_PERCENT TRUTH\n", argv[0]);
    return 2;
  }
  return tovane::Generate(argv[1], std::stoull(argv[2]), static_cast<unsigned>(std::stoul(argv[3])), argv[4]);
}
