/*
 * Checks how ParseBootSector turns the raw bytes of an NTFS boot sector into a geometry, and which
 * result code it gives for bytes it refuses. The tests start from a fresh copy of one hand-built
 * valid sector, so a change made for one case cannot reach the next. The table patches a single
 * field per case, and the last test shortens the buffer instead.
 */
#include "ntfs/boot_sector.h"

#include <gtest/gtest.h>

#include <vector>

#include "hand_built_ntfs.h"
#include "platform/result_codes.h"

namespace tovane {
namespace {

// One valid boot sector (4096-byte clusters, 1024-byte records); each case
// changes one field.
std::vector<uint8_t> ValidBoot() {
  test::ImageBuilder image;
  return std::vector<uint8_t>(image.bytes().begin(), image.bytes().begin() + 4096);
}

TEST(BootSectorTest, ValidSectorGivesTheGeometry) {
  NtfsBootSector boot;
  ASSERT_EQ(ParseBootSector(ValidBoot(), &boot), kOk);
  EXPECT_EQ(boot.bytesPerSector, 512u);
  EXPECT_EQ(boot.clusterSize, 4096u);
  EXPECT_EQ(boot.recordSize, 1024u);
  EXPECT_EQ(boot.mftLcn, 16u);
  EXPECT_EQ(boot.mirrorLcn, 8u);
  // 512 * 8 - 1 is 4095 sectors; at 8 per cluster the division drops the 7 left over, giving 511
  // whole clusters.
  EXPECT_EQ(boot.totalClusters, (512u * 8 - 1) / 8);
}

struct BootCase {
  const char* what;
  size_t offset;
  std::vector<uint8_t> bytes;
  int result;
  // Both sizes are compared only when result is kOk, so refused cases carry 0 here.
  uint32_t clusterSize;
  uint32_t recordSize;
};

class BootSectorFieldTest : public ::testing::TestWithParam<BootCase> {};

TEST_P(BootSectorFieldTest, OneFieldChanged) {
  const auto& c = GetParam();
  auto bytes = ValidBoot();
  // The copy has no bounds check: offset plus the patch must stay within the 4096 bytes.
  std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<ptrdiff_t>(c.offset));
  NtfsBootSector boot;
  ASSERT_EQ(ParseBootSector(bytes, &boot), c.result) << c.what;
  if (c.result == kOk) {
    EXPECT_EQ(boot.clusterSize, c.clusterSize) << c.what;
    EXPECT_EQ(boot.recordSize, c.recordSize) << c.what;
  }
}

// The byte at 0x40 is signed: 0x02 gives 2 * 4096 = 8192, while 0xF6 is -10 and gives 2^10
// whatever the cluster size, so records stay 1024 when clusters shrink to 512.
INSTANTIATE_TEST_SUITE_P(
    Cases, BootSectorFieldTest,
    ::testing::Values(
        BootCase{"-10 clusters per record: 2^10 bytes", 0x40, {0xF6}, kOk, 4096, 1024},
        BootCase{"-12: 4096-byte records", 0x40, {0xF4}, kOk, 4096, 4096},
        BootCase{"2 clusters per record with 4096-byte clusters", 0x40, {0x02}, kOk, 4096, 8192},
        BootCase{"1 sector per cluster", 0x0D, {0x01}, kOk, 512, 1024},
        BootCase{"128 sectors per cluster", 0x0D, {0x80}, kOk, 65536, 1024},
        BootCase{"sector count as a negative power of two (0xF7: 512 sectors)", 0x0D, {0xF7}, kOk, 262144, 1024},
        BootCase{"OEM name FAT32", 0x03, {'F', 'A', 'T', '3'}, kResultNotThisFs, 0, 0},
        BootCase{"OEM name lower case", 0x03, {'n', 't', 'f', 's'}, kResultNotThisFs, 0, 0},
        BootCase{"0 bytes per sector", 0x0B, {0x00, 0x00}, kErrInvalidParameter, 0, 0},
        BootCase{"600 bytes per sector", 0x0B, {0x58, 0x02}, kErrInvalidParameter, 0, 0},
        BootCase{"0 sectors per cluster", 0x0D, {0x00}, kErrInvalidParameter, 0, 0},
        BootCase{"3 sectors per cluster", 0x0D, {0x03}, kErrInvalidParameter, 0, 0},
        BootCase{"0 clusters per record", 0x40, {0x00}, kErrInvalidParameter, 0, 0},
        BootCase{"-128: 2^128-byte records", 0x40, {0x80}, kErrInvalidParameter, 0, 0},
        BootCase{"-8: 256-byte records, below one fixup stride", 0x40, {0xF8}, kErrInvalidParameter, 0, 0},
        BootCase{"127 clusters per record", 0x40, {0x7F}, kErrInvalidParameter, 0, 0}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(BootSectorTest, ShortBufferIsNotNtfs) {
  NtfsBootSector boot;
  EXPECT_EQ(ParseBootSector(std::vector<uint8_t>(5, 0), &boot), kResultNotThisFs);
  auto bytes = ValidBoot();
  // 0x41 bytes just include the record size at 0x40. One byte fewer still shows the NTFS name,
  // hence a different error than for five zero bytes.
  bytes.resize(0x41);
  EXPECT_EQ(ParseBootSector(bytes, &boot), kOk);
  bytes.resize(0x40);
  EXPECT_EQ(ParseBootSector(bytes, &boot), kErrInvalidParameter);
}

}  // namespace
}  // namespace tovane
