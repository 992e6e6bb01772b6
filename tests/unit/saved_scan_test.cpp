// A saved scan gives back the entries, folders and types it kept, and a
// file that is not one (cut short, a count or number changed) is refused
// whole, never half taken.

#include "session/saved_scan.h"

#include <gtest/gtest.h>

namespace tovane {
namespace {

SavedScanHeader Header() {
  SavedScanHeader h;
  h.source = SourceChoice{"D", "/dev/sdb1", false, 1048576, 0};
  h.identity.size = 16777216;
  h.identity.serial = 0x1234ABCD;
  h.identity.bootHash[0] = 0xAA;
  h.identity.bootHash[31] = 0x55;
  h.volume = StoreVolume{"D:\\", FileSystemKind::Fat32};
  return h;
}

void Fill(FoundStore* store) {
  store->SetVolume(Header().volume);
  const FolderId photos = store->Folders().Add(kRootFolder, "写真");
  const FolderId trip = store->Folders().Add(photos, "Trip");
  const TypeId jpeg = store->InternType("JPEG image", 4);
  const TypeId folder = store->InternType("folder", 1);
  FoundEntry a;
  a.key = FatEntryKey{5, 32768 + 64, 3, 2};
  a.parent = photos;
  a.self = trip;
  a.name = "Trip";
  a.isFolder = true;
  a.type = folder;
  store->Append(a);
  FoundEntry b;
  b.key = FatFreeSlotKey{77, 9, 480, 0};
  b.parent = trip;
  b.name = "IMG_0001.JPG";
  b.size = 123456;
  b.times.modified = FoundTime::FromDos(0x56E4, 0x4A60);
  b.times.created = FoundTime::FromDos(0x56E4, 0x4A60, 150);
  b.state = {RecoverState::Partial, 4096, true, true, 126976};
  b.notes = kNoteDataGuessed;
  b.attributes = 0x20;
  b.type = jpeg;
  // Listed where it was before the Recycle Bin took it.
  b.times.deleted = FoundTime::FromFileTime(133500000000000000);
  b.stored = {photos, "$RAB12CD.JPG"};
  store->Append(b);
  // A removed entry is not kept.
  store->Remove(store->Append(b));
}

TEST(SavedScanTest, GivesBackWhatItKept) {
  FoundStore store;
  Fill(&store);
  const std::vector<uint8_t> bytes = WriteSavedScan(Header(), store);

  SavedScanHeader header;
  FoundStore back;
  ASSERT_TRUE(ReadSavedScan(bytes, &header, &back));
  EXPECT_EQ(header.source.devicePath, "/dev/sdb1");
  EXPECT_EQ(header.source.offset, 1048576u);
  EXPECT_EQ(header.identity, Header().identity);
  EXPECT_EQ(back.Volume(), Header().volume);
  ASSERT_EQ(back.Size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const FoundEntry x = store.Get(i);
    const FoundEntry y = back.Get(i);
    EXPECT_EQ(x.key, y.key);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.parent, y.parent);
    EXPECT_EQ(x.self, y.self);
    EXPECT_EQ(x.times, y.times);
    EXPECT_EQ(x.state, y.state);
    EXPECT_EQ(x.notes, y.notes);
    EXPECT_EQ(x.stored, y.stored);
    EXPECT_EQ(back.Type(y.type).name, store.Type(x.type).name);
  }
  EXPECT_EQ(back.Get(1).stored.name, "$RAB12CD.JPG");
  const FolderMarkers markers{"?", "?", "?"};
  EXPECT_EQ(back.Folders().Path(back.Get(1).parent, markers), "写真\\Trip");
}

// A file of the first version (four times, no stored place) is still read.
TEST(SavedScanTest, TheFirstVersionIsStillRead) {
  FoundStore store;
  store.SetVolume(Header().volume);
  FoundEntry e;
  e.key = FatEntryKey{5, 4096, 0, 0};
  e.name = "OLD.TXT";
  e.size = 10;
  e.times.modified = FoundTime::FromDos(0x56E4, 0x4A60);
  store.Append(e);
  std::vector<uint8_t> bytes = WriteSavedScan(Header(), store);
  // The one entry ends in: deleted time (11), attributes to type (27), the
  // stored folder and name length (8), the content facts (21); then the
  // end marker and CRC (12).
  bytes.erase(bytes.end() - 12 - 21, bytes.end() - 12);
  const size_t end = bytes.size() - 12;
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(end - 8), bytes.begin() + static_cast<std::ptrdiff_t>(end));
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(end - 8 - 27 - 11),
              bytes.begin() + static_cast<std::ptrdiff_t>(end - 8 - 27));
  bytes[8] = 1;
  SealSavedScan(&bytes);
  SavedScanHeader header;
  FoundStore back;
  ASSERT_TRUE(ReadSavedScan(bytes, &header, &back));
  EXPECT_EQ(header.version, 1u);
  ASSERT_EQ(back.Size(), 1u);
  EXPECT_EQ(back.Get(0).name, "OLD.TXT");
  EXPECT_EQ(back.Get(0).times, e.times);
  EXPECT_FALSE(back.Get(0).stored.Present());
}

