// The exFAT engine on volumes laid out by hand: what the scans list and
// skip, the boot region and its backup, hostile folders, the copy rules and
// the wipe.

#include <gtest/gtest.h>

#include <functional>

#include "exfat/exfat_layout.h"
#include "exfat_image_builder.h"
#include "exfat_rig.h"
#include "platform/data_sink.h"
#include "ui/string_table.h"

namespace tovane::test {
namespace {

using namespace exfat;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
  return out;
}

// A root with a deleted file, a live folder holding a deleted file, a
// deleted folder holding a deleted file and a live-looking one, and sets
// that are not listed: a zero-length file, a file whose first cluster is in
// use again, a set with a broken stream.
ExfatImageBuilder Sample() {
  ExfatImageBuilder b;
  const uint32_t cs = b.bytesPerCluster();
  size_t i = 2;
  i = b.Put(ExfatImageBuilder::kRoot, i, {u"report.txt", 0x20, 10, 3 * cs - 12});
  b.Write(10, 0, Pattern(3 * cs, 1));
  i = b.Put(ExfatImageBuilder::kRoot, i, {u"Live Folder", 0x10, 20, cs, UINT64_MAX, true, true});
  b.Allocate(20);
  b.Put(20, 0, {u"inner.bin", 0x20, 22, 700});
  i = b.Put(ExfatImageBuilder::kRoot, i, {u"Old Folder", 0x10, 30, cs});
  b.Put(30, b.Put(30, 0, {u"gone.txt", 0x20, 32, 50}), {u"kept.txt", 0x20, 33, 60, UINT64_MAX, true, true});
  i = b.Put(ExfatImageBuilder::kRoot, i, {u"empty.txt", 0x20, 0, 0});
  i = b.Put(ExfatImageBuilder::kRoot, i, {u"taken.txt", 0x20, 40, 100});
  b.Allocate(40);
  auto broken = b.MakeSet({u"broken.txt", 0x20, 41, 10});
  broken[32] = 0x41;  // the stream entry typed as a name entry
  b.Write(ExfatImageBuilder::kRoot, i * 32, broken);
  b.Finish();
  return b;
}

TEST(ExfatVolumeTest, DirectoryScanListsDeletedEntriesAndWhatDeletedFoldersHeld) {
  auto b = Sample();
  ExfatRig rig(b.bytes());
  ASSERT_EQ(rig.volume.Load(), kOk);
  EXPECT_EQ(rig.volume.BytesPerCluster(), 512u);
  const auto entries = rig.Scan();
  // A folder's own sets come before the folders below it.
  EXPECT_EQ(FullNames(entries), (std::vector<std::string>{"report.txt", "Old Folder", "Live Folder\\inner.bin",
                                                          "Old Folder\\gone.txt", "Old Folder\\kept.txt"}));
  EXPECT_TRUE(rig.Texts().empty());
  const auto& report = entries[0];
  EXPECT_EQ(report.setCluster, ExfatImageBuilder::kRoot);
  EXPECT_EQ(report.setOffset, 64u);
  EXPECT_EQ(report.firstCluster, 10u);
  EXPECT_TRUE(report.checksumOk);
  EXPECT_FALSE(report.inUse);
  EXPECT_TRUE(entries[1].isDirectory);
  EXPECT_TRUE(entries[4].inUse);  // live-looking, but its folder is deleted

  // Every listed set reads back the same from its location alone.
  for (const auto& e : entries) {
    ExfatEntry again;
    ASSERT_EQ(rig.volume.ReadEntrySet(e.setCluster, e.setOffset, &again), kOk) << e.name;
    EXPECT_EQ(again.name, e.name);
    EXPECT_EQ(again.firstCluster, e.firstCluster);
    EXPECT_EQ(again.dataLength, e.dataLength);
    EXPECT_EQ(again.created, e.created);
  }
}

TEST(ExfatVolumeTest, FreeClusterScanFindsOrphansButNotNoise) {
  auto b = Sample();
  // An orphan in a free cluster no folder reaches, with a set across the
  // end of that cluster into the next (free) one.
  const size_t at = b.bytesPerCluster() / 32 - 1;
  b.Put(50, at, {u"orphan file.txt", 0x20, 60, 300});
  // Noise: a file entry type byte in random data, and a set whose checksum
  // was damaged.
  b.Write(70, 0, Pattern(512, 9));
  b.bytes()[b.ClusterOffset(70)] = 0x85;
  auto bad = b.MakeSet({u"damaged.txt", 0x20, 61, 10});
  bad[36] ^= 1;  // the NameHash
  b.Write(71, 0, bad);
  b.Finish();
  ExfatRig rig(b.bytes());
  ASSERT_EQ(rig.volume.Load(), kOk);
  rig.Scan();
  const auto orphans = rig.ScanFree();
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0].name, "orphan file.txt");
  EXPECT_TRUE(orphans[0].folderUnknown);
  EXPECT_EQ(orphans[0].setCluster, 50u);
  EXPECT_EQ(orphans[0].setOffset, at * 32);
  ExfatEntry again;
  ASSERT_EQ(rig.volume.ReadEntrySet(50, static_cast<uint32_t>(at * 32), &again), kOk);
  EXPECT_EQ(again.name, "orphan file.txt");
}

