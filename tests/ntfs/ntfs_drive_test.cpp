/*
 * Checks CNTFSDrive against small NTFS volumes built in memory. A typical test shapes MFT records
 * and clusters in an ImageBuilder and passes it to Load, which connects volume, drive and event
 * sink in a Rig and runs Initialize. It then asks the drive for details, a scan, a copy or a wipe,
 * and compares result codes, metadata and bytes with values worked out by hand. Records are read
 * from the volume at the time of the question, so several tests change the volume's bytes or make
 * reads fail after loading and look at the next answer. The order in which a drive is set up
 * matters: event sink and volume handle first, then the origin, then Initialize.
 */
#include "ui/event_messages.h"
#include "ntfs/ntfs_drive.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include "ntfs/efs_raw.h"
#include "hand_built_ntfs.h"
#include "platform/data_sink.h"
#include "platform/result_codes.h"
#include "ui/memory_ports.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

using test::AttributeList;
using test::ImageBuilder;
using test::RecordBuilder;

// events holds the addresses of messages and wait in the same object, so both are declared before
// it and a Rig must stay where it was built. Load hands it out through a unique_ptr for that
// reason.
struct Rig {
  std::shared_ptr<MemoryVolume> volume;
  CNTFSDrive drive;
  ScriptedMessages messages;
  MemoryWait wait;
  EventMessages events{&messages, &wait};
  uint32_t count = 0;
  // Load overwrites this with what Initialize returned.
  int result = -1;
};

// Does not assert that loading worked: many tests expect a failure and check `result` themselves.
// Pass writable = true where the test calls DeleteFile.
std::unique_ptr<Rig> Load(const ImageBuilder& image, bool writable = false) {
  auto rig = std::make_unique<Rig>();
  rig->volume = image.Volume(writable);
  // Set before Initialize, because loading the MFT can already show messages.
  rig->drive.SetEventSink(&rig->events);
  rig->drive.SetVolumeHandle(rig->volume);
  // The volume starts at sector 0 with 512-byte sectors. The last argument says whether this is
  // the volume of the scan before; false forces a fresh load.
  rig->drive.SetVolumeOrigin(0, 512, false);
  rig->result = rig->drive.Initialize(&rig->count);
  return rig;
}

// The same length and seed give the same bytes again, so a test can call this a second time for
// its expected value instead of keeping the first result.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Returns whatever reached the sink even when the copy failed. The tests for incomplete data rely
// on this: they check the code in *result and the part that was written.
std::vector<uint8_t> Copy(CNTFSDrive& drive, uint32_t index, int* result) {
  MemorySink sink;
  *result = drive.CopyRecordData(index, sink, 0, nullptr);
  return sink.bytes();
}

// Taken from the string table, so the path expectations follow the text the user interface shows.
const std::string kUnknown = UiString(kStrUnknown);

// Records the scan hands on.
struct ScanRecords : DeletedRecordSink {
  // Kept in the order in which the scan delivers them; the tests with a single deleted record use
  // got[0] directly.
  std::vector<std::pair<uint32_t, FileDetail>> got;
  // Handed to ScanDeleted next to the sink. The parent and self ids in the collected details have
  // a meaning only together with this table.
  FolderTable folders;
  void OnRecord(uint32_t index, const FileDetail& detail) override { got.emplace_back(index, detail); }
};

// Follows one deleted file through loading, scanning and a direct query. The image's MFT has 64
// records of 1024 bytes in one run of 16 clusters.
TEST(NtfsDriveTest, ReadsTheMftBehindTheWaitWindow) {
  ImageBuilder image;
  image.SetRecord(16, image.DeletedFile(5, "note.txt", {'h', 'i'}));
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  EXPECT_EQ(rig->count, 64u);
  EXPECT_TRUE(rig->wait.events().empty()) << "only where the MFT lies is read at the start";
  ScanRecords scanned;
  ASSERT_EQ(rig->drive.ScanDeleted(scanned, scanned.folders, nullptr, nullptr), kOk);
  // One pair, 1 then 0, for the whole scan. It was empty after Initialize, so the wait window
  // belongs to the scan alone.
  EXPECT_EQ(rig->wait.events(), (std::vector<int>{1, 0}));
  ASSERT_EQ(scanned.got.size(), 1u);
  EXPECT_EQ(scanned.got[0].first, 16u);
  EXPECT_EQ(scanned.got[0].second.name, "note.txt");
  // Parent record 5 is the NTFS root directory, which the folder table has as a fixed id.
  EXPECT_EQ(scanned.got[0].second.parent, kRootFolder);
  EXPECT_TRUE(rig->messages.Shown().empty());
  EXPECT_EQ(rig->drive.ClusterSize(), 4096u);
  EXPECT_EQ(rig->drive.RecordSize(), 1024u);
  EXPECT_EQ(rig->drive.MftRuns().count, 1u);

  FileDetail d;
  ASSERT_EQ(rig->drive.GetFileDetail(16, &d, true), kOk);
  EXPECT_EQ(d.name, "note.txt");
  // The walk gives "." for the root, not an empty string; the folder table used by the scan gives
  // an empty path instead.
  EXPECT_EQ(d.path, ".");
  EXPECT_EQ(d.size, 2u);
  // The four times differ (10, 20, 30, 40), so two fields swapped while reading
  // $STANDARD_INFORMATION would show up here.
  EXPECT_EQ(d.creationTime, 10u);
  EXPECT_EQ(d.modificationTime, 20u);
  EXPECT_EQ(d.ListTime(), 20u) << "the list shows the modification time";
  EXPECT_EQ(d.mftChangeTime, 30u);
  EXPECT_EQ(d.accessTime, 40u);
  EXPECT_EQ(d.dosAttributes, 0x20u);
  // Record 0 is in use; record 17 is zeros (never used).
  EXPECT_EQ(rig->drive.GetFileDetail(0, &d, true), kResultRecordUnusable);
  EXPECT_EQ(rig->drive.GetFileDetail(17, &d, true), kResultRecordUnusable);
}

// The image has 64 records, so 63 is the last valid index and 64 the first refused one.
TEST(NtfsDriveTest, LastRecordIsReadAndTheNextIsPastTheMft) {
  ImageBuilder image;
  image.SetRecord(63, image.DeletedFile(5, "last.txt", {1}));
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  FileDetail d;
  EXPECT_EQ(rig->drive.GetFileDetail(63, &d, false), kOk);
  EXPECT_EQ(d.name, "last.txt");
  EXPECT_EQ(d.path, kUnknown) << "no path asked for";
  EXPECT_EQ(rig->drive.GetFileDetail(64, &d, false), kResultIndexPastMft);
  // The largest index guards the bounds check against wrapping: index + 1 would be 0 here, which
  // looks smaller than the record count.
  EXPECT_EQ(rig->drive.GetFileDetail(UINT32_MAX, &d, false), kResultIndexPastMft);
  int r;
  Copy(rig->drive, 64, &r);
  EXPECT_EQ(r, kResultIndexPastMft);
}

TEST(NtfsDriveTest, WithoutALoadedMftEveryQueryIsRefused) {
  ImageBuilder image;
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  // Setting the handle, even the same one, makes queries return kResultNoMft until the next
  // Initialize. What was loaded may still be reused then, as
  // SameVolumeReusesOnlyAScanThatRanThrough shows.
  rig->drive.SetVolumeHandle(rig->volume);  // a new scan starts
  FileDetail d;
  EXPECT_EQ(rig->drive.GetFileDetail(16, &d, true), kResultNoMft);
  int r;
  Copy(rig->drive, 16, &r);
  EXPECT_EQ(r, kResultNoMft);
  EXPECT_EQ(rig->drive.LoadMFT(16, &rig->count, false), kResultNoMft);
}

