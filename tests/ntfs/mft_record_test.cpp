/*
 * Runs CMFTRecord and MftRunTable over hand-built records, both valid and damaged. The Parse
 * helper repairs a record, keeps its bytes alive and hands them to the parser; the tests then read
 * the name, times and $DATA header, or collect the stream's runs. Other tests patch single fields
 * to show which damage gives an error code and which only ends or skips part of the attribute
 * walk. The last test maps byte positions in a fragmented MFT to positions on the volume.
 */
#include "ntfs/mft_record.h"

#include <gtest/gtest.h>

#include "ntfs/fixups.h"
#include "ntfs/mft_layout.h"
#include "ntfs/name_text.h"
#include "hand_built_ntfs.h"
#include "platform/result_codes.h"

namespace tovane {
namespace {

using test::RecordBuilder;

std::string NameOf(const CMFTRecord& record) {
  std::string s;
  AppendUtf16LeAsUtf8(record.Name(), &s);
  return s;
}

// Parses `onDisk` as the drive does: fixups on a copy, then the parser.
// The record last parsed, fixups applied: the parser keeps spans into it.
std::vector<uint8_t> keep;

// The fixup result is ignored, so a record that can't be repaired reaches the parser as it is.
// Geometry and the in-use rule are set before ParseRecord, which works by them.
int Parse(std::vector<uint8_t> onDisk, CMFTRecord* record, bool rejectInUse = true) {
  ApplyFixups(onDisk);
  // Replaces the bytes under the record parsed before, so a test must finish with one record
  // before it parses the next.
  keep = std::move(onDisk);
  record->SetGeometry(0, 1024, 4096);
  record->SetRejectInUse(rejectInUse);
  return record->ParseRecord(keep);
}

TEST(MftRecordTest, ValidRecordGivesTimesAttributesNameAndData) {
  CMFTRecord r;
  ASSERT_EQ(Parse(RecordBuilder()
                      .Sequence(7)
                      .StandardInformation(111, 222, 333, 444, 0x21)
                      .FileName(0x0003000000000024ull, "report.doc", 1, 0x20, 99)
                      .ResidentData({1, 2, 3, 4, 5})
                      .Build(),
                  &r),
            kOk);
  EXPECT_FALSE(r.InUse());
  EXPECT_EQ(r.SequenceNumber(), 7);
  EXPECT_EQ(r.Time(0), 111u);
  EXPECT_EQ(r.Time(1), 222u);
  EXPECT_EQ(r.Time(2), 333u);
  EXPECT_EQ(r.Time(3), 444u);
  EXPECT_EQ(r.DosAttributes(), 0x21u);
  EXPECT_EQ(NameOf(r), "report.doc");
  // The reference comes back whole, with sequence number 3 above record number 0x24.
  EXPECT_EQ(r.ParentReference(), 0x0003000000000024ull);
  ASSERT_TRUE(r.HasUnnamedData());
  EXPECT_FALSE(r.DataHeader().nonResident);
  // The length comes from the $DATA itself, not from the 99 that $FILE_NAME claims.
  EXPECT_EQ(r.DataHeader().valueLength, 5u);
}

TEST(MftRecordTest, TheWin32NameWinsOverTheDosAliasInEitherOrder) {
  // The rule behind the cases: the first name in space 1 or 3 is final, a POSIX name stands until
  // a later POSIX or Win32 name replaces it, and a pure DOS name is not used even when it is
  // alone.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, uint8_t>> names;
    const char* expected;
  } cases[] = {
      {"DOS then Win32", {{"LONGFI~1.TXT", 2}, {"Long file name.txt", 1}}, "Long file name.txt"},
      {"Win32 then DOS", {{"Long file name.txt", 1}, {"LONGFI~1.TXT", 2}}, "Long file name.txt"},
      {"Win32 and DOS in one", {{"SHORT.TXT", 3}}, "SHORT.TXT"},
      {"POSIX", {{"posix:name", 0}}, "posix:name"},
      {"only a DOS name: no name", {{"ONLYDOS.TXT", 2}}, ""},
      {"two hard links: the first Win32 one", {{"first.txt", 1}, {"second.txt", 1}}, "first.txt"},
      {"a POSIX link, then a Win32 one", {{"posix.txt", 0}, {"win32.txt", 1}}, "win32.txt"},
      {"two POSIX links: the last", {{"first", 0}, {"second", 0}}, "second"},
  };
  for (const auto& c : cases) {
    RecordBuilder b;
    b.StandardInformation(1, 2, 3, 4, 0);
    // Names are added in table order, which is the order the parser meets them in.
    for (const auto& [name, space] : c.names) b.FileName(5, name, space);
    CMFTRecord r;
    ASSERT_EQ(Parse(b.Build(), &r), kOk) << c.what;
    EXPECT_EQ(NameOf(r), c.expected) << c.what;
  }
}

TEST(MftRecordTest, ParseStopsAtAFoldersWin32NameAndAtTheIndexRoot) {
  // A folder: nothing after its Win32 name is looked at.
  CMFTRecord folder;
  // Flags 2 is a folder not in use, so the rejection of records in use doesn't interfere.
  ASSERT_EQ(Parse(RecordBuilder()
                      .Flags(2)
                      .FileName(5, "Folder", 1, test::kDirFlag)
                      .FileName(5, "Later name", 1, test::kDirFlag)
                      .ResidentData({1, 2, 3})
                      .Build(),
                  &folder),
            kOk);
  EXPECT_EQ(NameOf(folder), "Folder");
  // The $DATA is in the record, but the walk ended at the first Win32 name.
  EXPECT_FALSE(folder.HasUnnamedData());
  // Any record stops at $INDEX_ROOT.
  CMFTRecord file;
  ASSERT_EQ(Parse(RecordBuilder().FileName(5, "f").Resident(0x90, {0, 0, 0, 0}).ResidentData({9}).Build(), &file), kOk);
  EXPECT_EQ(NameOf(file), "f");
  EXPECT_FALSE(file.HasUnnamedData());
}

TEST(MftRecordTest, UnnamedDataIsTheFirstExtentWhateverStreamsFollow) {
  RecordBuilder::NonResidentSpec data;
  data.runList = test::RunList({{3, 100}});
  data.allocated = 3 * 4096;
  // Less than the 12288 bytes allocated, so a mix-up of the two sizes would show.
  data.dataSize = 10000;
  data.highestVcn = 2;
  CMFTRecord r;
  ASSERT_EQ(Parse(RecordBuilder()
                      .FileName(5, "with stream.txt")
                      .NonResidentData(data)
                      .ResidentData({'[', 'Z', ']'}, "Zone.Identifier")
                      .Build(),
                  &r),
            kOk);
  ASSERT_TRUE(r.HasUnnamedData());
  EXPECT_EQ(r.DataHeader().dataSize, 10000u);
  // The named stream is noted without replacing the unnamed header checked above.
  EXPECT_TRUE(r.HasNamedStreams());
}

// A damaged record may hold more than one unnamed $DATA. The first that
// carries the stream's sizes (a resident value or the extent at VCN 0)
// decides, as for the size the scan lists; the extents come out in VCN order
// whatever else the record holds.
TEST(MftRecordTest, TheFirstUnnamedDataDecidesWhenARecordHoldsSeveral) {
  // Covers VCN 2 and 3. Its sizes stay 0, since a stream's sizes belong to the extent at VCN 0.
  RecordBuilder::NonResidentSpec second;
  second.runList = test::RunList({{2, 300}});
  second.lowestVcn = 2;
  second.highestVcn = 3;
  RecordBuilder::NonResidentSpec first;
  first.runList = test::RunList({{2, 100}});
  // Four clusters: the allocation counts the whole stream, including the two clusters described by
  // `second`.
  first.allocated = 4 * 4096;
  first.dataSize = 15000;
  first.highestVcn = 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    bool resident;
    // First VCN of each run expected, in the order CollectStream returns them; empty for a
    // resident stream.
    std::vector<uint64_t> vcns;
    // False in the first case although the extents cover VCN 0 to 3 without a gap, and true when a
    // resident value comes before an extent.
    bool complete;
  };
  const std::vector<Case> cases = {
      {"extents out of order, then a resident value",
       RecordBuilder().FileName(5, "a").NonResidentData(second).NonResidentData(first).ResidentData({'r'}).Build(),
       false, {0, 2}, false},
      {"a resident value, then an extent",
       RecordBuilder().FileName(5, "b").ResidentData({'r'}).NonResidentData(first).Build(), true, {}, true},
      {"an extent past VCN 0, then a resident value",
       RecordBuilder().FileName(5, "c").NonResidentData(second).ResidentData({'r'}).Build(), true, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CMFTRecord r;
    ASSERT_EQ(Parse(c.record, &r), kOk);
    ASSERT_TRUE(r.HasUnnamedData());
    EXPECT_EQ(!r.DataHeader().nonResident, c.resident);
    StreamLayout layout;
    // Reads the same repaired bytes that the record was parsed from.
    ASSERT_EQ(r.CollectStream(keep, 16, 0x80, {}, &layout), kOk);
    EXPECT_TRUE(layout.found);
    EXPECT_EQ(layout.resident, c.resident);
    std::vector<uint64_t> vcns;
    for (const auto& run : layout.runs) vcns.push_back(run.vcn);
    EXPECT_EQ(vcns, c.vcns);
    if (!c.resident) {
      // 15000 can come only from the extent at VCN 0, which is stored second in the record.
      EXPECT_EQ(layout.dataSize, 15000u);
    }
    EXPECT_EQ(layout.complete, c.complete);
  }
}

struct FailureCase {
  const char* what;
  std::vector<uint8_t> record;
  int result;
};

// Each case starts from a fresh copy of one valid record, so damage doesn't add up. The patched
// offsets avoid the stride ends, and the fixups still match.
std::vector<FailureCase> FailureCases() {
  const auto valid = RecordBuilder().StandardInformation(1, 2, 3, 4, 0).FileName(5, "name.txt").ResidentData({1}).Build();
  std::vector<FailureCase> cases;
  auto mutate = [&](const char* what, size_t offset, std::vector<uint8_t> bytes, int result) {
    auto r = valid;
    std::copy(bytes.begin(), bytes.end(), r.begin() + static_cast<ptrdiff_t>(offset));
    cases.push_back({what, r, result});
  };
  mutate("in use, rejected", 0x16, {0x01, 0x00}, kResultRecordUnusable);
  // 0x0401 is 1025, one past the end of a 1024-byte record.
  mutate("first attribute offset 1025", 0x14, {0x01, 0x04}, kResultRecordUnusable);
  // $STANDARD_INFORMATION starts at 0x38: value offset at +0x14, length at +0x10.
  mutate("$STANDARD_INFORMATION value past the record", 0x38 + 0x10, {0x00, 0x10, 0x00, 0x00}, kResultValueOutside);
  // The offset counts from the attribute: 0x38 + 0x3F0 = 1064, beyond 1024.
  mutate("$STANDARD_INFORMATION value offset past the record", 0x38 + 0x14, {0xF0, 0x03}, kResultValueOutside);
  cases.push_back({"shorter than a record", std::vector<uint8_t>(valid.begin(), valid.begin() + 1000),
                   kErrInvalidParameter});
  return cases;
}

TEST(MftRecordTest, DamagedRecordsGiveTheirCodes) {
  for (const auto& c : FailureCases()) {
    CMFTRecord r;
    auto bytes = c.record;
    // The 1000-byte case goes in as it is, since its length is what is being tested.
    if (bytes.size() >= 1024) ApplyFixups(bytes);
    r.SetGeometry(0, 1024, 4096);
    r.SetRejectInUse(true);
    EXPECT_EQ(r.ParseRecord(bytes), c.result) << c.what;
  }
}

TEST(MftRecordTest, BrokenAttributeHeadersEndTheWalkInsideTheRecord) {
  // The eight-character name takes 16 bytes: 0x18 + 0x42 + 16 = 0x6A, padded to 0x70, which puts
  // the $DATA at 0xA8.
  const auto valid = RecordBuilder().FileName(5, "kept.txt").ResidentData({1, 2}).Build();
  // The $FILE_NAME is at 0x38 (0x70 bytes long); the $DATA after it.
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    // A broken attribute length ends the walk but keeps what was found before it. A $FILE_NAME
    // that is itself damaged is passed over, and the $DATA after it is still found. A name length
    // of 0xFF would need 510 bytes in a value of 0x52.
    bool name;
    bool data;
  } cases[] = {
      {"$DATA length 0", 0x38 + 0x70 + 4, {0, 0, 0, 0}, true, false},
      {"$DATA length past the record", 0x38 + 0x70 + 4, {0x00, 0x10, 0x00, 0x00}, true, false},
      {"$FILE_NAME length 0xFFFFFFFF", 0x38 + 4, {0xFF, 0xFF, 0xFF, 0xFF}, false, false},
      {"$FILE_NAME name longer than its value", 0x38 + 0x18 + 0x40, {0xFF}, false, true},
      {"non-resident $FILE_NAME (damaged)", 0x38 + 8, {0x01}, false, true},
  };
  for (const auto& c : cases) {
    auto bytes = valid;
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<ptrdiff_t>(c.offset));
    CMFTRecord r;
    // Damage of this kind isn't an error: the result is kOk with less found.
    ASSERT_EQ(Parse(bytes, &r), kOk) << c.what;
    EXPECT_EQ(r.HasName(), c.name) << c.what;
    EXPECT_EQ(r.HasUnnamedData(), c.data) << c.what;
  }
}

