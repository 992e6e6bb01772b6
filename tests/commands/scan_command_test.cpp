#include <gtest/gtest.h>

#include "command_rig.h"
#include "ntfs/ntfs_file_system.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"
#include "platform/system_error.h"
#include "platform/text.h"

namespace tovane::test {
namespace {

bool HasImages() { return std::filesystem::exists(U8Path(FixturePath("ntfs.img"))); }

TEST(ScanCommandTest, RootOfTheTreeSelectedStartsNothing) {
  CommandRig rig("unused");
  rig.drive.Set(DriveChoice{true, SourceChoice{}});
  rig.dialog->OnScanButton();
  EXPECT_FALSE(rig.dialog->WorkerActive());
  EXPECT_EQ(rig.scanButton.Caption(), UiString(kStrScan));
  ASSERT_EQ(rig.messages->Shown().size(), 1u);
  EXPECT_EQ(rig.messages->Shown()[0].text, UiString(kStrChooseDrive));
  EXPECT_EQ(rig.messages->Shown()[0].icon, MessageIcon::Warning);
}

TEST(ScanCommandTest, UnopenableVolumeShowsTheSystemTextThenAskForAdministrator) {
  CommandRig rig("/no/such/volume.img");
  rig.Scan();
  const auto shown = rig.messages->Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].icon, MessageIcon::Error);
  // The system's own text for the missing path (Windows says the path,
  // POSIX the file, is not found).
  EXPECT_TRUE(shown[0].text == SystemErrorText(kErrFileNotFound) || shown[0].text == SystemErrorText(kErrPathNotFound))
      << shown[0].text;
  EXPECT_EQ(shown[1].text, UiString(kStrRunAsAdmin));
  EXPECT_EQ(rig.dialog->LastScanOutcome(), ScanOutcome::Failed);
  EXPECT_EQ(rig.scanButton.Caption(), UiString(kStrScan));
  EXPECT_TRUE(rig.scanButton.IsEnabled());
}

TEST(ScanCommandTest, NtfsRowsCarryRecordKeysAndTheOfferIsAnsweredBothWays) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  CommandRig rig(FixturePath("ntfs.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  const auto rows = rig.list.Rows();
  ASSERT_GT(rows.size(), 10u);
  EXPECT_EQ(rig.countBox.Text(), std::to_string(rows.size()));
  for (const auto& row : rows) {
    EXPECT_EQ(row.cells[kColKey2], "-1");
    EXPECT_TRUE(row.cells[kColKey3].empty());
    EXPECT_GE(std::stoll(row.cells[kColKey1]), 0);  // records 0 to 15 are never listed
    EXPECT_EQ(row.cells[kColFolder].rfind("X:\\", 0), 0u) << row.cells[kColFolder];
    EXPECT_NE(row.cells[kColFolder].back(), '.');
  }
  const auto shown = rig.messages->Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().text, UiString(kStrFullScanOffer));
  EXPECT_EQ(shown.back().caption, "Tovane");
  EXPECT_TRUE(shown.back().topmost);
  EXPECT_EQ(rig.dialog->LastScanOutcome(), ScanOutcome::Completed);
  EXPECT_EQ(rig.scanProgress.position(), 0);
  EXPECT_EQ(rig.Scanned(), FileSystemKind::Ntfs);

  // OK: the full scan lists the records of every cluster that starts with
  // "FILE", keyed by cluster and slot, under "<不明>".
  rig.messages->SetDefault(Answer::Ok);
  rig.Scan();
  const auto full = rig.list.Rows();
  ASSERT_GE(full.size(), rows.size());
  for (const auto& row : full) {
    EXPECT_EQ(row.cells[kColFolder], "X:\\" + UiString(kStrUnknown));
    EXPECT_GE(std::stoll(row.cells[kColKey2]), 0);
    EXPECT_FALSE(row.cells[kColKey3].empty());
  }
  EXPECT_EQ(rig.separator.Text(), "/");
}

