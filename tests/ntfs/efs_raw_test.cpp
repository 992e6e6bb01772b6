/*
 * Pins the exact bytes of the EFS raw layout: a 66-byte file header, a 554-byte stream header and
 * the 512-byte headers that go between 64 KiB data blocks. After comparing known fields, the tests
 * of the file header, the stream header and the first segment header call ExpectZeroOutside, so a
 * stray byte elsewhere fails too. The remaining tests cover short data, the value taken from a
 * resident attribute and the rounding of the data length.
 */
#include "ntfs/efs_raw.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/le_reader.h"

namespace tovane {
namespace {

// Returns a marker instead of failing when a high byte is set, so the caller's EXPECT_EQ prints
// what went wrong. The caller must keep offset + 2 * chars within the span.
std::string Utf16At(std::span<const uint8_t> bytes, size_t offset, size_t chars) {
  std::string s;
  for (size_t i = 0; i < chars; ++i) {
    if (bytes[offset + 2 * i + 1] != 0) return "<not ascii>";
    s += static_cast<char>(bytes[offset + 2 * i]);
  }
  return s;
}

// Every byte that is not named must be zero: the list of named ranges.
void ExpectZeroOutside(std::span<const uint8_t> bytes, std::vector<std::pair<size_t, size_t>> named) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    bool inNamed = false;
    // Ranges are half-open: {4, 12} covers bytes 4 to 11, which is four UTF-16 characters.
    for (const auto& [from, to] : named) inNamed = inNamed || (i >= from && i < to);
    if (!inNamed) {
      EXPECT_EQ(bytes[i], 0) << "offset " << i;
    }
  }
}

TEST(EfsRawTest, FileHeaderIsByteExact) {
  const auto h = EfsFileHeader();
  EXPECT_EQ(h.size(), 66u);
  EXPECT_EQ(LoadU32(&h[0]), 0x00000100u);
  EXPECT_EQ(Utf16At(h, 4, 4), "ROBS");
  EXPECT_EQ(LoadU32(&h[20]), 0x1Eu);
  EXPECT_EQ(Utf16At(h, 24, 4), "NTFS");
  EXPECT_EQ(LoadU32(&h[44]), 2u);
  EXPECT_EQ(LoadU32(&h[48]), 0x02281910u);
  EXPECT_EQ(Utf16At(h, 54, 4), "GURE");
  ExpectZeroOutside(h, {{0, 4}, {4, 12}, {20, 21}, {24, 32}, {44, 45}, {48, 52}, {54, 62}});
}

TEST(EfsRawTest, StreamHeaderCarriesTheSizeOrTheSegmentSize) {
  struct Case {
    uint64_t size;
    bool segmented;
    // Expected at offsets 70, 74 and 86 alike: the low 32 bits of the size, or 0x10000 for a
    // segmented stream whatever its size.
    uint32_t field;
    uint8_t b43, b44;
  } cases[] = {
      {5000, false, 5000, 0x40, 0x00},
      {0x1'0000'1234ull, false, 0x1234, 0x40, 0x00},  // low 32 bits
      {200000, true, 0x10000, 0x02, 0x01},
  };
  for (const auto& c : cases) {
    const auto h = EfsStreamHeader(c.size, c.segmented);
    ASSERT_EQ(h.size(), 554u);
    EXPECT_EQ(LoadU32(&h[0]), 0x2Au);
    EXPECT_EQ(Utf16At(h, 4, 4), "NTFS");
    EXPECT_EQ(LoadU32(&h[24]), 0x0Eu);
    EXPECT_EQ(Utf16At(h, 28, 7), "::$DATA");
    EXPECT_EQ(h[43], c.b43);
    EXPECT_EQ(h[44], c.b44);
    EXPECT_EQ(Utf16At(h, 46, 4), "GURE");
    EXPECT_EQ(LoadU16(&h[66]), 0x01F0u);
    EXPECT_EQ(LoadU32(&h[70]), c.field);
    EXPECT_EQ(LoadU32(&h[74]), c.field);
    EXPECT_EQ(LoadU32(&h[86]), c.field);
    EXPECT_EQ(std::vector<uint8_t>(h.begin() + 80, h.begin() + 85), (std::vector<uint8_t>{0x0E, 0x0E, 0x0C, 0x01, 0x01}));
    ExpectZeroOutside(h, {{0, 1}, {4, 12}, {24, 25}, {28, 42}, {43, 45}, {46, 54}, {66, 68}, {70, 78}, {80, 85}, {86, 90}});
  }
}