TEST(NtfsDriveTest, VolumeStartPastAnyOffsetIsShown) {
  ImageBuilder image;
  CNTFSDrive drive;
  ScriptedMessages messages;
  EventMessages events(&messages);
  drive.SetEventSink(&events);
  drive.SetVolumeHandle(image.Volume());
  // Start sector times sector size is (2^32 - 1)², or 2^64 - 2^33 + 1. That fits an unsigned
  // 64-bit number but is negative as a signed one (-8589934591), hence the negative-seek code.
  drive.SetVolumeOrigin(UINT32_MAX, UINT32_MAX, false);
  uint32_t count = 0;
  EXPECT_EQ(drive.Initialize(&count), kErrNegativeSeek);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, kTextInitializeSeekFailed);
  EXPECT_EQ(messages.Shown()[0].icon, MessageIcon::Warning);
  EXPECT_EQ(messages.Shown()[0].buttons, MessageButtons::OkCancel);
}

TEST(NtfsDriveTest, BootSectorDecidesWhetherTheVolumeIsNtfs) {
  ImageBuilder image;
  // Byte 3 begins the "NTFS" identifier in the boot sector. A mismatch there gives a result of its
  // own, apart from the error for an NTFS boot sector with impossible values.
  image.bytes()[3] = 'F';
  EXPECT_EQ(Load(image)->result, kResultNotThisFs);
  ImageBuilder bad;
  // The record size byte is signed, and a negative value -n means 2^n bytes: 0xF6 is -10 and gives
  // 1024, while 0x80 is -128.
  bad.bytes()[0x40] = 0x80;  // 2^128-byte records
  EXPECT_EQ(Load(bad)->result, kErrInvalidParameter);
  ImageBuilder tiny;
  // The boot sector is still there, but the MFT at cluster 16 (offset 65536) is cut off.
  tiny.bytes().resize(2048);
  EXPECT_EQ(Load(tiny)->result, kErrHandleEof);
}

// Covers records smaller than, equal to and larger than a cluster, since locating a record and
// splitting a cluster into records depend on that ratio.
TEST(NtfsDriveTest, GeometriesOfRecordsAndClusters) {
  struct Case {
    uint32_t cluster;
    uint32_t record;
  } cases[] = {{512, 1024}, {4096, 1024}, {4096, 4096}, {4096, 8192}, {65536, 1024}, {1024, 4096}};
  for (const auto& c : cases) {
    ImageBuilder::Geometry g;
    g.clusterSize = c.cluster;
    g.recordSize = c.record;
    // The volume stays at 4 MiB whatever the cluster size: 8192 clusters of 512 bytes, or 64 of
    // 65536.
    g.totalClusters = (4u << 20) / c.cluster;
    // The + 1 keeps the MFT off a round position: with 4096-byte clusters it starts at cluster 17,
    // offset 69632, which is no multiple of an 8192-byte record.
    g.mftLcn = (64u << 10) / c.cluster + 1;
    // With 65536-byte clusters 32 KiB / cluster size is 0, so without the + 1 the mirror would
    // land on the boot sector. As it is, the mirror takes cluster 1 and the MFT cluster 2.
    g.mirrorLcn = (32u << 10) / c.cluster + 1;
    g.mftRecords = 32;
    ImageBuilder image(g);
    // 700 bytes of resident data: it crosses the first 512-byte stride end.
    const auto data = Pattern(700, c.cluster + c.record);
    image.SetRecord(16, image.DeletedFile(5, "crossing.bin", data));
    auto rig = Load(image);
    ASSERT_EQ(rig->result, kOk) << c.cluster << "/" << c.record;
    EXPECT_EQ(rig->drive.RecordSize(), c.record);
    EXPECT_EQ(rig->count, 32u);
    FileDetail d;
    ASSERT_EQ(rig->drive.GetFileDetail(16, &d, true), kOk);
    EXPECT_EQ(d.size, 700u);
    int r;
    // NTFS replaces the last two bytes of each 512-byte stride with a check number and keeps the
    // real ones in the record's header. The bytes match only if the drive puts them back before it
    // reads the value.
    EXPECT_EQ(Copy(rig->drive, 16, &r), data) << c.cluster << "/" << c.record;
    EXPECT_EQ(r, kOk);
  }
}

TEST(NtfsDriveTest, RecordZeroMustBeTheMft) {
  ImageBuilder image;
  image.SetRecord(0, RecordBuilder().Flags(1).FileName(5, "$MFTMirr", 3).Build());
  auto rig = Load(image);
  // "$MFTMirr" starts with "$MFT": the first four characters decide.
  EXPECT_EQ(rig->result, kOk);

  ImageBuilder other;
  // This name differs from "$MFT" at its second character, so the load is refused although the
  // record itself is well formed and in use.
  other.SetRecord(0, RecordBuilder().Flags(1).FileName(5, "$Boot", 3).Build());
  EXPECT_EQ(Load(other)->result, kResultNotMft);
}

TEST(NtfsDriveTest, UnreadableMftLoadsFromTheMirror) {
  ImageBuilder image;
  image.SetRecord(16, image.DeletedFile(5, "saved.txt", {7, 7}));
  // Offset 0x30 of the boot sector holds the MFT's first cluster. 2^30 × 4096 is 2^42, still a
  // valid signed offset, so it is the read that fails and not the seek. The mirror's copy of
  // record 0 has the MFT's true runs, which is why record 16 is found all the same.
  StoreU64(&image.bytes()[0x30], 1u << 30);  // the MFT's LCN lies past the volume
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  FileDetail d;
  ASSERT_EQ(rig->drive.GetFileDetail(16, &d, true), kOk);
  EXPECT_EQ(d.name, "saved.txt");

  // Both unreadable: the mirror's read error.
  StoreU64(&image.bytes()[0x38], 1u << 30);
  auto none = Load(image);
  EXPECT_EQ(none->result, kErrHandleEof);
  EXPECT_FALSE(none->drive.IsMftLoaded());
}

TEST(NtfsDriveTest, UnreadableMftRecordsArePassedOverAndCounted) {
  ImageBuilder image;
  image.SetRecord(17, image.DeletedFile(5, "readable.txt", {1}));
  image.SetRecord(20, image.DeletedFile(5, "behind the bad area.txt", {2}));
  auto volume = image.Volume();
  // Offset 65536 + 20480 = 86016. Record 0 stays readable, so the failure first shows in the scan
  // and not in Initialize.
  volume->FailReadsFrom(16 * 4096 + 20 * 1024);  // from record 20 on
  CNTFSDrive drive;
  ScriptedMessages messages;
  EventMessages events(&messages);
  drive.SetEventSink(&events);
  drive.SetVolumeHandle(volume);
  drive.SetVolumeOrigin(0, 512, false);
  uint32_t count = 0;
  ASSERT_EQ(drive.Initialize(&count), kOk);
  // The count comes from the sizes in record 0, not from what can be read, so the bad area does
  // not lower it.
  EXPECT_EQ(count, 64u);
  ScanRecords scanned;
  ASSERT_EQ(drive.ScanDeleted(scanned, scanned.folders, nullptr, nullptr), kOk);
  // The piece that failed is read again record by record: 17 still comes,
  // 20 on do not.
  ASSERT_EQ(scanned.got.size(), 1u);
  EXPECT_EQ(scanned.got[0].second.name, "readable.txt");
  // Records 20 to 63, which are 44.
  EXPECT_EQ(drive.UnreadableRecords(), 64u - 20u);
  EXPECT_TRUE(messages.Shown().empty()) << "the scan command tells the user";
  FileDetail d;
  // A question about one record returns the read error itself, while the scan goes past it, counts
  // it and still ends with kOk.
  EXPECT_EQ(drive.GetFileDetail(20, &d, false), kErrReadFault);

  // Nothing at all: the MFT cannot be read.
  volume->FailReadsFrom(16 * 4096 + 1024);
  CNTFSDrive none;
  none.SetVolumeHandle(volume);
  none.SetVolumeOrigin(0, 512, false);
  ASSERT_EQ(none.Initialize(&count), kOk);
  volume->FailReadsFrom(16 * 4096);
  EXPECT_EQ(none.ScanDeleted(scanned, scanned.folders, nullptr, nullptr), kResultMftUnreadable);
}

