// The FAT scan on volumes made by mkfs.fat and mtools (and one by Windows),
// checked against what the fixture script wrote and against The Sleuth Kit.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "../unit/test_support.h"
#include "fat/dir_entry.h"
#include "platform/data_sink.h"
#include "platform/le_reader.h"
#include "platform/result_codes.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "scan_rig.h"
#include "ui/string_table.h"

namespace tovane::test {
namespace {

// A folder's path as the scan's rows show it below the drive.
std::string PathOf(const FolderTable& folders, FolderId folder) { return folders.Path(folder, {"<不明>", "<former>", "<content>"}); }

#ifndef _WIN32
// The Sleuth Kit runs on the build machine; under Wine these checks fall away.
// "PATH" of every deleted entry The Sleuth Kit lists, lower-cased.
std::set<std::string> FlsDeleted(const std::string& image) {
  std::set<std::string> paths;
  std::istringstream lines(RunCommand("fls -r -d -p " + Quote(image) + " 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) paths.insert(LowerCase(line.substr(tab + 1)));
  }
  return paths;
}

// A number that fsstat prints after `label`.
uint64_t FsstatNumber(const std::string& report, const std::string& label) {
  const size_t at = report.find(label);
  if (at == std::string::npos) return 0;
  return std::stoull(report.substr(at + label.size()));
}
#endif

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string LastPart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The value of the manifest's "NAME=" tag, or `otherwise`.
std::string Tag(const TruthRow& row, const std::string& name, const std::string& otherwise = {}) {
  std::stringstream s(row.notes);
  for (std::string t; std::getline(s, t, ',');)
    if (t.rfind(name + "=", 0) == 0) return t.substr(name.size() + 1);
  return otherwise;
}

// The folder column for a path from the volume root: "X:\" alone for the
// root, else "X:\A\B".
std::string FolderOf(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/'));
  if (folder.empty()) return "X:\\";
  for (char& c : folder)
    if (c == '/') c = '\\';
  return "X:" + folder;
}

// What the directory scan lists of an entry the script deleted: files with
// data whose first cluster no other file took, and every folder, but for
// what lies in a cluster of a deleted folder that it does not read.
bool Listed(const TruthRow& t) {
  return t.state == "deleted" && !t.Tagged("orphan") && (t.kind == "dir" || (t.size > 0 && !t.Tagged("reused")));
}

// An 8.3 name without a long name shows its stored (upper-case) bytes, or
// lower case where its case flags say so, the first of them lost to the
// deletion mark.
std::string ShownName(const TruthRow& t) {
  const std::string name = LastPart(t.path);
  if (t.Tagged("shortonly")) return "$" + Upper(name.substr(1));
  if (t.Tagged("lowercase83")) return "$" + name.substr(1);
  // Only the first part of its long name lies with its 8.3 entry.
  if (t.Tagged("lfn-cut")) return "$" + Tag(t, "short").substr(1);
  return name;
}

std::string ContentPath(const std::string& image, const std::string& path) {
  return image.substr(0, image.size() - 4) + ".content" + path;
}

std::vector<uint8_t> ReadAt(const std::string& file, uint64_t offset, size_t length) {
  std::ifstream in(U8Path(file), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<uint8_t> bytes(length);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

class FixtureScanTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    image_ = FixturePath(GetParam());
    if (!std::filesystem::exists(U8Path(image_))) {
      // Only the large set is optional: build_fixtures.sh --large.
      ASSERT_EQ(std::string(GetParam()), "fat32-bigfat.img") << "missing " << image_;
      GTEST_SKIP() << image_ << " is built with --large only";
    }
    VolumeHandle volume;
    ASSERT_EQ(OpenVolume(image_, VolumeAccess::ReadOnly, &volume), kOk);
    ASSERT_EQ(rig_.Load(volume), kOk);
    truth_ = ReadTruth(GetParam());
  }

  uint64_t ClusterOffset(uint32_t cluster) const {
    return (uint64_t{rig_.drive.FirstDataSector()} + uint64_t{cluster - 2} * rig_.drive.SectorsPerCluster()) *
           rig_.drive.BytesPerSector();
  }

  // The top of a tree whose chains were freed under entries that all still
  // look live.
  bool IsFreedLiveTop(const Row& r) const {
    return std::any_of(truth_.begin(), truth_.end(), [&](const TruthRow& t) {
      const std::string parent = t.path.substr(0, t.path.rfind('/'));
      const bool parentFreed = std::any_of(truth_.begin(), truth_.end(), [&](const TruthRow& p) {
        return p.path == parent && p.Tagged("freed-live");
      });
      return t.kind == "dir" && t.Tagged("freed-live") && !parentFreed && LastPart(t.path) == r.name &&
             LowerCase(FolderOf(t.path)) == LowerCase(r.folder);
    });
  }

  std::string image_;
  ScanRig rig_;
  std::vector<TruthRow> truth_;
};

INSTANTIATE_TEST_SUITE_P(Volumes, FixtureScanTest,
                         ::testing::Values("fat12.img", "fat16.img", "fat32.img", "fat16-4k.img", "fat32-bigclus.img",
                                           "fat32-bigfat.img", "fat16-overwrite.img", "fat16-deep.img"),
                         [](const auto& param) {
                           std::string name = param.param;
                           name = name.substr(0, name.size() - 4);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

#ifndef _WIN32
TEST_P(FixtureScanTest, GeometryAgreesWithTheSleuthKit) {
  const std::string report = RunCommand("fsstat " + Quote(image_) + " 2>/dev/null");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(rig_.drive.FirstDataSector(), FsstatNumber(report, "Cluster Area: "));
  EXPECT_EQ(rig_.drive.BytesPerSector(), FsstatNumber(report, "Sector Size: "));
  EXPECT_EQ(rig_.drive.BytesPerCluster(), FsstatNumber(report, "Cluster Size: "));
  EXPECT_EQ(rig_.drive.LastCluster(), FsstatNumber(report, "Total Cluster Range: 2 - "));
  const std::string type = report.substr(report.find("File System Type: ") + 18, 5);
  EXPECT_EQ(type, rig_.drive.IsFat12() ? "FAT12" : rig_.drive.IsFat16() ? "FAT16" : "FAT32");
  // Loaded whole although one request moves at most 65535 sectors.
  if (std::string(GetParam()) == "fat32-bigfat.img") {
    EXPECT_GT(rig_.drive.FatSectors(), 65535u);
    EXPECT_EQ(rig_.drive.Fat().size(), size_t{rig_.drive.FatSectors()} * rig_.drive.BytesPerSector());
  }
}
#endif

TEST_P(FixtureScanTest, DirectoryScanListsWhatWasDeleted) {
  const auto rows = rig_.Scan();
  EXPECT_TRUE(rig_.Texts().empty());

  std::multiset<std::pair<std::string, std::string>> listed, expected;
  for (const auto& r : rows) listed.insert({LowerCase(r.folder), r.name});
  for (const auto& t : truth_)
    if (Listed(t)) expected.insert({LowerCase(FolderOf(t.path)), ShownName(t)});
  EXPECT_EQ(listed, expected);

  // Column 6 leads to the file's data: its first cluster holds its first bytes.
  for (const auto& r : rows) {
    if (r.size.empty()) continue;
    const auto truth = std::find_if(truth_.begin(), truth_.end(), [&](const TruthRow& t) {
      return Listed(t) && ShownName(t) == r.name && LowerCase(FolderOf(t.path)) == LowerCase(r.folder);
    });
    ASSERT_NE(truth, truth_.end()) << r;
    EXPECT_EQ(std::stoull(r.size), truth->size) << r;
    const size_t head = static_cast<size_t>(std::min<uint64_t>(truth->size, rig_.drive.BytesPerCluster()));
    EXPECT_EQ(ReadAt(image_, ClusterOffset(static_cast<uint32_t>(std::stoul(r.key1))), head),
              ReadAt(ContentPath(image_, truth->path), 0, head))
        << r;
  }
}

#ifndef _WIN32
TEST_P(FixtureScanTest, EveryRowIsADeletedEntryOfTheSleuthKit) {
  const auto fls = FlsDeleted(image_);
  ASSERT_FALSE(fls.empty());
  for (const auto& r : rig_.Scan()) {
    // A folder entry that still looks live over a freed chain is live to
    // The Sleuth Kit; what it held is deleted to both.
    if (IsFreedLiveTop(r)) continue;
    // fls shows the deletion mark as "_" and the path without the drive.
    std::string path = r.folder.substr(3);
    for (char& c : path)
      if (c == '\\') c = '/';
    std::string name = r.name;
    if (name[0] == '$') name[0] = '_';
    const std::string full = LowerCase(path.empty() ? name : path + "/" + name);
    EXPECT_TRUE(fls.count(full)) << full;
  }
}
#endif

// A deep scan lists no entry twice: the clusters of deleted folders that
// the directory scan read are not read again by the free-cluster scan.
// What lies in a cluster of a deleted folder the directory scan does not
// read comes once, under the unknown folder, and its row points at its slot.
TEST_P(FixtureScanTest, DeepScanListsEveryEntryOnce) {
  const auto rows = rig_.Scan("", /*freeScan=*/true);
  const std::string unknown = "X:\\" + UiString(kStrUnknown);
  std::map<std::tuple<std::string, std::string, std::string>, int> seen;  // name, first cluster, size
  for (const auto& r : rows) {
    const int times = ++seen[std::make_tuple(r.name, r.key1, r.size)];
    EXPECT_EQ(times, 1) << "listed again: " << r;
    if (r.folder != unknown) continue;
    EXPECT_EQ(r.attributes, "A");
    const uint32_t cluster = static_cast<uint32_t>(std::stoul(r.key2));
    ASSERT_TRUE(rig_.drive.Fat().IsFree(cluster)) << r;
    const auto slot = ReadAt(image_, ClusterOffset(cluster) + std::stoul(r.key3), kSlotSize);
    ASSERT_EQ(slot.size(), kSlotSize);
    EXPECT_EQ(slot[0], kSlotDeleted) << r;
    EXPECT_EQ(slot[kSlotAttribute], kAttrArchive) << r;
    EXPECT_EQ(std::to_string(LoadU32(&slot[kSlotFileSize])), std::to_string(std::stoull(r.size))) << r;
  }
  for (const auto& t : truth_) {
    if (!t.Tagged("orphan") || t.kind != "file") continue;
    const auto n = std::count_if(rows.begin(), rows.end(), [&](const Row& r) {
      return r.folder == unknown && r.name == ShownName(t) && std::stoull(r.size) == t.size;
    });
    EXPECT_EQ(n, 1) << t.path;
  }
}

TEST(WindowsVolumeTest, LabelsAreNeverListed) {
  const std::string image = SharedImage("9-fat-label.dd");
  if (image.empty()) GTEST_SKIP() << "9-fat-label.dd is not unpacked";
  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadOnly, &volume), kOk);
  ScanRig rig;
  ASSERT_EQ(rig.Load(volume), kOk);
  ASSERT_TRUE(rig.drive.IsFat16());
  const auto rows = rig.Scan("", /*freeScan=*/true);
  for (const auto& r : rows) {
    EXPECT_EQ(r.name.find("LABEL"), std::string::npos) << r;
    EXPECT_EQ(r.name.find("FILE2"), std::string::npos) << r;
  }
  // The deleted "New Folder" is left out: its first cluster, 2, is the first
  // cluster of the live dir1 now (fls lists it all the same).
#ifndef _WIN32
  EXPECT_TRUE(FlsDeleted(image).count("new folder"));
#endif
  EXPECT_FALSE(HasName(rows, "New Folder"));
  EXPECT_FALSE(rig.drive.Fat().IsFree(2));
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(rig.Texts().empty());
}

}  // namespace
}  // namespace tovane::test

namespace tovane::test {
namespace {

struct Entries : FatEntrySink {
  std::vector<FatEntry> got;
  void OnEntry(const FatEntry& entry) override { got.push_back(entry); }
};

// Deleted files whose clusters later files took: the states the manifest
// gives them (checked against The Sleuth Kit), by the deleted-data rule
// that recovery follows, and the clusters recovery reads.
TEST(FatStateTest, DeletedEntriesHaveTheManifestsStates) {
  const std::string image = FixturePath("fat16-overwrite.img");
  ScanRig rig;
  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadOnly, &volume), kOk);
  ASSERT_EQ(rig.Load(volume), kOk);
  Entries entries;
  FolderTable folders;
  rig.drive.ScanDirectories(entries, folders);
  int checked = 0;
  for (const TruthRow& t : ReadTruth("fat16-overwrite")) {
    const std::string state = Tag(t, "state");
    if (t.state != "deleted" || state.empty()) continue;
    SCOPED_TRACE(t.path);
    const auto e = std::find_if(entries.got.begin(), entries.got.end(), [&](const FatEntry& f) {
      return f.name == ShownName(t) && LowerCase("X:\\" + PathOf(folders, f.parent)) == LowerCase(FolderOf(t.path));
    });
    ASSERT_NE(e, entries.got.end()) << "not listed";
    const Recoverability& r = e->recoverability;
    EXPECT_STREQ(RecoverStateKey(r.state), state.c_str());
    EXPECT_EQ(r.overwrittenBytes, std::stoull(Tag(t, "overwritten", "0")));
    EXPECT_EQ(r.sequenceSkipped, t.Tagged("skipped"));
    EXPECT_EQ(r.ranOffEnd, t.Tagged("ranoff"));
    EXPECT_EQ(rig.drive.JudgeEntry(e->firstCluster, e->size, e->isDirectory), r);
    // The runs recovery reads: as many clusters as the size needs, unless
    // they run off the volume; a step over clusters in use where skipped.
    const auto runs = rig.drive.EntryRuns(e->firstCluster, e->size, e->isDirectory);
    uint64_t clusters = 0;
    for (const auto& run : runs) clusters += run.count;
    const uint64_t needed = (e->size + rig.drive.BytesPerCluster() - 1) / rig.drive.BytesPerCluster();
    EXPECT_EQ(clusters < needed, r.ranOffEnd);
    EXPECT_EQ(runs.size() > 1, r.sequenceSkipped);
    ++checked;
  }
  EXPECT_EQ(checked, 5);
}

// Every file row of a deep scan: recovery writes the bytes its runs hold
// (the clusters `show` names), and where the file's data is intact those
// are the bytes written.
TEST_P(FixtureScanTest, RowsRecoverTheBytesOfTheirRuns) {
  Entries entries;
  FolderTable folders;
  rig_.drive.ScanDirectories(entries, folders);
  rig_.drive.ScanFreeClusters(entries);
  int intact = 0;
  for (const FatEntry& e : entries.got) {
    if (e.isDirectory) continue;
    SCOPED_TRACE(PathOf(folders, e.parent) + "\\" + e.name);
    MemorySink sink;
    const Result copied = rig_.drive.CopyClusters(sink, e.firstCluster, e.size, nullptr);
    const auto runs = rig_.drive.EntryRuns(e.firstCluster, e.size, false);
    std::vector<uint8_t> held;
    for (const ClusterRun& run : runs) {
      const auto bytes = ReadAt(image_, ClusterOffset(static_cast<uint32_t>(run.first)),
                                static_cast<size_t>(run.count * rig_.drive.BytesPerCluster()));
      held.insert(held.end(), bytes.begin(), bytes.end());
    }
    held.resize(std::min<size_t>(held.size(), e.size));
    EXPECT_EQ(sink.bytes(), held);
    EXPECT_EQ(copied == kOk, held.size() == e.size);
    const auto t = std::find_if(truth_.begin(), truth_.end(), [&](const TruthRow& x) {
      if (x.state != "deleted" || x.kind != "file" || x.size != e.size || ShownName(x) != e.name) return false;
      return e.inFreeCluster ? x.Tagged("orphan") : LowerCase("X:\\" + PathOf(folders, e.parent)) == LowerCase(FolderOf(x.path));
    });
    if (t == truth_.end() || t->Tagged("reused") || t->Tagged("partly-overwritten") || t->Tagged("fragmented")) continue;
    Sha256 sha;
    sha.Update(sink.bytes().data(), sink.bytes().size());
    EXPECT_EQ(sha.FinishHex(), t->sha256);
    ++intact;
  }
  EXPECT_GT(intact, 0);
}

}  // namespace
}  // namespace tovane::test
