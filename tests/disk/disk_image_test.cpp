// The disk images build_disks.sh makes with sfdisk, sgdisk and fdisk (and
// damages), and a disk Windows 10 wrote: every partition listed where the
// manifest puts it, with its file system and label, every damage noted, and
// the same partitions as The Sleuth Kit's mmls finds.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "finding/registry.h"
#include "disk/disk_layout.h"
#include "test_support.h"

namespace tovane {
namespace {

using Kind = LayoutNote::Kind;

// One manifest row. `start` and `size` are in bytes, as they are compared directly with
// Partition's byte values.
struct Expected {
  int index;
  uint64_t start, size;
  std::string filesystem, label;
};

std::string DiskPath(const std::string& name, const std::string& suffix) {
  return test::FixturePath("disks/" + name + suffix);
}

// Fields are tab-separated in the order index, start, size, file system, label. stoi and stoull
// throw on a blank field, so a malformed row ends the test instead of passing as 0.
std::vector<Expected> ReadManifest(const std::string& name) {
  std::vector<Expected> out;
  std::ifstream in(DiskPath(name, ".parts.tsv"));
  std::string line;
  // The first line is dropped unread, so a manifest needs a heading there or it loses its first
  // partition.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::stringstream s(line);
    std::string index, start, size;
    Expected e;
    std::getline(s, index, '\t');
    std::getline(s, start, '\t');
    std::getline(s, size, '\t');
    std::getline(s, e.filesystem, '\t');
    std::getline(s, e.label, '\t');
    e.index = std::stoi(index);
    e.start = std::stoull(start);
    e.size = std::stoull(size);
    out.push_back(e);
  }
  // A file that does not open gives no rows either. Without this failure, a layout with no
  // partitions would match a missing manifest.
  if (out.empty()) ADD_FAILURE() << "no manifest for disk " << name;
  return out;
}

// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. If the open fails, the caller gets an untouched layout.
DiskLayout ReadLayout(const std::string& path) {
  VolumeHandle disk;
  DiskLayout layout;
  EXPECT_EQ(OpenVolume(path, VolumeAccess::ReadOnly, &disk), 0) << path;
  if (disk) {
    EXPECT_EQ(ReadDiskLayout(disk, ProbeFileSystem, &layout), 0);
  }
  return layout;
}

// The partitions mmls lists, as (start, size) in bytes; metadata and
// unallocated space left out.
std::vector<std::pair<uint64_t, uint64_t>> Mmls(const std::string& path) {
  // If mmls fails and prints nothing, the list comes back empty and cannot match a disk that has
  // partitions.
  std::istringstream lines(test::RunCommand("mmls " + test::Quote(path) + " 2>/dev/null"));
  std::vector<std::pair<uint64_t, uint64_t>> out;
  uint64_t unit = 512;
  for (std::string line; std::getline(lines, line);) {
    // The number follows the 13 characters of the prefix, and stoull stops at the first non-digit,
    // as in "512-byte". The rows below count in this unit.
    if (line.rfind("Units are in ", 0) == 0) unit = std::stoull(line.substr(13));
    std::istringstream words(line);
    std::string slot, kind, start, end, length;
    // Table rows begin with a slot such as "002:". The colon test drops the column heading and the
    // units line, which also have five words.
    if (!(words >> slot >> kind >> start >> end >> length) || slot.back() != ':') continue;
    if (kind == "Meta" || kind == "-------") continue;
    out.emplace_back(std::stoull(start) * unit, std::stoull(length) * unit);
  }
  return out;
}

// What one disk image must give: `notes` is the full list in order, so an empty one means that no
// damage may be reported.
struct DiskCase {
  const char* name;
  std::vector<Kind> notes;
  bool mmls;  // The Sleuth Kit reads the table as it stands
  std::vector<uint64_t> unusual = {};  // extended boot records laid out by hand
};

class DiskImageTest : public testing::TestWithParam<DiskCase> {};

TEST_P(DiskImageTest, PartitionsAsTheToolsMadeThem) {
  const std::string name = GetParam().name;
  const std::string path = DiskPath(name, ".img");
  const DiskLayout layout = ReadLayout(path);
  uint32_t sector = 0;
  // A file that cannot be read leaves `sector` at 0.
  std::ifstream(DiskPath(name, ".sector")) >> sector;
  EXPECT_EQ(layout.sectorSize, sector);
  EXPECT_NE(layout.table, TableKind::None);

  const auto expected = ReadManifest(name);
  // Fatal, because the loop below indexes layout.partitions by the manifest's length.
  ASSERT_EQ(layout.partitions.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Partition& p = layout.partitions[i];
    SCOPED_TRACE("partition " + std::to_string(expected[i].index));
    EXPECT_EQ(p.index, expected[i].index);
    EXPECT_EQ(p.start, expected[i].start);
    EXPECT_EQ(p.size, expected[i].size);
    EXPECT_EQ(FileSystemName(p.fs.kind), expected[i].filesystem);
    EXPECT_EQ(p.fs.label, expected[i].label);
  }
  std::vector<Kind> notes;
  for (const auto& n : layout.notes) notes.push_back(n.kind);
  EXPECT_EQ(notes, GetParam().notes);
  EXPECT_EQ(layout.unusualExtendedRecords, GetParam().unusual);

  // Damaged tables stop here, as mmls has no matching view of them. For the others the order of
  // the partitions must agree too, not just the set.
  if (!GetParam().mmls) return;
  std::vector<std::pair<uint64_t, uint64_t>> ours;
  for (const Partition& p : layout.partitions) ours.emplace_back(p.start, p.size);
  EXPECT_EQ(ours, Mmls(path));
}

// "past-end" expects two notes from one damage: the entry runs off the disk, and the file system
// in it is larger than what is left. "mbr-edited" expects no note, only the sectors of its three
// unusual boot records.
INSTANTIATE_TEST_SUITE_P(Disks, DiskImageTest,
                         testing::Values(DiskCase{"mbr", {}, true}, DiskCase{"single", {}, true},
                                         DiskCase{"gpt", {}, true}, DiskCase{"gpt-4k", {}, true},
                                         DiskCase{"gpt-badcrc", {Kind::GptBackupUsed}, false},
                                         DiskCase{"gpt-noprimary", {Kind::GptBackupUsed}, false},
                                         DiskCase{"mbr-loop", {Kind::ExtendedLoop}, false},
                                         DiskCase{"mbr-edited", {}, true, {20480, 26624, 32768}},
                                         DiskCase{"past-end", {Kind::PastEnd, Kind::FileSystemLarger}, false}),
                         [](const testing::TestParamInfo<DiskCase>& p) {
                           std::string name = p.param.name;
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name, so "gpt-4k" becomes "gpt_4k".
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(DiskImageTest, BackupHeaderSaysWhyThePrimaryWasNotTaken) {
  const DiskLayout badCrc = ReadLayout(DiskPath("gpt-badcrc", ".img"));
  ASSERT_EQ(badCrc.notes.size(), 1u);
  EXPECT_EQ(badCrc.notes[0].defect, GptDefect::BadHeaderCrc);
  // 64 MiB at 2048 sectors per MiB is 131072 sectors, so the backup header sits at LBA 131071.
  EXPECT_EQ(badCrc.notes[0].value, 64u * 2048 - 1) << "the last LBA of the 64 MiB disk";
  const DiskLayout wiped = ReadLayout(DiskPath("gpt-noprimary", ".img"));
  ASSERT_EQ(wiped.notes.size(), 1u);
  EXPECT_EQ(wiped.notes[0].defect, GptDefect::NoSignature);
}

// Sector 128 times 512 gives the start of 65536. Type 0x07 is shared by NTFS and exFAT, so the
// file system has to come from the probe and not from the table.
TEST(DiskImageTest, WindowsDiskHasItsNtfsVolumeAtSector128) {
  const std::string path = test::SharedImage("ntfs-ramslack.raw");
  if (path.empty()) GTEST_SKIP() << "ntfs-ramslack.raw is not there";
  const DiskLayout layout = ReadLayout(path);
  EXPECT_EQ(layout.table, TableKind::Mbr);
  ASSERT_EQ(layout.partitions.size(), 1u);
  const Partition& p = layout.partitions[0];
  EXPECT_EQ(p.index, 1);
  EXPECT_EQ(p.start, 65536u);
  EXPECT_EQ(p.type, "NTFS/exFAT (0x07)");
  EXPECT_EQ(p.fs.kind, FileSystemKind::Ntfs);
  EXPECT_EQ(p.fs.label, "RAM Slack");
  EXPECT_TRUE(layout.notes.empty());
  EXPECT_EQ(Mmls(path), (std::vector<std::pair<uint64_t, uint64_t>>{{p.start, p.size}}));
}

// An image without a table is still listed as one partition, so callers can treat volumes and
// disks alike. A failed ASSERT ends the whole test, leaving the later images unchecked.
TEST(DiskImageTest, FixtureVolumesAreVolumesWithoutATable) {
  for (const char* image : {"fat12.img", "fat16-4k.img", "fat32.img", "ntfs.img", "ntfs-4k-records.img"}) {
    SCOPED_TRACE(image);
    const DiskLayout layout = ReadLayout(test::FixturePath(image));
    EXPECT_EQ(layout.table, TableKind::None);
    ASSERT_EQ(layout.partitions.size(), 1u);
    EXPECT_TRUE(layout.partitions[0].fs.engineReads);
    EXPECT_FALSE(layout.partitions[0].fs.label.empty());
  }
}

}  // namespace
}  // namespace tovane
