// A FAT12, FAT16 or FAT32 volume: the input is the start of the volume
// (boot sector, FATs, root, some clusters), the rest of a 4 MiB volume reads
// as zeros. The drive loads its FAT, runs the directory scan and the
// free-cluster scan into found entries as the session does, and every file
// is recovered into a counting destination as the FAT recovery copies it.

#include <vector>

#include "ui/event_messages.h"
#include "fat/fat_drive.h"
#include "fuzz_support.h"
#include "platform/text.h"
#include "fat/fat_file_system.h"
#include "ui/memory_ports.h"

using namespace tovane;
using namespace tovane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto volume = std::make_shared<InputVolume>(std::span<const uint8_t>(data, size));
  AnsweringMessages messages;
  EventMessages events(&messages);
  MemoryProgress progress;
  CFATDrive drive;
  g_stopScan = false;
  drive.SetDrive(volume, 24, true, &progress);
  drive.SetEventSink(&events);
  const Result loaded = drive.LoadFAT();
  FUZZ_CHECK(loaded == kOk || loaded == kResultNotThisFs || loaded == kResultUnknownFs ||
             loaded == kResultFatUnreadable);
  if (loaded != kOk) return 0;
  FUZZ_CHECK(drive.LastCluster() < drive.Fat().EntryCount() || drive.LastCluster() == 0);

  // The directory scan, then the free-cluster scan.
  struct Collect : FatEntrySink {
    std::vector<FoundEntry> entries;
    void OnEntry(const FatEntry& entry) override { entries.push_back(FatFoundEntry(entry)); }
  } found;
  FolderTable folders;
  drive.ScanDirectories(found, folders);
  drive.ScanFreeClusters(found);
  for (const FoundEntry& e : found.entries) {
    FUZZ_CHECK(!e.name.empty() && IsValidUtf8(e.name));
    FUZZ_CHECK(e.parent < folders.Size() && IsValidUtf8(folders.Path(e.parent, {"?", "?", "?"})));
    if (const auto* k = std::get_if<FatEntryKey>(&e.key)) {
      FUZZ_CHECK(drive.IsDataCluster(k->firstCluster));
      FUZZ_CHECK(k->entryOffset % 32 == 0);
    } else {
      // A free-cluster find: the cluster and the slot it was found in.
      const auto& slot = std::get<FatFreeSlotKey>(e.key);
      FUZZ_CHECK(drive.IsDataCluster(slot.firstCluster) && drive.IsDataCluster(slot.slotCluster));
      FUZZ_CHECK(slot.slotOffset % 32 == 0 && slot.slotOffset < drive.BytesPerCluster());
    }
  }

  // Recovery of every file row, until the destination is full.
  CountingSink out;
  for (const FoundEntry& e : found.entries) {
    if (out.Full()) break;
    if (e.isFolder || e.size == 0) continue;
    const auto* k = std::get_if<FatEntryKey>(&e.key);
    const uint32_t first = k ? k->firstCluster : std::get<FatFreeSlotKey>(e.key).firstCluster;
    out.NextFile();
    const Result code = drive.CopyClusters(out, first, e.size, &progress);
    if (code == kOk) FUZZ_CHECK(out.Position() == e.size);
  }
  return 0;
}
