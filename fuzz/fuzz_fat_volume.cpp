// A FAT12, FAT16 or FAT32 volume: the input is the start of the volume
// (boot sector, FATs, root, some clusters), the rest of a 4 MiB volume reads
// as zeros. The drive loads its FAT, runs the directory scan and the
// free-cluster scan into rows as the scan worker does, and every file row is
// recovered into a counting destination as the FAT recovery copies it.

#include <vector>

#include "ui/event_messages.h"
#include "fat/fat_drive.h"
#include "fuzz_support.h"
#include "platform/text.h"
#include "rows/row_keys.h"
#include "rows/row_read.h"
#include "scan/fat_rows.h"
#include "ui/memory_ports.h"

using namespace tovane;
using namespace tovane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto volume = std::make_shared<InputVolume>(std::span<const uint8_t>(data, size));
  AnsweringMessages messages;
  EventMessages events(&messages);
  MemoryFoundList list;
  MemoryText count;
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
  RowAppender appender(list, count);
  FatRowSink sink(appender, "", FatDriveRoot(24));
  drive.ScanDirectories(sink);
  drive.ScanFreeClusters(sink);
  const auto rows = list.Rows();
  FUZZ_CHECK(static_cast<int>(rows.size()) == appender.Count());
  for (const auto& row : rows) {
    const auto& c = row.cells;
    FUZZ_CHECK(!c[kColName].empty() && IsValidUtf8(c[kColName]) && IsValidUtf8(c[kColFolder]));
    FatRowKeys keys;
    FUZZ_CHECK(DecodeKeys(c, &keys));
    FUZZ_CHECK(drive.IsDataCluster(keys.firstCluster));
    if (keys.inFreeCluster) {
      // A free-cluster row: the cluster and the slot it was found in.
      FUZZ_CHECK(drive.IsDataCluster(keys.slotCluster));
      FUZZ_CHECK(keys.slotOffset % 32 == 0 && keys.slotOffset < drive.BytesPerCluster());
    }
  }

  // Recovery of every file row, until the destination is full.
  CountingSink out;
  for (const auto& row : rows) {
    if (out.Full()) break;
    const auto fileSize = RowSize(row.cells);
    if (!fileSize || *fileSize == 0) continue;
    FatRowKeys keys;
    if (!DecodeKeys(row.cells, &keys)) continue;
    out.NextFile();
    const Result code = drive.CopyClusters(out, keys.firstCluster, *fileSize, &progress);
    if (code == kOk) FUZZ_CHECK(out.Position() == *fileSize);
  }
  return 0;
}
