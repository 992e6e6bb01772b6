// Damaged and looping volumes, laid out byte by byte, run through the
// commands as the window runs them: Scan (and where it matters the slower
// scan), then Recovery of every row. Each must end with the rows that can be
// listed, a message for what cannot be had, and the recovered files that
// the volume really holds; what keeps each one bounded is a limit in the
// engines (a loop seen, a walk cut off, a read past the volume refused),
// which these volumes reach.
//
// The engines' own tests cover the same damage at their level:
// tests/fat/directory_scan_test.cpp (HostileTreeTest: loops and depth),
// tests/fat/load_fat_test.cpp (boot sectors that describe no volume),
// tests/ntfs/mft_record_test.cpp (broken attribute headers),
// tests/ntfs/ntfs_drive_test.cpp (ParentPaths, BrokenRunListsStayInsideTheVolume).

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "command_rig.h"
#include "fat_image_builder.h"
#include "hand_built_ntfs.h"
#include "platform/result_codes.h"

namespace tovane::test {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;  // name, folder
using Files = std::map<std::string, std::vector<uint8_t>>;      // path below the destination, bytes

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 9));
  return out;
}
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct HostileCase {
  const char* what;
  std::function<std::vector<uint8_t>()> image;
  bool deep;               // take the offer of the slower scan
  Rows rows;               // as listed, in order
  std::vector<std::string> scanMessages;
  Files recovered;         // every file recovery writes, nothing else
  std::vector<std::string> recoveryMessages;
};

// What the user was told, the offers of a slower scan left out.
std::vector<std::string> Told(ScriptedMessages& messages, size_t from) {
  std::vector<std::string> texts;
  const auto shown = messages.Shown();
  for (size_t i = from; i < shown.size(); ++i)
    if (shown[i].caption != "Tovane" && shown[i].text != UiString(kStrRecoveryDone)) texts.push_back(shown[i].text);
  return texts;
}

Files FilesBelow(const std::filesystem::path& root) {
  Files files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::u8string below = std::filesystem::relative(entry.path(), root).generic_u8string();
    files[std::string(below.begin(), below.end())] = ReadAll(PathText(entry.path()));
  }
  return files;
}

