// An NTFS volume: the input is the start of the volume (boot sector, MFT,
// some data), the rest of a 4 MiB volume reads as zeros. The drive scans
// the MFT as the normal scan does; every record from 16 on is also asked
// for alone (as recovery asks), with its folder path; and every record the
// scan lists is recovered (its data and its named streams) into a counting
// destination.

#include <vector>

#include "ui/event_messages.h"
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
  EventMessages events(&messages, &wait);
  CNTFSDrive drive;
  drive.SetVolumeHandle(volume);
  drive.SetVolumeOrigin(0, 512, false);
  drive.SetEventSink(&events);
  uint32_t count = 0;
  const int loaded = drive.Initialize(&count);
  FUZZ_CHECK(wait.openCount() == 0);
  if (loaded != kOk) return 0;
  FUZZ_CHECK(count == drive.RecordCount());

  // The normal scan, as the scan worker runs it.
  struct Listed : DeletedRecordSink {
    FolderTable folders;
    uint32_t last = 15;
    std::vector<std::pair<uint32_t, FileDetail>> rows;
    void OnRecord(uint32_t index, const FileDetail& detail) override {
      FUZZ_CHECK(index > last);  // in record order, each once
      last = index;
      FUZZ_CHECK(!detail.inUse);
      FUZZ_CHECK(IsValidUtf8(detail.name));
      // Every record lies in a folder of the table, no deeper than a walk.
      FUZZ_CHECK(detail.parent < folders.Size());
      FUZZ_CHECK(detail.self == kNoFolder || detail.self < folders.Size());
      FUZZ_CHECK(IsValidUtf8(folders.Path(detail.parent, {"?", "?", "?"})));
      if (!detail.name.empty()) rows.emplace_back(index, detail);
    }
  } found;
  const int scanned = drive.ScanDeleted(found, found.folders, nullptr, nullptr);
  FUZZ_CHECK(scanned == kOk || scanned == kResultMftUnreadable);
  FUZZ_CHECK(wait.openCount() == 0);
  const auto& listed = found.rows;
  // Each record asked for alone: what recovery asks of a row.
  FileDetail detail;
  for (uint32_t i = 16; i < count && i < 16 + 512; ++i) {
    const int code = drive.GetFileDetail(i, &detail, true);
    FUZZ_CHECK(code == kOk || code == kResultRecordUnusable || code == kResultValueOutside || code == kErrHandleEof ||
               code == kErrInvalidParameter);
    if (code == kOk) FUZZ_CHECK(IsValidUtf8(detail.name) && IsValidUtf8(detail.path));
  }
  FUZZ_CHECK(drive.GetFileDetail(count, &detail, true) == kResultIndexPastMft);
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
