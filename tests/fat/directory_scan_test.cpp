// The directory scan on hand-laid volumes: the listing rules of each FAT
// type, names, the filter, stopping, and trees that lead back into
// themselves.

#include <gtest/gtest.h>

#include "fat_image_builder.h"
#include "session/type_lookup.h"
#include "scan_rig.h"
#include "test_volumes.h"
#include "ui/string_table.h"

namespace tovane::test {
namespace {

constexpr uint32_t kRoot = FatImageBuilder::kRoot;

// The caller passes the 11 raw bytes of the short name: 8 for the name and 3 for the extension,
// padded with spaces, with the deleted mark 0xE5 already in place. Where the next letter is A to F
// the literal is split in two, because a \x escape takes in every hex digit that follows:
// "\xE5EPORT" would not start with the byte 0xE5. The scan shows the lost first byte as "$", so
// this slot reads "$EPORT.TXT" unless it has a long name.
Slot Deleted(const std::string& name11, uint32_t cluster, uint32_t size, const std::string& longName = "",
             uint8_t attribute = kAttrArchive) {
  return {name11, attribute, cluster, size, longName, true};
}
// Differs from Deleted only in the last flag. A file made with it gets a row only under a folder
// that was itself deleted or freed; a live folder gets none while its first cluster is in use, but
// is still entered.
Slot Live(const std::string& name11, uint32_t cluster, uint32_t size, const std::string& longName = "",
          uint8_t attribute = kAttrArchive) {
  return {name11, attribute, cluster, size, longName, false};
}

// Fills slots [from, to) of a folder with deleted empty files, which are
// never listed but keep the folder going to its next cluster.
void Fill(FatImageBuilder& image, uint32_t dir, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) image.Put(dir, i, Deleted("\xE5" "ILLER  TXT", 0, 0));
}

// Keeps the order of the rows, so a comparison with its result checks the order of the scan as
// well as what was found.
std::vector<std::pair<std::string, std::string>> NamesAndFolders(const std::vector<Row>& rows) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& r : rows) out.emplace_back(r.name, r.folder);
  return out;
}

// Each TEST_P below runs once per FAT type. Where the types differ, the expected value is worked
// out from GetParam().
class TypedScanTest : public ::testing::TestWithParam<FatType> {};

INSTANTIATE_TEST_SUITE_P(AllTypes, TypedScanTest,
                         ::testing::Values(FatType::Fat12, FatType::Fat16, FatType::Fat32),
                         [](const auto& param) {
                           return param.param == FatType::Fat12 ? "Fat12" : param.param == FatType::Fat16 ? "Fat16" : "Fat32";
                         });

// A deleted folder whose chain was freed, holding deleted and live files and
// a live subfolder; a live folder whose chain was freed under it.
TEST_P(TypedScanTest, DeletedAndFreedFolders) {
  // Clusters 10, 12 and 30 get no Chain call, so the FAT shows them free; that is what makes these
  // folders deleted or freed ones for the scan.
  FatImageBuilder image({GetParam()});
  image.Put(kRoot, 0, Deleted("\xE5LD        ", 10, 0, "", kAttrDirectory));
  image.Put(kRoot, 1, Live("FREED      ", 30, 0, "", kAttrDirectory));
  // The two dot entries take slots 0 and 1, so a folder's contents start at slot 2. The second
  // argument is the parent's cluster, 0 here for the root.
  image.Dots(10, 0);
  // Put returns the slot after the entry, counting the long-name parts: "alpha.txt" takes slots 2
  // and 3, so LIVE.TXT goes to 4. Adding 1 by hand would overwrite the short entry.
  size_t i = image.Put(10, 2, Deleted("\xE5LPHA   TXT", 20, 100, "alpha.txt"));
  i = image.Put(10, i, Live("LIVE    TXT", 21, 50));
  // Same kind of entry as LIVE.TXT, but the Chain call below puts its first cluster in use, so it
  // must be missing from the expected rows.
  i = image.Put(10, i, Live("USED    TXT", 22, 50));
  image.Chain({22});  // taken by another file since
  image.Put(10, i, Live("SUB        ", 12, 0, "", kAttrDirectory));
  image.Dots(12, 10);
  image.Put(12, 2, Live("INNER   TXT", 23, 70));
  image.Dots(30, 0);
  image.Put(30, 2, Live("KEPT    TXT", 24, 70));

  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  using P = std::pair<std::string, std::string>;
  // A live-looking folder whose first cluster is free is listed on every
  // FAT type, and scanned as a deleted one: the live-looking files inside
  // it went with it.
  const std::vector<P> expected = {{"$LD", "X:\\"},          {"alpha.txt", "X:\\$LD"},     {"LIVE.TXT", "X:\\$LD"},
                                   {"SUB", "X:\\$LD"},       {"INNER.TXT", "X:\\$LD\\SUB"}, {"FREED", "X:\\"},
                                   {"KEPT.TXT", "X:\\FREED"}};
  // A folder's contents come straight after its own row, before the next slot of its parent. That
  // is why everything under $LD stands before FREED.
  EXPECT_EQ(NamesAndFolders(rig.Scan()), expected);
  EXPECT_TRUE(rig.Texts().empty());
}