TEST(ScanCommandTest, RescanOfTheSameVolumeReusesTheMftUntilAFullScan) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  CommandRig rig(FixturePath("ntfs.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  rig.Scan();
  EXPECT_EQ(WaitOpens(rig.wait, 1), 1) << "the MFT is loaded once for two scans";

  // Another volume in between: the MFT is loaded for each.
  rig.drive.Set(DriveChoice{false, SourceChoice{"Y", FixturePath("ntfs-512.img"), false}});
  rig.Scan();
  rig.drive.Set(DriveChoice{false, SourceChoice{"X", FixturePath("ntfs.img"), false}});
  rig.Scan();
  EXPECT_EQ(WaitOpens(rig.wait, 1), 3);

  // After a full scan the buffer holds found clusters: the next scan loads
  // the MFT again.
  rig.messages->SetDefault(Answer::Ok);
  rig.Scan();
  rig.messages->SetDefault(Answer::Cancel);
  const int before = WaitOpens(rig.wait, 1);
  rig.Scan();
  EXPECT_EQ(WaitOpens(rig.wait, 1), before + 1);
  EXPECT_FALSE(rig.list.Rows().empty());
  EXPECT_EQ(rig.list.Rows()[0].cells[kColKey2], "-1");
}

// 2 MiB clusters: every found cluster is a 2 MiB unit. The full scan keeps
// none of them: its rows say where each record lies, and recovery reads it
// there.
TEST(ScanCommandTest, FullScanKeepsNoFoundRecords) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  CommandRig rig(FixturePath("ntfs-2m-clusters.img"));
  rig.messages->SetDefault(Answer::Ok);
  rig.Scan();
  ASSERT_EQ(rig.dialog->LastScanOutcome(), ScanOutcome::Completed);
  const CNTFSDrive& drive = static_cast<NtfsFileSystem*>(rig.dialog->GetSession().Engine())->Drive();
  ASSERT_EQ(drive.FullScanUnitSize(), 2u << 20);
  EXPECT_LT(drive.ScanBytes(), 1024u) << "after a full scan nothing of the MFT is kept";
  const int row = rig.FindRow("deleted big.bin");
  ASSERT_GE(row, 0);
  EXPECT_GE(rig.FindRow("deleted resident.txt"), 0);
  const FoundEntry entry = rig.Entry(row);
  const auto* keys = std::get_if<NtfsFoundRecordKey>(&entry.key);
  ASSERT_NE(keys, nullptr) << "a record the full scan found";
  CNTFSDrive reader;
  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(FixturePath("ntfs-2m-clusters.img"), VolumeAccess::ReadOnly, &volume), kOk);
  reader.SetVolumeHandle(volume);
  reader.SetVolumeOrigin(0, 512, false);
  uint32_t count = 0;
  ASSERT_EQ(reader.Initialize(&count), kOk);
  FileDetail detail;
  ASSERT_EQ(reader.GetFileDetail(RecordPlace{keys->ordinal, true, keys->cluster, keys->position}, &detail, true), kOk)
      << "read where it was found";
  EXPECT_EQ(detail.name, "deleted big.bin");
}

TEST(ScanCommandTest, CancelWhileRunningStopsAndKeepsTheRows) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  auto gate = std::make_unique<GateMessages>(UiString(kStrFullScanOffer));
  GateMessages* gatePtr = gate.get();
  CommandRig rig(FixturePath("ntfs.img"), std::move(gate));
  rig.messages->SetDefault(Answer::Ok);

  rig.dialog->OnScanButton();
  EXPECT_EQ(rig.scanButton.Caption(), UiString(kStrCancel));
  gatePtr->WaitUntilReached();
  const int listed = rig.list.RowCount();

  rig.dialog->OnScanButton();  // Cancel while the worker is still active
  EXPECT_EQ(rig.scanButton.Caption(), UiString(kStrStopping));
  EXPECT_FALSE(rig.scanButton.IsEnabled());

  gatePtr->Release();  // OK to the offer: the full scan sees the stop at once
  rig.dialog->WaitForWorker();
  EXPECT_EQ(rig.scanButton.Caption(), UiString(kStrScan));
  EXPECT_TRUE(rig.scanButton.IsEnabled());
  EXPECT_EQ(rig.dialog->LastScanOutcome(), ScanOutcome::Stopped);
  EXPECT_EQ(rig.list.RowCount(), 0) << "the full scan cleared the list before its first cluster";
  EXPECT_GT(listed, 0);
}