TEST(MftRecordTest, ParseNameOnlyWantsTheSignature) {
  auto bytes = RecordBuilder().Flags(3).FileName(5, "Folder", 1, test::kDirFlag).Build();
  ApplyFixups(bytes);
  CMFTRecord r;
  r.SetGeometry(0, 1024, 4096);
  // Works for a folder in use, here flags 3.
  ASSERT_EQ(r.ParseNameOnly(bytes), kOk);
  EXPECT_EQ(NameOf(r), "Folder");
  EXPECT_EQ(r.NameFlags(), test::kDirFlag);
  // One wrong byte in the signature is enough to refuse a record that parsed a moment ago.
  bytes[0] = 'B';
  EXPECT_EQ(r.ParseNameOnly(bytes), kErrInvalidParameter);
}

// Zero and odd values are refused for both the record size and the cluster size.
TEST(MftRecordTest, GeometryMustBeEvenAndNonZero) {
  CMFTRecord r;
  EXPECT_EQ(r.SetGeometry(0, 1024, 4096), kOk);
  EXPECT_EQ(r.SetGeometry(0, 0, 4096), kErrInvalidParameter);
  EXPECT_EQ(r.SetGeometry(0, 1024, 0), kErrInvalidParameter);
  EXPECT_EQ(r.SetGeometry(0, 1023, 4096), kErrInvalidParameter);
  EXPECT_EQ(r.SetGeometry(0, 1024, 4095), kErrInvalidParameter);
}