// A folder's chain still in the FAT: a deleted one is read whole only on
// FAT32, a live one always.
TEST_P(TypedScanTest, HowMuchOfAFolderIsRead) {
  const FatType type = GetParam();
  FatImageBuilder image({type});
  const size_t i = image.Put(kRoot, 0, Deleted("\xE5" "ANY       ", 40, 0, "Many", kAttrDirectory));
  image.Put(kRoot, i, Live("BIG        ", 60, 0, "", kAttrDirectory));
  image.Chain({40, 41});
  image.Chain({60, 61});
  const uint32_t slotsPerCluster = image.bytesPerCluster() / 32;
  image.Dots(40, 0);
  image.Put(40, 2, Deleted("\xE5NE     TXT", 50, 10));
  // Slots 3 to 15 must not stay empty: an empty slot ends a folder, and cluster 41 would then be
  // skipped on every type, FAT32 included. The Fill for cluster 60 does the same for the live
  // folder.
  Fill(image, 40, 3, slotsPerCluster);
  image.Put(41, 0, Deleted("\xE5WO     TXT", 51, 10));
  image.Dots(60, 0);
  Fill(image, 60, 2, slotsPerCluster);
  image.Put(61, 0, Deleted("\xE5HREE   TXT", 52, 10));
  ASSERT_EQ(slotsPerCluster, 16u);

  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  // "Many" itself is not listed: its first cluster is in use.
  std::vector<std::string> expected = {"$NE.TXT"};
  if (type == FatType::Fat32) expected.push_back("$WO.TXT");
  expected.push_back("$HREE.TXT");
  EXPECT_EQ(Names(rig.Scan()), expected);
}

TEST_P(TypedScanTest, RowColumns) {
  const FatType type = GetParam();
  FatImageBuilder image({type});
  Slot file = Deleted("\xE5" "EPORT  TXT", 20, 1000, "", kAttrArchive | kAttrReadOnly);
  // The year counts from 1980, so 43 is 2023. The low five bits of the time count steps of two
  // seconds, so 7 means 14 seconds; the cell shows hours and minutes only.
  file.date = (43 << 9) | (7 << 5) | 4;  // 2023-07-04
  file.time = (9 << 11) | (5 << 5) | 7;  // 09:05:14
  image.Put(kRoot, 0, file);
  Slot folder = Deleted("\xE5" "HOTOS     ", 21, 0, "", kAttrDirectory);
  // Day and month 0 do not exist, and the scan has to print something all the same: each part
  // comes out as -1, the year padded to four places. The time is left as Slot sets it.
  folder.date = 0;  // not a date
  image.Put(kRoot, 1, folder);
  image.Dots(21, 0);

  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  rig.Scan();
  const auto rows = rig.Cells();
  ASSERT_EQ(rows.size(), 2u);
  // This column holds "0" on FAT16 and stays empty on FAT12 and FAT32, for files and folders
  // alike.
  const std::string key2 = type == FatType::Fat16 ? "0" : "";
  const std::string good = UiString(kStrStateIntact);
  // The type text is looked up at run time, not spelled out; any name ending in .TXT gives the
  // same one. At 512 bytes per cluster the 1000 bytes need clusters 20 and 21, both free in the
  // FAT, and the state cell reads kStrStateIntact.
  const std::array<std::string, kColumnCount> fileCells = {
      "$EPORT.TXT", "X:\\", TypeLookup().ForFile("a.TXT").typeName, "1000", "2023/07/04 09:05", "R-A", "20", key2, "", good};
  EXPECT_EQ(rows[0], fileCells);
  const std::array<std::string, kColumnCount> folderCells = {
      "$HOTOS", "X:\\", TypeLookup::ForFolder().typeName, "", "  -1/-1/-1 12:34", "D", "21", key2, "", good};
  EXPECT_EQ(rows[1], folderCells);
}