void ScanAndRecover(const HostileCase& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  const std::string image = dir.file("volume.img");
  const auto bytes = c.image();
  std::ofstream(U8Path(image), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  CommandRig rig(image);
  rig.messages->SetDefault(c.deep ? Answer::Ok : Answer::Cancel);
  rig.Scan();
  Rows rows;
  for (const auto& r : rig.list.Rows()) rows.emplace_back(r.cells[kColName], r.cells[kColFolder]);
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(Told(*rig.messages, 0), c.scanMessages);
  EXPECT_EQ(rig.scanButton.Caption(), UiString(kStrScan));
  if (rows.empty()) return;

  const size_t before = rig.messages->Shown().size();
  const std::string out = dir.file("out");
  std::filesystem::create_directories(U8Path(out));
  rig.list.SelectAll();
  rig.folders.Queue(out);
  rig.messages->SetDefault(Answer::Ok);  // replace a file a folder already brought
  EXPECT_EQ(rig.Recover(), 0) << "the run reaches its end";
  EXPECT_TRUE(rig.messages->WasShown(UiString(kStrRecoveryDone)));
  EXPECT_EQ(Told(*rig.messages, before), c.recoveryMessages);
  EXPECT_EQ(FilesBelow(U8Path(out)), c.recovered);
}

// ---- NTFS ------------------------------------------------------------------

const std::string kUnknown = UiString(kStrUnknown);

std::vector<uint8_t> MftPastTheVolume() {
  ImageBuilder image;  // 512 clusters of 4096 bytes, the MFT's 64 records at cluster 16
  // The MFT's first half where it is; its second half claimed at a cluster
  // far past the volume's end, while its records still lie behind the first.
  RecordBuilder::NonResidentSpec data;
  data.runList = RunList({{8, 16}, {8, int64_t{1} << 32}});
  data.allocated = 16 * 4096;
  data.dataSize = 64 * 1024;
  data.highestVcn = 15;
  image.SetRecord(0, RecordBuilder().Flags(1).FileName(5, "$MFT", 3, 6).NonResidentData(data).Build());
  image.SetRecord(20, image.DeletedFile(5, "first half.txt", Bytes("reachable")));
  image.SetRecord(40, image.DeletedFile(5, "second half.txt", Bytes("only by the full scan")));
  return image.bytes();
}

std::vector<uint8_t> BrokenAttributeLengths() {
  ImageBuilder image;
  std::vector<uint8_t> zeroLength(24, 0);
  StoreU32(&zeroLength[0], 0x80);  // a $DATA header whose length is 0
  std::vector<uint8_t> pastTheEnd(24, 0);
  StoreU32(&pastTheEnd[0], 0x30);
  StoreU32(&pastTheEnd[4], 0x10000);  // a $FILE_NAME longer than the record
  image.SetRecord(16, image.DeletedFile(5, "before.txt", Bytes("one")));
  image.SetRecord(17, RecordBuilder()
                          .StandardInformation(1, 2, 3, 4, 0x20)
                          .FileName(5, "zero after data.txt")
                          .ResidentData(Bytes("kept"))
                          .Raw(zeroLength)
                          .ResidentData(Bytes("never reached"), "s")
                          .Build());
  image.SetRecord(18, RecordBuilder().StandardInformation(1, 2, 3, 4, 0x20).Raw(pastTheEnd).Build());
  image.SetRecord(19, RecordBuilder().StandardInformation(1, 2, 3, 4, 0x20).Raw(zeroLength).Build());
  image.SetRecord(20, image.DeletedFile(5, "after.txt", Bytes("two")));
  return image.bytes();
}

std::vector<uint8_t> ParentCycle() {
  ImageBuilder image;
  image.SetRecord(20, image.Folder(21, "x"));
  image.SetRecord(21, image.Folder(20, "y"));
  image.SetRecord(22, image.DeletedFile(20, "in cycle.txt", Bytes("cycle")));
  return image.bytes();
}

std::vector<uint8_t> DataClaimingATebibyte() {
  ImageBuilder image;
  image.WriteClusters(300, Pattern(4096, 7));
  RecordBuilder::NonResidentSpec huge;
  huge.runList = RunList({{1, 300}});
  huge.allocated = huge.dataSize = uint64_t{1} << 40;
  huge.highestVcn = (uint64_t{1} << 28) - 1;
  image.SetRecord(16, RecordBuilder()
                          .StandardInformation(1, 2, 3, 4, 0x20)
                          .FileName(5, "claims 1 TiB.bin")
                          .NonResidentData(huge)
                          .Build());
  image.SetRecord(17, image.DeletedFile(5, "after.txt", Bytes("next")));
  return image.bytes();
}

std::vector<uint8_t> AttributeListNamingItself() {
  ImageBuilder image;
  image.WriteClusters(310, Pattern(2 * 4096, 3));
  auto list = [](uint64_t record) {
    const uint64_t reference = record | (uint64_t{1} << 48);  // sequence number 1
    return AttributeList({{0x10, 0, reference}, {0x30, 0, reference}, {0x80, 0, reference}, {0x80, 2, reference}});
  };
  // Its own name and first extent; the list puts the second extent (VCN 2)
  // in the record itself too, where there is none.
  RecordBuilder::NonResidentSpec first;
  first.runList = RunList({{2, 310}});
  first.allocated = 4 * 4096;
  first.dataSize = 3 * 4096 + 100;
  first.highestVcn = 1;
  image.SetRecord(16, RecordBuilder()
                          .StandardInformation(1, 2, 3, 4, 0x20)
                          .Resident(0x20, list(16))
                          .FileName(5, "self-listed.bin")
                          .NonResidentData(first)
                          .Build());
  // Nothing but the list: name and data only in "itself".
  image.SetRecord(17, RecordBuilder().StandardInformation(1, 2, 3, 4, 0x20).Resident(0x20, list(17)).Build());
  return image.bytes();
}

TEST(HostileVolumeTest, Ntfs) {
  const std::string incomplete = ResultText(kResultDataIncomplete);
  const auto tebibyte = Pattern(4096, 7);
  const auto selfListed = Pattern(2 * 4096, 3);
  const HostileCase cases[] = {
      {"MFT whose run list points past the volume", MftPastTheVolume, false,
       {{"first half.txt", "X:\\"}},
       {UiFormat(kStrMftRecordsUnreadable, {"32"})},
       {{"first half.txt", Bytes("reachable")}},
       {}},
      {"... and the full scan finds the records the MFT no longer reaches", MftPastTheVolume, true,
       {{"first half.txt", "X:\\" + kUnknown}, {"second half.txt", "X:\\" + kUnknown}},
       {UiFormat(kStrMftRecordsUnreadable, {"32"})},
       {{"first half.txt", Bytes("reachable")}, {"second half.txt", Bytes("only by the full scan")}},
       {}},
      {"attributes of length 0 and past the record's end", BrokenAttributeLengths, false,
       {{"before.txt", "X:\\"}, {"zero after data.txt", "X:\\"}, {"after.txt", "X:\\"}},
       {},
       {{"before.txt", Bytes("one")}, {"zero after data.txt", Bytes("kept")}, {"after.txt", Bytes("two")}},
       {}},
      // Each walk stops where it comes back to a folder it has passed; the
      // folders' own texts then name no folder row, so the file comes out
      // once, by itself.
      // Each folder holds what names it as its parent, the other folder
      // too: each chosen folder's tree comes out once, the cycle cut where
      // it comes round.
      {"parent chain that cycles through deleted folders", ParentCycle, false,
       {{"x", "X:\\" + kUnknown + "\\x\\y"}, {"y", "X:\\" + kUnknown + "\\y\\x"},
        {"in cycle.txt", "X:\\" + kUnknown + "\\y\\x"}},
       {},
       {{"in cycle.txt", Bytes("cycle")}, {"x/in cycle.txt", Bytes("cycle")}, {"y/x/in cycle.txt", Bytes("cycle")}},
       {}},
      {"$DATA claiming 1 TiB over one cluster", DataClaimingATebibyte, false,
       {{"claims 1 TiB.bin", "X:\\"}, {"after.txt", "X:\\"}},
       {},
       {{"claims 1 TiB.bin", tebibyte}, {"after.txt", Bytes("next")}},
       {incomplete, "claims 1 TiB.bin failed!!"}},
      {"$ATTRIBUTE_LIST that names its own record", AttributeListNamingItself, false,
       {{"self-listed.bin", "X:\\"}},
       {},
       {{"self-listed.bin", selfListed}},
       {incomplete, "self-listed.bin failed!!"}},
  };
  for (const auto& c : cases) ScanAndRecover(c);
}

// ---- FAT -------------------------------------------------------------------

constexpr uint32_t kRoot = FatImageBuilder::kRoot;

Slot DeletedFile(const std::string& name11, uint32_t cluster, uint32_t size) {
  return Slot{name11, kAttrArchive, cluster, size, "", true};
}
Slot LiveFolder(const std::string& name11, uint32_t cluster) {
  return Slot{name11, kAttrDirectory, cluster, 0, "", false};
}
// Deleted empty files, never listed, that keep a folder going to its next
// cluster.
void Fill(FatImageBuilder& b, uint32_t dir, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) b.Put(dir, i, DeletedFile("FILLER  TXT", 0, 0));
}
void Data(FatImageBuilder& b, uint32_t cluster, const std::vector<uint8_t>& bytes) {
  std::copy(bytes.begin(), bytes.end(), b.bytes().begin() + static_cast<ptrdiff_t>(b.ClusterOffset(cluster)));
}

