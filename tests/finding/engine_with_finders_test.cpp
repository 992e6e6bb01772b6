// The volume's engine with a finder beside it, on a FAT volume mkfs.fat and
// mtools made: the finder runs after the engine's deep scan and only then,
// and each entry is read, copied, wiped and described by whichever found
// it. The finder here lists the first free cluster as a found byte range.

#include <gtest/gtest.h>

#include <vector>

#include "../unit/test_support.h"
#include "finding/registry.h"
#include "found/found_store.h"
#include "platform/data_sink.h"

namespace tovane {
namespace {

using test::FixturePath;

// Stands in for a real finder and counts the calls that reach it, so the test can tell which ones
// were handed on. A `ContentKey` marks an entry as its own: `Scan` puts one on what it reports,
// and `Owns` looks for nothing else.
class FreeClusterFinder : public EntryFinder {
 public:
  FreeClusterFinder(VolumeHandle volume, FileSystemEngine& engine) : volume_(std::move(volume)), engine_(engine) {}

  FinderStage Stage() const override { return FinderStage::Deep; }
  bool Owns(const FoundEntry& entry) const override { return std::holds_alternative<ContentKey>(entry.key); }

  // Walks the map from `Low()` to `High()`, both included, and stops at the first free cluster. A
  // map with none free still gives kOk, just without an entry, so the test has to look at what was
  // collected.
  Result Scan(ScanDepth, ScanContext& context) override {
    ++scans;
    DataArea area;
    if (const Result code = engine_.GetDataArea(&area); code != kOk) return code;
    for (uint64_t c = area.map->Low(); c <= area.map->High(); ++c) {
      if (!area.map->IsFree(c)) continue;
      FoundEntry e;
      // `lowOffset` is the byte where cluster `Low()` starts, so `Low()` comes off the number
      // first. With `Low()` 2 and clusters of 2048 bytes, cluster 5 lies 3 * 2048 = 6144 bytes
      // past `lowOffset`.
      e.key = ContentKey{area.lowOffset + (c - area.map->Low()) * area.clusterBytes, area.clusterBytes};
      e.parent = kUnknownFolder;
      e.name = "first free cluster";
      e.size = area.clusterBytes;
      context.found.OnFound(e);
      return kOk;
    }
    return kOk;
  }
  Result ReadEntry(const FoundEntry& entry, EntryData* data) override {
    data->size = std::get<ContentKey>(entry.key).length;
    return kOk;
  }
  Result CopyData(const FoundEntry& entry, const EntryData&, DataSink& out, Progress*) override {
    // `std::get` throws on any other kind of key, so this may only be called for entries that
    // `Owns` accepts. The same holds for `ReadEntry` and `Describe`.
    const ContentKey& key = std::get<ContentKey>(entry.key);
    std::vector<uint8_t> bytes(key.length);
    // The range is read in one piece, which suits a length of one cluster. A failed read returns
    // before anything goes to `out`.
    if (const Result code = volume_->ReadAt(key.offset, bytes.data(), bytes.size()); code != kOk) return code;
    return out.Write(bytes.data(), bytes.size());
  }
  Result CopyStream(const FoundEntry&, const std::string&, DataSink&) override { return kErrNotSupported; }
  Result BeginWipe(VolumeHandle) override {
    ++wipesBegun;
    return kOk;
  }
  Result WipeEntry(const FoundEntry&, Progress*) override {
    ++wiped;
    return kOk;
  }
  void EndWipe(VolumeHandle) override { ++wipesEnded; }
  Result Describe(const FoundEntry& entry, const FolderMarkers&, EntryDescription* out) override {
    out->places.push_back({"offset", std::get<ContentKey>(entry.key).offset});
    return kOk;
  }

  int scans = 0, wipesBegun = 0, wipesEnded = 0, wiped = 0;

