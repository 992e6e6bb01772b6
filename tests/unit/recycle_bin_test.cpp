// The Recycle Bin's indexes as Windows writes them: $I of both layouts and
// INFO2 of both record sizes, and what is no index refused.

#include "found/recycle_bin.h"

#include <gtest/gtest.h>

#include "platform/le_reader.h"

namespace tovane {
namespace {

// The layout is a 28-byte header (version at 0, size at 8, deletion time at 16, unit count at 24)
// and then the path in UTF-16. The buffer's length follows units, not the path, so a caller can
// make the count disagree with the text. With units one more than the path's length, the zero fill
// leaves exactly one NUL at the end.
std::vector<uint8_t> IndexV2(const std::u16string& path, uint32_t units) {
  std::vector<uint8_t> b(28 + units * 2, 0);
  StoreU64(&b[0], 2);
  StoreU64(&b[8], 12345);
  StoreU64(&b[16], 133000000000000000);
  StoreU32(&b[24], units);
  // Stops at the buffer's end as well as the path's, since units may be smaller than the path; 28
  // + 2 * i + 1 is the high byte of unit i.
  for (size_t i = 0; i < path.size() && 28 + 2 * i + 1 < b.size(); ++i) StoreU16(&b[28 + 2 * i], path[i]);
  return b;
}

TEST(RecycleBinTest, IndexesOfBothLayouts) {
  const std::u16string path = u"C:\\Users\\花子\\a.txt";
  RecycleIndex index;
  ASSERT_TRUE(ParseRecycleIndex(IndexV2(path, static_cast<uint32_t>(path.size() + 1)), &index));
  EXPECT_EQ(index.version, 2u);
  EXPECT_EQ(index.size, 12345u);
  EXPECT_EQ(index.deleted, 133000000000000000u);
  EXPECT_EQ(index.path, "C:\\Users\\花子\\a.txt");

  // Version 1 has a fixed length and no count: the path starts at 24 and has room for 260 units,
  // 24 + 2 * 260 = 544. The zero fill ends it.
  std::vector<uint8_t> v1(544, 0);
  StoreU64(&v1[0], 1);
  for (size_t i = 0; i < path.size(); ++i) StoreU16(&v1[24 + 2 * i], path[i]);
  ASSERT_TRUE(ParseRecycleIndex(v1, &index));
  EXPECT_EQ(index.version, 1u);
  EXPECT_EQ(index.path, "C:\\Users\\花子\\a.txt");

  // What is no index.
  const auto refused = [&](std::vector<uint8_t> bytes) { return !ParseRecycleIndex(bytes, &index); };
  EXPECT_TRUE(refused(IndexV2(path, static_cast<uint32_t>(path.size()))));       // count without the NUL
  EXPECT_TRUE(refused(IndexV2(path, static_cast<uint32_t>(path.size() + 2))));   // count past the NUL
  std::vector<uint8_t> cut = IndexV2(path, static_cast<uint32_t>(path.size() + 1));
  // Drops the two bytes of the NUL while the count still claims them, so the buffer is shorter
  // than its own header says.
  cut.resize(cut.size() - 2);
  EXPECT_TRUE(refused(cut));
  // A count of 1 is the NUL alone, an empty path.
  EXPECT_TRUE(refused(IndexV2(u"", 1)));
  std::vector<uint8_t> v3 = v1;
  v3[0] = 3;
  EXPECT_TRUE(refused(v3));
  // The version is a good one here; what is wrong is that no unit of the path is zero up to the
  // end of the 544 bytes.
  std::vector<uint8_t> unterminated(544, 'a');
  StoreU64(&unterminated[0], 1);
  EXPECT_TRUE(refused(unterminated));
  EXPECT_TRUE(refused({}));
}

// The record size stands at offset 12 of a 20-byte header. A 280-byte record is 260 bytes of ANSI
// path and 20 of number, drive, time and size; the 800-byte one adds 260 UTF-16 units, 280 + 520.
TEST(RecycleBinTest, Info2RecordsOfBothSizes) {
  for (const uint32_t size : {280u, 800u}) {
    std::vector<uint8_t> b(20 + 2 * size, 0);
    StoreU32(&b[12], size);
    for (uint32_t r = 0; r < 2; ++r) {
      uint8_t* p = &b[20 + r * size];
      const std::string ansi = r == 0 ? "C:\\DOCS\\A.TXT" : "C:\\DOCS\\B.TXT";
      std::copy(ansi.begin(), ansi.end(), p);
      StoreU32(p + 260, r + 1);
      StoreU32(p + 264, 2);
      StoreU64(p + 268, 125000000000000000 + r);
      StoreU32(p + 276, 4096);
      if (size == 800) {
        const std::u16string wide = r == 0 ? u"C:\\Docs\\日本.txt" : u"C:\\Docs\\b.txt";
        for (size_t i = 0; i < wide.size(); ++i) StoreU16(p + 280 + 2 * i, wide[i]);
      }
    }
    // The second left the bin: Windows clears the first byte of its path.
    b[20 + size] = 0;
    std::vector<Info2Record> records;
    ASSERT_TRUE(ParseInfo2(b, nullptr, &records)) << size;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].number, 1u);
    EXPECT_EQ(records[0].deleted, 125000000000000000u);
    EXPECT_EQ(records[0].path, size == 800 ? "C:\\Docs\\日本.txt" : "C:\\DOCS\\A.TXT");
    EXPECT_FALSE(records[0].gone);
    // A cleared first byte marks the record as gone but does not drop it from the result.
    EXPECT_TRUE(records[1].gone);
    // The whole path is expected although its first ANSI byte is now 0. The wide path was not
    // touched, and a 280-byte record still has its drive number, 2, which is C when A is 0.
    EXPECT_EQ(records[1].path, size == 800 ? "C:\\Docs\\b.txt" : "C:\\DOCS\\B.TXT");
  }
  std::vector<uint8_t> other(100, 0);
  StoreU32(&other[12], 512);
  std::vector<Info2Record> records;
  EXPECT_FALSE(ParseInfo2(other, nullptr, &records));
}