TEST(NtfsDriveTest, MoreThan200RunsInRecordZeroIsTooFragmented) {
  for (const int runs : {200, 201}) {
    ImageBuilder image;
    std::vector<test::Run> list;
    // A run is {clusters, first cluster}, with -1 as the first cluster of a hole. Starting at 20,
    // 22, 24 and so on leaves a one-cluster gap, so neighbours cannot be merged and the number of
    // runs stays as given. Each run can be coded in three bytes, so even 201 of them (603 bytes)
    // fit in a 1024-byte record and the limit itself is what decides.
    for (int i = 0; i < runs; ++i) list.push_back({1, 20 + 2 * i});
    RecordBuilder::NonResidentSpec data;
    data.runList = test::RunList(list);
    data.allocated = data.dataSize = uint64_t(runs) * 4096;
    // VCNs count from 0 and the highest one is inclusive: 200 clusters end at VCN 199.
    data.highestVcn = uint64_t(runs) - 1;
    image.SetRecord(0, RecordBuilder().Flags(1).FileName(5, "$MFT", 3).NonResidentData(data).Build());
    auto rig = Load(image);
    if (runs == 200) {
      EXPECT_EQ(rig->result, kOk);
      EXPECT_EQ(rig->drive.MftRuns().count, 200u);
    } else {
      EXPECT_EQ(rig->result, kResultTooFragmented);
      EXPECT_FALSE(rig->drive.IsMftLoaded());
    }
  }
}

TEST(NtfsDriveTest, AnAllocationAbove1GiBIsNoLimit) {
  // Nothing of the MFT is held in memory: what its size claims costs nothing
  // until records are read, and only what the volume holds is read.
  ImageBuilder image;
  image.SetRecord(16, image.DeletedFile(5, "kept.txt", {7}));
  RecordBuilder::NonResidentSpec data;
  data.runList = test::RunList({{16, 16}});
  // One byte over 1 GiB, while the run list and the data size cover the real 16 clusters, or 64
  // records.
  data.allocated = (1ull << 30) + 1;
  data.dataSize = 16 * 4096;
  data.highestVcn = 15;
  image.SetRecord(0, RecordBuilder().Flags(1).FileName(5, "$MFT", 3).NonResidentData(data).Build());
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  EXPECT_TRUE(rig->messages.Shown().empty());
  ScanRecords scanned;
  ASSERT_EQ(rig->drive.ScanDeleted(scanned, scanned.folders, nullptr, nullptr), kOk);
  ASSERT_EQ(scanned.got.size(), 1u);
  EXPECT_EQ(scanned.got[0].second.name, "kept.txt");
}

TEST(NtfsDriveTest, MftSplitOverTwoRunsMapsEveryRecord) {
  // The MFT: 8 clusters at 16, then 8 at 100. Record 32 is the first of the
  // second run.
  ImageBuilder::Geometry g;
  // 32 records of 1024 bytes fill 8 clusters, exactly the first run at cluster 16. What lies at
  // cluster 100 is written separately below.
  g.mftRecords = 32;
  ImageBuilder image(g);
  RecordBuilder::NonResidentSpec data;
  data.runList = test::RunList({{8, 16}, {8, 100}});
  data.allocated = data.dataSize = 16 * 4096;
  data.highestVcn = 15;
  image.SetRecord(0, RecordBuilder().Flags(1).FileName(5, "$MFT", 3).NonResidentData(data).Build());
  // Record 32 starts at byte 32 × 1024 = 32768 of the MFT, which is VCN 8 and so the start of
  // cluster 100. The rest of that cluster stays zero, which makes record 33 an unused one.
  image.WriteClusters(100, image.DeletedFile(5, "in run two.txt", {2}));
  auto rig = Load(image, true);
  ASSERT_EQ(rig->result, kOk);
  EXPECT_EQ(rig->count, 64u);
  FileDetail d;
  ASSERT_EQ(rig->drive.GetFileDetail(32, &d, true), kOk);
  EXPECT_EQ(d.name, "in run two.txt");
  uint64_t at = 0;
  ASSERT_TRUE(rig->drive.LocateRecord(32, &at));
  EXPECT_EQ(at, 100u * 4096);

  // The wipe zeroes it at the start of the second run.
  ASSERT_EQ(rig->drive.DeleteFile(32), kOk);
  EXPECT_TRUE(std::all_of(rig->volume->bytes().begin() + 100 * 4096, rig->volume->bytes().begin() + 100 * 4096 + 1024,
                          [](uint8_t b) { return b == 0; }));
  // The query reads the volume again and finds zeros without a signature, so a wiped record looks
  // like one that was never used.
  EXPECT_EQ(rig->drive.GetFileDetail(32, &d, true), kResultRecordUnusable);
  EXPECT_EQ(rig->drive.GetFileDetail(33, &d, true), kResultRecordUnusable);
}

// Record 0 holds the first 8 clusters of the MFT; record 17 (inside them)
// holds the rest, `secondRuns`, and the MFT's own name, as a fragmented MFT
// has them.
ImageBuilder MftWithExtension(const std::vector<test::Run>& secondRuns) {
  ImageBuilder::Geometry g;
  g.mftRecords = 32;
  ImageBuilder image(g);
  // Entries are {attribute type, first VCN, record}: the times (0x10) and the first part of the
  // data (0x80) are in record 0, the name (0x30) and the data from VCN 8 on in record 17.
  const auto list = AttributeList({{0x10, 0, 0}, {0x30, 0, 17}, {0x80, 0, 0}, {0x80, 8, 17}});
  RecordBuilder::NonResidentSpec first;
  first.runList = test::RunList({{8, 16}});
  // The sizes in the first part count for the whole stream: 16 clusters make 64 records, although
  // this part maps only VCN 0 to 7.
  first.allocated = first.dataSize = 16 * 4096;
  first.highestVcn = 7;
  image.SetRecord(0, RecordBuilder().Flags(1).StandardInformation(1, 2, 3, 4, 6).Resident(0x20, list)
                         .NonResidentData(first).Build());
  RecordBuilder::NonResidentSpec second;
  second.runList = test::RunList(secondRuns);
  // Starts right after the first part's highest VCN, 7. NTFS keeps the stream's sizes in the part
  // with VCN 0, so none are set here.
  second.lowestVcn = 8;
  second.highestVcn = 15;
  image.SetRecord(17, RecordBuilder().Flags(1).Base(0).FileName(5, "$MFT", 3, 6).NonResidentData(second).Build());
  return image;
}

TEST(NtfsDriveTest, MftContinuesInAnExtensionRecord) {
  auto image = MftWithExtension({{8, 100}});
  // Record 40 starts at byte 40960, which is VCN 10. The second part begins at VCN 8, so the
  // record is two clusters into it, at cluster 102.
  image.WriteClusters(100 + 2, image.DeletedFile(5, "in the second extent.txt", {4, 2}));
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  EXPECT_EQ(rig->count, 64u);
  EXPECT_EQ(rig->drive.MftRuns().count, 2u);
  FileDetail d;
  ASSERT_EQ(rig->drive.GetFileDetail(40, &d, true), kOk);
  EXPECT_EQ(d.name, "in the second extent.txt");
  uint64_t at = 0;
  ASSERT_TRUE(rig->drive.LocateRecord(40, &at));
  EXPECT_EQ(at, 102u * 4096);
}