TEST(ExfatVolumeTest, FreeClusterScanFindsSetsAcrossEveryClusterEnd) {
  // A long run of free clusters, read in several pieces: a set runs over
  // the end of every one of its clusters, so some run over a piece's end
  // whatever the pieces' size.
  ExfatImageBuilder b(ExfatBuilderGeometry{9, 0, 2400});
  const size_t last = b.bytesPerCluster() / 32 - 1;
  std::vector<std::string> expected;
  for (uint32_t c = 10; c < 2300; ++c) {
    std::u16string name = u"orphan ";
    for (const char digit : std::to_string(c)) name += static_cast<char16_t>(digit);
    b.Put(c, last, {name, 0x20, c, 100});
    expected.push_back("orphan " + std::to_string(c));
  }
  b.Finish();
  ExfatRig rig(b.bytes());
  ASSERT_EQ(rig.volume.Load(), kOk);
  rig.Scan();
  std::vector<std::string> found;
  for (const auto& e : rig.ScanFree()) found.push_back(e.name);
  EXPECT_EQ(found, expected);
}

TEST(ExfatVolumeTest, SetWithFailingChecksumIsListedWhenSaneAndMarked) {
  ExfatImageBuilder b;
  auto set = b.MakeSet({u"mended.bin", 0x20, 10, 100});
  set[2] ^= 0xFF;  // SetChecksum
  b.Write(ExfatImageBuilder::kRoot, 64, set);
  b.Finish();
  ExfatRig rig(b.bytes());
  ASSERT_EQ(rig.volume.Load(), kOk);
  const auto entries = rig.Scan();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0].checksumOk);
  EXPECT_TRUE(rig.ScanFree().empty());
}

// A live folder of one cluster (20, a FAT chain) that shrank after a
// deletion: its last two entries hold the file and stream entries of a
// deleted set whose two name entries lie at the start of `tail`, a
// cluster that was the folder's.
ExfatImageBuilder FolderWithSetPastItsEnd(uint32_t tail, std::vector<uint8_t>* set) {
  ExfatImageBuilder b;
  b.Put(ExfatImageBuilder::kRoot, 2, {u"Shrunk", 0x10, 20, b.bytesPerCluster(), UINT64_MAX, false, true});
  b.Allocate(20);
  b.Chain({20});
  // Live sets without data in entries 0-13: 3 + 3 + 3 + 5.
  size_t i = 0;
  for (const char16_t* name : {u"live a", u"live b", u"live c", u"a live name of thirty-one chars"})
    i = b.Put(20, i, {name, 0x20, 0, 0, UINT64_MAX, true, true});
  *set = b.MakeSet({u"past the end of it.bin", 0x20, 40, 1000, UINT64_MAX, true});
  b.Write(20, i * 32, std::vector<uint8_t>(set->begin(), set->begin() + 64));
  b.Write(tail, 0, std::vector<uint8_t>(set->begin() + 64, set->end()));
  return b;
}

struct PastEndCase {
  const char* name;
  uint32_t tail;
  std::function<void(ExfatImageBuilder&)> change;
  bool listed;
  bool checksumOk;
};

class ExfatPastEndTest : public ::testing::TestWithParam<PastEndCase> {};

