// A FAT12, FAT16 or FAT32 volume: the input is the start of the volume
// (boot sector, FATs, root, some clusters), the rest of a 4 MiB volume reads
// as zeros. The drive loads its FAT, runs the directory scan and the
// free-cluster scan as the scan worker does, and every file row is recovered
// into a counting destination as the FAT recovery copies it.

#include <vector>

#include "fat/fat_drive.h"
#include "fuzz_support.h"
#include "platform/text.h"
#include "recover/output_names.h"
#include "ui/memory_ports.h"

using namespace tovane;
using namespace tovane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto volume = std::make_shared<InputVolume>(std::span<const uint8_t>(data, size));
  AnsweringMessages messages;
  MemoryFoundList list;
  MemoryText count;
  MemoryProgress progress;
  CFATDrive drive;
  g_stopScan = false;
  drive.SetDrive(volume, 24, true, &list, &count, &progress);
  drive.SetMessagePort(&messages);
  const int loaded = drive.LoadFAT();
  FUZZ_CHECK(loaded == kOk || loaded == kResultNotThisFs || loaded == kResultTooFragmented ||
             loaded == kResultOverflow);
  if (loaded != kOk) return 0;
  FUZZ_CHECK(drive.LastCluster() < drive.Fat().EntryCount() || drive.LastCluster() == 0);

  // The directory scan, then the free-cluster scan (the offer is taken).
  drive.ScanDrive("");
  const auto rows = list.Rows();
  FUZZ_CHECK(static_cast<int>(rows.size()) == drive.RowCount());
  for (const auto& row : rows) {
    const auto& c = row.cells;
    FUZZ_CHECK(!c[kColName].empty() && IsValidUtf8(c[kColName]) && IsValidUtf8(c[kColFolder]));
    FUZZ_CHECK(drive.IsDataCluster(static_cast<uint32_t>(ParseRowNumber(c[kColKey1]))));
    if (!c[kColKey3].empty()) {
      // A free-cluster row: the cluster and the slot it was found in.
      FUZZ_CHECK(drive.IsDataCluster(static_cast<uint32_t>(ParseRowNumber(c[kColKey2]))));
      const int64_t slot = ParseRowNumber(c[kColKey3]);
      FUZZ_CHECK(slot >= 0 && slot % 32 == 0 && slot < int64_t{drive.BytesPerCluster()});
    }
  }

  // Recovery of every file row, until the destination is full.
  CountingSink sink;
  for (const auto& row : rows) {
    if (sink.Full()) break;
    const int64_t fileSize = ParseRowNumber(row.cells[kColSize]);
    if (fileSize <= 0) continue;
    sink.NextFile();
    const int code = drive.CopyClusters(sink, static_cast<uint32_t>(ParseRowNumber(row.cells[kColKey1])),
                                        static_cast<uint64_t>(fileSize), &progress);
    if (code == kOk) FUZZ_CHECK(sink.Position() == static_cast<uint64_t>(fileSize));
  }
  return 0;
}