TEST(EfsRawTest, SegmentsGetAHeaderAfterEachWholeBlock) {
  // Two whole blocks and 300 bytes of file, while the buffer goes on to 4096 bytes after the
  // blocks, as data read in whole clusters does.
  constexpr uint64_t kFileSize = 2 * 65536 + 300;
  std::vector<uint8_t> data(2 * 65536 + 4096);
  // i * 31 alone repeats every 256 bytes and would make the blocks identical; adding the block
  // number exposes swapped blocks.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 16));
  const auto original = data;
  SegmentEfsData(&data, kFileSize);
  ASSERT_EQ(data.size(), original.size() + 2 * 512);

  // block 0, header 1, block 1, header 2 (the last), the remainder.
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 65536, data.begin()));
  const uint8_t* h1 = &data[65536];
  // 0x10200 is 65536 + 512, one block plus one header.
  EXPECT_EQ(LoadU32(h1), 0x00010200u);
  EXPECT_EQ(Utf16At(std::span<const uint8_t>(h1, 512), 4, 4), "GURE");
  EXPECT_EQ(LoadU16(h1 + 18), 1u);
  EXPECT_EQ(LoadU32(h1 + 24), 0x01F0u);
  // These fields hold the file bytes that follow the header, at most one block: 131372 - 65536
  // leaves more than a block, so 0x10000. After the second block 300 are left.
  for (const size_t at : {28, 32, 44}) EXPECT_EQ(LoadU32(h1 + at), 0x10000u) << at;
  EXPECT_EQ(std::vector<uint8_t>(h1 + 38, h1 + 43), (std::vector<uint8_t>{0x10, 0x10, 0x0C, 0x01, 0x01}));
  ExpectZeroOutside(std::span<const uint8_t>(h1, 512), {{0, 3}, {4, 12}, {18, 19}, {24, 26}, {28, 31}, {32, 35}, {38, 43}, {44, 47}});

  EXPECT_TRUE(std::equal(original.begin() + 65536, original.begin() + 2 * 65536, data.begin() + 65536 + 512));
  const uint8_t* h2 = &data[2 * 65536 + 512];
  EXPECT_EQ(LoadU32(h2), 0x0000AE00u) << "the last header is marked";
  EXPECT_EQ(LoadU16(h2 + 18), 2u);
  for (const size_t at : {28, 32, 44}) EXPECT_EQ(LoadU32(h2 + at), 300u) << at;
  // The tail is kept whole, including the bytes past the file size.
  EXPECT_TRUE(std::equal(original.begin() + 2 * 65536, original.end(), data.begin() + 2 * 65536 + 1024));
}

TEST(EfsRawTest, DataBelowOneBlockIsUnchanged) {
  // One byte short of a block: no header goes in, even though the file size given is larger than a
  // block.
  std::vector<uint8_t> data(65535, 7);
  SegmentEfsData(&data, 70000);
  EXPECT_EQ(data, std::vector<uint8_t>(65535, 7));
}

TEST(EfsRawTest, ResidentValueStartsAt0x20AndClearsByte0x86) {
  std::vector<uint8_t> attribute(0x100);
  // Setting bit 0 makes every source byte non-zero, so a zero in the result can come only from the
  // clearing.
  for (size_t i = 0; i < attribute.size(); ++i) attribute[i] = static_cast<uint8_t>(i | 1);
  const auto value = EfsValueFromResident(attribute);
  ASSERT_EQ(value.size(), 0x100u - 0x20);
  EXPECT_EQ(value[0], 0x21);
  EXPECT_EQ(value[0x86 - 0x20], 0);
  EXPECT_EQ(value[0x87 - 0x20], 0x87);
  // Shorter than 0x87: nothing to clear, nothing read past the end.
  EXPECT_EQ(EfsValueFromResident(std::vector<uint8_t>(0x40, 9)), std::vector<uint8_t>(0x20, 9));
  EXPECT_TRUE(EfsValueFromResident(std::vector<uint8_t>(0x10, 9)).empty());
}

TEST(EfsRawTest, DataLengthIsOneClusterPastTheWholeOnes) {
  EXPECT_EQ(EfsDataLength(5000, 4096), 8192u);
  // An exact multiple still gains a cluster: 8192 is two whole clusters, so the result is three.
  EXPECT_EQ(EfsDataLength(8192, 4096), 12288u);
  EXPECT_EQ(EfsDataLength(0, 512), 512u);
}

}  // namespace
}  // namespace tovane
