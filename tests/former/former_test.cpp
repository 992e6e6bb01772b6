// The finder of a former volume's files: the traces its folders leave, the
// geometry they tell, and the tree it gives back from a volume quick-
// formatted over them; what a hostile volume makes of it.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "all_free_engine.h"
#include "fat/fat_file_system.h"
#include "fat_image_builder.h"
#include "finding/registry.h"
#include "former/former_fat_folder.h"
#include "former/former_finder.h"
#include "former/former_geometry.h"
#include "former/former_traces.h"
#include "platform/data_sink.h"
#include "platform/text.h"

namespace tovane {
namespace {

using test::FatImageBuilder;
using test::FatLayout;

// Builds the first sector of a FAT folder: "." in slot 0, ".." in slot 1, zeros after them. The
// cluster of "." is split over two 16-bit fields, so 70000 (0x11170) is stored as low 0x1170 and
// high 1. For ".." only the low word is written, so a parent above 65535 would be cut.
std::vector<uint8_t> DotPair(uint32_t self, uint32_t parent) {
  std::vector<uint8_t> b(512, 0);
  std::memcpy(b.data(), ".          ", 11);
  std::memcpy(b.data() + 32, "..         ", 11);
  b[11] = b[32 + 11] = kAttrDirectory;
  StoreU16(&b[kSlotClusterLow], static_cast<uint16_t>(self));
  StoreU16(&b[kSlotClusterHigh], static_cast<uint16_t>(self >> 16));
  StoreU16(&b[32 + kSlotClusterLow], static_cast<uint16_t>(parent));
  return b;
}

TEST(FormerTracesTest, AFolderOpensWithSaneDotEntriesOnly) {
  FatDotTrace t;
  ASSERT_TRUE(ReadFatDotEntries(DotPair(70000, 0), &t));
  EXPECT_EQ(t.self, 70000u);
  EXPECT_EQ(t.parent, 0u);
  // 70000 doesn't fit in 16 bits, so reading it back at all takes the high word.
  EXPECT_TRUE(t.highWords);
  // One byte to change in a good pair. 0x18 is the directory bit with the volume label bit added.
  // Writing 1 over the low byte of 0x70 makes the folder's own cluster 1, below the first data
  // cluster, 2. Writing 0x70 over the 5 in ".." makes the folder its own parent.
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"name", 1, 'X'},          {"second name", 32 + 2, 'X'},   {"not a folder", 11, kAttrArchive},
      {"a label", 11, 0x18},     {"a size", kSlotFileSize, 1},   {"cluster 1", kSlotClusterLow, 1},
      {"parent is self", 32 + kSlotClusterLow, 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh pair for each case, so the changes don't add up.
    auto b = DotPair(0x70, 5);
    b[c.at] = c.value;
    EXPECT_FALSE(ReadFatDotEntries(b, &t));
  }
}

TEST(FormerFatFolderTest, SlotsEndAtTheEndMarkerOrAtOneNoFolderHolds) {
  FatLayout layout;
  layout.clusters = 64;
  FatImageBuilder b(layout);
  b.Dots(5, 0);
  // `Put` takes the slot to start at and returns the next unused one. The folder's own entries
  // start at 2, behind the two dot slots. The 13 characters of the long name just fill one
  // long-name slot.
  size_t at = b.Put(5, 2, {"LONGNA~1TXT", kAttrArchive, 9, 100, "Long name.txt"});
  at = b.Put(5, at, {"GONE    TXT", kAttrArchive, 10, 5, "", true});
  at = b.Put(5, at, {"SUB        ", kAttrDirectory, 11, 0, ""});
  const auto folder = std::span<const uint8_t>(b.bytes()).subspan(b.ClusterOffset(5), 512);

  size_t sane = 0;
  EXPECT_EQ(CheckFolderSlots(folder, true, &sane), FolderSlots::Ended);
  const auto slots = ReadFolderSlots(folder, FatType::Fat16);
  ASSERT_EQ(slots.size(), 2u);  // no dots, nothing deleted
  EXPECT_EQ(slots[0].name, "Long name.txt");
  EXPECT_EQ(slots[0].longSlots, 1);
  EXPECT_EQ(slots[1].name, "SUB");
  EXPECT_EQ(slots[1].entry.kind, ShortKind::Directory);

  // A lower-case 8.3 name is no entry Windows wrote: the folder ends before it.
  std::vector<uint8_t> bytes(folder.begin(), folder.end());
  // Slot `at` is the zero one where the folder ended before. With a name in it the result turns
  // from Ended to Foreign, and `sane` gives the bytes in front of it.
  std::memcpy(&bytes[size_t{at} * 32], "junk    bin", 11);
  EXPECT_EQ(CheckFolderSlots(bytes, true, &sane), FolderSlots::Foreign);
  EXPECT_EQ(sane, size_t{at} * 32);
  // "." opens a folder and stands nowhere else.
  EXPECT_EQ(CheckFolderSlots(bytes, false, &sane), FolderSlots::Foreign);
  EXPECT_EQ(sane, 0u);
}

TEST(FormerGeometryTest, FoldersAgreeOnTheClusterSizeAndWhereClusterTwoLay) {
  // Folders at clusters 3, 4 and 9 of 4 KiB clusters from byte 1 MiB, a
  // stray one that fits no geometry of theirs.
  std::vector<FatDotTrace> dots;
  // A folder's offset less (cluster - 2) * cluster size gives the start of cluster 2. Clusters 4
  // and 9 are 5 numbers and 20480 bytes apart, which leaves 4096 as the size on which they agree.
  for (const uint32_t c : {3u, 4u, 9u}) dots.push_back({(1u << 20) + (uint64_t{c} - 2) * 4096, c, c == 3 ? 0u : 3u, false});
  // With 4 KiB clusters, cluster 40000 at this offset would put cluster 2 far before byte 0, so
  // this trace can't join the other three.
  dots.push_back({7777 * 512, 40000, 0, false});
  const std::vector<size_t> all = {0, 1, 2, 3};
  const auto candidates = FatGeometryCandidates(dots, all, std::nullopt, 4);
  ASSERT_FALSE(candidates.empty());
  EXPECT_EQ(candidates[0].geometry.dataStart, 1u << 20);
  EXPECT_EQ(candidates[0].geometry.ClusterBytes(), 4096u);
  EXPECT_EQ(candidates[0].members.size(), 3u);

  // One folder alone agrees with every size: the present geometry wins the tie.
  const FormerGeometry present{FormerFileSystem::Fat32, dots[1].offset - 2 * 1024, 10};
  const auto alone = FatGeometryCandidates(dots, {1}, present, 4);
  EXPECT_EQ(alone[0].geometry.dataStart, present.dataStart);
  EXPECT_EQ(alone[0].geometry.clusterShift, present.clusterShift);

  // The cluster count decides the type. From 1 MiB to 512 MiB there are 130816 clusters of 4 KiB,
  // too many for FAT16, but only 32704 of 16 KiB. The last call has the same numbers as the
  // second, and its `true` alone makes it FAT32.
  EXPECT_EQ(FatTypeOf({FormerFileSystem::Fat32, 1 << 20, 12}, uint64_t{512} << 20, false), FormerFileSystem::Fat32);
  EXPECT_EQ(FatTypeOf({FormerFileSystem::Fat32, 1 << 20, 14}, uint64_t{512} << 20, false), FormerFileSystem::Fat16);
  EXPECT_EQ(FatTypeOf({FormerFileSystem::Fat32, 1 << 20, 14}, uint64_t{512} << 20, true), FormerFileSystem::Fat32);
}

TEST(FormerFinderTest, AQuickFormattedFatVolumeGivesBackItsFoldersAndFiles) {
  // DCIM\100CANON\IMG_0001.JPG on FAT16 of 2 KiB clusters, then a quick
  // format: new empty FATs and root, the data area left as it was.
  FatLayout layout;
  layout.clusters = 2000;
  layout.sectorsPerCluster = 4;
  FatImageBuilder b(layout);
  b.Put(FatImageBuilder::kRoot, 0, {"DCIM       ", kAttrDirectory, 3, 0, ""});
  b.Dots(3, 0);
  b.Put(3, 2, {"100CANON   ", kAttrDirectory, 4, 0, ""});
  b.Dots(4, 3);
  b.Put(4, 2, {"IMG_0001JPG", kAttrArchive, 5, 5000, "IMG_0001.JPG"});
  std::vector<uint8_t> photo(5000);
  // A fixed seed gives the same photo on each run.
  std::mt19937 random(7);
  for (uint8_t& v : photo) v = static_cast<uint8_t>(random());
  // The bytes a JPEG starts with, so the content agrees with the file's extension.
  photo[0] = 0xFF, photo[1] = 0xD8, photo[2] = 0xFF;
  std::memcpy(b.bytes().data() + b.ClusterOffset(5), photo.data(), photo.size());
  b.Chain({3});
  b.Chain({4});
  // 5000 bytes need three clusters of 2048. They are consecutive, which the copy at the end
  // depends on once the chain is gone.
  b.Chain({5, 6, 7});
  // The format has to come after the `Chain` calls, as it clears what they wrote in both FATs.
  // Entries 0 and 1 are then set again because they are reserved and hold marks even in an empty
  // FAT.
  std::fill_n(b.bytes().begin() + b.reservedSectors() * 512, 2 * b.fatSectors() * 512, uint8_t{0});
  b.SetFat(0, 0xFFF8);
  b.SetFat(1, 0xFFFF);
  // Clears 64 root slots, among them the one naming DCIM. That name stood nowhere else, so the
  // folder comes back as DIR00003, after its cluster, while 100CANON is still named inside cluster
  // 3.
  std::fill_n(b.bytes().begin() + static_cast<ptrdiff_t>(b.DirOffset(FatImageBuilder::kRoot)), 64 * 32, uint8_t{0});

  const VolumeHandle volume = b.Volume();
  std::unique_ptr<EngineWithFinders> engine;
  // Depends on the registry's order: entry 2 has to be the type that opens this FAT volume.
  ASSERT_EQ(OpenEngineWithFinders(FileSystemRegistry()[2], volume, nullptr, &engine), kOk);
  ASSERT_EQ(engine->FinderCount(), 2u);  // the former volume's and the content search
  test::CollectedEntries found;
  FolderTable folders;
  ScanContext context{found, folders};
  ASSERT_EQ(engine->Scan(ScanDepth::Normal, context), kOk);
  EXPECT_TRUE(found.entries.empty());  // the new volume holds nothing
  ASSERT_EQ(engine->Scan(ScanDepth::Deep, context), kOk);

  const FolderMarkers markers{"?", "<former>", "<content>"};
  std::map<std::string, FoundEntry> byPath;
  // Entries with equal paths would fall together here, so the count below is of distinct paths.
  for (const FoundEntry& e : found.entries) byPath[folders.Path(e.parent, markers) + "\\" + e.name] = e;
  ASSERT_EQ(byPath.size(), 3u);
  ASSERT_EQ(byPath.count("<former>\\DIR00003"), 1u);
  ASSERT_EQ(byPath.count("<former>\\DIR00003\\100CANON"), 1u);
  const FoundEntry& file = byPath.at("<former>\\DIR00003\\100CANON\\IMG_0001.JPG");
  EXPECT_EQ(file.size, 5000u);
  EXPECT_EQ(file.state.state, RecoverState::Intact);
  EXPECT_EQ(std::get<FormerEntryKey>(file.key).dataStart, b.ClusterOffset(2));
  // Fat12 although the volume was built as FAT16: about 2000 clusters is below the 4085 where
  // FAT16 begins, and the type is told from the count.
  EXPECT_EQ(std::get<FormerEntryKey>(file.key).fileSystem, static_cast<uint8_t>(FormerFileSystem::Fat12));

  EntryData data;
  ASSERT_EQ(engine->ReadEntry(file, &data), kOk);
  EXPECT_TRUE(data.dataGuessed);  // three clusters, taken to lie in one piece
  MemorySink out;
  ASSERT_EQ(engine->CopyData(file, data, out, nullptr), kOk);
  // Equal in length too: the copy stops at 5000 bytes, not at the 6144 of three whole clusters.
  EXPECT_EQ(out.bytes(), photo);
}

TEST(FormerFinderTest, RandomBytesAndFolderLikeSectorsEndBoundedAndSane) {
  constexpr size_t kSize = 4u << 20;
  std::mt19937 random(11);
  std::vector<uint8_t> noise(kSize);
  for (uint8_t& v : noise) v = static_cast<uint8_t>(random());
  // Every sector opens a folder whose ".." names another: loops, long
  // chains and clusters named twice.
  std::vector<uint8_t> dots(kSize);
  for (size_t at = 0; at < kSize; at += 512) {
    // 8192 sectors share 5000 possible values for "self", so some clusters are bound to be claimed
    // by several folders.
    const auto pair = DotPair(2 + static_cast<uint32_t>(random() % 5000), static_cast<uint32_t>(random() % 5000));
    std::copy(pair.begin(), pair.end(), dots.begin() + static_cast<ptrdiff_t>(at));
  }
  for (std::vector<uint8_t>* bytes : {&noise, &dots}) {
    const VolumeHandle volume = std::make_shared<MemoryVolume>(*bytes);
    test::AllFreeEngine engine(kSize);
    std::unique_ptr<EntryFinder> finder;
    ASSERT_EQ(FormerVolumeFinder::Open(volume, &engine, nullptr, &finder), kOk);
    test::CollectedEntries found;
    FolderTable folders;
    ScanContext context{found, folders};
    ASSERT_EQ(finder->Scan(ScanDepth::Deep, context), kOk);
    // The entries found may differ or be none; these checks hold for whatever is reported. Each
    // parent must be an index in the folder table and lie under the former volume's folder.
    for (const FoundEntry& e : found.entries) {
      ASSERT_TRUE(finder->Owns(e));
      EXPECT_TRUE(IsValidUtf8(e.name));
      EXPECT_LT(e.parent, folders.Size());
      EXPECT_TRUE(folders.Within(e.parent, kFormerFolder));
    }
    // At most one folder for each 512-byte sector, plus three: 8195 for 4 MiB. Loops among the
    // parents must not make the table grow past that.
    EXPECT_LE(folders.Size(), 3 + kSize / 512);
  }
}

}  // namespace
}  // namespace tovane
