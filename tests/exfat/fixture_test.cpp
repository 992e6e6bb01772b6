// The exFAT engine on volumes made by mkfs.exfat and exfat-fuse: what the
// scans list against what the fixture script deleted, recovered bytes
// against its hashes, times against what it wrote, and the wipe on a copy
// checked by fsck.exfat and The Sleuth Kit.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "../unit/test_support.h"
#include "exfat/exfat_time.h"
#include "exfat_rig.h"
#include "platform/data_sink.h"
#include "platform/sha256.h"

namespace tovane::test {
namespace {

// "A/B/c" to the folder "A\B" and the name "c".
std::pair<std::string, std::string> Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string folder = path.substr(1, slash == 0 ? 0 : slash - 1);
  for (char& c : folder)
    if (c == '/') c = '\\';
  return {folder, path.substr(slash + 1)};
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  Sha256 sha;
  sha.Update(bytes.data(), bytes.size());
  return sha.FinishHex();
}

// The value of a "key=value" tag.
std::string TagValue(const TruthRow& t, const std::string& key) {
  std::stringstream s(t.notes);
  for (std::string tag; std::getline(s, tag, ',');)
    if (tag.rfind(key + "=", 0) == 0) return tag.substr(key.size() + 1);
  return {};
}

// "YYYY-MM-DDThh:mm:ss.cc[+hh:mm]" to a UTC file time (with an offset) or
// to the local fields and 100 ns ticks (without).
struct WrittenTime {
  CalendarTime fields;
  uint32_t ticks = 0;
  bool hasOffset = false;
  int offsetMinutes = 0;
};
WrittenTime ParseWritten(const std::string& text) {
  WrittenTime w;
  int centis = 0;
  std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%d", &w.fields.year, &w.fields.month, &w.fields.day, &w.fields.hour,
              &w.fields.minute, &w.fields.second, &centis);
  w.ticks = static_cast<uint32_t>(centis) * 100000;
  if (text.size() > 22) {
    w.hasOffset = true;
    const int h = std::stoi(text.substr(23, 2));
    const int m = std::stoi(text.substr(26, 2));
    w.offsetMinutes = (text[22] == '-' ? -1 : 1) * (h * 60 + m);
  }
  return w;
}

class ExfatFixtureTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    image_ = FixturePath(GetParam());
    ASSERT_TRUE(std::filesystem::exists(U8Path(image_))) << image_;
    VolumeHandle volume;
    ASSERT_EQ(OpenVolume(image_, VolumeAccess::ReadOnly, &volume), kOk);
    rig_ = std::make_unique<ExfatRig>(volume);
    ASSERT_EQ(rig_->volume.Load(), kOk);
    truth_ = ReadTruth(GetParam());
  }

  const TruthRow* Truth(const ExfatFound& e) const {
    for (const auto& t : truth_) {
      const auto [folder, name] = Split(t.path);
      if (name == e.name && (e.folderUnknown || folder == e.folder)) return &t;
    }
    return nullptr;
  }

  std::string image_;
  std::unique_ptr<ExfatRig> rig_;
  std::vector<TruthRow> truth_;
};