// Each case must show exactly one message, with its own text, icon and buttons.
TEST(NtfsDriveTest, MftLoadProblemsShowTheirMessages) {
  struct Case {
    const char* what;
    ImageBuilder image;
    int result;
    const char* text;
    MessageIcon icon;
    MessageButtons buttons;
  };
  ImageBuilder seek;
  // 2^62 × 4096 is 2^74, which wraps to 0 in 64 bits and would point at the boot sector, so the
  // range has to be checked before multiplying. The intact mirror is not used in this case: the
  // load ends with the seek error.
  StoreU64(&seek.bytes()[0x30], 1ull << 62);  // the MFT's LCN, past any position
  // In the first case 8 clusters plus an extension of 16 make 24 where 16 are allocated; the user
  // is told, but the load still succeeds.
  const Case cases[] = {
      {"extension runs past the MFT's allocation", MftWithExtension({{16, 100}}), kOk, kTextMftOverflow,
       MessageIcon::None, MessageButtons::Ok},
      {"extension record gone", [] {
         // Without record 17 both the name "$MFT" and the second half of the runs are gone.
         auto image = MftWithExtension({{8, 100}});
         image.SetRecord(17, std::vector<uint8_t>(1024, 0));
         return image;
       }(),
       kResultNotMft, kTextExtractReadFailed, MessageIcon::None, MessageButtons::Ok},
      {"MFT position past a signed 64-bit offset", seek, kErrNegativeSeek, kTextLoadMftSeekFailed,
       MessageIcon::None, MessageButtons::Ok},
  };
  for (const auto& c : cases) {
    auto rig = Load(c.image);
    EXPECT_EQ(rig->result, c.result) << c.what;
    const auto shown = rig->messages.Shown();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].text, c.text) << c.what;
    EXPECT_EQ(shown[0].icon, c.icon) << c.what;
    EXPECT_EQ(shown[0].buttons, c.buttons) << c.what;
  }
}

TEST(NtfsDriveTest, WipeLeavesARecordThatIsInUseNow) {
  ImageBuilder image;
  image.SetRecord(16, image.DeletedFile(5, "gone.txt", {1}));
  auto rig = Load(image, true);
  ASSERT_EQ(rig->result, kOk);
  // Since the scan, a new file took record 16.
  auto live = RecordBuilder().Flags(1).FileName(5, "new live file.txt").ResidentData({9}).Build();
  // Written into the volume behind the drive's back after loading. DeleteFile has to read the
  // record once more before it writes, or it would destroy the new file's record.
  std::copy(live.begin(), live.end(), rig->volume->bytes().begin() + static_cast<ptrdiff_t>(image.RecordOffset(16)));
  EXPECT_EQ(rig->drive.DeleteFile(16), kResultRecordUnusable);
  // The first byte of the "FILE" signature is still there, so nothing was written.
  EXPECT_EQ(rig->volume->bytes()[image.RecordOffset(16)], 'F');
  // A full-scan row: cluster × cluster size + position × record size.
  auto other = image.DeletedFile(5, "found.txt", {3});
  std::copy(other.begin(), other.end(), rig->volume->bytes().begin() + 300 * 4096 + 2 * 1024);
  // Byte 300 × 4096 + 2 × 1024 = 1230848. Valid positions in such a cluster are 0 to 3.
  ASSERT_EQ(rig->drive.DeleteFile(RecordPlace(0, true, 300, 2)), kOk);
  EXPECT_EQ(rig->volume->bytes()[300 * 4096 + 2 * 1024], 0);
  EXPECT_EQ(rig->drive.DeleteFile(RecordPlace(0, true, 300, 4)), kErrInvalidParameter) << "a cluster holds four records";
}

TEST(NtfsDriveTest, ParentPaths) {
  ImageBuilder::Geometry g;
  g.mftRecords = 1100;
  g.totalClusters = 1024;
  ImageBuilder image(g);
  image.SetRecord(16, image.Folder(5, "a"));
  image.SetRecord(17, image.Folder(16, "b", true));
  image.SetRecord(18, image.DeletedFile(17, "in b.txt", {1}));
  image.SetRecord(19, image.DeletedFile(5, "in root.txt", {1}));
  // A cycle of deleted folders: 20 -> 21 -> 20.
  image.SetRecord(20, image.Folder(21, "x"));
  image.SetRecord(21, image.Folder(20, "y"));
  // From record 22 the walk meets x (20), then y (21), whose parent is 20 again. It stops at the
  // folder it has already seen, so the path is the unknown marker followed by y and x, once each.
  image.SetRecord(22, image.DeletedFile(20, "in cycle.txt", {1}));
  image.SetRecord(23, image.DeletedFile(5000, "parent past the MFT.txt", {1}));
  // Record 19 is usable but no folder, so its number no longer leads to the true parent. Its name
  // must not appear in the path.
  image.SetRecord(24, image.DeletedFile(19, "parent is a file.txt", {1}));
  image.SetRecord(25, image.DeletedFile(16, "in deleted a.txt", {1}));
  // A chain deeper than the walk goes: 1050 folders.
  for (uint32_t i = 0; i < 1050; ++i) image.SetRecord(30 + i, image.Folder(i == 0 ? 5 : 29 + i, "d"));
  image.SetRecord(1090, image.DeletedFile(30 + 1049, "deep.txt", {1}));
  // Japanese names past 260 bytes in a folder path.
  std::string longName;
  // The character takes three bytes in UTF-8 but one UTF-16 unit on disk: 360 bytes as a string,
  // yet only 120 units, well within the 255 that NTFS allows for a name.
  for (int i = 0; i < 120; ++i) longName += "長";
  image.SetRecord(1091, image.Folder(5, longName));
  image.SetRecord(1092, image.DeletedFile(1091, longName + ".txt", {1}));

  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  struct Case {
    uint32_t index;
    std::string path;
  } cases[] = {
      {18, "a\\b"},
      {19, "."},
      {22, kUnknown + "\\y\\x"},
      {23, kUnknown},
      {24, kUnknown},
      {25, "a"},
      {1092, longName},
  };
  FileDetail d;
  for (const auto& c : cases) {
    ASSERT_EQ(rig->drive.GetFileDetail(c.index, &d, true), kOk) << c.index;
    EXPECT_EQ(d.path, c.path) << c.index;
  }
  ASSERT_EQ(rig->drive.GetFileDetail(1092, &d, true), kOk);
  EXPECT_EQ(d.name, longName + ".txt") << "no name is too long to list";
  EXPECT_GT(d.name.size(), 260u);

  ASSERT_EQ(rig->drive.GetFileDetail(1090, &d, true), kOk);
  std::string expected;
  for (uint32_t i = 0; i < CNTFSDrive::kMaxPathDepth; ++i) expected += "\\d";
  EXPECT_EQ(d.path, kUnknown + expected);

  // The scan places every record in a folder of its table whose path is
  // the one the walk gives ("." is the root, whose path is empty), folders
  // kept once however many records they hold.
  ScanRecords scanned;
  ASSERT_EQ(rig->drive.ScanDeleted(scanned, scanned.folders, nullptr, nullptr), kOk);
  // The second and third markers occur in no expected path, so a folder given the wrong marker
  // fails the comparison.
  const FolderMarkers markers{kUnknown, "<former>", "<content>"};
  std::map<uint32_t, FolderId> placed;
  for (const auto& [index, detail] : scanned.got) placed[index] = detail.parent;
  for (const auto& c : cases) {
    // Checked first because operator[] on the next line would quietly add a default id for a
    // record that the scan never delivered.
    ASSERT_EQ(placed.count(c.index), 1u) << c.index;
    EXPECT_EQ(scanned.folders.Path(placed[c.index], markers), c.path == "." ? "" : c.path) << c.index;
  }
  EXPECT_EQ(scanned.folders.Path(placed[1090], markers), kUnknown + expected);
  // The deleted folder a is the folder what it held lies in.
  const auto a = std::find_if(scanned.got.begin(), scanned.got.end(), [](const auto& r) { return r.first == 16; });
  ASSERT_NE(a, scanned.got.end());
  // A deleted folder has one id in two roles: `self` in its own detail and `parent` in the details
  // of what it held. Record 25 is a file in a.
  EXPECT_EQ(a->second.self, placed[25]);
}

