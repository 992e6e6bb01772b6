// An NTFS volume: the input is the start of the volume (boot sector, MFT,
// some data), the rest of a 4 MiB volume reads as zeros. The drive loads
// the MFT as the scan does, every record from 16 on is asked for its
// details with its folder path, and every record the scan would list is
// recovered (its data and its named streams) into a counting destination.

#include <vector>

#include "fuzz_support.h"
#include "ntfs/ntfs_drive.h"
#include "platform/text.h"
#include "ui/memory_ports.h"
#include "rows/row_format.h"

using namespace tovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto volume = std::make_shared<fuzz::InputVolume>(std::span<const uint8_t>(data, size));
  fuzz::AnsweringMessages messages;
  MemoryWait wait;
  CNTFSDrive drive;
  drive.SetVolumeHandle(volume);
  drive.SetVolumeOrigin(0, 512, false);
  drive.SetPorts(&messages, &wait);
  uint32_t count = 0;
  const int loaded = drive.Initialize(&count);
  FUZZ_CHECK(wait.openCount() == 0);
  if (loaded != kOk) return 0;
  FUZZ_CHECK(count == drive.RecordCount());

  // The normal scan's loop, as the scan worker runs it.
  const NameFilter all;
  std::vector<std::pair<uint32_t, FileDetail>> listed;
  FileDetail detail;
  for (uint32_t i = 16;; ++i) {
    const int code = drive.GetFileDetail(i, &detail, true);
    if (code == kResultIndexPastMft) {
      FUZZ_CHECK(i >= count);
      break;
    }
    FUZZ_CHECK(i < count);
    FUZZ_CHECK(code == kOk || code == kResultRecordUnusable || code == kResultValueOutside);
    if (code != kOk) continue;
    FUZZ_CHECK(!detail.inUse);
    FUZZ_CHECK(IsValidUtf8(detail.name) && IsValidUtf8(detail.path));
    if (NtfsEntryListed(detail.name, detail.IsFolder(), detail.size, true, all)) listed.emplace_back(i, detail);
  }
  // Live records are read the same way (recovery of a folder asks for them
  // through the paths).
  for (uint32_t i = 0; i < 16 && i < count; ++i) drive.GetRecordDetail(i, &detail, true);

  // Recovery of everything listed, until the destination is full.
  fuzz::CountingSink sink;
  MemoryProgress progress;
  for (const auto& [index, d] : listed) {
    if (sink.Full()) break;
    if (d.IsFolder()) continue;
    sink.NextFile();
    drive.CopyRecordData(index, sink, d.size, &progress);
    if (!d.hasNamedStreams) continue;
    std::vector<NamedStream> streams;
    if (drive.ListNamedStreams(index, &streams) != kOk) continue;
    for (const auto& stream : streams) {
      sink.NextFile();
      drive.CopyNamedStream(index, stream.name, sink, &progress);
    }
  }
  FUZZ_CHECK(volume->Writable() == false);
  return 0;
}