TEST_P(TypedScanTest, WhatIsNotListed) {
  const FatType type = GetParam();
  FatImageBuilder image({type});
  size_t i = image.Put(kRoot, 0, Live("TOVANE     ", 0, 0, "", kAttrVolumeLabel));
  i = image.Put(kRoot, i, Deleted("\xE5MPTY   TXT", 20, 0, "Empty file.txt"));
  i = image.Put(kRoot, i, Deleted("\xE5" "EUSED  BIN", 21, 5000, "Reused.bin"));
  image.Chain({21, 22});
  i = image.Put(kRoot, i, Deleted("\xE5" "ABEL2     ", 23, 700, "", kAttrVolumeLabel));
  i = image.Put(kRoot, i, Deleted("\xE5" "AR      BIN", 60000, 10));    // beyond the FAT
  // The FAT fills whole sectors and so has entries for cluster numbers the volume does not have. A
  // check against the size of the table alone would let 250 through.
  i = image.Put(kRoot, i, Deleted("\xE5" "ARGE   BIN", 250, 10));      // in the FAT, beyond the volume
  // Data clusters are numbered from 2, so 0 and 1 cannot hold a file. The size is 10 in both
  // slots, which keeps the rule for empty files from hiding them first.
  i = image.Put(kRoot, i, Deleted("\xE5" "ERO    BIN", 0, 10));
  i = image.Put(kRoot, i, Deleted("\xE5" "NE     BIN", 1, 10));
  i = image.Put(kRoot, i, Live("LIVE    TXT", 24, 10));                // live in a live folder
  i = image.Put(kRoot, i, Deleted("\xE5" "OLDER     ", 25, 0, "", kAttrDirectory));
  image.Dots(25, 0);
  // The size is not zero, cluster 26 is free and the folder is deleted, so the label attribute
  // alone keeps this slot off the list.
  image.Put(25, 2, Live("LABEL3     ", 26, 300, "", kAttrVolumeLabel));
  image.Put(25, 3, Deleted("\xE5" "MPTY2  TXT", 27, 0));

  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  // Only the deleted folder: an empty folder is listed, an empty file is not.
  EXPECT_EQ(NamesAndFolders(rig.Scan()), (std::vector<std::pair<std::string, std::string>>{{"$OLDER", "X:\\"}}));
}

TEST_P(TypedScanTest, ShortNamesAndLongNames) {
  const FatType type = GetParam();
  // Four sectors make a cluster of 2048 bytes, or 64 slots. The folder below needs 25, and with 16
  // slots per cluster its end would be lost on FAT12 and FAT16, where only the first cluster of a
  // deleted folder is read.
  FatImageBuilder image({type, 200, 512, /*sectorsPerCluster=*/4});
  image.Put(kRoot, 0, Deleted("\xE5" "OLDER     ", 25, 0, "", kAttrDirectory));
  image.Dots(25, 0);
  size_t i = image.Put(25, 2, Deleted("\xE5" "EPORT  TXT", 30, 10));
  i = image.Put(25, i, Deleted("\xE5" "EPORT~1TXT", 31, 10, "report.txt"));
  i = image.Put(25, i, Deleted("\xE5" "AME    TX ", 32, 10));
  // A name that really starts with 0xE5 is stored with 0x05, since 0xE5 would mark the slot
  // deleted. Here 0xE5 is the first half of a two-byte CP932 character whose second half is 0x4D,
  // so the byte has to be put back before the name is converted.
  i = image.Put(25, i, Live("\x05" "\x4D" "EGA   TXT", 33, 10));  // first byte 0xE5 stored as 0x05
  i = image.Put(25, i, Deleted("\xE5" "B~1    TXT", 34, 10, "議事録.txt"));
  // With ".txt" the name has 154 characters. A long-name slot holds 13, so it takes 12 of them and
  // the short entry, 13 slots in all.
  const std::string longest(150, 'n');
  i = image.Put(25, i, Deleted("\xE5" "NNNNN~1TXT", 35, 10, longest + ".txt"));
  // Long-name parts not directly before the entry do not name it.
  image.Put(25, i, Deleted("\xE5" "TRAY~1 TXT", 36, 10, "stray.txt"));
  image.Put(25, i + 1, {".          ", kAttrDirectory, 25, 0, "", false});  // over the short entry: a dot slot
  // Steps over the long-name part and the dot slot. The next entry has no long name of its own, so
  // "$FTER.TXT" in the expected list shows that "stray.txt" was not carried over to it.
  i += 2;
  image.Put(25, i, Deleted("\xE5" "FTER   TXT", 37, 10));

  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  const std::vector<std::string> expected = {
      "$OLDER",   "$EPORT.TXT",   "report.txt", "$AME.TX", Cp932ToUtf8("\xE5\x4D") + "EGA.TXT", "議事録.txt",
      longest + ".txt", "$FTER.TXT"};
  EXPECT_EQ(Names(rig.Scan()), expected);
}

