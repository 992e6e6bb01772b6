// Partition tables laid out by hand: the sound forms, then one damage each
// (what no partitioning tool writes).

#include <gtest/gtest.h>

#include <functional>

#include "finding/registry.h"
#include "disk/crc32.h"
#include "disk/disk_layout.h"
#include "disk_builder.h"

namespace tovane {
namespace {

using test::DiskBuilder;
using test::GptEntry;
using Kind = LayoutNote::Kind;

// `reportedSectorSize` is what the volume claims, independent of the sector size the builder laid
// the disk out with. Leaving it at 512 for a 4096-byte layout imitates an image file of a 4K disk.
DiskLayout Read(const DiskBuilder& disk, uint32_t reportedSectorSize = 512) {
  DiskLayout layout;
  EXPECT_EQ(ReadDiskLayout(disk.Volume(reportedSectorSize), ProbeFileSystem, &layout), 0);
  return layout;
}

// Partition numbers in layout order, so comparisons check the listing order as well as the
// numbers.
std::vector<int> Indices(const DiskLayout& layout) {
  std::vector<int> out;
  for (const auto& p : layout.partitions) out.push_back(p.index);
  return out;
}

// Reduces the notes to their kinds, in order. Tests that care about a note's value, defect or
// partitions look at layout.notes themselves.
std::vector<Kind> NoteKinds(const DiskLayout& layout) {
  std::vector<Kind> out;
  for (const auto& n : layout.notes) out.push_back(n.kind);
  return out;
}

// 0xCBF43926 is the standard CRC-32 check value for "123456789". The second argument of Crc32 is
// the result for the bytes before, so a checksum can be built up in pieces.
TEST(Crc32Test, KnownVectorsAndContinuation) {
  const std::string check = "123456789";
  // The span points into the string it is given, so a temporary string is good only within the
  // same expression.
  const auto bytes = [](const std::string& s) { return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  EXPECT_EQ(Crc32(bytes(check)), 0xCBF43926u);
  EXPECT_EQ(Crc32(bytes("")), 0u);
  EXPECT_EQ(Crc32(bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  EXPECT_EQ(Crc32(bytes("56789"), Crc32(bytes("1234"))), 0xCBF43926u);
  const std::vector<uint8_t> zeros(32, 0);
  EXPECT_EQ(Crc32(zeros), 0x190A55ADu);
  // Every length and every split point against the bit-at-a-time definition,
  // so that the eight-byte steps and the tail agree wherever they fall.
  std::vector<uint8_t> data(70);
  // The factor 37 is odd, so all 70 bytes differ and a swapped or skipped byte changes the input.
  // For example, i = 7 gives 270, stored as 14.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  // Reference version: the register starts as all ones, takes each byte lowest bit first through
  // the reflected polynomial 0xEDB88320, and is inverted at the end.
  const auto slow = [](std::span<const uint8_t> b) {
    uint32_t c = 0xFFFFFFFFu;
    for (const uint8_t x : b) {
      c ^= x;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
  };
  // 70 bytes make eight steps of eight and a tail of six. Length 0 and the splits at either end
  // are included, so an empty piece must leave the running CRC as it was.
  for (size_t length = 0; length <= data.size(); ++length) {
    const std::span<const uint8_t> whole = std::span<const uint8_t>(data).first(length);
    EXPECT_EQ(Crc32(whole), slow(whole)) << length;
    for (size_t split = 0; split <= length; ++split)
      EXPECT_EQ(Crc32(whole.subspan(split), Crc32(whole.first(split))), slow(whole)) << length << " " << split;
  }
}

// An MBR with a primary FAT volume and an extended partition whose chain
// holds three logical ones; the second boot record links on to the third.
DiskBuilder MbrWithLogicals() {
  // The sound disk that the damage cases start from, with 4096 sectors. The primary covers 64 to
  // 191 and the extended partition 1024 to 3071. Cases rely on these numbers and on slots 2 and 3
  // of the MBR being free, so a change here shifts their expected values.
  DiskBuilder d(4096);
  d.Entry(0, 0, 0x06, 64, 128).FatVolume(64, "PRIMARY    ");
  d.Entry(0, 1, 0x0F, 1024, 2048);
  // Boot records at 1024, 1280, 1536; each logical partition starts 32 after.
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t record = 1024 + 256 * k;
    // A logical partition's start counts from its own boot record: 1024 + 32 = 1056, then 1312 and
    // 1568. Its 200 sectors end before the next record, 256 further on.
    d.Entry(record, 0, k == 2 ? 0x07 : 0x0B, 32, 200);
    // A link's start counts from the extended partition, not from the record that holds it: 1024 +
    // 256 = 1280, then 1024 + 512 = 1536. The last record has no link, which ends the chain.
    if (k < 2) d.Entry(record, 1, 0x05, 256 * (k + 1), 256);
  }
  // Partitions 6 and 7 stay zeroed, so the probe finds them empty.
  d.FatVolume(1024 + 32, "LOGICAL5   ");
  return d;
}

// Logical partitions number from 5 however few primaries there are, and the extended partition in
// slot 2 is not listed itself. The last check shows that the type name comes from the table while
// the file system comes from the content: 0x07 over zeroed sectors is Empty.
TEST(MbrTest, PrimaryAndLogicalPartitionsNumberedAsLinuxDoes) {
  const DiskLayout layout = Read(MbrWithLogicals());
  EXPECT_EQ(layout.table, TableKind::Mbr);
  EXPECT_EQ(layout.sectorSize, 512u);
  ASSERT_EQ(Indices(layout), (std::vector<int>{1, 5, 6, 7}));
  EXPECT_TRUE(layout.notes.empty());
  EXPECT_TRUE(layout.unusualExtendedRecords.empty());
  const auto& p = layout.partitions;
  EXPECT_EQ(p[0].start, 64u * 512);
  EXPECT_EQ(p[0].size, 128u * 512);
  EXPECT_EQ(p[0].type, "FAT16 (0x06)");
  EXPECT_EQ(p[0].fs.kind, FileSystemKind::Fat16);
  EXPECT_EQ(p[0].fs.label, "PRIMARY");
  EXPECT_EQ(p[1].start, (1024u + 32) * 512);
  EXPECT_EQ(p[1].fs.label, "LOGICAL5");
  EXPECT_EQ(p[2].start, (1280u + 32) * 512);
  EXPECT_EQ(p[3].start, (1536u + 32) * 512);
  EXPECT_EQ(p[3].type, "NTFS/exFAT (0x07)");
  EXPECT_EQ(p[3].fs.kind, FileSystemKind::Empty);
}

// One change to the sound disk and the complete result expected of it. `indices` shows how much of
// the table survives the damage.
struct Damage {
  const char* name;
  std::function<void(DiskBuilder&)> apply;
  std::vector<int> indices;
  std::vector<Kind> notes;
};

class MbrDamage : public testing::TestWithParam<Damage> {};

// Both lists are compared whole, so a damage that raises an extra note or hides a sound partition
// fails.
TEST_P(MbrDamage, IsReportedAndTheRestListed) {
  DiskBuilder d = MbrWithLogicals();
  GetParam().apply(d);
  const DiskLayout layout = Read(d);
  EXPECT_EQ(Indices(layout), GetParam().indices);
  EXPECT_EQ(NoteKinds(layout), GetParam().notes);
}

// Links count from sector 1024. A link of 0 returns to the first record: from 1536 all three
// logical partitions are already listed, from 1024 just one. A link of 3000 leads to 4024, which
// is on the disk but beyond the extended partition's end at 3072. The entry at 4000 with 500
// sectors overruns the 4096-sector disk, and 100 to 199 overlaps the primary at 64 to 191. A
// status of 0x12 is neither 0 nor 0x80, so the disk is listed whole as number 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MbrDamage,
    testing::Values(
        Damage{"ChainLoopsToItsStart", [](DiskBuilder& d) { d.Entry(1536, 1, 0x05, 0, 256); }, {1, 5, 6, 7},
               {Kind::ExtendedLoop}},
        Damage{"RecordLinksToItself", [](DiskBuilder& d) { d.Entry(1024, 1, 0x05, 0, 256); }, {1, 5},
               {Kind::ExtendedLoop}},
        Damage{"LinkLeavesTheExtendedPartition", [](DiskBuilder& d) { d.Entry(1280, 1, 0x05, 3000, 256); },
               {1, 5, 6}, {Kind::ExtendedBroken}},
        Damage{"RecordWithoutSignature", [](DiskBuilder& d) { d.Sector(1280)[510] = 0; }, {1, 5},
               {Kind::ExtendedBroken}},
        Damage{"PartitionPastTheEnd", [](DiskBuilder& d) { d.Entry(0, 2, 0x83, 4000, 500); }, {1, 3, 5, 6, 7},
               {Kind::PastEnd}},
        Damage{"PartitionStartingPastTheEnd", [](DiskBuilder& d) { d.Entry(0, 2, 0x83, 9000, 500); },
               {1, 3, 5, 6, 7}, {Kind::PastEnd}},
        Damage{"OverlappingPrimaries", [](DiskBuilder& d) { d.Entry(0, 2, 0x83, 100, 100); }, {1, 3, 5, 6, 7},
               {Kind::Overlap}},
        Damage{"BadBootFlagIsNoTable", [](DiskBuilder& d) { d.Sector(0)[446] = 0x12; }, {0}, {}}),
    [](const testing::TestParamInfo<Damage>& p) { return p.param.name; });

// Extended boot records edited by hand: a link and logical partitions in
// any slot. Every partition is found where the slots put it, numbered in
// slot order record by record, and each edited record is named.
struct EbrSlots {
  const char* name;
  std::function<void(DiskBuilder&)> apply;
  std::vector<uint64_t> starts;  // the logical partitions' first sectors
  std::vector<uint64_t> unusual;
};

class EbrSlotsTest : public testing::TestWithParam<EbrSlots> {};

// Empties the slots that MbrWithLogicals filled, so that a case holds just what it writes next.
// Entry puts the signature back each time, so the record stays valid.
void ClearRecord(DiskBuilder& d, uint64_t lba) {
  for (int slot = 0; slot < 4; ++slot) d.Entry(lba, slot, 0, 0, 0);
}

// Unusual records are not damage: they appear in unusualExtendedRecords, and the notes stay empty.
// The last index shows that numbering has no gaps; four logical partitions end at 8.
TEST_P(EbrSlotsTest, EverySlotReadForWhatItHolds) {
  DiskBuilder d = MbrWithLogicals();
  GetParam().apply(d);
  const DiskLayout layout = Read(d);
  std::vector<uint64_t> starts;
  for (const auto& p : layout.partitions)
    if (p.index >= 5) starts.push_back(p.start / 512);
  EXPECT_EQ(starts, GetParam().starts);
  EXPECT_EQ(layout.partitions.front().index, 1);
  EXPECT_EQ(layout.partitions.back().index, static_cast<int>(4 + GetParam().starts.size()));
  EXPECT_TRUE(layout.notes.empty());
  EXPECT_EQ(layout.unusualExtendedRecords, GetParam().unusual);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EbrSlotsTest,
    testing::Values(
        EbrSlots{"LinkFirstLogicalSecond",
                 [](DiskBuilder& d) {
                   ClearRecord(d, 1280);
                   // The link in slot 0 leads to 1024 + 512 = 1536, the logical partition in slot
                   // 1 to 1280 + 32 = 1312. Each slot is therefore judged by its type, with 0x85
                   // counting as a link like 0x05 and 0x0F.
                   d.Entry(1280, 0, 0x85, 512, 256).Entry(1280, 1, 0x0B, 32, 200);
                 },
                 {1056, 1312, 1568}, {1280}},
        EbrSlots{"LogicalAndLinkInTheLastSlots",
                 [](DiskBuilder& d) {
                   ClearRecord(d, 1024);
                   // Same targets as in the sound disk, 1056 and 1280, so only the slots differ.
                   d.Entry(1024, 2, 0x0B, 32, 200).Entry(1024, 3, 0x0F, 256, 256);
                 },
                 {1056, 1312, 1568}, {1024}},
        EbrSlots{"LastRecordUsesOnlyItsLastSlot",
                 [](DiskBuilder& d) {
                   ClearRecord(d, 1536);
                   // Slots 0 to 2 are empty here, so reading must not stop at the first empty
                   // slot.
                   d.Entry(1536, 3, 0x07, 32, 200);
                 },
                 {1056, 1312, 1568}, {1536}},
        EbrSlots{"TwoLogicalPartitionsInOneRecord",
                 [](DiskBuilder& d) { d.Entry(1536, 1, 0x0B, 240, 10); }, {1056, 1312, 1568, 1776}, {1536}},
        EbrSlots{"SecondLinkIsNotFollowed",
                 [](DiskBuilder& d) {
                   // The link in slot 1 still leads to 1280. This second one points to 1024 + 768
                   // = 1792.
                   d.Entry(1024, 2, 0x05, 768, 256);
                   // A valid record at the second link's target. Following that link would add a
                   // partition at 1824, which the expected list does not have.
                   d.Entry(1792, 0, 0x0B, 32, 200);
                 },
                 {1056, 1312, 1568}, {1024}},
        // Leftover bytes in a spare slot point outside what the record
        // stands for: no partition of it.
        EbrSlots{"SpareSlotOutsideItsRecord", [](DiskBuilder& d) { d.Entry(1280, 3, 0x83, 300, 100); },
                 {1056, 1312, 1568}, {1280}}),
    [](const testing::TestParamInfo<EbrSlots>& p) { return p.param.name; });

// Sizes are cut to what the disk holds, while the notes keep what the entry claimed. A partition
// that starts past the end stays in the list with size 0, so its number is not lost.
TEST(MbrTest, ClippedAndOverlappingPartitionsAreMeasuredOnTheDisk) {
  DiskBuilder d = MbrWithLogicals();
  d.Entry(0, 2, 0x83, 4000, 500);
  d.Entry(0, 3, 0x83, 9000, 500);
  // 64 + 1000 = 1064 passes sector 1056, where logical partition 5 starts. The overlap is thus
  // expected between 5 and 1, not with the extended partition around it.
  d.Entry(0, 0, 0x06, 64, 1000);  // now reaches into the extended partition
  const DiskLayout layout = Read(d);
  ASSERT_EQ(Indices(layout), (std::vector<int>{1, 3, 4, 5, 6, 7}));
  // Number 3 keeps the 96 sectors from 4000 to the end of the disk.
  EXPECT_EQ(layout.partitions[1].size, (4096u - 4000) * 512);
  EXPECT_EQ(layout.partitions[2].size, 0u);
  int pastEnd = 0;
  for (const auto& n : layout.notes) {
    if (n.kind == Kind::PastEnd) {
      ++pastEnd;
      EXPECT_EQ(n.value, 500u * 512) << "the size the entry claims";
    }
    if (n.kind == Kind::Overlap) {
      EXPECT_EQ(n.partition, 5);
      EXPECT_EQ(n.other, 1);
    }
  }
  EXPECT_EQ(pastEnd, 2);
}

TEST(MbrTest, ChainIsBoundedEvenWithoutALoop) {
  // 300 boot records in a row, each with a one-sector logical partition.
  DiskBuilder d(1024);
  // The records lie two sectors apart, at 100, 102 and so on to 698, all inside the extended
  // partition, which ends at 999. No link leaves it or goes back, so just the limit can stop the
  // walk.
  d.Entry(0, 0, 0x05, 100, 900);
  for (uint32_t k = 0; k < 300; ++k) {
    d.Entry(100 + 2 * k, 0, 0x83, 1, 1);
    d.Entry(100 + 2 * k, 1, 0x05, 2 * (k + 1), 2);
  }
  // This needs kMaxLogicalPartitions to stay below 300. With a higher limit the chain would run
  // out first, at sector 700, which has no signature.
  const DiskLayout layout = Read(d);
  EXPECT_EQ(layout.partitions.size(), static_cast<size_t>(kMaxLogicalPartitions));
  EXPECT_EQ(NoteKinds(layout), std::vector<Kind>{Kind::ExtendedTooLong});
}

TEST(MbrTest, FourKnDiskImageIsToldByWhereTheVolumesAre) {
  // The volume reports 512, but the entry counts in sectors of 4096. Start 256 read as 512-byte
  // sectors is byte 131072, where there are just zeros; read as 4096 it is byte 1048576, where the
  // FAT volume is. That match decides the sector size.
  DiskBuilder d(1024, 4096);
  d.Entry(0, 0, 0x06, 256, 512).FatVolume(256, "FOURK      ");
  const DiskLayout image = Read(d);
  EXPECT_EQ(image.sectorSize, 4096u);
  ASSERT_EQ(image.partitions.size(), 1u);
  EXPECT_EQ(image.partitions[0].start, 256u * 4096);
  EXPECT_EQ(image.partitions[0].size, 512u * 4096);
  EXPECT_EQ(image.partitions[0].fs.label, "FOURK");
  // A device that reports its sector size is taken at its word.
  EXPECT_EQ(Read(d, 4096).partitions[0].fs.kind, FileSystemKind::Fat16);
}

// Type 0x42 marks a dynamic disk. Both entries carry it, but a recognised boot sector outranks the
// type byte, so the second one is FAT16.
TEST(MbrTest, DynamicDiskPartitionIsNamedUnlessItStartsWithAVolume) {
  DiskBuilder d(2048);
  d.Entry(0, 0, 0x42, 64, 512);
  d.Entry(0, 1, 0x42, 1024, 512).FatVolume(1024);
  const DiskLayout layout = Read(d);
  ASSERT_EQ(layout.partitions.size(), 2u);
  EXPECT_EQ(layout.partitions[0].fs.kind, FileSystemKind::Ldm);
  EXPECT_EQ(layout.partitions[1].fs.kind, FileSystemKind::Fat16);
}

// A FAT boot sector ends in the same 0x55AA signature as an MBR, so the signature alone does not
// prove a table. The size expected is that of the whole disk, not the 100 sectors the boot sector
// claims.
TEST(VolumeSourceTest, BootSectorAtTheStartMeansNoTable) {
  DiskBuilder d(2048);
  d.FatVolume(0, "WHOLE      ");
  const DiskLayout layout = Read(d);
  EXPECT_EQ(layout.table, TableKind::None);
  ASSERT_EQ(layout.partitions.size(), 1u);
  EXPECT_EQ(layout.partitions[0].index, 0);
  EXPECT_EQ(layout.partitions[0].start, 0u);
  EXPECT_EQ(layout.partitions[0].size, 2048u * 512);
  EXPECT_EQ(layout.partitions[0].fs.label, "WHOLE");
}

TEST(VolumeSourceTest, BootSectorAndTableTellApartByWhereTheVolumesAre) {
  // A boot sector whose code happens to read as a table pointing nowhere.
  DiskBuilder volume(2048);
  // The boot sector's fields and the table entry occupy different bytes of sector 0, so both
  // survive. The entry points to sector 77, where no volume starts, and the boot sector wins.
  volume.FatVolume(0, "WHOLE      ").Entry(0, 0, 0x2E, 77, 300);
  EXPECT_EQ(Read(volume).table, TableKind::None);
  // A boot loader that kept a FAT boot sector's fields in front of a table.
  DiskBuilder disk(2048);
  // The same mixture in sector 0, but here a volume does start where the entry points, so the
  // table wins.
  disk.FatVolume(0, "OLD        ").Entry(0, 0, 0x0C, 1024, 1024).FatVolume(1024, "INSIDE     ");
  const DiskLayout layout = Read(disk);
  EXPECT_EQ(layout.table, TableKind::Mbr);
  ASSERT_EQ(layout.partitions.size(), 1u);
  EXPECT_EQ(layout.partitions[0].fs.label, "INSIDE");
  // Four empty entries under a signature are no table.
  DiskBuilder blank(2048);
  // With type 0 and no sectors, this call leaves just the signature in an otherwise zeroed sector.
  blank.Entry(0, 0, 0, 0, 0);
  EXPECT_EQ(Read(blank).table, TableKind::None);
}

// A GPT with partitions 1 and 3, in either sector size. Both disks are large enough for sectors 64
// to 511 to lie clear of the entry arrays at either end, which take 32 sectors of 512 bytes or 4
// of 4096.
DiskBuilder SoundGpt(uint32_t sectorSize = 512) {
  DiskBuilder d(sectorSize == 512 ? 4096 : 1024, sectorSize);
  // Entry 2 is unused: the numbers follow the entries.
  d.Gpt({{test::kBasicData, 64, 191}, {"00000000-0000-0000-0000-000000000000", 0, 0}, {test::kLinuxData, 256, 511}});
  d.FatVolume(64, "GPTFAT     ");
  return d;
}

// Read reports 512 in both rounds, so the 4096-byte layout has to be worked out from the disk. The
// last LBA of an entry is inclusive: 64 to 191 is 128 sectors.
TEST(GptTest, EntriesByNumberWithTypeNames) {
  for (const uint32_t sector : {512u, 4096u}) {
    SCOPED_TRACE(sector);
    const DiskLayout layout = Read(SoundGpt(sector));
    EXPECT_EQ(layout.table, TableKind::Gpt);
    EXPECT_EQ(layout.sectorSize, sector);
    EXPECT_TRUE(layout.notes.empty());
    ASSERT_EQ(Indices(layout), (std::vector<int>{1, 3}));
    EXPECT_EQ(layout.partitions[0].start, 64u * sector);
    EXPECT_EQ(layout.partitions[0].size, 128u * sector);
    EXPECT_EQ(layout.partitions[0].type, "Microsoft basic data");
    EXPECT_EQ(layout.partitions[0].fs.label, "GPTFAT");
    EXPECT_EQ(layout.partitions[1].type, "Linux filesystem");
  }
}

// One change to SoundGpt. `backupServes` is false when the backup is damaged as well.
struct GptDamage {
  const char* name;
  std::function<void(DiskBuilder&)> apply;
  GptDefect primary;    // why the primary was not taken; None: it was
  bool backupServes;
};

class GptDamageTest : public testing::TestWithParam<GptDamage> {};

// A rejected primary header costs no partitions while the backup is sound; the note gives the
// backup's LBA, 4095 here. With both gone the list is empty, as the protective 0xEE entry of the
// MBR does not count as a partition.
TEST_P(GptDamageTest, BackupServesAndSaysWhy) {
  DiskBuilder d = SoundGpt();
  GetParam().apply(d);
  const DiskLayout layout = Read(d);
  if (GetParam().backupServes) {
    EXPECT_EQ(Indices(layout), (std::vector<int>{1, 3}));
    ASSERT_EQ(NoteKinds(layout), std::vector<Kind>{Kind::GptBackupUsed});
    EXPECT_EQ(layout.notes[0].defect, GetParam().primary);
    EXPECT_EQ(layout.notes[0].value, d.Sectors() - 1);
  } else {
    EXPECT_TRUE(layout.partitions.empty());
    ASSERT_EQ(NoteKinds(layout), std::vector<Kind>{Kind::GptUnreadable});
    EXPECT_EQ(layout.notes[0].defect, GetParam().primary);
  }
}

// Byte 60 of a header lies in the 92 bytes its CRC covers but in none of the fields WriteGptHeader
// sets, so flipping it spoils the checksum alone. "Wiped" clears the header and its 32 sectors of
// entries. "EntriesCrc" alters an entry and leaves the header's own CRC valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, GptDamageTest,
    testing::Values(
        GptDamage{"HeaderCrc", [](DiskBuilder& d) { d.Sector(1)[60] ^= 1; }, GptDefect::BadHeaderCrc, true},
        GptDamage{"Wiped", [](DiskBuilder& d) { std::memset(d.Sector(1), 0, 33 * 512); }, GptDefect::NoSignature, true},
        GptDamage{"EntriesCrc", [](DiskBuilder& d) { d.Sector(2)[40] ^= 1; }, GptDefect::BadEntriesCrc, true},
        GptDamage{"HeaderSize",
                  [](DiskBuilder& d) {
                    StoreU32(d.Sector(1) + 12, 600);
                    // Each case that edits a header field renews the CRC afterwards; otherwise
                    // BadHeaderCrc would hide the defect meant. A size of 600 exceeds the sector,
                    // so the CRC is taken over 92 bytes here.
                    d.FixGptHeaderCrc(1);
                  },
                  GptDefect::BadHeaderSize, true},
        GptDamage{"OwnLba",
                  [](DiskBuilder& d) {
                    // The header claims LBA 7 but is read from LBA 1.
                    StoreU64(d.Sector(1) + 24, 7);
                    d.FixGptHeaderCrc(1);
                  },
                  GptDefect::WrongPlace, true},
        GptDamage{"EntrySize",
                  [](DiskBuilder& d) {
                    // UEFI allows entry sizes of 128 times a power of two, which 200 is not.
                    StoreU32(d.Sector(1) + 84, 200);
                    d.FixGptHeaderCrc(1);
                  },
                  GptDefect::EntriesOutOfRange, true},
        GptDamage{"EntryCount",
                  [](DiskBuilder& d) {
                    // 0x10000000 entries of 128 bytes are 32 GiB. In 32 bits that product wraps to
                    // 0, so the range check has to multiply in 64 bits.
                    StoreU32(d.Sector(1) + 80, 0x10000000);
                    d.FixGptHeaderCrc(1);
                  },
                  GptDefect::EntriesOutOfRange, true},
        GptDamage{"EntriesPastTheEnd",
                  [](DiskBuilder& d) {
                    // LBA 4090 is on the disk, but the 32 sectors of entries would end at 4122,
                    // past its 4096.
                    StoreU64(d.Sector(1) + 72, 4090);
                    d.FixGptHeaderCrc(1);
                  },
                  GptDefect::EntriesOutOfRange, true},
        GptDamage{"BothCopies",
                  [](DiskBuilder& d) {
                    d.Sector(1)[60] ^= 1;
                    d.Sector(d.Sectors() - 1)[60] ^= 1;
                  },
                  GptDefect::BadHeaderCrc, false}),
    [](const testing::TestParamInfo<GptDamage>& p) { return p.param.name; });

TEST(GptTest, EntryEndingBeforeItStartsIsLeftOut) {
  DiskBuilder d(4096);
  // The second entry ends one sector before it starts, which would make its size 0. The third
  // starts at LBA 2^60; times 512 that overflows 64 bits and would wrap to byte 0. Both give
  // BadEntry rather than PastEnd.
  d.Gpt({{test::kBasicData, 64, 191}, {test::kBasicData, 300, 299}, {test::kBasicData, 1ull << 60, (1ull << 60) + 5}});
  const DiskLayout layout = Read(d);
  EXPECT_EQ(Indices(layout), std::vector<int>{1});
  EXPECT_EQ(NoteKinds(layout), (std::vector<Kind>{Kind::BadEntry, Kind::BadEntry}));
}

// The MBR's entry is in slot 1, so the partition that the GPT calls 1 is number 2 in the MBR. The
// change of number shows which table was read.
TEST(GptTest, HybridMbrReadsAsGptUnlessTheGptIsGone) {
  DiskBuilder d = SoundGpt();
  d.Entry(0, 1, 0x06, 64, 128);  // the MBR's own view of partition 1
  EXPECT_EQ(Indices(Read(d)), (std::vector<int>{1, 3}));
  EXPECT_EQ(Read(d).table, TableKind::Gpt);
  // With both headers spoiled, the MBR's ordinary entry is used, and GptUnreadable still tells
  // that a GPT was there.
  d.Sector(1)[60] ^= 1;
  d.Sector(d.Sectors() - 1)[60] ^= 1;
  const DiskLayout mbr = Read(d);
  EXPECT_EQ(mbr.table, TableKind::Mbr);
  EXPECT_EQ(Indices(mbr), std::vector<int>{2});
  EXPECT_EQ(mbr.partitions[0].fs.label, "GPTFAT");
  EXPECT_EQ(NoteKinds(mbr), std::vector<Kind>{Kind::GptUnreadable});
}

// Sector 0 loses its signature too, so the GPT must be found from its header at LBA 1 alone.
TEST(GptTest, ReadWithoutProtectiveMbrAndSaysSo) {
  DiskBuilder d = SoundGpt();
  std::memset(d.Sector(0), 0, 512);
  const DiskLayout layout = Read(d);
  EXPECT_EQ(layout.table, TableKind::Gpt);
  EXPECT_EQ(Indices(layout), (std::vector<int>{1, 3}));
  EXPECT_EQ(NoteKinds(layout), std::vector<Kind>{Kind::GptWithoutProtectiveMbr});
}

// Sector 64 is zeroed, so the LDM name can come just from the entry's type GUID.
TEST(GptTest, LdmDataPartitionIsNamed) {
  DiskBuilder d(4096);
  d.Gpt({{test::kLdmData, 64, 191}});
  EXPECT_EQ(Read(d).partitions.at(0).fs.kind, FileSystemKind::Ldm);
}

}  // namespace
}  // namespace tovane
