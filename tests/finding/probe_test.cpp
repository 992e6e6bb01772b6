// Telling file systems from hand-built boot areas, through the registry of
// the engines and the probes of the file systems no engine reads: those no
// tool here makes (BitLocker, ReFS), the edges of those that the disk
// images cover with real volumes, and volumes two file systems claim.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "finding/registry.h"
#include "exfat/exfat_file_system.h"
#include "fat/fat_file_system.h"
#include "ntfs/ntfs_file_system.h"
#include "platform/le_reader.h"
#include "platform/volume.h"

namespace tovane {
namespace {

std::vector<uint8_t> Head() { return std::vector<uint8_t>(kProbeBytes, 0); }

void Put(std::vector<uint8_t>& b, size_t at, std::string_view text) { std::memcpy(b.data() + at, text.data(), text.size()); }

// A FAT boot sector: FAT32 layout (no 16-bit FAT size) when `fat32`.
std::vector<uint8_t> FatHead(bool fat32, const char* typeLabel, uint32_t totalSectors) {
  auto b = Head();
  b[0] = 0xEB;
  b[2] = 0x90;
  StoreU16(&b[11], 512);
  b[13] = 1;
  StoreU16(&b[14], fat32 ? 32 : 1);
  b[16] = 2;
  StoreU16(&b[17], fat32 ? 0 : 224);
  StoreU32(&b[32], totalSectors);
  b[21] = 0xF0;
  if (fat32) {
    StoreU32(&b[36], 600);
    StoreU32(&b[44], 2);
    b[66] = 0x29;
    Put(b, 71, "BOOTLABEL  ");
    Put(b, 82, typeLabel);
  } else {
    StoreU16(&b[22], 9);
    b[38] = 0x29;
    Put(b, 43, "NO NAME    ");
    Put(b, 54, typeLabel);
  }
  return b;
}

std::vector<uint8_t> ExtHead(uint32_t compat, uint32_t incompat, uint32_t roCompat) {
  auto b = Head();
  StoreU32(&b[1024 + 4], 2048);     // blocks
  StoreU32(&b[1024 + 0x18], 2);     // 4096-byte blocks
  StoreU16(&b[1024 + 0x38], 0xEF53);
  StoreU32(&b[1024 + 0x5C], compat);
  StoreU32(&b[1024 + 0x60], incompat);
  StoreU32(&b[1024 + 0x64], roCompat);
  Put(b, 1024 + 0x78, "rootfs");
  return b;
}

struct ProbeCase {
  const char* name;
  std::function<std::vector<uint8_t>()> head;
  FileSystemKind kind;
  uint64_t size;
  const char* label;
};

class ProbeTest : public testing::TestWithParam<ProbeCase> {};

// What the registry says of a volume that starts with `head` (whole
// sectors, zeros after it up to `size`).
VolumeProbe Probe(std::vector<uint8_t> head, size_t size = 0) {
  head.resize(std::max(size, (head.size() + 511) / 512 * 512), 0);
  MemoryVolume volume(std::move(head));
  VolumeProbe probe;
  EXPECT_EQ(ProbeVolume(volume, &probe), kOk);
  return probe;
}

TEST_P(ProbeTest, KindSizeAndLabel) {
  const VolumeProbe probe = Probe(GetParam().head());
  const FileSystemInfo& info = probe.info;
  EXPECT_EQ(info.kind, GetParam().kind) << FileSystemName(info.kind);
  EXPECT_EQ(info.size, GetParam().size);
  EXPECT_EQ(info.label, GetParam().label);
  // An engine opens what it alone claims.
  const FileSystemKind k = info.kind;
  const bool ours = k == FileSystemKind::Ntfs || k == FileSystemKind::Fat12 || k == FileSystemKind::Fat16 ||
                    k == FileSystemKind::Fat32 || k == FileSystemKind::ExFat;
  EXPECT_EQ(info.engineReads, ours && probe.claims.size() == 1);
  EXPECT_EQ(probe.type != nullptr, info.engineReads);
}

// BitLocker keeps a FAT boot sector in front of what it encrypts: the
// volume is claimed twice, and no engine reads it.
TEST(ProbeTest, TwoClaimsAreRefused) {
  auto b = FatHead(true, "FAT32   ", 70000);
  Put(b, 3, "MSWIN4.1");
  const uint8_t guid[16] = {0x3B, 0xD6, 0x67, 0x49, 0x29, 0x2E, 0xD8, 0x4A,
                            0x83, 0x99, 0xF6, 0xA3, 0x39, 0xE3, 0xD0, 0x01};
  std::memcpy(&b[424], guid, 16);
  const VolumeProbe probe = Probe(b);
  EXPECT_EQ(probe.info.kind, FileSystemKind::BitLocker);
  EXPECT_EQ(probe.claims, (std::vector<FileSystemKind>{FileSystemKind::BitLocker, FileSystemKind::Fat32}));
  EXPECT_EQ(probe.type, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeTest,
    testing::Values(
        ProbeCase{"Zeros", Head, FileSystemKind::Empty, 0, ""},
        ProbeCase{"Garbage",
                  [] {
                    auto b = Head();
                    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + 11);
                    return b;
                  },
                  FileSystemKind::Unknown, 0, ""},
        ProbeCase{"OneSectorOfZeros", [] { return std::vector<uint8_t>(512, 0); }, FileSystemKind::Empty, 0, ""},
        ProbeCase{"BitLocker",
                  [] {
                    auto b = FatHead(false, "FAT16   ", 20000);
                    Put(b, 3, "-FVE-FS-");
                    return b;
                  },
                  FileSystemKind::BitLocker, 0, ""},
        ProbeCase{"BitLockerToGo",
                  [] {
                    auto b = FatHead(true, "FAT32   ", 70000);
                    Put(b, 3, "MSWIN4.1");
                    const uint8_t guid[16] = {0x3B, 0xD6, 0x67, 0x49, 0x29, 0x2E, 0xD8, 0x4A,
                                              0x83, 0x99, 0xF6, 0xA3, 0x39, 0xE3, 0xD0, 0x01};
                    std::memcpy(&b[424], guid, 16);
                    return b;
                  },
                  FileSystemKind::BitLocker, 0, ""},
        ProbeCase{"PlainMswinFat",
                  [] {
                    auto b = FatHead(true, "FAT32   ", 70000);
                    Put(b, 3, "MSWIN4.1");
                    return b;
                  },
                  FileSystemKind::Fat32, 70000u * 512, "BOOTLABEL"},
        ProbeCase{"ReFS",
                  [] {
                    auto b = Head();
                    Put(b, 3, std::string_view("ReFS\0\0\0\0FSRS", 12));
                    StoreU64(&b[24], 1000000);
                    StoreU32(&b[32], 512);
                    return b;
                  },
                  FileSystemKind::ReFs, 512000000, ""},
        ProbeCase{"Fat12ByLabel", [] { return FatHead(false, "FAT12   ", 2880); }, FileSystemKind::Fat12, 2880u * 512, ""},
        // The FAT engine's own reading decides: the type label names the
        // type, whatever the cluster count or the media byte say.
        ProbeCase{"NoTypeLabelIsNoFatTheEngineReads", [] { return FatHead(false, "        ", 20000); },
                  FileSystemKind::Unknown, 0, ""},
        ProbeCase{"MediaByteIsNotLookedAt",
                  [] {
                    auto b = FatHead(false, "FAT16   ", 20000);
                    b[21] = 0x12;
                    return b;
                  },
                  FileSystemKind::Fat16, 20000u * 512, ""},
        ProbeCase{"Ext2", [] { return ExtHead(0, 0x2, 0x1); }, FileSystemKind::Ext2, 2048u * 4096, "rootfs"},
        ProbeCase{"Ext3", [] { return ExtHead(0x4, 0x2, 0x1); }, FileSystemKind::Ext3, 2048u * 4096, "rootfs"},
        ProbeCase{"Ext4", [] { return ExtHead(0x4, 0x2 | 0x40, 0x1); }, FileSystemKind::Ext4, 2048u * 4096, "rootfs"},
        ProbeCase{"Ext4With64BitCount",
                  [] {
                    auto b = ExtHead(0x4, 0x2 | 0x80, 0);
                    StoreU32(&b[1024 + 0x150], 1);
                    return b;
                  },
                  FileSystemKind::Ext4, ((1ull << 32) + 2048) * 4096, "rootfs"},
        ProbeCase{"Swap",
                  [] {
                    auto b = Head();
                    Put(b, 4086, "SWAPSPACE2");
                    StoreU32(&b[1024], 1);
                    StoreU32(&b[1028], 255);
                    Put(b, 1052, "myswap");
                    return b;
                  },
                  FileSystemKind::LinuxSwap, 256u * 4096, "myswap"}),
    [](const testing::TestParamInfo<ProbeCase>& p) { return p.param.name; });

TEST(LabelTest, NtfsVolumeRecordAfterTheUpdateSequence) {
  auto head = Head();
  Put(head, 3, "NTFS    ");
  StoreU16(&head[11], 512);
  head[13] = 8;                      // 4096-byte clusters
  StoreU64(&head[0x28], 20000);
  StoreU64(&head[0x30], 4);          // MFT at cluster 4
  head[0x40] = static_cast<uint8_t>(-10);  // 1024-byte records
  constexpr size_t kVolumeRecord = 4 * 4096 + 3 * 1024;  // record 3 of the MFT at cluster 4

  // $Volume with $STANDARD_INFORMATION, then $VOLUME_NAME "Daten Ü" whose
  // text crosses the 510-byte mark the update sequence protects.
  std::vector<uint8_t> record(1024, 0);
  Put(record, 0, "FILE");
  StoreU16(&record[4], 0x30);  // update sequence at 0x30: value, then 2 saved words
  StoreU16(&record[6], 3);
  StoreU16(&record[0x14], 0x1C8);
  StoreU16(&record[0x30], 0x0007);
  StoreU32(&record[0x1C8], 0x10);
  StoreU32(&record[0x1C8 + 4], 0x18);
  const size_t name = 0x1C8 + 0x18;
  StoreU32(&record[name], 0x60);
  StoreU32(&record[name + 4], 0x18 + 16);
  StoreU32(&record[name + 0x10], 14);
  StoreU16(&record[name + 0x14], 0x18);
  const std::u16string text = u"Daten \u00DC";
  for (size_t i = 0; i < text.size(); ++i) StoreU16(&record[name + 0x18 + 2 * i], static_cast<uint16_t>(text[i]));
  StoreU32(&record[name + 0x18 + 16], 0xFFFFFFFF);
  // The update sequence: the words at 510 and 1022 move into the array.
  std::memcpy(&record[0x32], &record[510], 2);
  std::memcpy(&record[0x34], &record[1022], 2);
  StoreU16(&record[510], 0x0007);
  StoreU16(&record[1022], 0x0007);
  const auto withRecord = [&] {
    auto volume = head;
    volume.resize(kVolumeRecord + record.size(), 0);
    std::copy(record.begin(), record.end(), volume.begin() + kVolumeRecord);
    return volume;
  };
  const VolumeProbe probe = Probe(withRecord());
  EXPECT_EQ(probe.info.kind, FileSystemKind::Ntfs);
  EXPECT_EQ(probe.info.size, 20000u * 512);
  EXPECT_EQ(probe.info.label, "Daten \xC3\x9C");
  EXPECT_EQ(NtfsVolumeName(record), "Daten \xC3\x9C");
  // A torn record (a stride not written with the others) gives no label.
  StoreU16(&record[1022], 0x0008);
  EXPECT_EQ(Probe(withRecord()).info.label, "");
}

TEST(LabelTest, FatRootEntryWinsOverTheBootSector) {
  auto head = FatHead(true, "FAT32   ", 70000);
  EXPECT_EQ(Probe(head).info.label, "BOOTLABEL");  // the root folder lies past this volume's end
  constexpr size_t kRoot = (32u + 2 * 600) * 512;  // cluster 2, the first of the data area
  std::vector<uint8_t> root(512, 0);
  root[0] = 0xE5;  // a deleted label comes first
  root[11] = 0x08;
  Put(root, 32, "LFN");
  root[32 + 11] = 0x0F;
  Put(root, 64, "\x05\x9F" "BC       ");
  root[64 + 11] = 0x08;
  // 0x05 stands for 0xE5, here the lead byte of a code page 932 character.
  EXPECT_EQ(FatRootLabel(root), "\xE8\x9D\x93" "BC");
  head.resize(kRoot + root.size(), 0);
  std::copy(root.begin(), root.end(), head.begin() + kRoot);
  EXPECT_EQ(Probe(head).info.label, "\xE8\x9D\x93" "BC");
  root[64] = 0;
  EXPECT_EQ(FatRootLabel(root), "");
}

TEST(LabelTest, ExFatLabelEntry) {
  auto head = Head();
  Put(head, 0, "\xEB\x76\x90" "EXFAT   ");  // the engine takes the jump with the name
  StoreU64(&head[72], 8192);
  StoreU32(&head[88], 2048);
  StoreU32(&head[96], 5);
  head[108] = 9;
  head[109] = 3;
  constexpr size_t kRoot = 2048u * 512 + 3 * 4096;  // cluster 5 of 4 KiB clusters from sector 2048
  std::vector<uint8_t> root(4096, 0);
  root[0] = 0x81;  // allocation bitmap
  root[32] = 0x83;
  root[33] = 20;   // longer than a label can be: cut at 11
  const std::u16string text = u"写真のカード ABCDEFGH";
  for (size_t i = 0; i < text.size(); ++i) StoreU16(&root[34 + 2 * i], static_cast<uint16_t>(text[i]));
  head.resize(kRoot + root.size(), 0);
  std::copy(root.begin(), root.end(), head.begin() + kRoot);
  const VolumeProbe probe = Probe(head);
  EXPECT_EQ(probe.info.kind, FileSystemKind::ExFat);
  EXPECT_EQ(probe.info.size, 8192u * 512);
  EXPECT_EQ(probe.info.label, "写真のカード ABCD");
}

}  // namespace
}  // namespace tovane