// A load is reused when the caller says the volume is the same, the start sector has not changed,
// the scan ran to its end and no full scan is set. Each part below breaks one of these conditions.
TEST(NtfsDriveTest, SameVolumeReusesOnlyAScanThatRanThrough) {
  ImageBuilder image;
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  ScanRecords scanned;
  ASSERT_EQ(rig->drive.ScanDeleted(scanned, scanned.folders, nullptr, nullptr), kOk);
  // Taken after the complete scan, so an unchanged number proves that the second Initialize did
  // not touch the volume.
  const uint32_t reads = static_cast<uint32_t>(rig->volume->readCalls());
  rig->drive.SetVolumeHandle(rig->volume);
  rig->drive.SetVolumeOrigin(0, 512, true);
  uint32_t count = 0;
  EXPECT_EQ(rig->drive.Initialize(&count), kResultMftReused);
  EXPECT_EQ(count, 64u);
  EXPECT_EQ(rig->volume->readCalls(), reads) << "nothing read again";
  EXPECT_EQ(rig->drive.MftRuns().count, 1u) << "the runs stay with the MFT";

  // Another start sector is another volume.
  rig->drive.SetVolumeOrigin(8, 512, true);
  rig->drive.SetVolumeOrigin(0, 512, true);
  EXPECT_NE(rig->drive.Initialize(&count), kResultMftReused);

  // After a full scan the volume is read again; so it is when the scan
  // before was stopped.
  auto scan = Load(image);
  ASSERT_EQ(scan->drive.ScanDeleted(scanned, scanned.folders, nullptr, nullptr), kOk);
  // The scan before it ran through, so the full-scan setting alone is what prevents the reuse
  // here.
  scan->drive.SetFullScan(true);
  scan->drive.SetVolumeOrigin(0, 512, true);
  EXPECT_EQ(scan->drive.Initialize(&count), kOk);
  auto stopped = Load(image);
  // Already set when the scan starts. A stopped scan also returns kOk, so the drive has to
  // remember for itself that it did not finish.
  const std::atomic<bool> stop{true};
  ASSERT_EQ(stopped->drive.ScanDeleted(scanned, scanned.folders, &stop, nullptr), kOk);
  stopped->drive.SetVolumeOrigin(0, 512, true);
  EXPECT_EQ(stopped->drive.Initialize(&count), kOk);

  // A load that failed is not reused.
  ImageBuilder broken;
  broken.SetRecord(0, RecordBuilder().Flags(1).FileName(5, "$Boot", 3).Build());
  auto failed = Load(broken);
  ASSERT_EQ(failed->result, kResultNotMft);
  // The second attempt gives kResultNotMft from a new load, not kResultMftReused.
  failed->drive.SetVolumeOrigin(0, 512, true);
  EXPECT_EQ(failed->drive.Initialize(&count), kResultNotMft);
}

TEST(NtfsDriveTest, FullScanRecordsAreReadWhereTheyWereFound) {
  ImageBuilder image;
  image.SetRecord(16, image.Folder(5, "folder"));
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  // Refers into the first Rig, which the second Load below replaces and destroys. Do not use it
  // after that point.
  auto& drive = rig->drive;
  // The unit is the larger of cluster and record size: one 4096-byte cluster with room for four
  // records.
  EXPECT_EQ(drive.FullScanUnitSize(), 4096u);

  // A cluster of records outside the MFT, as an old MFT leaves them.
  std::vector<uint8_t> cluster(4096, 0);
  const auto first = image.DeletedFile(16, "first.txt", {1, 2});
  const auto inUse = RecordBuilder().Flags(1).FileName(5, "live.txt").Build();
  const auto third = image.DeletedFile(16, "third.txt", {3});
  std::copy(inUse.begin(), inUse.end(), cluster.begin());
  std::copy(first.begin(), first.end(), cluster.begin() + 1024);
  std::copy(third.begin(), third.end(), cluster.begin() + 3072);
  image.WriteClusters(300, cluster);
  rig = Load(image);
  ASSERT_EQ(rig->result, kOk);

  FileDetail d;
  const auto unit = std::span<const uint8_t>(cluster);
  // DetailOfFoundRecord is given the record's bytes, while GetFileDetail and CopyRecordData below
  // are given a place and read it from the volume. Both ways must agree.
  EXPECT_EQ(rig->drive.DetailOfFoundRecord(unit.subspan(0, 1024), &d), kResultRecordUnusable);
  ASSERT_EQ(rig->drive.DetailOfFoundRecord(unit.subspan(1024, 1024), &d), kOk);
  EXPECT_EQ(d.name, "first.txt");
  EXPECT_EQ(d.path, kUnknown) << "no MFT to walk for a found record";
  EXPECT_EQ(rig->drive.DetailOfFoundRecord(unit.subspan(2048, 1024), &d), kResultRecordUnusable);
  ASSERT_EQ(rig->drive.DetailOfFoundRecord(unit.subspan(3072, 1024), &d), kOk);
  EXPECT_EQ(d.name, "third.txt");
  // Recovery asks the volume for the record where it was found.
  ASSERT_EQ(rig->drive.GetFileDetail(RecordPlace(1, true, 300, 3), &d, true), kOk);
  EXPECT_EQ(d.name, "third.txt");
  EXPECT_EQ(d.path, kUnknown);
  MemorySink sink;
  ASSERT_EQ(rig->drive.CopyRecordData(RecordPlace(0, true, 300, 1), sink, 0, nullptr), kOk);
  EXPECT_EQ(sink.bytes(), (std::vector<uint8_t>{1, 2}));
  // 4096 / 1024 gives positions 0 to 3, so 4 would already be in the next cluster. On the next
  // line, 512 is the number of clusters in the volume and therefore the first one past its end.
  EXPECT_EQ(rig->drive.GetFileDetail(RecordPlace(0, true, 300, 4), &d, false), kErrInvalidParameter);
  EXPECT_EQ(rig->drive.GetFileDetail(RecordPlace(0, true, 512, 0), &d, false), kErrInvalidParameter)
      << "past the volume";
}

TEST(NtfsDriveTest, FullScanUnitIsARecordWhereRecordsAreLargerThanClusters) {
  ImageBuilder::Geometry g;
  // A 1024-byte record now covers two clusters, here 2000 and 2001. Scanning by single clusters
  // would cut it in half, so the unit grows to the record size.
  g.clusterSize = 512;
  g.totalClusters = 4096;
  g.mftLcn = 128;
  g.mirrorLcn = 64;
  ImageBuilder image(g);
  const auto record = image.DeletedFile(5, "whole record.txt", Pattern(600, 3));
  image.WriteClusters(2000, record);
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  EXPECT_EQ(rig->drive.FullScanUnitSize(), 1024u);
  FileDetail d;
  ASSERT_EQ(rig->drive.DetailOfFoundRecord(record, &d), kOk);
  EXPECT_EQ(d.name, "whole record.txt");
  EXPECT_EQ(d.size, 600u);
  MemorySink sink;
  // The place names the record's first cluster, and the position is 0 because a cluster holds no
  // more than part of one record.
  ASSERT_EQ(rig->drive.CopyRecordData(RecordPlace(0, true, 2000, 0), sink, 0, nullptr), kOk);
  EXPECT_EQ(sink.bytes(), Pattern(600, 3));
}

TEST(NtfsDriveTest, NamedStreamsAreKeptApartFromTheData) {
  ImageBuilder image;
  // The unnamed stream has 4 bytes and the named ones 14 and 1, so a size or content taken from
  // the wrong stream is noticed. All three are $DATA attributes and differ only by name.
  image.SetRecord(16, RecordBuilder()
                          .StandardInformation(1, 2, 3, 4, 0x20)
                          .FileName(5, "download.zip")
                          .ResidentData({'m', 'a', 'i', 'n'})
                          .ResidentData({'[', 'Z', 'o', 'n', 'e', 'T', 'r', 'a', 'n', 's', 'f', 'e', 'r', ']'},
                                        "Zone.Identifier")
                          .ResidentData({'s'}, "other")
                          .Build());
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  FileDetail d;
  ASSERT_EQ(rig->drive.GetFileDetail(16, &d, true), kOk);
  EXPECT_EQ(d.size, 4u) << "the unnamed stream's size, not the last stream's";
  EXPECT_TRUE(d.hasNamedStreams);
  int r;
  EXPECT_EQ(Copy(rig->drive, 16, &r), (std::vector<uint8_t>{'m', 'a', 'i', 'n'}));
  EXPECT_EQ(r, kOk);

  std::vector<NamedStream> streams;
  ASSERT_EQ(rig->drive.ListNamedStreams(16, &streams), kOk);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].name, "Zone.Identifier");
  EXPECT_EQ(streams[0].size, 14u);
  EXPECT_EQ(streams[1].name, "other");
  MemorySink zone;
  ASSERT_EQ(rig->drive.CopyNamedStream(16, "Zone.Identifier", zone, nullptr), kOk);
  EXPECT_EQ(std::string(zone.bytes().begin(), zone.bytes().end()), "[ZoneTransfer]");
  MemorySink none;
  // A stream that does not exist gives an error of its own and not an empty copy that looks like
  // success.
  EXPECT_EQ(rig->drive.CopyNamedStream(16, "missing", none, nullptr), kErrFileNotFound);
}

