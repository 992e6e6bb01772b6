// The finder of a former volume's files: the input is the start of a 4 MiB
// volume that the present file system leaves wholly free (the rest reads
// as zeros). The finder looks through it for old folders and entry sets,
// infers their geometry, rebuilds the tree and lists it; every entry is
// then read again and its data copied into a counting destination.

#include <vector>

#include "all_free_engine.h"
#include "former/former_finder.h"
#include "fuzz_support.h"
#include "platform/text.h"

using namespace tovane;
using namespace tovane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto volume = std::make_shared<InputVolume>(std::span<const uint8_t>(data, size));
  test::AllFreeEngine engine(volume->Size());
  std::unique_ptr<EntryFinder> finder;
  FUZZ_CHECK(FormerVolumeFinder::Open(volume, &engine, nullptr, &finder) == kOk && finder);
  test::CollectedEntries found;
  FolderTable folders;
  ScanContext context{found, folders};
  FUZZ_CHECK(finder->Scan(ScanDepth::Deep, context) == kOk);
  CountingSink out;
  for (const FoundEntry& e : found.entries) {
    FUZZ_CHECK(finder->Owns(e));
    FUZZ_CHECK(!e.name.empty() && IsValidUtf8(e.name));
    FUZZ_CHECK(e.parent < folders.Size() && folders.Within(e.parent, kFormerFolder));
    EntryKey back;
    FUZZ_CHECK(Unpack(Pack(e.key), &back) && back == e.key);
    EntryData entry;
    if (finder->ReadEntry(e, &entry) != kOk || out.Full()) continue;
    FUZZ_CHECK(entry.isFolder == e.isFolder);
    const uint64_t before = out.Position();
    const Result copied = finder->CopyData(e, entry, out, nullptr);
    FUZZ_CHECK(copied == kOk || copied == kErrDiskFull);
    if (copied == kOk) FUZZ_CHECK(out.Position() - before == (e.isFolder ? 0 : entry.size));
  }
  return 0;
}
