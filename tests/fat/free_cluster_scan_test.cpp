// The scan driver's offer and the free-cluster scan on hand-laid volumes.

#include <gtest/gtest.h>

#include "fat_image_builder.h"
#include "scan_rig.h"
#include "test_volumes.h"
#include "ui/string_table.h"

namespace tovane::test {
namespace {

constexpr uint32_t kRoot = FatImageBuilder::kRoot;
const std::string kUnknownFolder = "X:\\" + UiString(kStrUnknown);

Slot Deleted(const std::string& name11, uint32_t cluster, uint32_t size, const std::string& longName = "",
             uint8_t attribute = kAttrArchive) {
  return {name11, attribute, cluster, size, longName, true};
}

std::vector<Row> FreeRows(const std::vector<Row>& rows) {
  std::vector<Row> out;
  for (const auto& r : rows)
    if (r.folder == kUnknownFolder) out.push_back(r);
  return out;
}

TEST(FreeClusterScanTest, FindsWhatNoFolderNamesAfterTheDirectoryScan) {
  FatImageBuilder image({FatType::Fat16});
  image.Put(kRoot, 0, Deleted("\xE5" "OOT    TXT", 20, 10));
  image.Put(50, 0, Deleted("\xE5" "RPHAN  TXT", 21, 10));  // in a free cluster, no folder names it
  for (const bool ok : {false, true}) {
    ScanRig rig;
    ASSERT_EQ(rig.Load(image.Volume()), kOk);
    const auto rows = rig.Scan("", ok);
    EXPECT_TRUE(rig.messages.Shown().empty()) << "the engine asks nothing; the scan command makes the offer";
    if (ok) {
      EXPECT_EQ(rows, (std::vector<Row>{{"$OOT.TXT", "X:\\", "10", "A", "20", "0", ""},
                                        {"$RPHAN.TXT", kUnknownFolder, "10", "A", "21", "50", "0"}}));
    } else {
      EXPECT_EQ(Names(rows), std::vector<std::string>{"$OOT.TXT"});
    }
  }
}

TEST(FreeClusterScanTest, WhatAFreeClusterYields) {
  FatImageBuilder image({FatType::Fat32, 200, 512, /*sectorsPerCluster=*/2});
  const uint32_t c = 50;
  size_t i = 0;
  i = image.Put(c, i, Deleted("\xE5" "EPORT  TXT", 60, 10));                        // 0: listed
  i = image.Put(c, i, Deleted("\xE5" "EADONLYTXT", 61, 10, "", 0x21));               // 1: not a plain file
  i = image.Put(c, i, Deleted("\xE5" "_OTES  TXT", 62, 10));                         // 2: odd second byte
  i = image.Put(c, i, Deleted("\xE5otes   txt", 63, 10));                            // 3: lower case
  i = image.Put(c, i, Deleted("\xE5otes~1 txt", 64, 10, "notes.txt"));               // 4-5: listed by its long name
  i = image.Put(c, i, Deleted("\xE5MPTY   TXT", 65, 0));                             // 6: empty
  i = image.Put(c, i, {"LIVE    TXT", kAttrArchive, 66, 10, "", false});                         // 7: not deleted
  i = image.Put(c, i, Deleted("\xE5OLDER     ", 67, 0, "", kAttrDirectory));         // 8: folder
  i = image.Put(c, i, Deleted("\xE5" "ERO    TXT", 0, 10));                          // 9: no data cluster
  i = image.Put(c, i, Deleted("\xE5" "AR     TXT", 5000, 10));                       // 10: off the volume
  i = image.Put(c, i, Deleted("\xE5" "1ABC   TXT", 0x00120045, 10));                 // 11: 28-bit cluster, off the volume
  i = image.Put(c, i, Deleted("\xE5" "9      TXT", 68, 10));                         // 12: listed
  i += 2;                                                                            // 13-14: zero, not an end
  i = image.Put(c, i, Deleted("\xE5" "@      BIN", 69, 10));                         // 15: listed
  // A long name cut off by a live slot does not name what follows.
  i = image.Put(c, i, Deleted("\xE5" "ONG~1  TXT", 70, 10, "long.txt"));             // 16-17
  image.Put(c, i - 1, {"KEEP    TXT", kAttrArchive, 71, 10, "", false});
  i = image.Put(c, i, Deleted("\xE5" "HORT   TXT", 72, 10));                         // 18: listed
  ASSERT_LE(i, 32u);

  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  const auto rows = FreeRows(rig.Scan("", true));
  const std::string key2 = std::to_string(c);
  EXPECT_EQ(rows, (std::vector<Row>{
                      {"$EPORT.TXT", kUnknownFolder, "10", "A", "60", key2, "0"},
                      {"notes.txt", kUnknownFolder, "10", "A", "64", key2, "160"},
                      {"$9.TXT", kUnknownFolder, "10", "A", "68", key2, "384"},
                      {"$@.BIN", kUnknownFolder, "10", "A", "69", key2, "480"},
                      {"$HORT.TXT", kUnknownFolder, "10", "A", "72", key2, "576"},
                  }));
}

TEST(FreeClusterScanTest, FilterIgnoresCase) {
  FatImageBuilder image({FatType::Fat16});
  image.Put(50, 0, Deleted("\xE5" "EPORT  TXT", 60, 10));
  image.Put(51, 0, Deleted("\xE5" "ATA    BIN", 61, 10));
  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  EXPECT_EQ(Names(rig.Scan("port", true)), std::vector<std::string>{"$EPORT.TXT"});
}

// On FAT16 the directory scan reads only the first cluster of a deleted
// folder; what stood in its second cluster is found among the free ones.
TEST(FreeClusterScanTest, FindsWhatTheDirectoryScanMisses) {
  FatImageBuilder image({FatType::Fat16});
  image.Put(kRoot, 0, Deleted("\xE5" "LD        ", 40, 0, "", kAttrDirectory));
  image.Dots(40, 0);
  for (size_t i = 2; i < 16; ++i) image.Put(40, i, Deleted("\xE5" "ILLER  TXT", 0, 0));
  image.Put(41, 0, Deleted("\xE5" "ECOND  TXT", 50, 10));
  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  EXPECT_EQ(rig.Scan("", true), (std::vector<Row>{{"$LD", "X:\\", "", "D", "40", "0", ""},
                                                  {"$ECOND.TXT", kUnknownFolder, "10", "A", "50", "41", "0"}}));
}

TEST(FreeClusterScanTest, Fat12GoesByPairsInOrder) {
  FatImageBuilder image({FatType::Fat12, 20});
  // Used clusters among the free ones; an entry in every cluster.
  image.Chain({2});
  image.Chain({5, 6});
  for (uint32_t c = 2; c <= 21; ++c) image.Put(c, 0, Deleted("\xE5" "ILE    TXT", 3, c));
  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  rig.ScanFree();
  std::vector<std::string> clusters;
  for (const auto& r : rig.Rows()) clusters.push_back(r.key2);
  std::vector<std::string> expected;
  for (uint32_t c = 3; c <= 21; ++c)
    if (c != 5 && c != 6) expected.push_back(std::to_string(c));
  EXPECT_EQ(clusters, expected);
  // Pairs 1 .. 10 cover clusters 2 .. 21: nine steps after the first pair.
  EXPECT_EQ(rig.progress.high(), 11);
  EXPECT_EQ(rig.progress.steps(), 10);
  EXPECT_EQ(rig.progress.position(), 0);
}


TEST(FreeClusterScanTest, StopEndsItBeforeTheNextCluster) {
  FatImageBuilder image({FatType::Fat12, 20});
  for (uint32_t c = 2; c <= 21; ++c) image.Put(c, 0, Deleted("\xE5" "ILE    TXT", 3, c));
  ScanRig rig;
  StoppingProgress progress(1);  // after the first pair: clusters 2 and 3
  rig.drive.SetDrive(image.Volume(), kDriveX, true, &progress);
  rig.drive.SetEventSink(&rig.events);
  ASSERT_EQ(rig.drive.LoadFAT(), kOk);
  rig.ScanFree();
  std::vector<std::string> clusters;
  for (const auto& r : rig.Rows()) clusters.push_back(r.key2);
  EXPECT_EQ(clusters, (std::vector<std::string>{"2", "3"}));
  g_stopScan = false;
}

// A volume with entries scattered over its free clusters and used
// clusters between them.
FatImageBuilder ScatteredVolume(FatType type, uint32_t clusters) {
  FatImageBuilder image({type, clusters});
  for (uint32_t c = 2; c < clusters + 2; ++c) {
    if (c % 7 == 0 || c % 11 == 0) image.Chain({c});
    if (c % 3 == 0) image.Put(c, (c / 3) % 16, Deleted("\xE5" "ILE    TXT", 2, c));
  }
  return image;
}

// What one read per free cluster lists: the reference the run reads must match.
std::vector<Row> OneClusterAtATime(const FatImageBuilder& image, std::vector<std::string>* texts = nullptr,
                                   uint64_t failFrom = UINT64_MAX) {
  auto volume = std::make_shared<MemoryVolume>(const_cast<FatImageBuilder&>(image).bytes());
  volume->FailReadsFrom(failFrom);
  ScanRig rig;
  EXPECT_EQ(rig.Load(volume), kOk);
  for (uint32_t c = 2; c <= rig.drive.LastCluster(); ++c)
    if (rig.drive.Fat().IsFree(c) && !rig.ScanFreeCluster(c)) break;
  if (texts) *texts = rig.Texts();
  return rig.Rows();
}

TEST(FreeClusterScanTest, RunReadsListWhatSingleReadsList) {
  for (const FatType type : {FatType::Fat12, FatType::Fat16, FatType::Fat32}) {
    SCOPED_TRACE(static_cast<int>(type));
    const FatImageBuilder image = ScatteredVolume(type, 1500);
    auto device = std::make_shared<RecordingVolume>(const_cast<FatImageBuilder&>(image).Volume());
    ScanRig rig;
    ASSERT_EQ(rig.Load(device), kOk);
    device->ClearReads();
    const auto rows = FreeRows(rig.Scan("", true));
    const auto reference = OneClusterAtATime(image);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(rows, reference);
    uint32_t freeClusters = 0;
    for (uint32_t c = 2; c <= rig.drive.LastCluster(); ++c) freeClusters += rig.drive.Fat().IsFree(c) ? 1 : 0;
    // Between used clusters the free runs here are at most six long.
    EXPECT_LT(device->reads().size(), freeClusters / 2);
  }
}

TEST(FreeClusterScanTest, UnreadableClusterEndsTheScanAsSingleReadsWould) {
  for (const FatType type : {FatType::Fat16, FatType::Fat32}) {
    SCOPED_TRACE(static_cast<int>(type));
    FatImageBuilder image({type, 600});
    for (uint32_t c = 3; c < 600; c += 5) image.Put(c, 0, Deleted("\xE5" "ILE    TXT", 2, c));
    // A bad area in the middle of one long free run.
    const uint64_t failFrom = image.ClusterOffset(301);
    auto volume = std::make_shared<MemoryVolume>(image.bytes());
    volume->FailReadsFrom(failFrom);
    ScanRig rig;
    ASSERT_EQ(rig.Load(volume), kOk);
    const auto rows = FreeRows(rig.Scan("", true));
    std::vector<std::string> referenceTexts;
    const auto reference = OneClusterAtATime(image, &referenceTexts, failFrom);
    EXPECT_EQ(rows, reference);
    EXPECT_EQ(rows.back().key2, "298");
    // FAT16 reads tell the user of the failure, once; FAT32 reads are silent.
    EXPECT_EQ(rig.Texts(), referenceTexts);
    EXPECT_EQ(rig.Texts().size(), type == FatType::Fat16 ? 2u : 0u);
  }
}

TEST(FreeClusterScanTest, EntriesPastTheLastClusterAreNotRead) {
  // 200 clusters, while the FAT's one sector holds entries for 256.
  FatImageBuilder image({FatType::Fat16, 200});
  image.Put(201, 0, Deleted("\xE5" "AST    TXT", 2, 10));
  auto device = std::make_shared<RecordingVolume>(image.Volume());
  ScanRig rig;
  ASSERT_EQ(rig.Load(device), kOk);
  EXPECT_EQ(rig.drive.LastCluster(), 201u);
  EXPECT_EQ(rig.drive.Fat().EntryCount(), 256u);
  const auto rows = FreeRows(rig.Scan("", true));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].key2, "201");
  EXPECT_TRUE(rig.Texts().empty()) << "no failed read past the volume's end";
  for (const auto& r : device->reads()) EXPECT_LE(r.offset + r.length, image.bytes().size());
}

}  // namespace
}  // namespace tovane::test
