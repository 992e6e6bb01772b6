// Boot sector, geometry, FAT image and sector access.

#include <gtest/gtest.h>

#include <functional>

#include "fat_image_builder.h"
#include "scan_rig.h"
#include "test_volumes.h"
#include "ui/string_table.h"

namespace tovane::test {
namespace {

const std::string kUnknownFs = UiString(kStrUnknownFs);

// One load attempt: a valid image of the given type is built, mutate edits its raw bytes in place,
// and result is what Load must return. Offsets in mutate count from the volume's first byte, so
// they are boot sector offsets.
struct BootCase {
  const char* what;
  FatType type;
  std::function<void(uint8_t*)> mutate;
  Result result;
};

TEST(LoadFatTest, RejectsBootSectorsThatDescribeNoFatVolume) {
  // The table pairs untouched images with ones broken in a field or two, so a rejection can be
  // traced to its cause. The 16-bit FAT size at offset 22 has to agree with the type: zero on
  // FAT32, nonzero beside a FAT16 label. Either mismatch is refused.
  const BootCase cases[] = {
      {"valid FAT16", FatType::Fat16, [](uint8_t*) {}, kOk},
      {"valid FAT12", FatType::Fat12, [](uint8_t*) {}, kOk},
      {"valid FAT32", FatType::Fat32, [](uint8_t*) {}, kOk},
      {"FAT16 label without digits", FatType::Fat16, [](uint8_t* b) { std::memcpy(b + 54, "FAT     ", 8); }, kResultUnknownFs},
      {"FAT32 with a 16-bit FAT size", FatType::Fat32, [](uint8_t* b) { StoreU16(b + 22, 1); }, kResultUnknownFs},
      {"FAT16 label with no 16-bit FAT size", FatType::Fat16, [](uint8_t* b) { StoreU16(b + 22, 0); }, kResultUnknownFs},
      {"no label at all", FatType::Fat16, [](uint8_t* b) { std::memset(b + 54, 0, 8); }, kResultUnknownFs},
      {"0 bytes per sector", FatType::Fat16, [](uint8_t* b) { StoreU16(b + 11, 0); }, kResultUnknownFs},
      {"0 sectors per cluster", FatType::Fat16, [](uint8_t* b) { b[13] = 0; }, kResultUnknownFs},
      {"0 sectors per cluster, FAT32", FatType::Fat32, [](uint8_t* b) { b[13] = 0; }, kResultUnknownFs},
      {"FAT larger than the volume", FatType::Fat16, [](uint8_t* b) { StoreU16(b + 22, 60000); }, kResultUnknownFs},
      {"reserved area past the end", FatType::Fat12, [](uint8_t* b) { StoreU16(b + 14, 65535); }, kResultUnknownFs},
      {"root area past the end", FatType::Fat16, [](uint8_t* b) { StoreU16(b + 17, 65535); }, kResultUnknownFs},
      {"255 FATs of 2^32-1 sectors", FatType::Fat32,
       [](uint8_t* b) {
         // 255 copies of 4294967295 sectors make about 1.1 * 10^12 sectors, a product that needs
         // 64-bit arithmetic.
         b[16] = 255;
         StoreU32(b + 36, 0xFFFFFFFF);
       },
       kResultUnknownFs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own image and rig, so neither a damaged field nor a shown message carries
    // over to the next.
    FatImageBuilder image({c.type});
    c.mutate(image.bytes().data());
    ScanRig rig;
    EXPECT_EQ(rig.Load(image.Volume()), c.result);
    // A refused volume gives exactly one message, while an accepted one loads without any.
    if (c.result == kResultUnknownFs) {
      EXPECT_EQ(rig.Texts(), std::vector<std::string>{kUnknownFs});
      EXPECT_EQ(rig.messages.Shown()[0].icon, MessageIcon::Error);
      // Clusters are numbered from 2, so a loop from 2 up to a LastCluster of 0 makes no pass.
      EXPECT_EQ(rig.drive.LastCluster(), 0u) << "nothing of the volume may be scanned";
    } else {
      EXPECT_TRUE(rig.Texts().empty());
    }
  }
}

TEST(LoadFatTest, TypeAndGeometryComeFromTheBootSector) {
  const FatType types[] = {FatType::Fat12, FatType::Fat16, FatType::Fat32};
  for (const FatType type : types) {
    FatImageBuilder image({type, /*clusters=*/300, 512, /*spc=*/2});
    ScanRig rig;
    ASSERT_EQ(rig.Load(image.Volume()), kOk);
    EXPECT_EQ(rig.drive.Type(), type);
    EXPECT_EQ(rig.drive.BytesPerCluster(), 1024u);
    EXPECT_EQ(rig.drive.FirstDataSector(), image.firstDataSector());
    EXPECT_EQ(rig.drive.FatSectors(), image.fatSectors());
    EXPECT_EQ(rig.drive.ReservedSectors(), image.reservedSectors());
    EXPECT_EQ(rig.drive.Fat().size(), size_t{image.fatSectors()} * 512);
    // Cluster numbers end with the volume even where the FAT's last sector
    // holds entries for more.
    EXPECT_EQ(rig.drive.LastCluster(), 301u);
    // Cluster 2 is the first in the data area. With two sectors per cluster, cluster 5 starts (5 -
    // 2) * 2 = 6 sectors further on.
    EXPECT_EQ(rig.drive.ClusterToSector(2), image.firstDataSector());
    EXPECT_EQ(rig.drive.ClusterToSector(5), image.firstDataSector() + 6);
  }
}

TEST(LoadFatTest, SectorZeroUnreadableAtEverySize) {
  FatImageBuilder image({FatType::Fat16});
  auto volume = std::make_shared<MemoryVolume>(image.bytes());
  // With the fault at offset 0 no read of any size can succeed, so the load has to go through
  // every request size before it gives up.
  volume->FailReadsFrom(0);
  ScanRig rig;
  EXPECT_EQ(rig.Load(volume), kResultNotThisFs);
  // The size grows by 512 bytes a try, and 32 * 512 = 16384. Only one text is expected after all
  // 32 failures, so the single tries must stay silent.
  EXPECT_EQ(volume->readCalls(), 32u) << "512, 1024, ... 16384 bytes";
  EXPECT_EQ(rig.Texts(), std::vector<std::string>{UiString(kStrBpbUnreadable)});
}

TEST(LoadFatTest, DeviceOfWhole4096ByteSectors) {
  FatImageBuilder image({FatType::Fat16, 100, /*bytesPerSector=*/4096});
  image.Put(FatImageBuilder::kRoot, 0, {"\xE5" "OST    TXT", kAttrArchive, 2, 100, "", true});
  auto device = std::make_shared<RecordingVolume>(image.Volume(), 4096);
  ScanRig rig;
  ASSERT_EQ(rig.Load(device), kOk);
  // An ASSERT, because the loop below indexes the first eight reads. The eighth asks for 8 * 512 =
  // 4096 bytes, the first request that fills a whole sector of this device.
  ASSERT_GE(device->reads().size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(device->reads()[i].length, 512 * (i + 1));
  EXPECT_EQ(rig.drive.BytesPerSector(), 4096);
  // Finding the deleted root entry shows that the directory scan, too, works with the 4096-byte
  // sector size and not just the boot sector read.
  EXPECT_EQ(Names(rig.Scan()), std::vector<std::string>{"$OST.TXT"});
}

// 70000 sectors do not fit a 16-bit count: cut to 16 bits they would become 4464, and most of the
// FAT would be left out without any failed read.
TEST(LoadFatTest, FatOfMoreThan65535SectorsIsLoadedWhole) {
  FatLayout layout{FatType::Fat32, /*clusters=*/100};
  layout.fatCount = 1;
  layout.fatSectors = 70000;
  FatImageBuilder image(layout);
  // A 512-byte sector holds 128 four-byte entries, so this is entry 8959999, the very last in the
  // FAT. It lies far beyond the 100 clusters of the volume and is there only to prove that the
  // tail was loaded. Its value fits in 28 bits, the part of a FAT32 entry that counts.
  const uint32_t lastEntry = 70000u * 128 - 1;
  image.SetFat(lastEntry, 0x0ABCDEF1);
  auto device = std::make_shared<RecordingVolume>(image.Volume());
  ScanRig rig;
  ASSERT_EQ(rig.Load(device), kOk);
  EXPECT_EQ(rig.drive.Fat().size(), 70000u * 512);
  EXPECT_EQ(rig.drive.Fat().Entry(lastEntry), 0x0ABCDEF1u);
  size_t fatRequests = 0;
  for (const auto& r : device->reads()) {
    EXPECT_LE(r.length, 65535u * 512) << "one request moves at most 65535 sectors";
    // Counts only requests from byte 16384 on, which keeps the boot sector read at offset 0 out of
    // the total. At 65535 sectors a request, 70000 sectors take at least two.
    if (r.offset >= 32u * 512) ++fatRequests;
  }
  EXPECT_GE(fatRequests, 2u);
}

TEST(LoadFatTest, FatUnreadable) {
  for (const FatType type : {FatType::Fat16, FatType::Fat32}) {
    FatImageBuilder image({type});
    auto volume = std::make_shared<MemoryVolume>(image.bytes());
    // The fault begins 100 bytes into the first FAT sector. The boot sector stays readable, so the
    // load gets past the geometry checks and fails on the FAT itself.
    volume->FailReadsFrom(uint64_t{image.reservedSectors()} * 512 + 100);
    ScanRig rig;
    EXPECT_EQ(rig.Load(volume), kResultFatUnreadable);
    // FAT16 is read with the sector read that tells the user; FAT32 silently.
    const std::vector<std::string> expected =
        type == FatType::Fat16
            ? std::vector<std::string>{ResultText(kErrReadFault), "CFATDrive::ReadLogicalSectors16#ReadFile Failed!!"}
            : std::vector<std::string>{};
    EXPECT_EQ(rig.Texts(), expected);
  }
}

TEST(LoadFatTest, ImageShorterThanItsBootSectorClaims) {
  FatImageBuilder image({FatType::Fat16, 200});
  std::vector<uint8_t> bytes = image.bytes();
  // Only 612 bytes remain, while the boot sector still describes 200 clusters. The FAT read runs
  // off the end, so the first text is the end-of-file one and not that of a read fault.
  bytes.resize(512 + 100);  // the boot sector and part of the first FAT
  ScanRig rig;
  EXPECT_EQ(rig.Load(std::make_shared<MemoryVolume>(bytes)), kResultFatUnreadable);
  EXPECT_EQ(rig.Texts().at(0), ResultText(kErrHandleEof));
}

// One failing sector call. The code serves twice: the volume is built to fail with it, and the
// drive must report it as LastError. Texts and icons run in parallel, one icon for each message in
// the order shown.
struct SectorCase {
  const char* what;
  std::function<bool(CFATDrive&, uint8_t*)> call;
  Result code;
  std::vector<std::string> texts;
  std::vector<MessageIcon> icons;
};

TEST(SectorAccessTest, FailuresAndWhatTheUserSees) {
  const SectorCase cases[] = {
      {"16-bit read fails", [](CFATDrive& d, uint8_t* b) { return d.ReadLogicalSectors16(1, 1, b); }, kErrReadFault,
       {ResultText(kErrReadFault), "CFATDrive::ReadLogicalSectors16#ReadFile Failed!!"},
       {MessageIcon::Error, MessageIcon::None}},
      {"16-bit read cannot position", [](CFATDrive& d, uint8_t* b) { return d.ReadLogicalSectors16(1, 1, b); },
       kErrNegativeSeek,
       {ResultText(kErrNegativeSeek), "CFATDrive::ReadLogicalSectors16#SetFilePointer Failed!!"},
       {MessageIcon::Error, MessageIcon::Warning}},
      {"32-bit read fails silently", [](CFATDrive& d, uint8_t* b) { return d.ReadLogicalSectors32(1, 1, b); },
       kErrReadFault, {}, {}},
      {"write fails", [](CFATDrive& d, uint8_t* b) { return d.WriteLogicalSectors(1, 1, b); }, kErrWriteProtect,
       {ResultText(kErrWriteProtect), "CFATDrive::WriteLogicalSectors#WriteFile Failed!!"},
       {MessageIcon::Error, MessageIcon::Warning}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScanRig rig;
    // The volume is attached without LoadFAT, as the sector calls need no loaded FAT. The event
    // sink has to be set before the call, since the messages reach the rig through it.
    rig.drive.SetDrive(std::make_shared<FaultVolume>(c.code), kDriveX, true, &rig.progress);
    rig.drive.SetEventSink(&rig.events);
    uint8_t buffer[512] = {};
    EXPECT_FALSE(c.call(rig.drive, buffer));
    // LastError is set for the silent 32-bit read as well; there it is the caller's only way to
    // learn the cause.
    EXPECT_EQ(rig.drive.LastError(), c.code);
    EXPECT_EQ(rig.Texts(), c.texts);
    std::vector<MessageIcon> icons;
    for (const auto& m : rig.messages.Shown()) icons.push_back(m.icon);
    EXPECT_EQ(icons, c.icons);
  }
}

TEST(SectorAccessTest, OffsetsAreSixtyFourBit) {
  auto device = std::make_shared<RecordingVolume>(std::make_shared<MemoryVolume>(std::vector<uint8_t>(512)));
  CFATDrive drive;
  // No event sink is set here, which suits the 32-bit read because it reports nothing to the user.
  // Before a FAT is loaded the drive counts in 512-byte sectors, as the offset and length below
  // show.
  drive.SetDrive(device, kDriveX, true, nullptr);
  uint8_t buffer[512 * 2];
  // Sector 2^23 times 512 is 2^32, the first byte offset that 32 bits cannot hold; a 32-bit
  // product would wrap to 0. The read fails in either case on this 512-byte volume, so the
  // recorded offset is what tells the two apart.
  EXPECT_FALSE(drive.ReadLogicalSectors32(1u << 23, 2, buffer));
  ASSERT_EQ(device->reads().size(), 1u);
  EXPECT_EQ(device->reads()[0].offset, uint64_t{1} << 32);
  EXPECT_EQ(device->reads()[0].length, 1024u);
  EXPECT_EQ(drive.LastError(), kErrHandleEof) << "a short read is a failed read";
}

TEST(SectorAccessTest, WritesReachTheVolume) {
  FatImageBuilder image({FatType::Fat16});
  auto volume = std::make_shared<MemoryVolume>(image.bytes(), /*writable=*/true);
  ScanRig rig;
  ASSERT_EQ(rig.Load(volume), kOk);
  std::vector<uint8_t> sector(512, 0x5A);
  // The write goes to the first data sector, clear of the boot sector and the FAT. Reading back
  // into a separate zeroed buffer makes the comparison depend on what the volume holds.
  ASSERT_TRUE(rig.drive.WriteLogicalSectors(rig.drive.FirstDataSector(), 1, sector.data()));
  std::vector<uint8_t> back(512);
  ASSERT_TRUE(rig.drive.ReadLogicalSectors16(rig.drive.FirstDataSector(), 1, back.data()));
  EXPECT_EQ(back, sector);
}

TEST(FatDriveTest, DestructionStopsARunningScan) {
  // The stop flag is global and an earlier test may have left it set, so it is cleared first;
  // otherwise the check below could pass without the destructor doing anything.
  g_stopScan = false;
  { CFATDrive drive; }
  EXPECT_TRUE(g_stopScan);
  // Cleared again so that the flag does not stop a scan in a later test that sets up its drive
  // without a ScanRig, whose constructor resets it.
  g_stopScan = false;
}

}  // namespace
}  // namespace tovane::test