// The scan finds the tail where a re-read of the set finds it, and lists a
// set whose fields are sane also when no tail makes its checksum match.
TEST_P(ExfatPastEndTest, SetIsReadWhereItsTailWent) {
  std::vector<uint8_t> set;
  ExfatImageBuilder b = FolderWithSetPastItsEnd(GetParam().tail, &set);
  GetParam().change(b);
  b.Finish();
  ExfatRig rig(b.bytes());
  ASSERT_EQ(rig.volume.Load(), kOk);
  const auto entries = rig.Scan();
  ASSERT_EQ(entries.size(), GetParam().listed ? 1u : 0u);
  if (!GetParam().listed) return;
  EXPECT_EQ(FullName(entries[0]), "Shrunk\\past the end of it.bin");
  EXPECT_EQ(entries[0].checksumOk, GetParam().checksumOk);
  EXPECT_EQ(entries[0].setCluster, 20u);
  ExfatEntry again;
  std::vector<uint64_t> offsets;
  ASSERT_EQ(rig.volume.ReadEntrySet(20, 14 * 32, &again, &offsets), kOk);
  EXPECT_EQ(again.name, entries[0].name);
  EXPECT_EQ(again.checksumOk, entries[0].checksumOk);
  ASSERT_EQ(offsets.size(), 4u);
  EXPECT_EQ(offsets[2], b.ClusterOffset(GetParam().tail));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExfatPastEndTest,
    testing::Values(
        PastEndCase{"TailInTheNextCluster", 21, [](ExfatImageBuilder&) {}, true, true},
        // Cluster 21 holds a live file's data, 22 to 25 were freed since.
        PastEndCase{"TailPastClustersInUseAndFreedSince", 26,
                    [](ExfatImageBuilder& b) {
                      b.Write(21, 0, Pattern(b.bytesPerCluster(), 3));
                      b.Allocate(21);
                      for (uint32_t c = 22; c <= 25; ++c) b.Write(c, 0, Pattern(b.bytesPerCluster(), 9));
                    },
                    true, true},
        // An unused character of the last name entry changed since.
        PastEndCase{"TailChangedSince", 21, [](ExfatImageBuilder& b) { b.Write(21, 32 + 2 + 2 * 10, {0x5A, 0}); },
                    true, false},
        PastEndCase{"TailGone", 21, [](ExfatImageBuilder& b) { b.Write(21, 0, std::vector<uint8_t>(64, 0)); }, false,
                    false}),
    [](const testing::TestParamInfo<PastEndCase>& p) { return p.param.name; });

// The tail of a set whose checksum fails is a guess; where the guess lies
// in a cluster in use, the wipe clears the set's own entries and leaves
// that cluster as it is.
TEST(ExfatVolumeTest, WipeLeavesAGuessedTailInAClusterInUseAlone) {
  std::vector<uint8_t> set;
  ExfatImageBuilder b = FolderWithSetPastItsEnd(21, &set);
  b.Write(21, 32 + 2 + 2 * 10, {0x5A, 0});
  b.Allocate(21);
  b.Finish();
  ExfatRig rig(b.bytes(), /*writable=*/true);
  ASSERT_EQ(rig.volume.Load(), kOk);
  const auto entries = rig.Scan();
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_FALSE(entries[0].checksumOk);
  const auto before = rig.memory->bytes();
  ASSERT_EQ(rig.volume.WipeEntrySet(40, 20, 14 * 32, nullptr), kOk);
  const auto& after = rig.memory->bytes();
  const auto at = [&](uint32_t c, size_t offset) { return static_cast<ptrdiff_t>(b.ClusterOffset(c) + offset); };
  EXPECT_TRUE(std::equal(after.begin() + at(21, 0), after.begin() + at(22, 0), before.begin() + at(21, 0)));
  EXPECT_EQ(after[static_cast<size_t>(at(20, 14 * 32))], 0x05);
  EXPECT_TRUE(std::all_of(after.begin() + at(20, 14 * 32 + 1), after.begin() + at(20, 15 * 32),
                          [](uint8_t x) { return x == 0; }));
  EXPECT_TRUE(rig.Scan().empty());
}

// Boot region: one field changed in the main region only uses the backup
// (and says so); in both, nothing is loaded.
struct BootCase {
  const char* what;
  size_t offset;
  uint8_t value;
  bool reseal;  // checksum written again: the field itself is out of range
};

class ExfatBootTest : public ::testing::TestWithParam<BootCase> {};