TEST(MftRunTableTest, LocatesBytesAcrossRunsAndExtensionRecords) {
  MftRunTable table;
  // Run 1 comes from an extension record whose own list starts from LCN 0;
  // the table keeps it relative to run 0 all the same.
  table.Add(0, 4, 100);
  // Two clusters from VCN 4, at LCN 40.
  table.Add(4, 2, 40);
  table.Add(8, 1, 500);  // VCN 6..7 was a hole
  // 40 - 100: a run may lie before the previous one, so the stored offset is signed.
  EXPECT_EQ(table.offsets[1], -60);
  EXPECT_EQ(table.Lcn(2), 500u);
  uint64_t at = 0;
  ASSERT_TRUE(table.Locate(4 * 4096, 4096, &at));
  EXPECT_EQ(at, 40u * 4096) << "the first byte of the second run";
  ASSERT_TRUE(table.Locate(4 * 4096 - 1024, 4096, &at));
  // Byte 15360 is in VCN 3, 3072 bytes in; the run starts at LCN 100, so the cluster is 103.
  EXPECT_EQ(at, 103u * 4096 + 3072);
  ASSERT_TRUE(table.Locate(8 * 4096 + 2048, 4096, &at));
  EXPECT_EQ(at, 500u * 4096 + 2048);
  // VCN 6 lies in the hole between runs, and VCN 9 below is the first one past the last run;
  // neither has a place on the volume.
  EXPECT_FALSE(table.Locate(6 * 4096, 4096, &at));
  EXPECT_FALSE(table.Locate(9 * 4096, 4096, &at));
}

}  // namespace
}  // namespace tovane