TEST(RecycleBinTest, NamesOfTheBinsFiles) {
  bool index = false;
  EXPECT_EQ(RecyclePairPart("$RAB12CD.jpg", &index), "AB12CD.jpg");
  EXPECT_FALSE(index);
  EXPECT_EQ(RecyclePairPart("$iab12cd", &index), "ab12cd");
  EXPECT_TRUE(index);
  // Five characters follow "$R" here, where the accepted names have six before the extension.
  EXPECT_EQ(RecyclePairPart("$RAB12C", &index), "");
  EXPECT_EQ(RecyclePairPart("$RAB 2CD.jpg", &index), "");
  EXPECT_EQ(RecyclePairPart("$XAB12CD.jpg", &index), "");
  EXPECT_EQ(Info2DataNumber("Dc12.jpg"), 12);
  EXPECT_EQ(Info2DataNumber("DE3"), 3);
  EXPECT_EQ(Info2DataNumber("$C1.TXT"), 1);  // a FAT short name that lost its first letter
  // The digits must run up to the point or the end of the name, so an x after 12 spoils it.
  EXPECT_EQ(Info2DataNumber("Dc12x.jpg"), -1);
  EXPECT_EQ(Info2DataNumber("Dcx.jpg"), -1);
  EXPECT_EQ(Info2DataNumber("Xc1.jpg"), -1);
  EXPECT_TRUE(IsInfo2Name("info2"));
  EXPECT_TRUE(IsInfo2Name("$NFO2"));
  EXPECT_FALSE(IsInfo2Name("INFO22"));
  EXPECT_TRUE(IsRecycleBinFolderName("$RECYCLE.BIN"));
  EXPECT_TRUE(IsRecycleBinFolderName("Recycler"));
  EXPECT_FALSE(IsRecycleBinFolderName("Recycle"));
}

}  // namespace
}  // namespace tovane