TEST_P(ExfatBootTest, DamagedMainRegionFallsBackToTheBackup) {
  const BootCase c = GetParam();
  for (const bool both : {false, true}) {
    auto b = Sample();
    for (const uint32_t region : both ? std::vector<uint32_t>{0, 12} : std::vector<uint32_t>{0}) {
      b.bytes()[uint64_t{region} * 512 + c.offset] = c.value;
      if (c.reseal) b.SealBootRegion(region);
    }
    ExfatRig rig(b.bytes());
    const int code = rig.volume.Load();
    if (both) {
      EXPECT_EQ(code, kResultVolumeDamaged) << c.what;
      EXPECT_TRUE(rig.Texts().empty()) << c.what;
    } else {
      ASSERT_EQ(code, kOk) << c.what;
      EXPECT_TRUE(rig.volume.UsedBackupBootRegion());
      EXPECT_EQ(rig.Texts(), std::vector<std::string>{UiString(kStrExfatBackupBootUsed)}) << c.what;
      EXPECT_EQ(rig.Scan().size(), 5u) << c.what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ExfatBootTest,
    ::testing::Values(BootCase{"checksum of a boot code byte", 200, 0x12, false},
                      BootCase{"checksum of an OEM parameter", 9 * 512 + 5, 0x12, false},
                      BootCase{"checksum sector itself", 11 * 512 + 8, 0x00, false},
                      BootCase{"signature", 511, 0x00, true}, BootCase{"must-be-zero byte", 40, 1, true},
                      BootCase{"sector shift 13", 108, 13, true}, BootCase{"cluster shift past 32 MiB", 109, 17, true},
                      BootCase{"revision 2.00", 105, 2, true}, BootCase{"three FATs", 110, 3, true},
                      BootCase{"FAT at sector 8", 80, 8, true}, BootCase{"root cluster 1", 96, 1, true},
                      BootCase{"cluster count past the volume", 95, 0x10, true}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(ExfatVolumeTest, VolumeFlagsAndPercentInUseAreOutsideTheChecksum) {
  auto b = Sample();
  b.bytes()[106] = 0x02;  // dirty
  b.bytes()[112] = 37;
  ExfatRig rig(b.bytes());
  EXPECT_EQ(rig.volume.Load(), kOk);
  EXPECT_FALSE(rig.volume.UsedBackupBootRegion());
}

TEST(ExfatVolumeTest, OtherFileSystemsAreNotExfat) {
  std::vector<uint8_t> ntfs(1 << 20, 0);
  std::copy_n("\xEB\x52\x90NTFS    ", 11, ntfs.begin());
  ExfatRig rig(ntfs);
  EXPECT_EQ(rig.volume.Load(), kResultNotThisFs);
  EXPECT_TRUE(rig.Texts().empty());
  ExfatRig empty(std::vector<uint8_t>(100));
  EXPECT_NE(empty.volume.Load(), kOk);
}

TEST(ExfatVolumeTest, MissingBitmapIsDamage) {
  auto b = Sample();
  b.bytes()[b.ClusterOffset(ExfatImageBuilder::kRoot)] = 0x01;  // the bitmap entry, unused
  b.Finish();
  ExfatRig rig(b.bytes());
  EXPECT_EQ(rig.volume.Load(), kResultVolumeDamaged);
}

TEST(ExfatVolumeTest, HostileFoldersEnd) {
  ExfatImageBuilder b({9, 1, 120});  // 32 entries per cluster
  const uint32_t cs = b.bytesPerCluster();
  size_t i = 2;
  // A live folder whose chain loops back on itself, holding a deleted file.
  i = b.Put(ExfatImageBuilder::kRoot, i, {u"loop", 0x10, 10, 4 * cs, UINT64_MAX, false, true});
  b.Chain({10, 11});
  b.SetFat(11, 10);
  b.Allocate(10);
  b.Allocate(11);
  b.Put(10, 0, {u"in loop.txt", 0x20, 60, 10});
  // A live folder naming the root as its own first cluster.
  i = b.Put(ExfatImageBuilder::kRoot, i, {u"back to root", 0x10, ExfatImageBuilder::kRoot, cs, UINT64_MAX, true, true});
  // A deleted folder that holds itself.
  i = b.Put(ExfatImageBuilder::kRoot, i, {u"self", 0x10, 12, cs});
  b.Put(12, 0, {u"self", 0x10, 12, cs});
  // A folder claiming more than 256 MiB is no folder.
  i = b.Put(ExfatImageBuilder::kRoot, i, {u"huge", 0x10, 13, (256ull << 20) + cs, UINT64_MAX, true, true});
  b.Allocate(13);
  b.Put(13, 0, {u"under huge.txt", 0x20, 61, 10});
  // A set whose secondaries run past the folder's last entry.
  b.Put(ExfatImageBuilder::kRoot, i, {u"fits.txt", 0x20, 62, 10});
  auto tail = b.MakeSet({u"runs past the end of the folder.txt", 0x20, 63, 10});
  b.Write(14, cs - 64, std::vector<uint8_t>(tail.begin(), tail.begin() + 64));
  b.Allocate(14);
  b.Put(ExfatImageBuilder::kRoot, i + 3, {u"tail", 0x10, 14, cs, UINT64_MAX, true, true});
  b.Finish();
  ExfatRig rig(b.bytes());
  ASSERT_EQ(rig.volume.Load(), kOk);
  const auto names = FullNames(rig.Scan());
  EXPECT_EQ(names, (std::vector<std::string>{"self", "fits.txt", "loop\\in loop.txt", "self\\self"}));
}

TEST(ExfatVolumeTest, DeepTreesStopAtTheDepthLimitOnce) {
  constexpr uint32_t kLevels = ExfatVolume::kMaxDirectoryDepth + 20;
  ExfatImageBuilder b({9, 0, kLevels + 40});
  const uint32_t cs = b.bytesPerCluster();
  uint32_t parent = ExfatImageBuilder::kRoot;
  size_t at = 2;
  for (uint32_t level = 0; level < kLevels; ++level) {
    const uint32_t folder = 10 + level;
    b.Allocate(folder);
    b.Put(parent, at, {u"d", 0x10, folder, cs, UINT64_MAX, true, true});
    b.Put(folder, 3, {u"deleted.txt", 0x20, kLevels + 20, 5});
    parent = folder;
    at = 0;
  }
  b.Finish();
  ExfatRig rig(b.bytes());
  ASSERT_EQ(rig.volume.Load(), kOk);
  const auto entries = rig.Scan();
  EXPECT_EQ(entries.size(), size_t{ExfatVolume::kMaxDirectoryDepth});
  EXPECT_EQ(rig.Texts(), std::vector<std::string>{UiString(kStrDirectoryUnreadable)});
}

TEST(ExfatVolumeTest, ScanStopsWhenAsked) {
  auto b = Sample();
  ExfatRig rig(b.bytes());
  ASSERT_EQ(rig.volume.Load(), kOk);
  rig.stop = true;
  EXPECT_TRUE(rig.Scan().empty());
  EXPECT_TRUE(rig.ScanFree().empty());
}

// Copy: the three rules and the valid data length.
TEST(ExfatVolumeTest, CopyFollowsTheRuleThatFitsAndZerosPastTheValidLength) {
  ExfatImageBuilder b;
  const uint32_t cs = b.bytesPerCluster();
  for (uint32_t c = 10; c < 30; ++c) b.Write(c, 0, Pattern(cs, static_cast<uint8_t>(c)));
  b.Allocate(11);  // taken by a live file since
  // Two interleaved deleted files whose chains are still there.
  b.Chain({20, 22, 24});
  b.Chain({21, 23, 25});
  b.Finish();
  ExfatRig rig(b.bytes());
  ASSERT_EQ(rig.volume.Load(), kOk);
  auto expect = [&](std::initializer_list<uint32_t> clusters, uint64_t length) {
    std::vector<uint8_t> out;
    for (const uint32_t c : clusters) {
      const auto p = Pattern(cs, static_cast<uint8_t>(c));
      out.insert(out.end(), p.begin(), p.end());
    }
    out.resize(static_cast<size_t>(length));
    return out;
  };
  struct Case {
    ExfatEntry entry;
    ExfatDataRule rule;
    std::vector<uint8_t> bytes;
  };
  auto entry = [](uint32_t first, uint64_t length, bool contiguous, uint64_t valid = UINT64_MAX) {
    ExfatEntry e;
    e.firstCluster = first;
    e.dataLength = length;
    e.validDataLength = valid == UINT64_MAX ? length : valid;
    e.noFatChain = contiguous;
    return e;
  };
  std::vector<uint8_t> zeroTail = expect({10, 11}, 2 * cs - 5);
  std::fill(zeroTail.begin() + 700, zeroTail.end(), uint8_t{0});
  const std::vector<Case> cases = {
      {entry(10, 3 * cs - 1, true), ExfatDataRule::Contiguous, expect({10, 11, 12}, 3 * cs - 1)},
      {entry(10, 3 * cs - 1, false), ExfatDataRule::NextFree, expect({10, 12, 13}, 3 * cs - 1)},
      {entry(20, 3 * cs, false), ExfatDataRule::FatChain, expect({20, 22, 24}, 3 * cs)},
      {entry(21, 3 * cs - 100, false), ExfatDataRule::FatChain, expect({21, 23, 25}, 3 * cs - 100)},
      {entry(20, 2 * cs, false), ExfatDataRule::NextFree, expect({20, 21}, 2 * cs)},  // the chain is longer than the file
      {entry(10, 2 * cs - 5, true, 700), ExfatDataRule::Contiguous, zeroTail},
      {entry(10, 4 * cs, true, 0), ExfatDataRule::Contiguous, std::vector<uint8_t>(4 * cs, 0)},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    MemorySink sink;
    ExfatDataRule rule{};
    EXPECT_EQ(rig.volume.CopyData(cases[k].entry, sink, &rig.progress, &rule), kOk) << k;
    EXPECT_EQ(rule, cases[k].rule) << k;
    EXPECT_EQ(sink.bytes(), cases[k].bytes) << k;
  }
  // Off the heap: what lies on it is written, then the error.
  MemorySink sink;
  EXPECT_EQ(rig.volume.CopyData(entry(118, 5 * cs, true), sink, nullptr), kErrHandleEof);
  EXPECT_EQ(sink.bytes().size(), 4u * cs);
  EXPECT_EQ(rig.volume.CopyData(entry(1, 5, true), sink, nullptr), kErrInvalidParameter);
}

TEST(ExfatVolumeTest, WipeClearsTheSetAndFreeDataOnly) {
  auto b = Sample();
  const uint32_t cs = b.bytesPerCluster();
  b.Write(11, 0, Pattern(cs, 3));
  b.Allocate(11);  // report.txt's second cluster belongs to a live file now
  b.Finish();
  ExfatRig rig(b.bytes(), /*writable=*/true);
  ASSERT_EQ(rig.volume.Load(), kOk);
  const auto entries = rig.Scan();
  const auto& report = entries[0];
  const auto before = rig.memory->bytes();

  // Keys that do not match, or lie off the volume: nothing written.
  EXPECT_EQ(rig.volume.WipeEntrySet(report.firstCluster + 1, report.setCluster, report.setOffset, nullptr),
            kResultRecordUnusable);
  EXPECT_EQ(rig.volume.WipeEntrySet(report.firstCluster, 5000, 0, nullptr), kErrInvalidParameter);
  EXPECT_EQ(rig.volume.WipeEntrySet(report.firstCluster, report.setCluster, 33, nullptr), kErrInvalidParameter);
  EXPECT_EQ(rig.memory->writeCalls(), 0u);

  ASSERT_EQ(rig.volume.WipeEntrySet(report.firstCluster, report.setCluster, report.setOffset, &rig.progress), kOk);
  const auto& after = rig.memory->bytes();
  const auto data = [&](uint32_t c) {
    return std::vector<uint8_t>(after.begin() + static_cast<ptrdiff_t>(b.ClusterOffset(c)),
                                after.begin() + static_cast<ptrdiff_t>(b.ClusterOffset(c) + cs));
  };
  EXPECT_EQ(data(10), std::vector<uint8_t>(cs, 0));
  EXPECT_EQ(data(11), Pattern(cs, 3));  // in use: untouched
  EXPECT_EQ(data(12), std::vector<uint8_t>(cs, 0));
  const uint64_t set = b.ClusterOffset(report.setCluster) + report.setOffset;
  for (uint32_t k = 0; k < report.setEntries; ++k) {
    const uint8_t* e = &after[set + 32 * k];
    EXPECT_EQ(e[0], k == 0 ? 0x05 : k == 1 ? 0x40 : 0x41);
    EXPECT_TRUE(std::all_of(e + 1, e + 32, [](uint8_t x) { return x == 0; }));
  }
  // Everything else as it was, and the wiped set is not listed again.
  size_t changed = 0;
  for (size_t k = 0; k < after.size(); ++k) changed += after[k] != before[k];
  EXPECT_LE(changed, 2u * cs + 96);
  EXPECT_EQ(FullNames(rig.Scan()).front(), "Old Folder");

  // A live set (in a cluster in use) is never wiped.
  EXPECT_EQ(rig.volume.WipeEntrySet(20, ExfatImageBuilder::kRoot, 64 + 96, nullptr), kResultRecordUnusable);
}

}  // namespace
}  // namespace tovane::test
