// An exFAT volume: the input is the start of the volume (boot regions, FAT,
// bitmap, root and some clusters), the rest of a 4 MiB volume reads as
// zeros. The volume is loaded, both scans run, every listed set is read
// again from its keys and every file entry is copied into a counting
// destination as recovery would.

#include <vector>

#include "ui/event_messages.h"
#include "exfat/exfat_volume.h"
#include "fuzz_support.h"
#include "platform/text.h"

using namespace tovane;
using namespace tovane::fuzz;

namespace {

class Collect : public ExfatEntrySink {
 public:
  void OnEntry(const ExfatEntry& entry) override { entries.push_back(entry); }
  std::vector<ExfatEntry> entries;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto volume = std::make_shared<InputVolume>(std::span<const uint8_t>(data, size));
  AnsweringMessages messages;
  EventMessages events(&messages);
  ExfatVolume exfat;
  exfat.SetVolume(volume);
  exfat.SetEventSink(&events);
  const int loaded = exfat.Load();
  FUZZ_CHECK(loaded == kOk || loaded == kResultNotThisFs || loaded == kResultVolumeDamaged || loaded == kErrHandleEof);
  if (loaded != kOk) return 0;

  Collect found;
  FolderTable folders;
  exfat.ScanDirectories(found, folders, nullptr);
  exfat.ScanFreeClusters(found, nullptr);
  CountingSink sink;
  for (const auto& e : found.entries) {
    FUZZ_CHECK(!e.name.empty() && IsValidUtf8(e.name));
    FUZZ_CHECK(e.parent < folders.Size() && IsValidUtf8(folders.Path(e.parent, {"?", "?", "?"})));
    FUZZ_CHECK(exfat.IsHeapCluster(e.firstCluster) && exfat.IsHeapCluster(e.setCluster));
    FUZZ_CHECK(e.setOffset % 32 == 0 && e.setOffset < exfat.BytesPerCluster());
    FUZZ_CHECK(e.validDataLength <= e.dataLength);
    // The keys lead back to a set; it may differ only where a set runs
    // past its cluster and another continuation matches better.
    ExfatEntry again;
    FUZZ_CHECK(exfat.ReadEntrySet(e.setCluster, e.setOffset, &again) == kOk);
    if (e.isDirectory || sink.Full()) continue;
    sink.NextFile();
    const int code = exfat.CopyData(e, sink, nullptr);
    if (code == kOk) FUZZ_CHECK(sink.Position() == e.dataLength);
  }
  return 0;
}
