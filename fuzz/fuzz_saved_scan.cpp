// A saved scan as a file: whatever its bytes, it is read whole and sound or
// refused, and what is read has every entry in a folder and of a type that
// are there, and writes back to the same bytes. The input's CRC is made to
// match first, so that the fuzzer reaches the fields behind it.

#include "fuzz_support.h"
#include "session/saved_scan.h"

using namespace tovane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> sealed(data, data + size);
  SealSavedScan(&sealed);
  const std::span<const uint8_t> bytes(sealed);
  SavedScanHeader header;
  FoundStore store;
  const bool read = ReadSavedScan(bytes, &header, &store);
  if (!read) {
    FUZZ_CHECK(store.Size() == 0);
    return 0;
  }
  FUZZ_CHECK(ReadSavedScanHeader(bytes, &header));
  {
    const FoundStore::Reader rows = store.Read();
    for (size_t i = 0; i < rows.Size(); ++i) {
      FUZZ_CHECK(rows.Parent(i) < store.Folders().Size());
      FUZZ_CHECK(rows.Self(i) == kNoFolder || rows.Self(i) < store.Folders().Size());
      FUZZ_CHECK(rows.TypeOf(i) < rows.TypeCount() || rows.TypeCount() == 0);
    }
  }
  for (FolderId id = 0; id < store.Folders().Size(); ++id) store.Folders().Path(id, {"?", "?", "?"});
  // What was read writes back to the bytes it came from.
  const std::vector<uint8_t> again = WriteSavedScan(header, store);
  // A file of an older version is written in the latest.
  if (header.version == kSavedScanVersion) FUZZ_CHECK(again == sealed);
  return 0;
}