TEST(NtfsDriveTest, RecordWithoutSignatureIsNotListedNorCopied) {
  ImageBuilder image;
  auto record = image.DeletedFile(5, "baad.txt", {1});
  // NTFS puts "BAAD" in place of "FILE" when a record was found damaged. The two calls refuse such
  // a record with different codes: a detail query with kResultRecordUnusable, a copy with
  // kErrInvalidParameter.
  record[0] = 'B', record[1] = 'A', record[2] = 'A', record[3] = 'D';
  image.SetRecord(16, record);
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  FileDetail d;
  EXPECT_EQ(rig->drive.GetFileDetail(16, &d, true), kResultRecordUnusable);
  int r;
  Copy(rig->drive, 16, &r);
  EXPECT_EQ(r, kErrInvalidParameter);
}

TEST(NtfsDriveTest, ResidentValueOutsideTheRecordIsReported) {
  ImageBuilder image;
  auto record = image.DeletedFile(5, "bad.txt", {1});
  // The first attribute starts at 0x38 in the record, and a resident attribute has its value
  // length at offset 0x10. 0x2000 is 8192 bytes, far past the end of a 1024-byte record.
  StoreU32(&record[0x38 + 0x10], 0x2000);  // $STANDARD_INFORMATION's length
  image.SetRecord(16, record);
  auto rig = Load(image);
  FileDetail d;
  EXPECT_EQ(rig->drive.GetFileDetail(16, &d, true), kResultValueOutside);
}

// A file on 4096-byte clusters with 16-cluster compression units:
//   unit 0  LZNT1 in 1 cluster (at 200), its other 15 clusters sparse
//   unit 1  a hole, sparse in the same run as unit 0's tail (31 clusters)
//   unit 2-3 stored, both in one run of 32 clusters (at 300)
//   unit 4  1000 bytes of data, LZNT1 in 1 cluster (at 210) + 15 sparse
TEST(NtfsDriveTest, CompressedDataIsDecodedByCompressionUnit) {
  ImageBuilder::Geometry g;
  g.totalClusters = 1024;
  ImageBuilder image(g);
  // Builds one LZNT1 chunk of 7 bytes. Flag byte 0x04 marks two literals and then a back
  // reference, whose upper 4 bits hold the distance minus 1 and lower 12 bits the length minus 3.
  // For 4096 bytes the length is 4094, so the reference is 0x1FFB; for 1000 bytes it is 0x13E3.
  auto chunkOf = [](uint8_t a, uint8_t b, size_t produce) {
    // "ab" then a copy of `produce - 2` bytes from 2 back.
    const uint16_t t = static_cast<uint16_t>(((2 - 1) << 12) | (produce - 2 - 3));
    std::vector<uint8_t> data{0x04, a, b, static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8)};
    // The chunk header holds the number of data bytes minus 1 in its low 12 bits; 0xB marks a
    // compressed chunk. Five data bytes give 0xB004.
    const uint16_t h = static_cast<uint16_t>((data.size() - 1) | 0xB000);
    data.insert(data.begin(), {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8)});
    return data;
  };
  std::vector<uint8_t> unit0;
  std::vector<uint8_t> expected;
  // Sixteen chunks of 4096 bytes make one 65536-byte unit. Each has its own letter, so chunks
  // decoded in the wrong order would show.
  for (int c = 0; c < 16; ++c) {
    const auto chunk = chunkOf(static_cast<uint8_t>('a' + c), '-', 4096);
    unit0.insert(unit0.end(), chunk.begin(), chunk.end());
    for (int k = 0; k < 2048; ++k) expected.insert(expected.end(), {static_cast<uint8_t>('a' + c), '-'});
  }
  // Unit 1 is a hole and reads as 65536 zeros.
  expected.resize(expected.size() + 65536, 0);
  const auto stored = Pattern(2 * 65536, 99);
  expected.insert(expected.end(), stored.begin(), stored.end());
  const auto unit4 = chunkOf('x', 'y', 1000);
  for (int k = 0; k < 500; ++k) expected.insert(expected.end(), {'x', 'y'});
  // The 16 chunks take 112 bytes. The zeros that fill the cluster also end the stream, since a
  // chunk header of 0 means that no more follow.
  unit0.resize(4096);
  image.WriteClusters(200, unit0);
  image.WriteClusters(300, stored);
  image.WriteClusters(210, unit4);

  RecordBuilder::NonResidentSpec data;
  // 1 + 31 + 32 + 1 + 15 = 80 clusters, or five units. The runs do not follow the unit borders, so
  // the reader has to split them: a unit with all 16 clusters allocated is stored, one with none
  // is a hole, and one in between is compressed.
  data.runList = test::RunList({{1, 200}, {31, -1}, {32, 300}, {1, 210}, {15, -1}});
  data.allocated = 80 * 4096;
  data.dataSize = expected.size();
  data.highestVcn = 79;
  data.flags = 0x0001;
  // The unit is given as a power of two: 2^4 = 16 clusters.
  data.compressionUnit = 4;
  image.SetRecord(16, RecordBuilder().StandardInformation(1, 2, 3, 4, 0x820).FileName(5, "packed.txt").NonResidentData(data).Build());
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  FileDetail d;
  ASSERT_EQ(rig->drive.GetFileDetail(16, &d, true), kOk);
  EXPECT_EQ(d.size, expected.size());
  EXPECT_TRUE(d.compressed);
  int r;
  const auto out = Copy(rig->drive, 16, &r);
  EXPECT_EQ(r, kOk);
  ASSERT_EQ(out.size(), expected.size());
  // Compared unit by unit, so that a failure names the unit and does not print 263144 bytes.
  for (size_t unit = 0; unit * 65536 < out.size(); ++unit) {
    const size_t from = unit * 65536, to = std::min(out.size(), from + 65536);
    EXPECT_TRUE(std::equal(out.begin() + from, out.begin() + to, expected.begin() + from)) << "unit " << unit;
  }
}

TEST(NtfsDriveTest, SparseHolesAndBytesPastTheInitializedSizeReadAsZeros) {
  ImageBuilder::Geometry g;
  g.totalClusters = 1024;
  ImageBuilder image(g);
  const auto a = Pattern(2 * 4096, 1);
  const auto b = Pattern(2 * 4096, 2);
  image.WriteClusters(400, a);
  image.WriteClusters(500, b);
  RecordBuilder::NonResidentSpec data;
  // File clusters 0 and 1 are at 400, 2 to 4 are a hole, 5 and 6 are at 500.
  data.runList = test::RunList({{2, 400}, {3, -1}, {2, 500}});
  data.allocated = 7 * 4096;
  data.dataSize = 6 * 4096 + 100;
  // The initialized size ends 10 bytes into file cluster 5 (volume cluster 500). The file goes on
  // to 6 × 4096 + 100, so everything between these two must read as zeros although clusters with
  // other bytes are allocated there.
  data.initialized = 5 * 4096 + 10;
  data.highestVcn = 6;
  data.flags = 0x8000;
  image.SetRecord(16, RecordBuilder().FileName(5, "holes.bin").NonResidentData(data).Build());
  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  std::vector<uint8_t> expected(a);
  expected.resize(5 * 4096, 0);
  expected.insert(expected.end(), b.begin(), b.begin() + 10);
  expected.resize(6 * 4096 + 100, 0);
  int r;
  EXPECT_EQ(Copy(rig->drive, 16, &r), expected);
  EXPECT_EQ(r, kOk);
  // The cluster wholly past the initialized size (501) is not even read:
  // another file may hold it now.
  rig->volume->FailReadsFrom(501 * 4096);
  EXPECT_EQ(Copy(rig->drive, 16, &r), expected);
  EXPECT_EQ(r, kOk);
}

