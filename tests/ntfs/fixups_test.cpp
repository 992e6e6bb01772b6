/*
 * Checks that ApplyFixups puts back the bytes hidden under the update sequence number, leaves a
 * torn stride as stored and refuses a record whose fixup array can't be used. The tests share one
 * 1024-byte record whose file data covers the end of the first stride, so searching for that data
 * shows whether the stride was repaired.
 */
#include "ntfs/fixups.h"

#include <gtest/gtest.h>

#include "hand_built_ntfs.h"

namespace tovane {
namespace {

// A record whose resident data runs across the 512-byte stride end: stored
// as on disk, the two bytes at 510..511 hold the sequence number.
std::vector<uint8_t> RecordCrossingStride(std::vector<uint8_t>* data) {
  // The value starts at byte 280 and ends before 880, so it covers 510..511 but not the second
  // stride's end at 1022.
  data->resize(600);
  for (size_t i = 0; i < data->size(); ++i) (*data)[i] = static_cast<uint8_t>(i * 13 + 7);
  // The data bytes at 510 and 511 are 0xB5 and 0xC2, so the number 0x4242 is sure to hide them.
  return test::RecordBuilder().StandardInformation(1, 2, 3, 4, 0).FileName(5, "x.bin").ResidentData(*data).Build(0x4242);
}

// Returns hay.size() when the needle is absent, which is what the tests compare with.
size_t Find(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
  return static_cast<size_t>(std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) - hay.begin());
}

TEST(FixupsTest, RestoresTheBytesUnderTheSequenceNumber) {
  std::vector<uint8_t> data;
  auto record = RecordCrossingStride(&data);
  ASSERT_EQ(Find(record, data), record.size()) << "stored bytes must differ from the data";
  const auto result = ApplyFixups(record);
  EXPECT_TRUE(result.applied);
  EXPECT_EQ(result.strides, 2u);
  EXPECT_EQ(result.mismatched, 0u);
  EXPECT_LT(Find(record, data), record.size());
}

TEST(FixupsTest, TornStrideKeepsItsStoredBytesAndTheRestIsFixed) {
  std::vector<uint8_t> data;
  auto record = RecordCrossingStride(&data);
  record[1022] ^= 0xFF;  // the second stride was written by another update
  const uint8_t storedTail = record[1022];
  const auto result = ApplyFixups(record);
  EXPECT_TRUE(result.applied);
  EXPECT_EQ(result.mismatched, 1u);
  EXPECT_EQ(record[1022], storedTail);
  EXPECT_LT(Find(record, data), record.size()) << "the first stride is still fixed";
}

TEST(FixupsTest, UnusableArrayLeavesTheRecordAlone) {
  std::vector<uint8_t> data;
  const auto original = RecordCrossingStride(&data);
  // Offset 0x04 holds the array's position and 0x06 its count, the sequence number plus one entry
  // per stride. Two strides make 3, so 4 asks for a stride past the 1024 bytes.
  struct Case {
    const char* what;
    size_t offset;
    uint16_t value;
  } cases[] = {
      {"array past the record", 0x04, 0x03FF},
      {"more strides than the record has", 0x06, 4},
      {"count 0", 0x06, 0},
      {"count 1 (no stride)", 0x06, 1},
  };
  for (const auto& c : cases) {
    auto record = original;
    StoreU16(&record[c.offset], c.value);
    // Taken after the damage, so the comparison catches even a partial repair.
    const auto expected = record;
    EXPECT_FALSE(ApplyFixups(record).applied) << c.what;
    EXPECT_EQ(record, expected) << c.what;
  }
  std::vector<uint8_t> tiny(3, 0);
  EXPECT_FALSE(ApplyFixups(tiny).applied);
}

}  // namespace
}  // namespace tovane
