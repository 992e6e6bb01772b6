/*
 * Checks the in-memory FAT on small hand-made images: how entries of 12, 16 and 32 bits are read
 * and written, how their values are classed, and where the table ends. Each test builds its own
 * FatTable from a type and raw bytes, so no volume is needed and no state passes between tests.
 * Most expected values sit on either side of a limit, where an error of one would show.
 */
#include "fat/fat_table.h"

#include <gtest/gtest.h>

namespace tovane {
namespace {

TEST(FatTableTest, Fat12EntriesShareBytes) {
  // Media byte, end-of-chain, then cluster 2 -> 3 and cluster 3 -> 4.
  FatTable fat(FatType::Fat12, {0xF0, 0xFF, 0xFF, 0x03, 0x40, 0x00});
  // Cluster 2 reads bytes 3 and 4 as 0x4003 and keeps the low 12 bits; cluster 3 reads bytes 4 and
  // 5 as 0x0040 and shifts right by 4.
  EXPECT_EQ(fat.Entry(2), 0x003u);
  EXPECT_EQ(fat.Entry(3), 0x004u);
  EXPECT_EQ(fat.Next(2), 3u);
  EXPECT_EQ(fat.EntryCount(), 4u);
  EXPECT_FALSE(fat.Has(4));  // its two bytes would start at offset 6

  // Writing one entry keeps the other half of the shared byte.
  ASSERT_TRUE(fat.SetEntry(2, 0xABC));
  ASSERT_TRUE(fat.SetEntry(3, 0x123));
  // Byte 4 now holds 0x3A: the A belongs to cluster 2, the 3 to cluster 3.
  EXPECT_EQ(fat.Entry(2), 0xABCu);
  EXPECT_EQ(fat.Entry(3), 0x123u);
  EXPECT_EQ(fat.Entry(1), 0xFFFu);
  EXPECT_FALSE(fat.SetEntry(4, 0));
}

TEST(FatTableTest, EntryClassesOfEachType) {
  struct Case {
    FatType type;
    uint32_t value;
    FatEntryClass cls;
  };
  // The same number can change class with the type: 0xFF7 marks a bad cluster on FAT12 but is an
  // ordinary link on FAT16.
  const Case cases[] = {
      {FatType::Fat12, 0, FatEntryClass::Free},         {FatType::Fat12, 1, FatEntryClass::Reserved},
      {FatType::Fat12, 2, FatEntryClass::Next},         {FatType::Fat12, 0xFF6, FatEntryClass::Next},
      {FatType::Fat12, 0xFF7, FatEntryClass::Bad},      {FatType::Fat12, 0xFF8, FatEntryClass::EndOfChain},
      {FatType::Fat12, 0xFFF, FatEntryClass::EndOfChain}, {FatType::Fat16, 0xFF7, FatEntryClass::Next},
      {FatType::Fat16, 0xFFF6, FatEntryClass::Next},    {FatType::Fat16, 0xFFF7, FatEntryClass::Bad},
      {FatType::Fat16, 0xFFF8, FatEntryClass::EndOfChain}, {FatType::Fat32, 0xFFFF, FatEntryClass::Next},
      {FatType::Fat32, 0x0FFFFFF6, FatEntryClass::Next}, {FatType::Fat32, 0x0FFFFFF7, FatEntryClass::Bad},
      {FatType::Fat32, 0x0FFFFFF8, FatEntryClass::EndOfChain},
      // The top four bits of a FAT32 entry are not part of its value.
      {FatType::Fat32, 0xF0000000, FatEntryClass::Free}, {FatType::Fat32, 0x1FFFFFFF, FatEntryClass::EndOfChain},
      {FatType::Fat32, 0x10000001, FatEntryClass::Reserved},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FatTable::Classify(c.type, c.value), c.cls) << static_cast<int>(c.type) << " " << std::hex << c.value;
}

TEST(FatTableTest, EntriesAreBoundedByTheImage) {
  struct Case {
    FatType type;
    size_t size;
    uint32_t lastInside;
  };
  // The last cluster whose entry lies wholly inside an image of `size` bytes.
  const Case cases[] = {{FatType::Fat12, 6, 3}, {FatType::Fat12, 7, 3}, {FatType::Fat12, 8, 4},
                        {FatType::Fat16, 512, 255}, {FatType::Fat16, 513, 255}, {FatType::Fat32, 512, 127},
                        {FatType::Fat32, 515, 127}};
  // In FAT12 cluster 4 takes bytes 6 and 7, so an image of 7 bytes still ends at cluster 3 and one
  // of 8 reaches cluster 4.
  for (const auto& c : cases) {
    FatTable fat(c.type, std::vector<uint8_t>(c.size, 0));
    EXPECT_TRUE(fat.Has(c.lastInside)) << c.size;
    EXPECT_FALSE(fat.Has(c.lastInside + 1)) << c.size;
    EXPECT_FALSE(fat.Entry(c.lastInside + 1).has_value());
    EXPECT_FALSE(fat.IsFree(c.lastInside + 1)) << "no entry is not a free entry";
    EXPECT_EQ(fat.EntryCount(), c.lastInside + 1);
  }
  FatTable fat32(FatType::Fat32, std::vector<uint8_t>(512, 0));
  // In 32 bits the offset would be 0xFFFFFFFC and its end would wrap to 0, which looks inside the
  // image.
  EXPECT_FALSE(fat32.Has(0xFFFFFFFF));  // 4n overflows 32 bits
  EXPECT_FALSE(FatTable(FatType::Fat12, {}).Has(0));
}

TEST(FatTableTest, Fat32KeepsTopBitsAndMasksLinks) {
  std::vector<uint8_t> bytes(64, 0);
  FatTable fat(FatType::Fat32, bytes);
  ASSERT_TRUE(fat.SetEntry(2, 0xF0000005));
  EXPECT_EQ(fat.Entry(2), 0xF0000005u);
  EXPECT_EQ(fat.Next(2), 5u);
  ASSERT_TRUE(fat.SetEntry(3, fat.EndOfChainValue()));
  // The end mark reads back with all 32 bits set, and Next must still see no link in it.
  EXPECT_EQ(fat.Entry(3), 0xFFFFFFFFu);
  EXPECT_FALSE(fat.Next(3).has_value());
}

TEST(FatTableTest, NextFreeAfterSkipsUsedClustersAndStopsAtTheEnd) {
  FatTable fat(FatType::Fat16, std::vector<uint8_t>(2 * 12, 0));  // clusters 0..11
  fat.SetEntry(5, 6);
  fat.SetEntry(6, 0xFFFF);
  fat.SetEntry(8, 0xFFF7);  // bad clusters are not free either
  // The search begins after the first argument and may return the second. 0 means nothing was
  // found, which is unambiguous because data clusters start at 2.
  EXPECT_EQ(fat.NextFreeAfter(4, 11), 7u);
  EXPECT_EQ(fat.NextFreeAfter(7, 11), 9u);
  EXPECT_EQ(fat.NextFreeAfter(9, 9), 0u) << "the last cluster of the volume ends the search";
  EXPECT_EQ(fat.NextFreeAfter(10, 400), 11u);
  EXPECT_EQ(fat.NextFreeAfter(11, 400), 0u) << "the image ends the search";
  // One past this start wraps to 0; the search must not begin again at the front of the table.
  EXPECT_EQ(fat.NextFreeAfter(0xFFFFFFFF, 0xFFFFFFFF), 0u);
}

}  // namespace
}  // namespace tovane