TEST(NtfsDriveTest, DataInExtensionRecordsIsFoundThroughTheAttributeList) {
  ImageBuilder::Geometry g;
  g.totalClusters = 1024;
  ImageBuilder image(g);
  // 20357 bytes: two clusters at 600 and three at 700, the last of them not full.
  const auto content = Pattern(5 * 4096 - 123, 5);
  image.WriteClusters(600, std::vector<uint8_t>(content.begin(), content.begin() + 2 * 4096));
  image.WriteClusters(700, std::vector<uint8_t>(content.begin() + 2 * 4096, content.end()));

  // The list: $DATA VCN 0 in record 20, VCN 2 in record 21.
  // The base keeps only its times; its name and data are in 20 and 21.
  const auto list = AttributeList({{0x10, 0, 19},
                                   {0x30, 0, 0x0002000000000014ull},
                                   {0x80, 0, 0x0002000000000014ull},
                                   {0x80, 2, 0x0002000000000015ull}});
  image.SetRecord(19, RecordBuilder().StandardInformation(1, 2, 3, 4, 0x20).Resident(0x20, list).Build());
  RecordBuilder::NonResidentSpec first;
  first.runList = test::RunList({{2, 600}});
  // The first part's sizes describe all five clusters, although its own run covers two. The part
  // in record 21 has only its VCN range and runs.
  first.allocated = 5 * 4096;
  first.dataSize = content.size();
  first.highestVcn = 1;
  image.SetRecord(20, RecordBuilder().Base(19).FileName(5, "fragmented.bin").NonResidentData(first).Build());
  RecordBuilder::NonResidentSpec second;
  second.runList = test::RunList({{3, 700}});
  second.lowestVcn = 2;
  second.highestVcn = 4;
  image.SetRecord(21, RecordBuilder().Base(19).NonResidentData(second).Build());

  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  FileDetail d;
  ASSERT_EQ(rig->drive.GetFileDetail(19, &d, true), kOk);
  EXPECT_EQ(d.name, "fragmented.bin");
  EXPECT_EQ(d.path, ".");
  EXPECT_EQ(d.size, content.size());
  EXPECT_TRUE(d.hasAttributeList);
  // An extension record is part of its file, no file of its own.
  EXPECT_EQ(rig->drive.GetFileDetail(20, &d, true), kResultRecordUnusable);
  EXPECT_EQ(rig->drive.GetFileDetail(21, &d, true), kResultRecordUnusable);
  int r;
  EXPECT_EQ(Copy(rig->drive, 19, &r), content);
  EXPECT_EQ(r, kOk);

  // Record 21 went to another file: what it held is gone, and the copy says so.
  image.SetRecord(21, RecordBuilder().Base(44).NonResidentData(second).Build());
  auto reused = Load(image);
  const auto out = Copy(reused->drive, 19, &r);
  EXPECT_EQ(r, kResultDataIncomplete);
  // The part before the lost one, 8192 bytes, is still delivered.
  EXPECT_EQ(out, std::vector<uint8_t>(content.begin(), content.begin() + 2 * 4096));
}

TEST(NtfsDriveTest, BrokenRunListsStayInsideTheVolume) {
  ImageBuilder image;
  RecordBuilder::NonResidentSpec far;
  // 2^40 × 4096 is 2^52, a valid offset that lies past the end of this volume, so the read reports
  // the end of the data.
  far.runList = test::RunList({{4, 1ll << 40}});
  far.allocated = far.dataSize = 4 * 4096;
  far.highestVcn = 3;
  image.SetRecord(16, RecordBuilder().FileName(5, "far.bin").NonResidentData(far).Build());
  RecordBuilder::NonResidentSpec huge;
  // Cluster 2^51 × 4096 is 2^63, one more than a signed 64-bit offset can hold, so this fails at
  // the seek.
  huge.runList = test::RunList({{4, static_cast<int64_t>((1ull << 62) / 4096 * 2)}});
  huge.allocated = huge.dataSize = 4 * 4096;
  huge.highestVcn = 3;
  image.SetRecord(17, RecordBuilder().FileName(5, "huge.bin").NonResidentData(huge).Build());
  // A run's first byte gives the number of length bytes (low half) and offset bytes (high half).
  // 11 01 10 is one cluster, 16 further on than the run before, so clusters 16 and 32. 21 04
  // announces four clusters and two offset bytes that do not come.
  RecordBuilder::NonResidentSpec cut;
  // Two runs of one cluster, then a run whose offset is cut off by the
  // attribute's end.
  cut.runList = {0x11, 0x01, 0x10, 0x11, 0x01, 0x10, 0x21, 0x04};
  cut.allocated = cut.dataSize = 4 * 4096;
  cut.highestVcn = 3;
  image.SetRecord(18, RecordBuilder().FileName(5, "cut.bin").NonResidentData(cut).Build());

  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  int r;
  Copy(rig->drive, 16, &r);
  EXPECT_EQ(r, kErrHandleEof) << "clusters past the volume's end";
  Copy(rig->drive, 17, &r);
  EXPECT_EQ(r, kErrNegativeSeek);
  // One message for two failed copies: the read past the end in record 16 is reported by its code
  // alone, the failed seek also to the user.
  ASSERT_EQ(rig->messages.Shown().size(), 1u);
  EXPECT_EQ(rig->messages.Shown()[0].text, kTextReadRawSeekFailed);
  EXPECT_EQ(rig->messages.Shown()[0].icon, MessageIcon::Warning);
  EXPECT_EQ(rig->messages.Shown()[0].buttons, MessageButtons::OkCancel);
  const auto out = Copy(rig->drive, 18, &r);
  EXPECT_EQ(r, kResultDataIncomplete);
  EXPECT_EQ(out.size(), 2u * 4096) << "what the two whole runs hold";
}

// An encrypted file: its $DATA holds cipher text, its $EFS the key data.
TEST(NtfsDriveTest, EncryptedFileGoesOutInTheRawForm) {
  // One size below a 65536-byte segment and one that needs four segments, the last with 700 bytes:
  // the two forms of the output.
  for (const uint64_t size : {uint64_t{5000}, uint64_t{3 * 65536 + 700}}) {
    ImageBuilder::Geometry g;
    g.totalClusters = 1024;
    ImageBuilder image(g);
    // Rounded up to whole clusters: 2 for 5000 bytes, 49 for 197308.
    const uint64_t clusters = (size + 4095) / 4096;
    const auto cipher = Pattern(clusters * 4096, static_cast<uint32_t>(size));
    image.WriteClusters(100, cipher);
    RecordBuilder::NonResidentSpec data;
    data.runList = test::RunList({{clusters, 100}});
    data.allocated = clusters * 4096;
    data.dataSize = size;
    data.highestVcn = clusters - 1;
    data.flags = 0x4000;
    const auto efs = Pattern(0x120, 77);
    image.SetRecord(16, RecordBuilder()
                            .StandardInformation(1, 2, 3, 4, 0x4020)
                            .FileName(5, "secret.doc")
                            .NonResidentData(data)
                            .Resident(0x100, efs, "$EFS")
                            .Build());
    auto rig = Load(image);
    ASSERT_EQ(rig->result, kOk);
    FileDetail d;
    ASSERT_EQ(rig->drive.GetFileDetail(16, &d, true), kOk);
    EXPECT_TRUE(d.encrypted);
    EXPECT_EQ(d.size, size);
    int r;
    const auto out = Copy(rig->drive, 16, &r);
    ASSERT_EQ(r, kOk);

    std::vector<uint8_t> expected;
    const auto header = EfsFileHeader();
    expected.insert(expected.end(), header.begin(), header.end());
    // The $EFS attribute's bytes from 0x20 on: its value (name "$EFS" ends at 0x20).
    std::vector<uint8_t> value = efs;
    // The output has a zero at this offset whatever the file's attribute holds there; the rest of
    // the value goes out unchanged.
    value[0x66] = 0;
    expected.insert(expected.end(), value.begin(), value.end());
    // A file of exactly 65536 bytes would still go out in one piece.
    const bool segmented = size > 65536;
    const auto stream = EfsStreamHeader(size, segmented);
    expected.insert(expected.end(), stream.begin(), stream.end());
    // The cipher text goes out as it lies on disk, without decryption. Headers, length and
    // segments come from the helpers in efs_raw.h, so this test fixes which parts are joined and
    // in what order, not the helpers' own bytes.
    std::vector<uint8_t> body(cipher.begin(), cipher.begin() + static_cast<ptrdiff_t>(EfsDataLength(size, 4096)));
    if (segmented) SegmentEfsData(&body, size);
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(out.size(), expected.size()) << size;
    // Compared as a bool so that a failure does not print both buffers.
    EXPECT_TRUE(out == expected) << size;
  }
}

}  // namespace
}  // namespace tovane

