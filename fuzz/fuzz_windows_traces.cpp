// Windows' traces of deleted files as bytes: the change journal's $J
// stream, Recycle Bin indexes ($I and INFO2). The first byte picks the
// journal's piece size. A journal gives the same records in pieces as
// whole, each where its USN says and after the one before; an index read
// is sound.

#include <vector>

#include "found/recycle_bin.h"
#include "fuzz_support.h"
#include "ntfs/usn_journal.h"

using namespace tovane;

namespace {

std::vector<UsnRecord> Walk(std::span<const uint8_t> stream, size_t piece) {
  UsnJournalReader reader;
  std::vector<UsnRecord> records;
  for (size_t at = 0; at < stream.size(); at += piece)
    reader.Feed(stream.subspan(at, std::min(piece, stream.size() - at)),
                [&](const UsnRecord& r) { records.push_back(r); });
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 97;
  const std::span<const uint8_t> in(data + 1, size - 1);

  const std::vector<UsnRecord> whole = Walk(in, in.size() + 1);
  const std::vector<UsnRecord> pieces = Walk(in, piece);
  FUZZ_CHECK(whole.size() == pieces.size());
  uint64_t next = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    FUZZ_CHECK(whole[i].usn == pieces[i].usn && whole[i].name == pieces[i].name);
    FUZZ_CHECK(whole[i].usn >= next && whole[i].usn % 8 == 0);
    FUZZ_CHECK(whole[i].length % 8 == 0 && whole[i].usn + whole[i].length <= in.size());
    next = whole[i].usn + whole[i].length;
  }

  RecycleIndex index;
  if (ParseRecycleIndex(in, &index)) FUZZ_CHECK(!index.path.empty() && (index.version == 1 || index.version == 2));
  std::vector<Info2Record> records;
  if (ParseInfo2(in, nullptr, &records)) FUZZ_CHECK(records.size() <= in.size() / 280);
  return 0;
}
