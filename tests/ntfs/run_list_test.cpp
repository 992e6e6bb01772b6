/*
 * Decodes NTFS run lists given as bytes and checks the runs and the final status. In a run's
 * header byte the low half is the size of the length field and the high half the size of the
 * offset field; both fields are little-endian, and a zero header ends the list. Offsets add up to
 * LCNs and lengths add up to VCNs, so a wrong run would shift those after it. Most tests go
 * through Decode, which sets no run limit; the limit test calls DecodeRunList itself.
 */
#include "ntfs/run_list.h"

#include <gtest/gtest.h>

#include "hand_built_ntfs.h"

namespace tovane {
namespace {

// Runs decoded before a fault stay in the result, so a test can check both the status and how far
// decoding got. The first run begins at startVcn.
std::vector<DataRun> Decode(const std::vector<uint8_t>& bytes, RunListDecoder::Status* status = nullptr,
                            uint64_t startVcn = 0) {
  std::vector<DataRun> runs;
  const auto s = DecodeRunList(bytes, startVcn, SIZE_MAX, &runs);
  if (status != nullptr) *status = s;
  return runs;
}

TEST(RunListTest, OffsetsAreSignedAndRelativeToThePreviousRun) {
  // 0x21: one length byte, two offset bytes. 16 clusters at 0x1000, then
  // 16 clusters at offset FF FF = -1 from there.
  const auto runs = Decode({0x21, 0x10, 0x00, 0x10, 0x21, 0x10, 0xFF, 0xFF, 0x00});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].lcn, 0x1000u);
  EXPECT_EQ(runs[1].length, 16u);
  EXPECT_EQ(runs[1].lcnOffset, -1);
  EXPECT_EQ(runs[1].lcn, 0xFFFu);
  EXPECT_EQ(runs[1].vcn, 16u);
}

TEST(RunListTest, SignExtensionComesFromTheTopByteOfEachWidth) {
  // The last case's field 00 00 80 has its top bit set, so it reads as 0x800000 - 0x1000000 =
  // -0x800000. Its first run at 0x900000 keeps the resulting LCN positive, at 0x100000.
  struct Case {
    std::vector<uint8_t> bytes;
    int64_t offset;
  } cases[] = {
      {{0x11, 0x01, 0x7F, 0x00}, 0x7F},
      {{0x21, 0x01, 0x80, 0x00, 0x00}, 0x80},  // 00 80 would read as -128 from one byte
      {{0x41, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00}, 0x800000},
      // +0x900000, then back 0x800000 from a 3-byte field.
      {{0x41, 0x01, 0x00, 0x00, 0x90, 0x00, 0x31, 0x01, 0x00, 0x00, 0x80, 0x00}, -0x800000},
  };
  for (const auto& c : cases) {
    const auto runs = Decode(c.bytes);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().lcnOffset, c.offset);
  }
  // A negative offset from 0 cannot address a cluster.
  RunListDecoder::Status status;
  EXPECT_TRUE(Decode({0x11, 0x01, 0x80, 0x00}, &status).empty());
  EXPECT_EQ(status, RunListDecoder::kMalformed);
}

TEST(RunListTest, SparseRunsKeepTheLcnAndAdvanceTheVcn) {
  // A cluster number of -1 makes a sparse run. VCNs go 32, 32 + 4 = 36, 36 + 12 = 48, while the
  // third run's offset is 90 - 100 = -10, counted from the last run that has clusters.
  const auto runs = Decode(test::RunList({{4, 100}, {12, -1}, {4, 90}}), nullptr, 32);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].sparse);
  EXPECT_TRUE(runs[1].sparse);
  EXPECT_EQ(runs[1].vcn, 36u);
  EXPECT_EQ(runs[2].vcn, 48u);
  EXPECT_EQ(runs[2].lcn, 90u);
  EXPECT_EQ(runs[2].lcnOffset, -10);
}

TEST(RunListTest, MalformedListsStopInsideTheirBytes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // How many runs come out before the fault. In the VCN case the first run takes 2^64 - 1
    // clusters, so one more cluster overflows; in the LCN case the first run sits at the largest
    // signed 64-bit value.
    size_t good;
  } cases[] = {
      {"length field of 0 bytes", {0x10, 0x05, 0x00}, 0},
      {"length of 0 clusters", {0x11, 0x00, 0x05, 0x00}, 0},
      {"9-byte offset field", {0x91, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 0},
      {"offset cut off by the end of the bytes", {0x11, 0x01, 0x05, 0x31, 0x01, 0x05}, 1},
      {"VCN overflow", {0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x11, 0x01, 0x05, 0x00}, 1},
      {"LCN overflow", {0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x11, 0x01, 0x01, 0x00}, 1},
  };
  for (const auto& c : cases) {
    RunListDecoder::Status status;
    const auto runs = Decode(c.bytes, &status);
    EXPECT_EQ(status, RunListDecoder::kMalformed) << c.what;
    EXPECT_EQ(runs.size(), c.good) << c.what;
  }
  // No end marker: the list ends with its bytes.
  RunListDecoder::Status status;
  EXPECT_EQ(Decode({0x11, 0x02, 0x05}, &status).size(), 1u);
  EXPECT_EQ(status, RunListDecoder::kEnd);
}

TEST(RunListTest, RunLimitReportsMoreRuns) {
  std::vector<test::Run> many;
  // Runs of one cluster lie two apart, so no run continues the one before it.
  for (int i = 0; i < 201; ++i) many.push_back({1, 10 + 2 * i});
  std::vector<DataRun> runs;
  EXPECT_EQ(DecodeRunList(test::RunList(many), 0, 200, &runs), RunListDecoder::kRun);
  EXPECT_EQ(runs.size(), 200u);
  runs.clear();
  // With exactly 200 runs the limit is reached just as the list ends, and that must read as kEnd,
  // not as more to come.
  many.pop_back();
  EXPECT_EQ(DecodeRunList(test::RunList(many), 0, 200, &runs), RunListDecoder::kEnd);
  EXPECT_EQ(runs.size(), 200u);
}

}  // namespace
}  // namespace tovane