std::vector<uint8_t> FatChainThatLoops() {
  FatImageBuilder b({FatType::Fat32, 200});
  b.Put(kRoot, 0, LiveFolder("LOOP       ", 10));
  b.SetFat(10, 11);
  b.SetFat(11, 12);
  b.SetFat(12, 10);
  b.Dots(10, 0);
  Fill(b, 10, 2, 16);
  Fill(b, 11, 0, 16);
  b.Put(12, 0, DeletedFile("_HIRD   TXT", 20, 1000));
  Data(b, 20, Pattern(1024, 1));
  return b.bytes();
}

std::vector<uint8_t> FatSubfolderIsItsParent() {
  FatImageBuilder b({FatType::Fat16, 200});
  b.Put(kRoot, 0, LiveFolder("A          ", 10));
  b.Chain({10});
  b.Dots(10, 0);
  b.Put(10, 2, LiveFolder("BACK       ", 10));
  b.Put(10, 3, DeletedFile("_ILE    TXT", 20, 10));
  Data(b, 20, Bytes("0123456789"));
  return b.bytes();
}

std::vector<uint8_t> FatDirectoryChainedToItself() {
  FatImageBuilder b({FatType::Fat12, 200});
  b.Put(kRoot, 0, LiveFolder("SELF       ", 10));
  b.SetFat(10, 10);
  b.Dots(10, 0);
  b.Put(10, 2, DeletedFile("_NSIDE  TXT", 20, 600));
  Data(b, 20, Pattern(600, 9));
  return b.bytes();
}

std::vector<uint8_t> FatBoot(void (*damage)(uint8_t*)) {
  FatImageBuilder b({FatType::Fat16, 200});
  b.Put(kRoot, 0, DeletedFile("_ILE    TXT", 20, 10));
  damage(b.bytes().data());
  return b.bytes();
}

TEST(HostileVolumeTest, Fat) {
  const std::vector<std::string> unknownFs = {UiString(kStrUnknownFs)};
  const auto third = Pattern(1024, 1);
  const HostileCase cases[] = {
      {"cluster chain that loops", FatChainThatLoops, false,
       {{"$HIRD.TXT", "X:\\LOOP"}}, {},
       {{"$HIRD.TXT", std::vector<uint8_t>(third.begin(), third.begin() + 1000)}}, {}},
      {"subfolder whose first cluster is its parent's", FatSubfolderIsItsParent, false,
       {{"$ILE.TXT", "X:\\A"}}, {},
       {{"$ILE.TXT", Bytes("0123456789")}}, {}},
      {"directory cluster chained to itself", FatDirectoryChainedToItself, false,
       {{"$NSIDE.TXT", "X:\\SELF"}}, {},
       {{"$NSIDE.TXT", Pattern(600, 9)}}, {}},
      {"0 bytes per sector", [] { return FatBoot([](uint8_t* b) { StoreU16(b + kBpbBytesPerSector, 0); }); }, false,
       {}, unknownFs, {}, {}},
      {"0 sectors per cluster", [] { return FatBoot([](uint8_t* b) { b[kBpbSectorsPerCluster] = 0; }); }, false,
       {}, unknownFs, {}, {}},
      {"FAT larger than the volume", [] { return FatBoot([](uint8_t* b) { StoreU16(b + kBpbFatSize16, 60000); }); },
       false, {}, unknownFs, {}, {}},
  };
  for (const auto& c : cases) ScanAndRecover(c);
}

}  // namespace
}  // namespace tovane::test
