/*
 * Checks the bounds rules of volumes over three kinds of storage: an image file opened by
 * OpenVolume, a MemoryVolume, and a window that MakeOffsetVolume lays over another volume. The
 * tests send reads and writes that end exactly at a limit, then ones that cross it, and compare
 * the result codes. Where a refused write must leave no trace, the backing bytes or the file size
 * are checked as well. Tests that look at the image file afterwards drop their volume handle
 * first.
 */
#include "platform/volume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/result_codes.h"
#include "test_support.h"

namespace tovane {
namespace {

TEST(VolumeTest, ReadsAndWritesBeyondFourGiBOfASparseImage) {
  test::TempDir dir;
  const std::string image = dir.file("sparse.img");
  constexpr uint64_t kSize = 6ull << 30;  // 6 GiB, sparse on disk
  { std::ofstream(test::U8Path(image), std::ios::binary); }
  // resize_file needs an existing file, hence the empty stream above. The added range reads as
  // zeros, which the last check relies on.
  std::filesystem::resize_file(test::U8Path(image), kSize);

  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadWrite, &volume), kOk);
  EXPECT_EQ(volume->Size(), kSize);
  EXPECT_TRUE(volume->Writable());

  // Offsets past 2^32 must not wrap: a wrapped write would land at 1 GiB.
  const uint64_t high = (5ull << 30) + 512;
  std::vector<uint8_t> sector(512);
  for (size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_EQ(volume->WriteAt(high, sector.data(), sector.size()), kOk);

  std::vector<uint8_t> back(512);
  ASSERT_EQ(volume->ReadAt(high, back.data(), back.size()), kOk);
  EXPECT_EQ(back, sector);
  // 1 GiB + 512 is what the offset becomes when cut to 32 bits. The buffer still holds the pattern
  // from the previous read, so the zeros must come from this one.
  ASSERT_EQ(volume->ReadAt(high - (4ull << 30), back.data(), back.size()), kOk);
  EXPECT_EQ(back, std::vector<uint8_t>(512, 0));
}

TEST(VolumeTest, ReadPastTheEndIsAnErrorNotAShortBuffer) {
  test::TempDir dir;
  const std::string image = dir.file("small.img");
  std::vector<uint8_t> bytes(4096, 0xAB);
  std::ofstream(test::U8Path(image), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadOnly, &volume), kOk);
  std::vector<uint8_t> buffer(1024);
  EXPECT_EQ(volume->ReadAt(3072, buffer.data(), 1024), kOk);
  // 3584 + 1024 = 4608 is 512 past the end. The first half of the range exists, yet the whole
  // request fails.
  EXPECT_EQ(volume->ReadAt(3584, buffer.data(), 1024), kErrHandleEof);
  EXPECT_EQ(volume->ReadAt(1ull << 40, buffer.data(), 512), kErrHandleEof);
}

TEST(VolumeTest, ReadOnlyVolumeRefusesWritesAndLeavesTheImageAlone) {
  test::TempDir dir;
  const std::string image = dir.file("ro.img");
  std::vector<uint8_t> bytes(2048, 0x5A);
  std::ofstream(test::U8Path(image), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadOnly, &volume), kOk);
  std::vector<uint8_t> zeros(512, 0);
  EXPECT_NE(volume->WriteAt(0, zeros.data(), zeros.size()), kOk);
  // The handle goes before the file is read, so the comparison sees what remains after closing.
  volume.reset();
  EXPECT_EQ(test::ReadAll(image), bytes);
}

TEST(VolumeTest, WriteCannotGrowTheImage) {
  test::TempDir dir;
  const std::string image = dir.file("fixed.img");
  std::vector<uint8_t> bytes(1024, 0);
  std::ofstream(test::U8Path(image), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadWrite, &volume), kOk);
  std::vector<uint8_t> sector(512, 1);
  // Offset 1024 equals the size, so no byte of this write falls inside the image.
  EXPECT_NE(volume->WriteAt(1024, sector.data(), sector.size()), kOk);
  volume.reset();
  EXPECT_EQ(std::filesystem::file_size(test::U8Path(image)), 1024u);
}