TEST(DirectoryScanTest, HighAttributeBitsEndADeletedFolderOnly) {
  FatImageBuilder image({FatType::Fat16});
  image.Put(kRoot, 0, Deleted("\xE5" "ONE       ", 10, 0, "", kAttrDirectory));
  image.Put(kRoot, 1, Live("KEEP       ", 11, 0, "", kAttrDirectory));
  image.Chain({11});
  for (const uint32_t dir : {10u, 11u}) {
    image.Dots(dir, 0);
    image.Put(dir, 2, Deleted("\xE5" "EFORE  TXT", 20 + dir, 10));
    // Cluster 0 and size 0 keep this slot itself off the list in both folders. What is tested is
    // its effect on slot 4: the file there is listed under KEEP and missing under $ONE.
    image.Put(dir, 3, Live("JUNK    BIN", 0, 0, "", 0x80));
    image.Put(dir, 4, Deleted("\xE5" "FTER   TXT", 40 + dir, 10));
  }
  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  EXPECT_EQ(NamesAndFolders(rig.Scan()), (std::vector<std::pair<std::string, std::string>>{
                                             {"$ONE", "X:\\"},
                                             {"$EFORE.TXT", "X:\\$ONE"},
                                             {"$EFORE.TXT", "X:\\KEEP"},
                                             {"$FTER.TXT", "X:\\KEEP"},
                                         }));
}

TEST(DirectoryScanTest, FolderTextsBelowTheRoot) {
  FatImageBuilder image({FatType::Fat32});
  image.Put(kRoot, 0, Live("CAMERA     ", 0, 0, "", kAttrVolumeLabel));
  image.Put(kRoot, 1, Live("DCIM       ", 10, 0, "", kAttrDirectory));
  image.Chain({10});
  image.Put(kRoot, 2, Deleted("\xE5" "OOT    JPG", 20, 10));
  image.Dots(10, 2);
  image.Put(10, 2, Live("100CANON   ", 11, 0, "", kAttrDirectory));
  image.Chain({11});
  image.Put(10, 3, Deleted("\xE5" "MG_1   JPG", 21, 10));
  image.Dots(11, 10);
  image.Put(11, 2, Deleted("\xE5" "MG_2   JPG", 22, 10));
  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  // Each subfolder is scanned when its slot is reached, so the deepest file comes first. DCIM and
  // 100CANON are live and get no rows, yet their names make up the folder texts.
  EXPECT_EQ(NamesAndFolders(rig.Scan()), (std::vector<std::pair<std::string, std::string>>{
                                             {"$MG_2.JPG", "X:\\DCIM\\100CANON"},
                                             {"$MG_1.JPG", "X:\\DCIM"},
                                             {"$OOT.JPG", "X:\\"},
                                         }));
}

TEST(DirectoryScanTest, NameFilter) {
  FatImageBuilder image({FatType::Fat16});
  size_t i = image.Put(kRoot, 0, Deleted("\xE5" "EPORT  DOC", 20, 10, "Report.doc"));
  i = image.Put(kRoot, i, Deleted("\xE5PT     DOC", 21, 10, "rpt.doc"));
  i = image.Put(kRoot, i, Deleted("\xE5REP    TXT", 22, 10, "Prep.txt"));
  image.Put(kRoot, i, Deleted("\xE5TUFF      ", 23, 0, "Stuff", kAttrDirectory));
  image.Dots(23, 0);
  image.Put(23, 2, Deleted("\xE5" "EPORT2 TXT", 24, 10, "report2.txt"));
  // The filter ignores case and matches anywhere in the name, as Prep.txt shows. Report.doc can
  // match only by its long name, as its short one reads "$EPORT.DOC". The folder Stuff does not
  // match and gets no row, but is still entered.
  for (const char* filter : {"rep", "REP"}) {
    ScanRig rig;
    ASSERT_EQ(rig.Load(image.Volume()), kOk);
    EXPECT_EQ(NamesAndFolders(rig.Scan(filter)), (std::vector<std::pair<std::string, std::string>>{
                                                     {"Report.doc", "X:\\"},
                                                     {"Prep.txt", "X:\\"},
                                                     {"report2.txt", "X:\\Stuff"},
                                                 }))
        << filter;
  }
}