// A file of the second version (no content facts, named folders numbered
// from 3) is still read, its folders where they were.
TEST(SavedScanTest, TheSecondVersionIsStillReadWithItsFolders) {
  FoundStore store;
  store.SetVolume(Header().volume);
  FoundEntry e;
  e.key = FatEntryKey{5, 4096, 0, 0};
  e.parent = store.Folders().Add(kRootFolder, "Trip");
  e.name = "NEW.TXT";
  store.Append(e);
  std::vector<uint8_t> bytes = WriteSavedScan(Header(), store);
  bytes.erase(bytes.end() - 12 - 21, bytes.end() - 12);
  const std::string name = "NEW.TXT";
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(at, bytes.end());
  // parent, self, the name's length, the name
  ASSERT_EQ(*(at - 12), kFirstNamedFolder);
  *(at - 12) = 3;
  bytes[8] = 2;
  SealSavedScan(&bytes);
  SavedScanHeader header;
  FoundStore back;
  ASSERT_TRUE(ReadSavedScan(bytes, &header, &back));
  EXPECT_EQ(header.version, 2u);
  ASSERT_EQ(back.Size(), 1u);
  EXPECT_EQ(back.Folders().Path(back.Get(0).parent, {"?", "?", "?"}), "Trip");
  EXPECT_FALSE(back.Get(0).content.Present());
}

TEST(SavedScanTest, AFileThatIsNoSavedScanIsRefusedWhole) {
  FoundStore store;
  Fill(&store);
  const std::vector<uint8_t> bytes = WriteSavedScan(Header(), store);
  SavedScanHeader header;
  FoundStore back;
  // Cut short anywhere.
  for (size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(ReadSavedScan(std::span<const uint8_t>(bytes).first(length), &header, &back)) << length;
    EXPECT_EQ(back.Size(), 0u);
  }
  // Any byte changed is damage the CRC shows, in the header too.
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<uint8_t> changed = bytes;
    changed[at] ^= 0x01;
    EXPECT_FALSE(ReadSavedScan(changed, &header, &back)) << at;
    EXPECT_FALSE(ReadSavedScanHeader(changed, &header)) << at;
  }
  // Any byte changed under a CRC made to match, as a hostile file would:
  // read whole and right, or refused; never a crash or a folder or type
  // that is not there.
  for (size_t at = 0; at + 4 < bytes.size(); ++at) {
    for (const uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}}) {
      std::vector<uint8_t> changed = bytes;
      changed[at] = value;
      SealSavedScan(&changed);
      if (!ReadSavedScan(changed, &header, &back)) continue;
      const FoundStore::Reader rows = back.Read();
      for (size_t i = 0; i < rows.Size(); ++i) {
        EXPECT_LT(rows.Parent(i), back.Folders().Size()) << at;
        EXPECT_LT(rows.TypeOf(i), rows.TypeCount()) << at;
      }
    }
  }
  std::vector<uint8_t> wrongVersion = bytes;
  wrongVersion[8] = 4;
  SealSavedScan(&wrongVersion);
  EXPECT_FALSE(ReadSavedScanHeader(wrongVersion, &header));
  // Bytes after the end marker, under a CRC that covers them.
  std::vector<uint8_t> trailing = bytes;
  trailing.insert(trailing.end() - 4, uint8_t{0});
  SealSavedScan(&trailing);
  EXPECT_FALSE(ReadSavedScan(trailing, &header, &back));
}

}  // namespace
}  // namespace tovane
