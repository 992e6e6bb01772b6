// The found entry as a value: every kind of key packs into the store's
// numbers and back, the store gives back what was appended (while another
// thread reads), folders make their paths once and refuse to loop, and
// times read as ISO 8601 and as what recovery restores.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "found/found_store.h"

namespace tovane {
namespace {

const EntryKey kKeys[] = {
    NtfsRecordKey{4000000000ull, 7},
    NtfsFoundRecordKey{0x123456789ull, 3, 77},
    FatEntryKey{0x0FFFFFF5, 0x1234567800ull, 99, 21},
    FatFreeSlotKey{20, 5, 480, 3},
    ExfatSetKey{300, 7, 96, true},
    ContentKey{1ull << 40, 5000000000ull},
    FormerEntryKey{3, 11, (1ull << 47) + 12, 15, 0x83, 13},
    FormerEntryKey{5, 1ull << 40, 0, 12, 10, 0xFFFFFFFF},
};

TEST(EntryKeyTest, EveryKindPacksAndUnpacksWhole) {
  for (const EntryKey& key : kKeys) {
    SCOPED_TRACE(EntryKindName(KindOf(key)));
    EntryKey back;
    ASSERT_TRUE(Unpack(Pack(key), &back));
    EXPECT_EQ(back, key);
  }
  EntryKey untouched;
  EXPECT_FALSE(Unpack(PackedKey{static_cast<EntryKind>(200), 1, 2, 3, 4}, &untouched));
  EXPECT_FALSE(Unpack(PackedKey{EntryKind::FormerEntry, 1, 2, 3, 256}, &untouched));
}

FoundEntry Numbered(size_t n) {
  FoundEntry e;
  e.key = kKeys[n % std::size(kKeys)];
  e.parent = kRootFolder;
  e.name = "entry " + std::to_string(n);
  e.size = n * 1000;
  e.isFolder = n % 5 == 0;
  e.times.modified = FoundTime::FromFileTime(133000000000000000ull + n);
  if (n % 2) e.times.created = FoundTime::FromDos(0x56E4, 0x4A60, static_cast<uint8_t>(n % 200), 0x80 | 36);
  e.attributes = static_cast<uint32_t>(n & 0x3F);
  e.notes = static_cast<uint8_t>(n % 4);
  if (n % 3 == 1) e.state = {RecoverState::Partial, n, n % 2 == 0, n % 7 == 0, 10 * n + 1};
  e.type = 0;
  return e;
}

void ExpectSame(const FoundEntry& a, const FoundEntry& b) {
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.parent, b.parent);
  EXPECT_EQ(a.self, b.self);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.isFolder, b.isFolder);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.times, b.times);
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.notes, b.notes);
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.type, b.type);
}

TEST(FoundStoreTest, GivesBackWhatWasAppendedRenamedRemovedAndMarked) {
  FoundStore store;
  for (size_t n = 0; n < 50; ++n) ASSERT_EQ(store.Append(Numbered(n)), n);
  for (size_t n = 0; n < 50; ++n) ExpectSame(store.Get(n), Numbered(n));

  // A rename keeps every other field, the times and the state's bytes too.
  store.SetName(4, "renamed, and longer than it was before.txt");
  FoundEntry want = Numbered(4);
  want.name = "renamed, and longer than it was before.txt";
  ExpectSame(store.Get(4), want);

  store.Remove(3);
  store.Remove(3);  // once only
  EXPECT_TRUE(store.Removed(3));
  EXPECT_EQ(store.LiveCount(), 49u);
  EXPECT_EQ(store.Size(), 50u);
  store.SetMarked(7, true);
  EXPECT_TRUE(store.Marked(7));
  EXPECT_FALSE(store.Marked(8));

  // Types are kept once, by name and icon.
  const TypeId text = store.InternType("text", 3);
  EXPECT_EQ(store.InternType("text", 3), text);
  EXPECT_NE(store.InternType("text", 4), text);
  EXPECT_EQ(store.Type(text).name, "text");

  const uint64_t generation = store.Generation();
  store.Clear();
  EXPECT_EQ(store.Size(), 0u);
  EXPECT_NE(store.Generation(), generation);
  EXPECT_EQ(store.Append(Numbered(1)), 0u);
}