namespace tovane {
namespace {

// Every kind of record above, then random bytes of one of them changed, again
// and again: every answer is one of the documented codes and every copy
// stays bounded. (Run under AddressSanitizer this also shows that no read
// leaves its buffer.)
TEST(NtfsDriveTest, RandomlyDamagedRecordsGiveCodesNotCrashes) {
  ImageBuilder::Geometry g;
  g.totalClusters = 1024;
  ImageBuilder image(g);
  image.SetRecord(16, RecordBuilder()
                          .StandardInformation(1, 2, 3, 4, 0x20)
                          .FileName(5, "download.zip")
                          .ResidentData(Pattern(300, 1))
                          .ResidentData({'z'}, "Zone.Identifier")
                          .Build());
  // Records 17, 20, 21 and 22 all point at these three clusters. What they hold is not checked in
  // this test, only the result codes.
  image.WriteClusters(400, Pattern(3 * 4096, 2));
  RecordBuilder::NonResidentSpec plain;
  plain.runList = test::RunList({{2, 400}, {2, -1}, {1, 402}});
  plain.allocated = 5 * 4096;
  plain.dataSize = 5 * 4096 - 7;
  plain.highestVcn = 4;
  // The parent is folder 24, which lies in folder 23, so a query for this record also walks two
  // folder records that may be damaged.
  image.SetRecord(17, RecordBuilder().FileName(24, "plain.bin").NonResidentData(plain).Build());
  image.WriteClusters(200, {0x04, 0xB0, 0x04, 'a', 'b', 0x03, 0x10});  // "ab" × 2048
  RecordBuilder::NonResidentSpec packed;
  packed.runList = test::RunList({{1, 200}, {15, -1}});
  packed.allocated = 16 * 4096;
  packed.dataSize = 4096;
  packed.highestVcn = 15;
  packed.flags = 1;
  packed.compressionUnit = 4;
  image.SetRecord(18, RecordBuilder().FileName(5, "packed.txt").NonResidentData(packed).Build());
  // Record 19 has neither name nor data itself; they are in 20 and 21. Damage there is met through
  // a query for 19.
  const auto list = AttributeList({{0x30, 0, 20}, {0x80, 0, 20}, {0x80, 2, 21}});
  image.SetRecord(19, RecordBuilder().StandardInformation(1, 2, 3, 4, 0).Resident(0x20, list).Build());
  RecordBuilder::NonResidentSpec head;
  head.runList = test::RunList({{2, 400}});
  head.allocated = 3 * 4096;
  head.dataSize = 3 * 4096;
  head.highestVcn = 1;
  image.SetRecord(20, RecordBuilder().Base(19).FileName(5, "listed.bin").NonResidentData(head).Build());
  RecordBuilder::NonResidentSpec tail;
  tail.runList = test::RunList({{1, 402}});
  tail.lowestVcn = tail.highestVcn = 2;
  image.SetRecord(21, RecordBuilder().Base(19).NonResidentData(tail).Build());
  RecordBuilder::NonResidentSpec cipher;
  cipher.runList = test::RunList({{2, 400}});
  cipher.allocated = 2 * 4096;
  cipher.dataSize = 5000;
  cipher.highestVcn = 1;
  cipher.flags = 0x4000;
  image.SetRecord(22, RecordBuilder().FileName(5, "secret.doc").NonResidentData(cipher).Resident(0x100, Pattern(0x120, 3), "$EFS").Build());
  image.SetRecord(23, image.Folder(5, "a"));
  image.SetRecord(24, image.Folder(23, "b"));

  auto rig = Load(image);
  ASSERT_EQ(rig->result, kOk);
  // Records are read from the volume at every question: the damage goes there.
  auto mft = std::span<uint8_t>(rig->volume->bytes()).subspan(image.RecordOffset(0), 64 * 1024);
  // The whole MFT, 64 records. `mft` is a view into the volume's own bytes, so the volume must not
  // be resized while the loop runs.
  const std::vector<uint8_t> pristine(mft.begin(), mft.end());
  // No read error is in this set: the MFT stays readable, so damage inside a record may only lead
  // to these three answers.
  const std::set<int> detailCodes = {kOk, kResultRecordUnusable, kResultValueOutside};
  // Wider than the set above, because a copy also follows run lists to other places: past the end,
  // to impossible offsets, or beyond the sink's limit (kErrDiskFull).
  const std::set<int> copyCodes = {kOk,           kResultDataIncomplete, kErrHandleEof,      kErrInvalidParameter,
                                   kErrNegativeSeek, kErrDiskFull,       kResultValueOutside, kErrFileNotFound};
  // The fixed seed lets a rerun repeat the same damage, so the round number in a failure is enough
  // to find it again.
  std::mt19937 rng(20240601);
  FileDetail d;
  for (int round = 0; round < 20000; ++round) {
    // Starts from the undamaged MFT in each round; otherwise damage would pile up until hardly a
    // record got past the first checks.
    std::copy(pristine.begin(), pristine.end(), mft.begin());
    // Records 16 to 24, the nine set up above.
    const auto index = static_cast<uint32_t>(16 + rng() % 9);
    // One to six bytes. About one in four lands in the full 1024 bytes of the record, the others
    // in its first 400.
    const int flips = 1 + static_cast<int>(rng() % 6);
    // Mostly into the headers and attributes, which sit in the first few hundred bytes.
    for (int k = 0; k < flips; ++k)
      mft[uint64_t{index} * 1024 + rng() % (rng() % 4 == 0 ? 1024 : 400)] = static_cast<uint8_t>(rng());
    SCOPED_TRACE("round " + std::to_string(round) + ", record " + std::to_string(index));
    // Besides the damaged record, 19 is asked because it draws on records 20 and 21, and 24
    // because its path leads through 23.
    for (const uint32_t asked : {index, 19u, 24u}) {
      ASSERT_TRUE(detailCodes.count(rig->drive.GetFileDetail(asked, &d, true)));
      ASSERT_TRUE(detailCodes.count(rig->drive.GetRecordDetail(asked, &d, true)));
      MemorySink sink;
      // A damaged size can claim far more than the volume holds, and holes would supply zeros for
      // as long as asked. The 1 MiB limit ends such a copy.
      sink.LimitTo(1u << 20);
      ASSERT_TRUE(copyCodes.count(rig->drive.CopyRecordData(asked, sink, 0, nullptr)));
      std::vector<NamedStream> streams;
      ASSERT_TRUE(copyCodes.count(rig->drive.ListNamedStreams(asked, &streams)));
      // The names come from the damaged record and go straight back in, so odd or repeated names
      // are looked up as well.
      for (const auto& stream : streams) {
        MemorySink named;
        named.LimitTo(1u << 20);
        ASSERT_TRUE(copyCodes.count(rig->drive.CopyNamedStream(asked, stream.name, named, nullptr)));
      }
    }
  }
}

}  // namespace
}  // namespace tovane