TEST(DirectoryScanTest, StopFinishesTheRootButEntersNoFolder) {
  FatImageBuilder image({FatType::Fat16});
  image.Put(kRoot, 0, Deleted("\xE5" "IRST   TXT", 20, 10));
  image.Put(kRoot, 1, Deleted("\xE5OLDER     ", 21, 0, "", kAttrDirectory));
  image.Dots(21, 0);
  image.Put(21, 2, Deleted("\xE5NSIDE  TXT", 22, 10));
  image.Put(kRoot, 2, Deleted("\xE5" "AST    TXT", 23, 10));

  ScanRig rig;
  StoppingProgress progress(1);  // the first slot of the root
  // The drive is set up by hand in place of rig.Load, so that it reports to the progress that
  // stops the scan.
  rig.drive.SetDrive(image.Volume(), kDriveX, true, &progress);
  rig.drive.SetEventSink(&rig.events);
  ASSERT_EQ(rig.drive.LoadFAT(), kOk);
  // The free-cluster scan after it sees the stop at once.
  EXPECT_EQ(Names(rig.Scan("", /*freeScan=*/true)), (std::vector<std::string>{"$IRST.TXT", "$OLDER", "$AST.TXT"}));
  // The flag is global and outlives the rig; left set, it could carry over into later tests.
  g_stopScan = false;
}

TEST(DirectoryScanTest, ProgressFollowsTheRootSlots) {
  FatImageBuilder image({FatType::Fat32});
  size_t i = image.Put(kRoot, 0, Deleted("\xE5" "NE     TXT", 20, 10, "one.txt"));  // two slots
  i = image.Put(kRoot, i, Deleted("\xE5WO     TXT", 21, 10));
  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  rig.Scan();
  // Three slots and the end mark.
  EXPECT_EQ(rig.progress.high(), 4);
  EXPECT_EQ(rig.progress.steps(), 4);
  // The scan puts the position back to 0 at its end, so how far it got can only be told from
  // high() and steps().
  EXPECT_EQ(rig.progress.position(), 0);
}

TEST(DirectoryScanTest, UnreadableDirectories) {
  {
    SCOPED_TRACE("FAT16 root area");
    FatImageBuilder image({FatType::Fat16});
    image.Put(kRoot, 0, Deleted("\xE5" "NE     TXT", 20, 10));
    auto volume = std::make_shared<MemoryVolume>(image.bytes());
    // This is the last sector of the FAT16 root area, which lies directly before the data. The
    // boot sector and the FAT come earlier, so Load still succeeds. One unreadable sector costs
    // the whole root: not even the entry in slot 0 is listed.
    volume->FailReadsFrom((uint64_t{image.firstDataSector()} - 1) * 512);
    ScanRig rig;
    ASSERT_EQ(rig.Load(volume), kOk);
    EXPECT_TRUE(rig.Scan().empty());
    EXPECT_EQ(rig.Texts(), (std::vector<std::string>{ResultText(kErrReadFault),
                                                     "CFATDrive::ReadLogicalSectors16#ReadFile Failed!!",
                                                     UiString(kStrRootUnreadable)}));
  }
  {
    SCOPED_TRACE("FAT32 root");
    FatImageBuilder image({FatType::Fat32});
    auto volume = std::make_shared<MemoryVolume>(image.bytes());
    // On FAT32 the root is an ordinary cluster chain, here starting at cluster 2, and its failure
    // is reported with the same single text as that of any other folder.
    volume->FailReadsFrom(image.ClusterOffset(2));
    ScanRig rig;
    ASSERT_EQ(rig.Load(volume), kOk);
    EXPECT_TRUE(rig.Scan().empty());
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{UiString(kStrDirectoryUnreadable)});
  }
  {
    SCOPED_TRACE("a subfolder; the scan goes on");
    FatImageBuilder image({FatType::Fat32, 200});
    // Reads fail from the given offset to the end of the volume, so the folder sits at cluster
    // 150, well behind the root. Its own row comes from the root's slot and does not depend on
    // reading it.
    image.Put(kRoot, 0, Deleted("\xE5" "ONE       ", 150, 0, "", kAttrDirectory));
    image.Put(kRoot, 1, Deleted("\xE5" "FTER   TXT", 20, 10));
    auto volume = std::make_shared<MemoryVolume>(image.bytes());
    volume->FailReadsFrom(image.ClusterOffset(150));
    ScanRig rig;
    ASSERT_EQ(rig.Load(volume), kOk);
    EXPECT_EQ(Names(rig.Scan()), (std::vector<std::string>{"$ONE", "$FTER.TXT"}));
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{UiString(kStrDirectoryUnreadable)});
  }
}

