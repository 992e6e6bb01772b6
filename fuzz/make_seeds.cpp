// tovane_fuzz_seeds OUTDIR [FIXTURE_DIR]
//
// Writes the starting inputs of every fuzz target into OUTDIR/<target>/:
// small volumes and records laid out byte by byte with the test builders
// (every feature the engines read, and the damage they must survive), and,
// when FIXTURE_DIR is given, pieces of the volumes made by real tools: the
// metadata regions of the FAT and NTFS images, single MFT records, and the
// compression units of LZNT1-compressed files. Nothing is committed; the
// fuzzing script makes them before each run.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "fat/boot_sector.h"
#include "session/saved_scan.h"
#include "disk_builder.h"
#include "fat/dir_entry.h"
#include "exfat_image_builder.h"
#include "fat_image_builder.h"
#include "hand_built_ntfs.h"
#include "ntfs/boot_sector.h"
#include "ntfs/file_record.h"
#include "ntfs/fixups.h"
#include "ntfs/mft_record.h"
#include "ntfs/ntfs_drive.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"
#include "platform/volume.h"

using namespace tovane;
using namespace tovane::test;
namespace fs = std::filesystem;

namespace {

fs::path g_out;
int g_written = 0;

void Seed(const std::string& target, const std::string& name, std::span<const uint8_t> bytes) {
  const fs::path dir = g_out / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ++g_written;
}

std::vector<uint8_t> Concat(std::initializer_list<std::span<const uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return out;
}

// One LZNT1 chunk: three literals and a back-reference that repeats them
// `length` bytes long, then a stored chunk of `stored` bytes.
std::vector<uint8_t> Lznt1Stream(uint16_t length, size_t stored) {
  std::vector<uint8_t> out = {0x05, 0xB0, 0x08, 'A', 'B', 'C'};
  // At position 3 the offset takes 4 bits and the length 12.
  const uint16_t token = static_cast<uint16_t>((2u << 12) | (length - 3u));
  out.push_back(static_cast<uint8_t>(token));
  out.push_back(static_cast<uint8_t>(token >> 8));
  if (stored > 0) {
    const uint16_t header = static_cast<uint16_t>(0x3000 | (stored - 1));
    out.push_back(static_cast<uint8_t>(header));
    out.push_back(static_cast<uint8_t>(header >> 8));
    const auto text = Pattern(stored, 'a');
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}

// A file whose name and data lie in two extension records, named by the
// base record's $ATTRIBUTE_LIST.
std::vector<std::vector<uint8_t>> ListedFile(uint32_t recordSize, uint32_t base, uint64_t lcn) {
  const uint64_t seq = uint64_t{1} << 48;
  const auto list =
      AttributeList({{0x10, 0, base | seq}, {0x30, 0, (base + 1) | seq}, {0x80, 0, (base + 1) | seq}, {0x80, 2, (base + 2) | seq}});
  RecordBuilder::NonResidentSpec first;
  first.runList = RunList({{2, static_cast<int64_t>(lcn)}});
  first.allocated = 4 * 512;
  first.dataSize = 2000;
  first.highestVcn = 1;
  RecordBuilder::NonResidentSpec second;
  second.runList = RunList({{2, static_cast<int64_t>(lcn + 2)}});
  second.lowestVcn = 2;
  second.highestVcn = 3;
  return {RecordBuilder(recordSize).StandardInformation(1, 2, 3, 4, 0x20).Resident(0x20, list).Build(),
          RecordBuilder(recordSize).Base(base | seq).FileName(5, "listed.bin", 1, 0x20, 2000).NonResidentData(first).Build(),
          RecordBuilder(recordSize).Base(base | seq).NonResidentData(second).Build()};
}

// A small NTFS volume holding one of every kind of record the engine reads,
// laid out in 160 clusters of 512 bytes.
struct HandNtfs {
  ImageBuilder image;
  std::vector<std::vector<uint8_t>> records;  // 16 on, as written

  static ImageBuilder::Geometry Geometry() {
    ImageBuilder::Geometry g;
    g.clusterSize = 512;
    g.totalClusters = 160;
    g.mftLcn = 12;
    g.mirrorLcn = 2;
    g.mftRecords = 40;
    return g;
  }

  HandNtfs() : image(Geometry()) {
    auto put = [&](const std::vector<uint8_t>& r) {
      image.SetRecord(static_cast<uint32_t>(16 + records.size()), r);
      records.push_back(r);
    };
    put(image.DeletedFile(5, "note.txt", {'h', 'e', 'l', 'l', 'o'}));  // 16
    put(image.Folder(5, "old"));                                       // 17
    RecordBuilder::NonResidentSpec plain;
    plain.runList = RunList({{2, 100}});
    plain.allocated = 1024;
    plain.dataSize = 1000;
    plain.highestVcn = 1;
    image.WriteClusters(100, Pattern(1024, 1));
    put(RecordBuilder().StandardInformation(1, 2, 3, 4, 0x20).FileName(17, "in-old.bin", 1, 0x20, 1000)
            .NonResidentData(plain).Build());  // 18
    RecordBuilder::NonResidentSpec packed;
    packed.runList = RunList({{1, 102}, {15, -1}});
    packed.allocated = 16 * 512;
    packed.dataSize = 600;
    packed.highestVcn = 15;
    packed.flags = 0x0001;
    packed.compressionUnit = 4;
    image.WriteClusters(102, Lznt1Stream(600, 0));
    put(RecordBuilder().StandardInformation(1, 2, 3, 4, 0x820).FileName(5, "packed.txt", 1, 0x820, 600)
            .NonResidentData(packed).Build());  // 19
    RecordBuilder::NonResidentSpec cipher;
    cipher.runList = RunList({{2, 104}});
    cipher.allocated = 1024;
    cipher.dataSize = 700;
    cipher.highestVcn = 1;
    cipher.flags = 0x4000;
    image.WriteClusters(104, Pattern(1024, 9));
    put(RecordBuilder().StandardInformation(1, 2, 3, 4, 0x4020).FileName(5, "secret.bin", 1, 0x4020, 700)
            .NonResidentData(cipher).Resident(0x100, Pattern(200, 3), "$EFS").Build());  // 20
    put(RecordBuilder().StandardInformation(1, 2, 3, 4, 0x20).FileName(5, "streams.txt", 1, 0x20, 4)
            .ResidentData({'m', 'a', 'i', 'n'}).ResidentData({'s', 'i', 'd', 'e'}, "extra").Build());  // 21
    for (const auto& r : ListedFile(1024, 22, 106)) put(r);  // 22-24
    image.WriteClusters(106, Pattern(2048, 5));
    put(image.Folder(26, "loopA"));                                    // 25
    put(image.Folder(25, "loopB"));                                    // 26
    put(image.DeletedFile(25, "in-loop.txt", {'x'}));                  // 27
    RecordBuilder::NonResidentSpec holes;
    holes.runList = RunList({{2, -1}, {1, 110}});
    holes.allocated = 1536;
    holes.dataSize = 1536;
    holes.highestVcn = 2;
    holes.flags = 0x8000;
    put(RecordBuilder().StandardInformation(1, 2, 3, 4, 0x220).FileName(5, "sparse.bin", 1, 0x220, 1536)
            .NonResidentData(holes).Build());  // 28
    RecordBuilder::NonResidentSpec huge;
    huge.runList = RunList({{1, 111}});
    huge.allocated = uint64_t{1} << 40;
    huge.dataSize = uint64_t{1} << 40;
    huge.highestVcn = (uint64_t{1} << 31) - 1;
    put(RecordBuilder().StandardInformation(1, 2, 3, 4, 0x20).FileName(5, "claims-1TiB.bin", 1, 0x20, huge.dataSize)
            .NonResidentData(huge).Build());  // 29
  }
};

// Small FAT volumes of each type with deleted files and folders, long
// names, orphaned entries in free clusters and a looping folder chain.
std::vector<uint8_t> HandFat(FatType type) {
  FatImageBuilder b({type, 120});
  auto deleted = [](const std::string& name11, uint32_t cluster, uint32_t size, const std::string& longName = "",
                    uint8_t attribute = kAttrArchive) {
    return Slot{name11, attribute, cluster, size, longName, true};
  };
  const uint32_t root = FatImageBuilder::kRoot;
  size_t i = 0;
  i = b.Put(root, i, deleted("REPORT~1DOC", 10, 1500, "report final.docx"));
  i = b.Put(root, i, Slot{"DIR        ", kAttrDirectory, 20, 0, "", false});
  i = b.Put(root, i, deleted("OLDDIR     ", 30, 0, "old folder", kAttrDirectory));
  i = b.Put(root, i, deleted("SHORT   TXT", 14, 100));
  i = b.Put(root, i, Slot{"LIVE    TXT", kAttrArchive, 16, 10, "", false});
  b.Put(root, i, Slot{"LOOP       ", kAttrDirectory, 40, 0, "", false});
  for (uint32_t c = 10; c < 13; ++c) {
    const auto bytes = Pattern(b.bytesPerCluster(), static_cast<uint8_t>(c));
    std::copy(bytes.begin(), bytes.end(), b.bytes().begin() + static_cast<ptrdiff_t>(b.ClusterOffset(c)));
  }
  b.Chain({16});
  b.Chain({20});
  b.Dots(20, 0);
  b.Put(20, 2, deleted("INNER   BIN", 22, 700, "inner data.bin"));
  b.Dots(30, 0);
  b.Put(30, 2, deleted("GONE    TXT", 32, 50));
  b.Put(30, 3, Slot{"KEPT    TXT", kAttrArchive, 33, 60, "", false});
  b.SetFat(40, 41);
  b.SetFat(41, 40);
  b.Dots(40, 0);
  b.Put(41, 0, deleted("LOOPED  TXT", 34, 20));
  // An orphan in a free cluster: only the free-cluster scan finds it.
  b.Put(50, 0, deleted("ORPHAN  TXT", 51, 300, "orphan file.txt"));
  return b.bytes();
}

// A small exFAT volume: deleted files (one over a cluster's end, one in a
// fragmented chain kept in the FAT), a deleted folder with what it held, a
// live folder, an orphan in a free cluster, a looping folder chain.
std::vector<uint8_t> HandExfat() {
  ExfatImageBuilder b;
  const uint32_t cs = b.bytesPerCluster();
  const uint32_t root = ExfatImageBuilder::kRoot;
  size_t i = 2;
  i = b.Put(root, i, {u"report final.docx", 0x20, 10, 2 * cs - 9});
  i = b.Put(root, i, {u"chain.bin", 0x20, 20, 3 * cs, 2 * cs, false});
  b.Chain({20, 22, 24});
  i = b.Put(root, i, {u"old folder", 0x10, 30, cs});
  i = b.Put(root, i, {u"live", 0x10, 40, cs, UINT64_MAX, true, true});
  i = b.Put(root, i, {u"loop", 0x10, 50, 4 * cs, UINT64_MAX, false, true});
  b.Put(root, i, {u"crosses into the next cluster.txt", 0x20, 60, 100});
  b.Put(30, 0, {u"gone.txt", 0x20, 32, 50});
  b.Put(30, 3, {u"kept.txt", 0x20, 33, 60, UINT64_MAX, true, true});
  b.Put(40, 0, {u"inner.bin", 0x20, 42, 700});
  b.Chain({50, 51});
  b.SetFat(51, 50);
  for (uint32_t c : {40u, 50u, 51u}) b.Allocate(c);
  b.Put(70, 0, {u"orphan file.txt", 0x20, 71, 300});
  for (uint32_t c = 10; c < 14; ++c) {
    const auto bytes = Pattern(cs, static_cast<uint8_t>(c));
    b.Write(c, 0, bytes);
  }
  b.Finish();
  return b.bytes();
}

std::vector<uint8_t> ReadPrefix(const fs::path& path, uint64_t offset, size_t bytes) {
  std::vector<uint8_t> out(bytes);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(bytes));
  out.resize(static_cast<size_t>(in.gcount()));
  return out;
}

// The volume from its start to the end of its metadata: the boot sector and
// the first records of the MFT (NTFS), or the FATs, the root and the first
// clusters (FAT). Empty when that region is larger than `cap`.
std::vector<uint8_t> MetadataRegion(const fs::path& image, size_t cap) {
  const auto boot = ReadPrefix(image, 0, 4096);
  NtfsBootSector ntfs;
  if (ParseBootSector(boot, &ntfs) == kOk) {
    const uint64_t end = ntfs.mftLcn * ntfs.clusterSize + uint64_t{128} * ntfs.recordSize;
    return end <= cap ? ReadPrefix(image, 0, static_cast<size_t>(end)) : std::vector<uint8_t>();
  }
  BootSector fat;
  FatGeometry g;
  if (!fat.Parse(boot) || DeriveGeometry(fat, fs::file_size(image), &g) != kOk) return {};
  const uint64_t end = (uint64_t{g.firstDataSector} + uint64_t{64} * g.sectorsPerCluster) * g.bytesPerSector;
  return end <= cap ? ReadPrefix(image, 0, static_cast<size_t>(end)) : std::vector<uint8_t>();
}

// Records and compression units of the NTFS volume at `path` (`offset`
// bytes into it): the engine itself finds them.
void FromNtfsImage(const fs::path& path, uint64_t offset, const std::string& tag) {
  VolumeHandle disk;
  if (OpenVolume(path.string(), VolumeAccess::ReadOnly, &disk) != kOk) return;
  VolumeHandle volume = offset == 0 ? disk : MakeOffsetVolume(disk, offset);
  CNTFSDrive drive;
  drive.SetVolumeHandle(volume);
  drive.SetVolumeOrigin(0, 512, false);
  uint32_t count = 0;
  if (drive.Initialize(&count) != kOk) return;
  const uint32_t rs = drive.RecordSize();
  std::vector<uint8_t> raw(rs);
  int records = 0;
  int units = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The record as it lies on the volume, its update sequence not applied.
    uint64_t at = 0;
    if (!drive.LocateRecord(i, &at) || volume->ReadAt(at, raw.data(), rs) != kOk || !HasFileSignature(raw)) continue;
    // Deleted records first, and every record of the first 40.
    const bool inUse = (LoadU16(&raw[0x16]) & 1) != 0;
    if ((!inUse || i < 40) && records < 96) {
      Seed("fuzz_mft_record", tag + "-record" + std::to_string(i), raw);
      ++records;
    }
    FileDetail detail;
    if (units >= 8 || drive.GetRecordDetail(i, &detail, false) != kOk || !detail.compressed) continue;
    std::vector<uint8_t> record(raw.begin(), raw.end());
    ApplyFixups(record);
    CMFTRecord parser;
    parser.SetVolumeHandle(volume.get());
    parser.SetGeometry(0, rs, drive.ClusterSize(), drive.TotalClusters());
    StreamLayout layout;
    if (parser.CollectStream(record, i, 0x80, {}, &layout) != kOk || layout.resident) continue;
    // The clusters the first unit holds on disk: its LZNT1 stream when fewer
    // than all of the unit's.
    const uint64_t unitClusters = uint64_t{1} << layout.compressionUnit;
    std::vector<uint8_t> packed;
    for (const auto& run : layout.runs) {
      if (run.vcn >= unitClusters || run.sparse) continue;
      const uint64_t n = std::min(run.length, unitClusters - run.vcn);
      std::vector<uint8_t> clusters(static_cast<size_t>(n * drive.ClusterSize()));
      if (volume->ReadAt(run.lcn * drive.ClusterSize(), clusters.data(), clusters.size()) != kOk) break;
      packed.insert(packed.end(), clusters.begin(), clusters.end());
    }
    if (packed.empty() || packed.size() >= unitClusters * drive.ClusterSize()) continue;
    const uint8_t size[2] = {0x00, 0x00};  // 0: the smaller buffer holds nothing
    Seed("fuzz_lznt1", tag + "-unit" + std::to_string(i), Concat({size, packed}));
    ++units;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tovane_fuzz_seeds OUTDIR [FIXTURE_DIR]\n";
    return 2;
  }
  g_out = argv[1];