INSTANTIATE_TEST_SUITE_P(Volumes, ExfatFixtureTest,
                         ::testing::Values("exfat-4k.img", "exfat-512.img", "exfat-128k.img", "exfat-4kn.img"),
                         [](const auto& param) {
                           std::string name = std::string(param.param).substr(0, std::string(param.param).size() - 4);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST_P(ExfatFixtureTest, DirectoryScanListsWhatWasDeleted) {
  const auto entries = rig_->Scan();
  EXPECT_TRUE(rig_->Texts().empty());
  std::multiset<std::pair<std::string, std::string>> listed, expected;
  for (const auto& e : entries) listed.insert({e.folder, e.name});
  for (const auto& t : truth_)
    if (t.state == "deleted" && !t.Tagged("orphan") && (t.kind == "dir" || t.size > 0)) expected.insert(Split(t.path));
  EXPECT_EQ(listed, expected);
  // A set past the end of a folder that shrank is listed with its whole
  // name, its tail found in a free cluster; one whose checksum fails too.
  for (const auto& e : entries) {
    EXPECT_EQ(e.checksumOk, !Truth(e)->Tagged("entry-damaged")) << e.name;
    EXPECT_EQ(e.inUse, Truth(e)->Tagged("livein-deleted")) << e.name;
  }
}

// The clusters EntryRuns names (what `show` draws) are the ones recovery
// reads, whichever way it finds the data, a surviving FAT chain too: their
// bytes up to the valid data length, then zeros, are what CopyData writes.
TEST_P(ExfatFixtureTest, RunsHoldTheBytesRecoveryWrites) {
  auto entries = rig_->Scan();
  const auto orphans = rig_->ScanFree();
  entries.insert(entries.end(), orphans.begin(), orphans.end());
  std::ifstream image(U8Path(image_), std::ios::binary);
  const uint64_t clusterBytes = rig_->volume.BytesPerCluster();
  int chains = 0;
  for (const auto& e : entries) {
    if (e.isDirectory) continue;
    SCOPED_TRACE(e.name);
    MemorySink sink;
    ExfatDataRule rule{};
    ASSERT_EQ(rig_->volume.CopyData(e, sink, nullptr, &rule), kOk);
    std::vector<uint8_t> held;
    for (const ClusterRun& run : rig_->volume.EntryRuns(e)) {
      std::vector<uint8_t> bytes(static_cast<size_t>(run.count * clusterBytes));
      image.seekg(static_cast<std::streamoff>(rig_->volume.ClusterOffset(static_cast<uint32_t>(run.first))));
      image.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      held.insert(held.end(), bytes.begin(), bytes.end());
    }
    held.resize(static_cast<size_t>(std::min(e.validDataLength, e.dataLength)));
    held.resize(static_cast<size_t>(e.dataLength), 0);
    EXPECT_EQ(sink.bytes() == held, true);
    if (rule == ExfatDataRule::FatChain) {
      ++chains;
      for (const ClusterRun& run : rig_->volume.EntryRuns(e))
        for (uint64_t c = run.first; c < run.first + run.count; ++c) EXPECT_TRUE(rig_->volume.IsFree(c)) << c;
    }
  }
  if (std::string(GetParam()) == "exfat-4k.img") {
    EXPECT_EQ(chains, 2);
  }
}

TEST_P(ExfatFixtureTest, RecoveredBytesMatchWhatWasWritten) {
  auto entries = rig_->Scan();
  const auto orphans = rig_->ScanFree();
  entries.insert(entries.end(), orphans.begin(), orphans.end());
  int files = 0;
  for (const auto& e : entries) {
    const TruthRow* t = Truth(e);
    ASSERT_NE(t, nullptr) << e.name;
    EXPECT_EQ(e.isDirectory, t->kind == "dir") << e.name;
    // The keys lead back to the same set, long after the scan.
    ExfatEntry again;
    ASSERT_EQ(rig_->volume.ReadEntrySet(e.setCluster, e.setOffset, &again), kOk) << e.name;
    EXPECT_EQ(again.name, e.name);
    EXPECT_EQ(again.firstCluster, e.firstCluster);
    EXPECT_EQ(again.dataLength, e.dataLength);
    EXPECT_EQ(again.validDataLength, e.validDataLength);
    EXPECT_EQ(again.modified, e.modified);
    if (e.isDirectory) continue;
    MemorySink sink;
    ExfatDataRule rule{};
    ASSERT_EQ(rig_->volume.CopyData(again, sink, &rig_->progress, &rule), kOk) << e.name;
    EXPECT_EQ(sink.bytes().size(), t->size) << e.name;
    EXPECT_EQ(Hex(sink.bytes()), t->sha256) << e.name;
    const ExfatDataRule want = t->Tagged("fatchain")     ? ExfatDataRule::FatChain
                               : t->Tagged("fragmented") ? ExfatDataRule::NextFree
                                                         : ExfatDataRule::Contiguous;
    EXPECT_EQ(rule, want) << e.name;
    ++files;
  }
  EXPECT_GT(files, 3);
}

TEST_P(ExfatFixtureTest, FreeClusterScanFindsTheOrphansAlone) {
  rig_->Scan();
  const auto orphans = rig_->ScanFree();
  std::set<std::string> found, expected;
  for (const auto& e : orphans) {
    EXPECT_TRUE(e.folderUnknown);
    EXPECT_TRUE(e.folder.empty());
    EXPECT_TRUE(rig_->volume.IsFree(e.setCluster));
    found.insert(e.name);
  }
  for (const auto& t : truth_)
    if (t.Tagged("orphan") && !t.Tagged("slot-reused")) expected.insert(Split(t.path).second);
  EXPECT_EQ(found, expected);
}

TEST_P(ExfatFixtureTest, TimesAreThoseWritten) {
  int checked = 0;
  for (const auto& e : rig_->Scan()) {
    const TruthRow* t = Truth(e);
    for (const auto& [key, stamp] : {std::pair<std::string, ExfatStamp>{"ctime", e.created}, {"mtime", e.modified},
                                     {"atime", e.accessed}}) {
      const std::string text = TagValue(*t, key);
      if (text.empty()) continue;
      const WrittenTime w = ParseWritten(text);
      ExfatShownTime shown;
      ASSERT_TRUE(ExfatStampForDisplay(stamp, &shown)) << e.name << " " << key;
      EXPECT_EQ(shown.utc, w.hasOffset) << e.name << " " << key;
      EXPECT_EQ(shown.stored.year, w.fields.year);
      EXPECT_EQ(shown.stored.month, w.fields.month);
      EXPECT_EQ(shown.stored.day, w.fields.day);
      EXPECT_EQ(shown.stored.hour, w.fields.hour);
      EXPECT_EQ(shown.stored.minute, w.fields.minute);
      EXPECT_EQ(shown.stored.second, w.fields.second) << e.name << " " << key;
      uint64_t fileTime = 0;
      ASSERT_TRUE(ExfatStampToFileTime(stamp, &fileTime));
      if (w.hasOffset) {
        EXPECT_EQ(ExfatOffsetMinutes(stamp), w.offsetMinutes) << e.name << " " << key;
        // The instant: the local fields, less the offset.
        const int64_t unix = UnixSeconds(w.fields.year, w.fields.month, w.fields.day, w.fields.hour, w.fields.minute,
                                         w.fields.second) -
                             int64_t{w.offsetMinutes} * 60;
        EXPECT_EQ(fileTime, static_cast<uint64_t>(unix + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond + w.ticks)
            << e.name << " " << key;
      } else {
        uint64_t local = 0;
        ASSERT_TRUE(LocalToFileTime(w.fields, &local));
        EXPECT_EQ(fileTime, local + w.ticks) << e.name << " " << key;
      }
      ++checked;
    }
  }
  if (std::string(GetParam()) == "exfat-4k.img") {
    EXPECT_EQ(checked, 4);
  }
}

#ifndef _WIN32
// "PATH" of every deleted entry The Sleuth Kit lists.
std::set<std::string> FlsDeleted(const std::string& image) {
  std::set<std::string> paths;
  std::istringstream lines(RunCommand("fls -r -d -p -f exfat " + Quote(image) + " 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) paths.insert(line.substr(tab + 1));
  }
  return paths;
}

TEST_P(ExfatFixtureTest, EveryRowIsADeletedEntryOfTheSleuthKit) {
  const auto fls = FlsDeleted(image_);
  ASSERT_FALSE(fls.empty());
  auto entries = rig_->Scan();
  const auto orphans = rig_->ScanFree();
  entries.insert(entries.end(), orphans.begin(), orphans.end());
  for (const auto& e : entries) {
    // TSK cuts the name of a set that runs over the end of a folder cluster.
    if (Truth(e)->Tagged("crosscluster")) continue;
    std::string path = e.folderUnknown ? "$OrphanFiles/" + e.name : FullName(e);
    for (char& c : path)
      if (c == '\\') c = '/';
    EXPECT_TRUE(fls.count(path)) << path;
  }
}

TEST_P(ExfatFixtureTest, WipeLeavesAVolumeThatChecksCleanAndLiveFilesAsTheyWere) {
  TempDir dir;
  const std::string copy = CopyFixture(dir, GetParam());
  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(copy, VolumeAccess::ReadWrite, &volume), kOk);
  ExfatRig rig(volume);
  ASSERT_EQ(rig.volume.Load(), kOk);
  auto entries = rig.Scan();
  const auto orphans = rig.ScanFree();
  entries.insert(entries.end(), orphans.begin(), orphans.end());
  ASSERT_FALSE(entries.empty());
  // Children before their folders, as a wipe of a whole tree goes: a
  // folder's wipe zeroes its own clusters, which hold its children's sets.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    EXPECT_EQ(rig.volume.WipeEntrySet(it->firstCluster, it->setCluster, it->setOffset, nullptr), kOk) << it->name;
  volume.reset();

  const std::string fsck = RunCommand("fsck.exfat -n " + Quote(copy) + " 2>&1; echo exit=$?");
  EXPECT_NE(fsck.find("exit=0"), std::string::npos) << fsck;

  VolumeHandle again;
  ASSERT_EQ(OpenVolume(copy, VolumeAccess::ReadOnly, &again), kOk);
  ExfatRig after(again);
  ASSERT_EQ(after.volume.Load(), kOk);
  EXPECT_TRUE(after.Scan().empty());
  EXPECT_TRUE(after.ScanFree().empty());

  // Every live file reads back as written (The Sleuth Kit's copy of it).
  const std::string out = dir.file("live");
  RunCommand("tsk_recover -a -f exfat " + Quote(copy) + " " + Quote(out) + " >/dev/null 2>&1");
  int live = 0;
  for (const auto& t : truth_) {
    if (t.state != "live" || t.kind != "file" || t.size == 0) continue;
    EXPECT_EQ(Hex(ReadAll(out + t.path)), t.sha256) << t.path;
    ++live;
  }
  EXPECT_GT(live, 0);
}
#endif

}  // namespace
}  // namespace tovane::test