 private:
  VolumeHandle volume_;
  // Not owned: the engine has to be alive whenever `Scan` runs.
  FileSystemEngine& engine_;
};

class Collect : public FoundSink {
 public:
  // Keeps a copy, since the entry passed in may be a local of the scan that reports it.
  void OnFound(FoundEntry& entry) override { entries.push_back(entry); }
  std::vector<FoundEntry> entries;
};

TEST(EngineWithFindersTest, TheFinderRunsWithTheDeepScanAndAnswersForItsOwnEntries) {
  const std::string image = FixturePath("fat16.img");
  VolumeHandle volume;
  ASSERT_EQ(OpenVolume(image, VolumeAccess::ReadOnly, &volume), kOk);
  VolumeProbe probe;
  ASSERT_EQ(ProbeVolume(*volume, &probe), kOk);
  ASSERT_NE(probe.type, nullptr);
  std::unique_ptr<FileSystemEngine> fat;
  ASSERT_EQ(probe.type->open(volume, nullptr, &fat), kOk);
  // Both references are taken before the pointers are moved into `both`. Moving a `unique_ptr`
  // leaves the object where it is, so they stay good for as long as `both` keeps the objects.
  FileSystemEngine& engine = *fat;
  auto finder = std::make_unique<FreeClusterFinder>(volume, engine);
  FreeClusterFinder& beside = *finder;
  std::vector<std::unique_ptr<EntryFinder>> finders;
  finders.push_back(std::move(finder));
  EngineWithFinders both(std::move(fat), std::move(finders));
  EXPECT_EQ(&both.Engine(), &engine);
  EXPECT_EQ(both.Kind(), FileSystemKind::Fat16);

  FoundStore store;
  Collect normal;
  ScanContext normalContext{normal, store.Folders()};
  ASSERT_EQ(both.Scan(ScanDepth::Normal, normalContext), kOk);
  EXPECT_EQ(beside.scans, 0);
  ASSERT_FALSE(normal.entries.empty());

  Collect deep;
  ScanContext deepContext{deep, store.Folders()};
  ASSERT_EQ(both.Scan(ScanDepth::Deep, deepContext), kOk);
  EXPECT_EQ(beside.scans, 1);
  // The engine's entries come first, the finder's after them.
  ASSERT_TRUE(std::holds_alternative<ContentKey>(deep.entries.back().key));
  // Written as `i + 1 < size` to leave out the last entry, the finder's, checked just above.
  for (size_t i = 0; i + 1 < deep.entries.size(); ++i)
    EXPECT_FALSE(std::holds_alternative<ContentKey>(deep.entries[i].key));

  // The finder's entry: its bytes are the cluster's.
  const FoundEntry& range = deep.entries.back();
  const ContentKey key = std::get<ContentKey>(range.key);
  EntryData data;
  ASSERT_EQ(both.ReadEntry(range, &data), kOk);
  MemorySink copied;
  ASSERT_EQ(both.CopyData(range, data, copied, nullptr), kOk);
  // Read straight from the volume at the key's offset, so the expected bytes don't pass through
  // the finder.
  std::vector<uint8_t> direct(key.length);
  ASSERT_EQ(volume->ReadAt(key.offset, direct.data(), direct.size()), kOk);
  EXPECT_EQ(copied.bytes(), direct);
  EntryDescription described;
  ASSERT_EQ(both.Describe(range, {"?", "?", "?"}, &described), kOk);
  ASSERT_EQ(described.places.size(), 1u);
  EXPECT_EQ(described.places[0].second, key.offset);

  // An entry of the file system: the engine's answer, as it gives it alone.
  const FoundEntry& file = normal.entries.front();
  EntryData viaBoth, viaEngine;
  ASSERT_EQ(both.ReadEntry(file, &viaBoth), kOk);
  ASSERT_EQ(engine.ReadEntry(file, &viaEngine), kOk);
  EXPECT_EQ(viaBoth.size, viaEngine.size);
  MemorySink fromBoth, fromEngine;
  ASSERT_EQ(both.CopyData(file, viaBoth, fromBoth, nullptr), kOk);
  ASSERT_EQ(engine.CopyData(file, viaEngine, fromEngine, nullptr), kOk);
  EXPECT_EQ(fromBoth.bytes(), fromEngine.bytes());

  // A wipe begins and ends on the finder too; its entries are its own.
  ASSERT_EQ(both.BeginWipe(volume), kOk);
  // The finder's `WipeEntry` only counts, so this call overwrites nothing in the fixture.
  EXPECT_EQ(both.WipeEntry(range, nullptr), kOk);
  both.EndWipe(volume);
  EXPECT_EQ(beside.wipesBegun, 1);
  EXPECT_EQ(beside.wiped, 1);
  EXPECT_EQ(beside.wipesEnded, 1);
}

}  // namespace
}  // namespace tovane