// Trees that lead back into themselves. Each scan must end, read each
// folder a bounded number of times and list what it can.
struct HostileCase {
  const char* what;
  FatType type;
  std::function<void(FatImageBuilder&)> build;
  std::vector<std::pair<std::string, std::string>> rows;
  // Upper limit for the device reads of the scan alone; those of Load are cleared before it
  // starts.
  size_t maxReads;
};

TEST(HostileTreeTest, EndsAndListsWhatItCan) {
  using P = std::pair<std::string, std::string>;
  const HostileCase cases[] = {
      {"folder chained to itself", FatType::Fat16,
       [](FatImageBuilder& b) {
         b.Put(kRoot, 0, Live("LOOP       ", 10, 0, "", kAttrDirectory));
         b.SetFat(10, 10);
         b.Dots(10, 0);
         b.Put(10, 2, Deleted("\xE5NSIDE  TXT", 20, 10));
       },
       {P{"$NSIDE.TXT", "X:\\LOOP"}}, 10},
      {"FAT32 root chained to itself", FatType::Fat32,
       [](FatImageBuilder& b) {
         b.SetFat(2, 2);
         b.Put(kRoot, 0, Deleted("\xE5OOT    TXT", 20, 10));
       },
       {P{"$OOT.TXT", "X:\\"}}, 10},
      {"chain that loops back", FatType::Fat32,
       [](FatImageBuilder& b) {
         b.Put(kRoot, 0, Live("LOOP       ", 10, 0, "", kAttrDirectory));
         // The chain runs 10, 11, 12 and back to 10. With the first two clusters filled, the only
         // file lies in the third, so a guard that gave up too early would lose it.
         b.SetFat(10, 11);
         b.SetFat(11, 12);
         b.SetFat(12, 10);
         b.Dots(10, 0);
         Fill(b, 10, 2, 16);
         Fill(b, 11, 0, 16);
         b.Put(12, 0, Deleted("\xE5HIRD   TXT", 20, 10));
       },
       {P{"$HIRD.TXT", "X:\\LOOP"}}, 10},
      {"subfolder pointing at its parent", FatType::Fat16,
       [](FatImageBuilder& b) {
         b.Put(kRoot, 0, Live("A          ", 10, 0, "", kAttrDirectory));
         b.Chain({10});
         b.Dots(10, 0);
         // Were this slot followed, the file in slot 3 would be listed again under X:\A\BACK.
         b.Put(10, 2, Live("BACK       ", 10, 0, "", kAttrDirectory));
         b.Put(10, 3, Deleted("\xE5" "ILE    TXT", 20, 10));
       },
       {P{"$ILE.TXT", "X:\\A"}}, 10},
      {"deleted subfolder pointing at the FAT32 root", FatType::Fat32,
       [](FatImageBuilder& b) {
         b.Put(kRoot, 0, Deleted("\xE5" "ACK       ", 2, 0, "", kAttrDirectory));
         b.Put(kRoot, 1, Deleted("\xE5" "ILE    TXT", 20, 10));
       },
       {P{"$ILE.TXT", "X:\\"}}, 10},
      {"subfolder pointing into the second cluster of its parent", FatType::Fat32,
       [](FatImageBuilder& b) {
         b.Put(kRoot, 0, Live("A          ", 10, 0, "", kAttrDirectory));
         b.Chain({10, 11});
         b.Dots(10, 2);
         Fill(b, 10, 2, 16);
         // Cluster 11 is not the first cluster of any folder above, so comparing first clusters
         // alone would miss this loop; the parent's whole chain has to count.
         b.Put(11, 0, Live("BACK       ", 11, 0, "", kAttrDirectory));
         b.Put(11, 1, Deleted("\xE5" "ILE    TXT", 20, 10));
       },
       {P{"$ILE.TXT", "X:\\A"}}, 10},
      {"nested folders whose chains run into their parent's", FatType::Fat32,
       [](FatImageBuilder& b) {
         // Each folder's chain continues into the clusters of the one above.
         b.Put(kRoot, 0, Live("A          ", 10, 0, "", kAttrDirectory));
         b.Chain({10, 11, 12});
         // B's chain becomes 20, 11, 12 and shares its last two clusters with A. B is scanned
         // while A is still in its first cluster, so clusters belonging to B's chain must not
         // count as done for A: the file in cluster 12 still has to appear under X:\A, and only
         // there.
         b.SetFat(20, 11);
         b.Dots(10, 2);
         b.Put(10, 2, Live("B          ", 20, 0, "", kAttrDirectory));
         Fill(b, 10, 3, 16);
         Fill(b, 11, 0, 16);
         b.Put(12, 0, Deleted("\xE5" "ILE    TXT", 30, 10));
         b.Dots(20, 10);
         b.Put(20, 2, Deleted("\xE5NNER   TXT", 31, 10));
       },
       {P{"$NNER.TXT", "X:\\A\\B"}, P{"$ILE.TXT", "X:\\A"}}, 10},
      {"deleted folders pointing at each other", FatType::Fat16,
       [](FatImageBuilder& b) {
         b.Put(kRoot, 0, Deleted("\xE5" "NE        ", 10, 0, "", kAttrDirectory));
         b.Dots(10, 0);
         b.Put(10, 2, Deleted("\xE5WO        ", 11, 0, "", kAttrDirectory));
         b.Dots(11, 10);
         // This deleted folder's first cluster is free, so it gets a row like any other, but
         // cluster 10 is already being scanned further up and is not entered again. That gives
         // three rows and nothing below X:\$NE\$WO\$NE.
         b.Put(11, 2, Deleted("\xE5" "NE        ", 10, 0, "", kAttrDirectory));
       },
       {P{"$NE", "X:\\"}, P{"$WO", "X:\\$NE"}, P{"$NE", "X:\\$NE\\$WO"}}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FatImageBuilder image({c.type});
    c.build(image);
    auto device = std::make_shared<RecordingVolume>(image.Volume());
    ScanRig rig;
    ASSERT_EQ(rig.Load(device), kOk);
    // Has to stand between Load and Scan, or the reads of the boot sector and the FAT would count
    // against maxReads.
    device->ClearReads();
    EXPECT_EQ(NamesAndFolders(rig.Scan()), c.rows);
    EXPECT_LE(device->reads().size(), c.maxReads);
    EXPECT_TRUE(rig.Texts().empty());
  }
}

TEST(HostileTreeTest, DepthIsLimited) {
  // A chain of live folders, each the only entry of the one before, with a
  // deleted file at every level.
  const uint32_t levels = CFATDrive::kMaxDirectoryDepth + 40;
  // Folders take clusters 10 to 9 + levels and the deleted files the next levels clusters, up to 9
  // + 2 * levels, so this count holds them all.
  FatImageBuilder image({FatType::Fat16, 2 * levels + 20});
  image.Put(kRoot, 0, Live("D          ", 10, 0, "", kAttrDirectory));
  for (uint32_t k = 0; k < levels; ++k) {
    const uint32_t dir = 10 + k;
    image.Chain({dir});
    image.Dots(dir, k == 0 ? 0 : dir - 1);
    image.Put(dir, 2, Live("D          ", dir + 1, 0, "", kAttrDirectory));
    image.Put(dir, 3, Deleted("\xE5" "ILE    TXT", 10 + levels + k, 10));
  }
  ScanRig rig;
  ASSERT_EQ(rig.Load(image.Volume()), kOk);
  const auto rows = rig.Scan();
  // The root has no deleted file and each folder below it has one, so the number of rows is the
  // number of folders entered.
  EXPECT_EQ(rows.size(), size_t{CFATDrive::kMaxDirectoryDepth});
  EXPECT_EQ(rig.Texts(), std::vector<std::string>{UiString(kStrDirectoryUnreadable)}) << "said once";
}

}  // namespace
}  // namespace tovane::test