  // Run lists: start VCN, cluster size shift, list.
  const std::vector<std::vector<Run>> lists = {
      {{16, 4}}, {{8, 100}, {8, 50}, {4, -1}, {1, 2000}}, {{1, 102}, {15, -1}}, {{0x100000, 0x7FFFFF}}};
  for (size_t k = 0; k < lists.size(); ++k) {
    const uint8_t head[9] = {static_cast<uint8_t>(k * 3), 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(k)};
    Seed("fuzz_run_list", "list" + std::to_string(k), Concat({head, RunList(lists[k])}));
  }
  const uint8_t bigVcn[9] = {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3};
  Seed("fuzz_run_list", "top-vcn", Concat({bigVcn, RunList({{15, 1}, {1, 2}})}));

  // LZNT1: a compressed and a stored chunk, with small and large outputs.
  const uint8_t outSmall[2] = {0x00, 0x02};
  const uint8_t outLarge[2] = {0x00, 0x00};
  Seed("fuzz_lznt1", "two-chunks", Concat({outSmall, Lznt1Stream(4000, 100)}));
  Seed("fuzz_lznt1", "one-chunk", Concat({outLarge, Lznt1Stream(600, 0)}));

  // The raw encrypted form: size, options, run list, $EFS value.
  auto efsInput = [](uint32_t size, uint8_t options, const std::vector<uint8_t>& runs, size_t efsBytes) {
    std::vector<uint8_t> in = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size >> 16), options, static_cast<uint8_t>(runs.size() - 1)};
    in.insert(in.end(), runs.begin(), runs.end() - 1);
    in.push_back(static_cast<uint8_t>(efsBytes));
    in.push_back(static_cast<uint8_t>(efsBytes >> 8));
    const auto efs = Pattern(efsBytes, 0x40);
    in.insert(in.end(), efs.begin(), efs.end());
    in.resize(in.size() + 4096, 0x5A);
    return in;
  };
  Seed("fuzz_efs_raw", "small", efsInput(700, 0, RunList({{2, 4}}), 200));
  Seed("fuzz_efs_raw", "segmented", efsInput(200000, 3 << 2, RunList({{50, 8}}), 300));
  Seed("fuzz_efs_raw", "hole", efsInput(5000, 0, RunList({{2, 4}, {2, -1}, {6, 6}}), 120));
  Seed("fuzz_efs_raw", "nonresident-efs", efsInput(900, 1, RunList({{2, 4}}), 4));

  // Records by themselves, and the listed file as base and extensions.
  HandNtfs hand;
  for (size_t k = 0; k < hand.records.size(); ++k)
    Seed("fuzz_mft_record", "hand" + std::to_string(16 + k), hand.records[k]);
  for (const uint32_t rs : {1024u, 4096u}) {
    std::vector<uint8_t> group;
    for (const auto& r : ListedFile(rs, 16, 8)) group.insert(group.end(), r.begin(), r.end());
    Seed("fuzz_mft_record", "listed-" + std::to_string(rs), group);
  }

  // Volumes laid out by hand.
  const std::vector<uint8_t>& ntfsBytes = hand.image.bytes();
  Seed("fuzz_ntfs_volume", "hand", ntfsBytes);
  Seed("fuzz_recovery_command", "hand-ntfs", ntfsBytes);
  for (const auto type : {FatType::Fat12, FatType::Fat16, FatType::Fat32}) {
    const std::string name = type == FatType::Fat12 ? "hand-fat12" : type == FatType::Fat16 ? "hand-fat16" : "hand-fat32";
    const auto bytes = HandFat(type);
    Seed("fuzz_fat_volume", name, bytes);
    Seed("fuzz_recovery_command", name, bytes);
  }

  Seed("fuzz_exfat_volume", "hand-exfat", HandExfat());
  {
    // A FAT12 volume whose new FAT and root know nothing of its folders.
    FatLayout layout;
    layout.type = FatType::Fat12;
    layout.clusters = 120;
    FatImageBuilder b(layout);
    b.Dots(3, 0);
    size_t at = b.Put(3, 2, {"PHOTOS     ", kAttrDirectory, 4, 0, "Holiday photos"});
    b.Put(3, at, {"README  TXT", kAttrArchive, 9, 700, ""});
    b.Dots(4, 3);
    b.Put(4, 2, {"IMG_0001JPG", kAttrArchive, 5, 1500, "IMG_0001.JPG"});
    b.bytes()[b.ClusterOffset(5)] = 0xFF;
    Seed("fuzz_former_folders", "hand-fat12", b.bytes());
    // An exFAT volume's sets, the present one's boot region gone.
    auto exfat = HandExfat();
    std::fill_n(exfat.begin(), std::min<size_t>(exfat.size(), 24 * 512), uint8_t{0});
    Seed("fuzz_former_folders", "hand-exfat", exfat);
  }
  {
    // A saved scan of a folder and two entries.
    FoundStore store;
    store.SetVolume({"D:\\", FileSystemKind::Fat32});
    const FolderId folder = store.Folders().Add(kRootFolder, "DCIM");
    FoundEntry e;
    e.key = FatEntryKey{5, 4096 + 64, 3, 2};
    e.parent = folder;
    e.name = "IMG_0001.JPG";
    e.size = 123456;
    e.times.modified = FoundTime::FromDos(0x56E4, 0x4A60, 150, 0x80 | 36);
    e.state = {RecoverState::Partial, 4096, true, false, 126976};
    e.type = store.InternType("JPEG image", 3);
    store.Append(e);
    e.key = NtfsFoundRecordKey{77, 2, 9};
    e.isFolder = true;
    e.self = store.Folders().Add(folder, "Trip");
    store.Append(e);
    SavedScanHeader header;
    header.source = SourceChoice{"D", "/dev/sdb1", false, 1048576, 0};
    header.volume = store.Volume();
    Seed("fuzz_saved_scan", "two-entries", WriteSavedScan(header, store));
  }
  {
    // A Recycle Bin index of the second layout, behind the piece-size byte.
    const std::u16string path = u"C:\\Users\\a.txt";
    std::vector<uint8_t> index(1 + 28 + 2 * (path.size() + 1), 0);
    StoreU64(&index[1], 2);
    StoreU64(&index[9], 100);
    StoreU64(&index[17], 133000000000000000);
    StoreU32(&index[25], static_cast<uint32_t>(path.size() + 1));
    for (size_t i = 0; i < path.size(); ++i) StoreU16(&index[29 + 2 * i], path[i]);
    Seed("fuzz_windows_traces", "recycle-index", index);
  }
  Seed("fuzz_recovery_command", "hand-exfat", HandExfat());
  // Partition tables laid out by hand: an MBR with a chain of logical
  // partitions, GPTs of 512- and 4096-byte sectors.
  DiskBuilder mbr(2048);
  mbr.Entry(0, 0, 0x06, 64, 128).FatVolume(64);
  mbr.Entry(0, 1, 0x0F, 512, 1024);
  for (uint32_t k = 0; k < 3; ++k) {
    mbr.Entry(512 + 128 * k, 0, 0x07, 16, 100);
    if (k < 2) mbr.Entry(512 + 128 * k, 1, 0x05, 128 * (k + 1), 128);
  }
  Seed("fuzz_partition_table", "mbr-logical", mbr.bytes());
  for (const uint32_t sector : {512u, 4096u}) {
    DiskBuilder gpt(sector == 512 ? 2048 : 256, sector);
    gpt.Gpt({{kBasicData, 64, 127}, {kLinuxData, 128, 191}, {kLdmData, 192, 200}});
    gpt.FatVolume(64);
    Seed("fuzz_partition_table", "gpt-" + std::to_string(sector), gpt.bytes());
  }

  // Pieces of the volumes made by real tools.
  if (argc >= 3) {
    // The exFAT images from their start: boot regions, FAT, bitmap, up-case
    // table, root and the first folders.
    for (const char* image : {"exfat-4k.img", "exfat-512.img", "exfat-128k.img", "exfat-4kn.img"}) {
      const fs::path path = fs::path(argv[2]) / image;
      if (!fs::exists(path)) continue;
      const auto prefix = ReadPrefix(path, 0, 1u << 20);
      Seed("fuzz_exfat_volume", path.stem().string(), prefix);
      Seed("fuzz_recovery_command", path.stem().string(), prefix);
    }
    const fs::path fixtures = argv[2];
    for (const char* image : {"ntfs-512.img", "ntfs.img", "ntfs-4k-records.img", "fat12.img", "fat16.img",
                              "fat32.img", "fat16-4k.img", "shared/9-fat-label.dd", "shared/8-jpeg-search.dd"}) {
      const fs::path path = fixtures / image;
      if (!fs::exists(path)) continue;
      const std::string tag = path.stem().string();
      const auto region = MetadataRegion(path, 1u << 20);
      if (region.empty()) continue;
      const bool ntfs = region.size() > 8 && std::equal(region.begin() + 3, region.begin() + 7, "NTFS");
      Seed(ntfs ? "fuzz_ntfs_volume" : "fuzz_fat_volume", tag, region);
      Seed("fuzz_recovery_command", tag, region);
    }
    for (const char* image : {"ntfs-512.img", "ntfs.img", "ntfs-4k-records.img", "shared/8-jpeg-search.dd",
                              "shared/ntfs.bin"}) {
      const fs::path path = fixtures / image;
      if (fs::exists(path)) FromNtfsImage(path, 0, path.stem().string());
    }
    // The content search: the head of every real file laid into
    // content-raw.img, for every detector and for the search.
    if (std::ifstream truth(fixtures / "content-raw.truth"); truth) {
      std::string name, sha, kind;
      uint64_t offset = 0, length = 0;
      while (truth >> name >> offset >> length >> sha >> kind) {
        if (sha == "-") continue;
        auto file = ReadPrefix(fixtures / "content-raw.img", offset, static_cast<size_t>(std::min<uint64_t>(length, 64u << 10)));
        file.insert(file.begin(), 0xFF);  // every detector whose head test passes
        Seed("fuzz_content", name, file);
      }
    }
    // Where the formatted volumes keep their old folders.
    for (const char* image : {"formatted-fat32-same.img", "formatted-exfat-exfat.img"}) {
      const fs::path path = fixtures / "formatted" / image;
      if (fs::exists(path)) Seed("fuzz_former_folders", path.stem().string(), ReadPrefix(path, 7u << 20, 2u << 20));
    }
    // A whole disk whose NTFS volume starts at sector 128.
    const fs::path disk = fixtures / "shared/ntfs-ramslack.raw";
    if (fs::exists(disk)) FromNtfsImage(disk, 65536, "ramslack");
    // Windows' journal, behind the byte that picks the piece size.
    const fs::path journal = fixtures / "shared/usnjrnlj.bin";
    if (fs::exists(journal)) {
      std::vector<uint8_t> bytes = {7};
      const auto stream = ReadPrefix(journal, 0, 1u << 20);
      bytes.insert(bytes.end(), stream.begin(), stream.end());
      Seed("fuzz_windows_traces", "usnjrnlj", bytes);
    }
    // The tables of the disks made by sfdisk, sgdisk and fdisk.
    for (const char* name : {"mbr", "gpt", "gpt-4k", "mbr-loop"}) {
      const fs::path path = fixtures / "disks" / (std::string(name) + ".img");
      if (fs::exists(path)) Seed("fuzz_partition_table", name, ReadPrefix(path, 0, 64u << 10));
    }
  }
  std::cout << g_written << " seeds in " << g_out.string() << "\n";
  return 0;
}