TEST(FoundStoreTest, AppendsWhileAnotherThreadReads) {
  constexpr size_t kEntries = 100000;
  FoundStore store;
  std::atomic<bool> done{false};
  std::atomic<size_t> wrong{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      const size_t size = store.Size();
      if (size == 0) continue;
      // The newest entry and one further back, each whole.
      for (const size_t i : {size - 1, size / 2}) {
        const FoundEntry e = store.Get(i);
        if (e.name != Numbered(i).name || e.times != Numbered(i).times || e.state != Numbered(i).state) ++wrong;
        ++reads;
      }
    }
  });
  for (size_t n = 0; n < kEntries; ++n) ASSERT_EQ(store.Append(Numbered(n)), n);
  done = true;
  reader.join();
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(reads, 0u);
  for (size_t n = 0; n < kEntries; n += 997) ExpectSame(store.Get(n), Numbered(n));
}

TEST(FolderTableTest, PathsWithMarkersAndNoLoops) {
  FolderTable folders;
  const FolderMarkers markers{"<unknown>", "<former>", "<content>"};
  const FolderId users = folders.Add(kRootFolder, "Users");
  const FolderId me = folders.Add(users, "me");
  const FolderId lost = folders.Add(kUnknownFolder, "lost");
  const FolderId old = folders.Add(folders.Add(kFormerFolder, "DCIM"), "100CANON");
  // Two folders of one name in one parent are two folders.
  EXPECT_NE(folders.Add(users, "me"), me);
  EXPECT_EQ(folders.Path(kRootFolder, markers), "");
  EXPECT_EQ(folders.Path(me, markers), "Users\\me");
  EXPECT_EQ(folders.Path(kUnknownFolder, markers), "<unknown>");
  EXPECT_EQ(folders.Path(lost, markers), "<unknown>\\lost");
  EXPECT_EQ(folders.Path(old, markers), "<former>\\DCIM\\100CANON");
  EXPECT_TRUE(folders.Within(me, users));
  EXPECT_FALSE(folders.Within(users, me));
  // A parent that is no folder yet cannot make a loop: the folder hangs
  // below the unknown one.
  const FolderId orphan = folders.Add(1000, "orphan");
  EXPECT_EQ(folders.Parent(orphan), kUnknownFolder);
  EXPECT_EQ(folders.Path(orphan, markers), "<unknown>\\orphan");
  folders.Clear();
  EXPECT_EQ(folders.Size(), kFirstNamedFolder);
}

TEST(FoundTimeTest, IsoFormsAndWhatRecoveryRestores) {
  // 2023-07-04 09:05:30 as FAT stores it.
  const uint16_t date = (43 << 9) | (7 << 5) | 4;
  const uint16_t time = (9 << 11) | (5 << 5) | 15;
  const struct {
    FoundTime time;
    const char* iso;
  } cases[] = {
      {FoundTime{}, ""},
      {FoundTime::FromFileTime((1688461530ull + 11644473600ull) * 10000000ull), "2023-07-04T09:05:30Z"},
      {FoundTime::FromFileTime((1688461530ull + 11644473600ull) * 10000000ull + 1234500), "2023-07-04T09:05:30.12345Z"},
      {FoundTime::FromDos(date, time), "2023-07-04T09:05:30"},
      {FoundTime::FromDos(date, time, 150), "2023-07-04T09:05:31.5"},
      {FoundTime::FromDos(date, time, 0, 0x80 | 36), "2023-07-04T09:05:30+09:00"},
      {FoundTime::FromDos(date, time, 0, 0x80 | 0x7C), "2023-07-04T09:05:30-01:00"},
      {FoundTime::FromDos(0, time), ""},                            // month 0: no date
      {FoundTime::FromDos(date, static_cast<uint16_t>(24 << 11)), ""},  // hour 24
  };
  for (const auto& c : cases) EXPECT_EQ(FoundTimeIso(c.time), c.iso) << c.iso;

  // An instant is restored as it is; +09:00 is nine hours before UTC.
  uint64_t utc = 0;
  ASSERT_TRUE(FoundTimeForRestore(FoundTime::FromDos(date, time, 0, 0x80 | 36), &utc));
  EXPECT_EQ(utc, (1688461530ull - 9 * 3600 + 11644473600ull) * 10000000ull);
  EXPECT_FALSE(FoundTimeForRestore(FoundTime{}, &utc));
  EXPECT_FALSE(FoundTimeForRestore(FoundTime::FromDos(0, 0), &utc));
}

}  // namespace
}  // namespace tovane