TEST(VolumeTest, MissingPathIsReportedAndYieldsNoVolume) {
  VolumeHandle volume;
  const int code = OpenVolume("/no/such/volume.img", VolumeAccess::ReadOnly, &volume);
  // The folders are missing as well as the file, so either code is accepted.
  EXPECT_TRUE(code == kErrFileNotFound || code == kErrPathNotFound) << code;
  EXPECT_EQ(volume, nullptr);
}

TEST(MemoryVolumeTest, BoundsAndInjectedFaults) {
  MemoryVolume volume(std::vector<uint8_t>(8192, 0x11), /*writable=*/true);
  std::vector<uint8_t> buffer(512);
  EXPECT_EQ(volume.ReadAt(7680, buffer.data(), 512), kOk);
  // One byte further than the read above, which ends exactly at 8192.
  EXPECT_EQ(volume.ReadAt(7681, buffer.data(), 512), kErrHandleEof);
  EXPECT_EQ(volume.WriteAt(8192, buffer.data(), 1), kErrWriteFault);
  volume.FailReadsFrom(4096);
  EXPECT_EQ(volume.ReadAt(0, buffer.data(), 512), kOk);
  // Starts below 4096 but runs to 4312, so reaching the failing range is enough.
  EXPECT_EQ(volume.ReadAt(3800, buffer.data(), 512), kErrReadFault);
}

TEST(OffsetVolumeTest, NothingThroughTheWindowReachesOutsideIt) {
  auto base = std::make_shared<MemoryVolume>(std::vector<uint8_t>(8192, 0x11), /*writable=*/true);
  const VolumeHandle window = MakeOffsetVolume(base, 2048, 4096);
  EXPECT_EQ(window->Size(), 4096u);
  const std::vector<uint8_t> ones(512, 0xFF);
  EXPECT_EQ(window->WriteAt(0, ones.data(), 512), kOk);
  EXPECT_EQ(window->WriteAt(3584, ones.data(), 512), kOk);
  // Would end at 4097, one past the window, although the base still has room there.
  EXPECT_EQ(window->WriteAt(3585, ones.data(), 512), kErrWriteFault);
  EXPECT_EQ(window->WriteAt(4096, ones.data(), 1), kErrWriteFault);
  // An offset that would wrap past 2^64 back into the disk's start.
  EXPECT_EQ(window->WriteAt(UINT64_MAX - 1023, ones.data(), 512), kErrWriteFault);
  std::vector<uint8_t> buffer(512);
  // 2^64 - 1024 plus the window's start of 2048 would wrap to base byte 1024, just below the
  // window.
  EXPECT_EQ(window->ReadAt(UINT64_MAX - 1023, buffer.data(), 512), kErrHandleEof);
  // A window that cannot tell its size (it starts at the base's end) is
  // still not wrapped round to the base's first bytes.
  const VolumeHandle unsized = MakeOffsetVolume(base, 8192);
  // Here 2^64 - 8192 plus 8192 would wrap to exactly 0.
  EXPECT_EQ(unsized->WriteAt(UINT64_MAX - 8191, ones.data(), 512), kErrWriteFault);
  const auto& bytes = base->bytes();
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The two accepted writes, shifted by 2048: 0 lands at 2048 and 3584 at 5632. A changed byte
    // elsewhere means a refused write got through.
    const bool written = (i >= 2048 && i < 2560) || (i >= 5632 && i < 6144);
    ASSERT_EQ(bytes[i], written ? 0xFF : 0x11) << i;
  }
  // Without a size it reaches to the base's end, and no further.
  EXPECT_EQ(MakeOffsetVolume(base, 4096)->Size(), 4096u);
}

}  // namespace
}  // namespace tovane
