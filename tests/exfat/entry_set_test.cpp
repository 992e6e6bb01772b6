// One entry set from bytes: a valid set changed one field at a time.

#include <gtest/gtest.h>

#include <functional>

#include "exfat/entry_set.h"
#include "exfat_image_builder.h"

namespace tovane::test {
namespace {

// Builds the bytes of a deleted file's entry set with ExfatImageBuilder and runs the parser, the
// checksum and the head-only check over them. The mutation table damages a fresh copy of that set
// for each case, and the last checks build sets of their own to reach the heap and folder limits.
// All but the folder check use this heap of 100 clusters of 4096 bytes, numbered 2 to 101.
const ExfatSetLimits kLimits{100, 4096};

std::vector<uint8_t> ValidSet() {
  ExfatImageBuilder b;
  // 20 characters: two name entries, the second half used.
  return b.MakeSet({u"A file name, twenty.", 0x21, 10, 10000, 9000, false, false});
}

TEST(ExfatEntrySetTest, ParsesEveryField) {
  const auto set = ValidSet();
  ExfatEntry e;
  std::vector<char16_t> units;
  ASSERT_EQ(ParseExfatFileSet(set, kLimits, &e, &units), ExfatSetResult::Sane);
  EXPECT_EQ(e.name, "A file name, twenty.");
  EXPECT_EQ(units.size(), 20u);
  EXPECT_EQ(e.attributes, 0x21);
  EXPECT_FALSE(e.isDirectory);
  EXPECT_EQ(e.firstCluster, 10u);
  EXPECT_EQ(e.dataLength, 10000u);
  EXPECT_EQ(e.validDataLength, 9000u);
  EXPECT_FALSE(e.noFatChain);
  EXPECT_FALSE(e.inUse);
  EXPECT_TRUE(e.checksumOk);
  EXPECT_EQ(e.setEntries, 4u);
  EXPECT_EQ(e.created, (ExfatStamp{0x52C16000, 0, 0xA4}));
  EXPECT_EQ(e.accessed.tenMs, 0);
}

// Setting bit 7 of each entry's type byte leaves the sum alone, so a set sums the same before and
// after deletion. Byte 40, the low byte of the stream entry's valid data length, does change it.
TEST(ExfatEntrySetTest, ChecksumCountsTheInUseBits) {
  auto set = ValidSet();
  const uint16_t deleted = ExfatSetChecksum(set);
  for (size_t k = 0; k < set.size(); k += 32) set[k] |= 0x80;
  EXPECT_EQ(ExfatSetChecksum(set), deleted);
  set[40] ^= 1;
  EXPECT_NE(ExfatSetChecksum(set), deleted);
}

struct Mutation {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> change;
  ExfatSetResult result;
  bool headSane;  // the file and stream entries alone pass
};

TEST(ExfatEntrySetTest, OneFieldChangedAtATime) {
  // Offsets from 32 fall in the stream entry, from 64 and 96 in the two name entries. Two name
  // entries hold 30 characters, so a length of 31 fails. 0xFF at 32 + 9 turns the valid length
  // 9000 (0x2328) into 0xFF28, 65320, past the 10000 bytes of data.
  const std::vector<Mutation> cases = {
      {"no file entry", [](auto& s) { s[0] = 0x03; }, ExfatSetResult::NotAFile, false},
      {"one secondary", [](auto& s) { s[1] = 1; }, ExfatSetResult::Broken, false},
      {"more secondaries than bytes", [](auto& s) { s[1] = 9; }, ExfatSetResult::Broken, true},
      {"second entry no stream", [](auto& s) { s[32] = 0x41; }, ExfatSetResult::Broken, false},
      {"a name entry of another type", [](auto& s) { s[96] = 0x40; }, ExfatSetResult::Broken, true},
      {"name longer than its entries", [](auto& s) { s[32 + 3] = 31; }, ExfatSetResult::Broken, false},
      {"empty name", [](auto& s) { s[32 + 3] = 0; }, ExfatSetResult::Broken, false},
      {"control character in the name", [](auto& s) { s[64 + 2] = 0x07; }, ExfatSetResult::Broken, true},
      {"one entry in use", [](auto& s) { s[64] |= 0x80; }, ExfatSetResult::Broken, true},
      {"valid length past the data", [](auto& s) { s[32 + 9] = 0xFF; }, ExfatSetResult::Broken, false},
      {"first cluster 1", [](auto& s) { s[32 + 20] = 1; }, ExfatSetResult::Broken, false},
      {"first cluster past the heap", [](auto& s) { s[32 + 20] = 102; }, ExfatSetResult::Broken, false},
      {"more data than the heap", [](auto& s) { s[32 + 27] = 0x01; }, ExfatSetResult::Broken, false},
      {"checksum only", [](auto& s) { s[2] ^= 0x55; }, ExfatSetResult::Sane, true},
      {"name hash only", [](auto& s) { s[32 + 4] ^= 0x55; }, ExfatSetResult::Sane, true},
  };
  for (const auto& c : cases) {
    auto set = ValidSet();
    c.change(set);
    ExfatEntry e;
    EXPECT_EQ(ParseExfatFileSet(set, kLimits, &e), c.result) << c.what;
    // The head is the first 64 bytes, so damage in the name entries, or a count larger than the
    // buffer, doesn't show here.
    EXPECT_EQ(ExfatSetHeadSane(std::span<const uint8_t>(set).first(64), kLimits), c.headSane) << c.what;
    // A wrong checksum is reported, not rejected. The name hash is itself summed, so changing it
    // fails the checksum too.
    if (c.result == ExfatSetResult::Sane) {
      EXPECT_FALSE(e.checksumOk) << c.what;
    }
  }
  // A run of clusters from near the heap's end that would leave it.
  ExfatImageBuilder b;
  // The folder check below widens the heap to 4 GiB, so that only the folder's size can fail it.
  ExfatEntry e;
  // Three clusters from 100 would be 100, 101 and 102, one past the last.
  EXPECT_EQ(ParseExfatFileSet(b.MakeSet({u"x", 0x20, 100, 3 * 4096}), kLimits, &e), ExfatSetResult::Broken);
  // Without noFatChain the clusters needn't be consecutive, so the same start and length pass.
  EXPECT_EQ(ParseExfatFileSet(b.MakeSet({u"x", 0x20, 100, 3 * 4096, UINT64_MAX, false}), kLimits, &e),
            ExfatSetResult::Sane);
  // A folder may not be larger than 256 MiB.
  EXPECT_EQ(ParseExfatFileSet(b.MakeSet({u"d", 0x10, 2, (256u << 20) + 1, UINT64_MAX, false}), {1u << 20, 4096}, &e),
            ExfatSetResult::Broken);
}

}  // namespace
}  // namespace tovane::test