// What the button does is decided by whether a scan runs, not by what its
// caption says: a caption left saying Cancel after the worker ended starts
// a scan, which ends with the caption Scan again.
TEST(ScanCommandTest, TheButtonGoesByTheWorkerNotByItsCaption) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  CommandRig rig(FixturePath("ntfs.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  const int listed = rig.list.RowCount();
  rig.scanButton.SetCaption(UiString(kStrCancel));
  rig.Scan();
  EXPECT_EQ(rig.dialog->LastScanOutcome(), ScanOutcome::Completed);
  EXPECT_EQ(rig.list.RowCount(), listed);
  EXPECT_EQ(rig.scanButton.Caption(), UiString(kStrScan));
  EXPECT_TRUE(rig.scanButton.IsEnabled());
}

TEST(ScanCommandTest, FatVolumeIsHandedToTheFatEngine) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  // A deleted folder over two clusters: the free-cluster scan lists what
  // lies in the one the directory scan does not read.
  CommandRig rig(FixturePath("fat16-deep.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  EXPECT_EQ(rig.Scanned(), FileSystemKind::Fat16);
  const auto shown = rig.messages->Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().text, UiString(kStrFreeClusterOffer));
  EXPECT_EQ(shown.back().caption, "Tovane");
  const auto directoryRows = rig.list.Rows();
  ASSERT_FALSE(directoryRows.empty());
  for (const auto& row : directoryRows) EXPECT_EQ(row.cells[kColFolder].rfind("X:\\", 0), 0u);

  // OK adds the free-cluster scan's rows under "<不明>", keyed by cluster
  // and byte offset.
  rig.messages->SetDefault(Answer::Ok);
  rig.Scan();
  const auto rows = rig.list.Rows();
  size_t freeRows = 0;
  for (const auto& row : rows) {
    if (row.cells[kColFolder] != "X:\\" + UiString(kStrUnknown)) continue;
    ++freeRows;
    EXPECT_GE(std::stoll(row.cells[kColKey2]), 2);
    EXPECT_EQ(std::stoll(row.cells[kColKey3]) % 32, 0);
    EXPECT_EQ(row.cells[kColAttributes], "A");
  }
  EXPECT_GT(freeRows, 0u);
  EXPECT_EQ(rows.size(), directoryRows.size() + freeRows);
}

TEST(ScanCommandTest, NotAFileSystemIsSaidOnce) {
  TempDir dir;
  const std::string junk = dir.file("junk.img");
  std::ofstream(U8Path(junk), std::ios::binary) << std::string(1 << 20, 'Z');
  CommandRig rig(junk);
  rig.Scan();
  const auto shown = rig.messages->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, UiString(kStrUnknownFs));
  EXPECT_EQ(shown[0].icon, MessageIcon::Error);
  EXPECT_EQ(rig.dialog->LastScanOutcome(), ScanOutcome::Failed);
  EXPECT_EQ(rig.Scanned(), FileSystemKind::Unknown);
  EXPECT_EQ(rig.list.RowCount(), 0);
}

TEST(ScanCommandTest, NameFilterIsReadWhenTheScanStarts) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  CommandRig rig(FixturePath("ntfs.img"));
  rig.messages->SetDefault(Answer::Cancel);
  rig.filterBox.SetText("FILE 01");
  rig.Scan();
  const auto rows = rig.list.Rows();
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) EXPECT_NE(LowerCase(row.cells[kColName]).find("file 01"), std::string::npos);
}

// A damaged record (a value outside it) is passed over; the scan lists the
// rest and shows nothing.
TEST(ScanCommandTest, DamagedRecordDoesNotEndTheScan) {
  if (!HasImages()) GTEST_SKIP() << "fixture images not built";
  TempDir dir;
  const std::string copy = CopyFixture(dir, "ntfs.img");
  uint64_t offset = 0;
  int rowsBefore = 0;
  {
    CommandRig rig(copy);
    rig.messages->SetDefault(Answer::Cancel);
    rig.Scan();
    rowsBefore = rig.list.RowCount();
    const int row = rig.FindRow("deleted tiny.txt");
    ASSERT_GE(row, 0);
    const auto index = static_cast<uint32_t>(std::stoll(rig.list.Cell(row, kColKey1)) + 16);
    ASSERT_TRUE(static_cast<NtfsFileSystem*>(rig.dialog->GetSession().Engine())->Drive().LocateRecord(index, &offset));
  }
  // The first attribute ($STANDARD_INFORMATION) claims its value lies far
  // past the record's end.
  std::vector<uint8_t> bytes = ReadAll(copy);
  const uint16_t first = LoadU16(&bytes[offset + 0x14]);
  ASSERT_EQ(LoadU32(&bytes[offset + first]), 0x10u);
  StoreU16(&bytes[offset + first + 0x14], 0xFF00);
  std::ofstream(U8Path(copy), std::ios::binary | std::ios::in | std::ios::out)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  CommandRig rig(copy);
  rig.messages->SetDefault(Answer::Cancel);
  rig.Scan();
  EXPECT_EQ(rig.dialog->LastScanOutcome(), ScanOutcome::Completed);
  EXPECT_EQ(rig.list.RowCount(), rowsBefore - 1);
  EXPECT_EQ(rig.FindRow("deleted tiny.txt"), -1);
  EXPECT_GE(rig.FindRow("deleted report.pdf"), 0);
  for (const auto& m : rig.messages->Shown()) EXPECT_NE(m.icon, MessageIcon::Error) << m.text;
}

}  // namespace
}  // namespace tovane::test
