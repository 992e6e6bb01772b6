/*
 * Decodes the Recycle Bin's index files and recognises the names that belong to them. Both parsers
 * read little-endian fields through an LeReader, whose ok() tells whether the reads stayed inside
 * the bytes. For the newer layout, RecyclePairPart gives the same text for a data file and its
 * index, which joins the two; for the older one, Info2DataNumber takes from a file name the number
 * that ParseInfo2 puts in a record. Names are compared without regard to ASCII case.
 */
#include "found/recycle_bin.h"

#include "platform/le_reader.h"
#include "platform/text.h"

namespace tovane {
namespace {

constexpr size_t kIndexHeader = 24;
constexpr size_t kV1PathUnits = 260;  // MAX_PATH UTF-16 units, the last a NUL
constexpr size_t kV2PathStart = 28;
constexpr uint32_t kV2MostUnits = 32768;

constexpr size_t kInfo2Header = 20;
constexpr uint32_t kInfo2AnsiRecord = 280;
constexpr uint32_t kInfo2UnicodeRecord = 800;
constexpr size_t kInfo2AnsiPath = 260;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// UTF-16 units up to the first NUL among `units`; false when none ends it.
bool TerminatedText(std::span<const uint8_t> bytes, size_t units, std::string* out) {
  // Both bytes of a unit must lie inside `bytes`, so a short span or an odd last byte ends the
  // search without a match.
  for (size_t i = 0; i < units && 2 * i + 1 < bytes.size(); ++i) {
    if (bytes[2 * i] == 0 && bytes[2 * i + 1] == 0) {
      *out = Utf16LeBytesToUtf8(bytes, i);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseRecycleIndex(std::span<const uint8_t> bytes, RecycleIndex* out) {
  LeReader r(bytes);
  // Filled locally, so `out` keeps its old contents when the parse fails.
  RecycleIndex index;
  const uint64_t version = r.U64(0);
  index.size = r.U64(8);
  index.deleted = r.U64(16);
  if (!r.ok()) return false;
  if (version == 1) {
    // Version 1 has a fixed field of 520 bytes for the path; what follows the first NUL in it is
    // ignored.
    const std::span<const uint8_t> text = r.Bytes(kIndexHeader, kV1PathUnits * 2);
    if (!r.ok() || !TerminatedText(text, kV1PathUnits, &index.path)) return false;
  } else if (version == 2) {
    // Fewer than 2 units would leave no room for a character before the NUL. The path is then
    // measured again: "C:\a" needs a count of 5, and an earlier NUL makes the lengths differ.
    const uint32_t units = r.U32(kIndexHeader);
    if (!r.ok() || units < 2 || units > kV2MostUnits) return false;
    const std::span<const uint8_t> text = r.Bytes(kV2PathStart, size_t{units} * 2);
    // The count includes the NUL that ends the path.
    if (!r.ok() || !TerminatedText(text, units, &index.path) ||
        Utf8ToUtf16(index.path).size() + 1 != units)
      return false;
  } else {
    return false;
  }
  // Catches a version 1 field that starts with a NUL.
  if (index.path.empty()) return false;
  index.version = static_cast<uint32_t>(version);
  *out = std::move(index);
  return true;
}

bool ParseInfo2(std::span<const uint8_t> bytes, std::string (*ansi)(std::string_view), std::vector<Info2Record>* out) {
  LeReader r(bytes);
  const uint32_t recordSize = r.U32(12);
  if (!r.ok() || (recordSize != kInfo2AnsiRecord && recordSize != kInfo2UnicodeRecord)) return false;
  out->clear();
  // A partial record at the end is ignored: with 280-byte records, 600 bytes hold two records and
  // 20 bytes left over.
  for (size_t at = kInfo2Header; Fits(bytes.size(), at, recordSize); at += recordSize) {
    Info2Record record;
    const std::span<const uint8_t> ansiPath = r.Bytes(at, kInfo2AnsiPath);
    record.number = r.U32(at + 260);
    record.drive = r.U32(at + 264);
    record.deleted = r.U64(at + 268);
    record.size = r.U32(at + 276);
    record.gone = ansiPath[0] == 0;
    std::string unicode;
    // The result can be ignored because a path without a NUL leaves `unicode` empty, and the ANSI
    // path is used instead.
    if (recordSize == kInfo2UnicodeRecord) TerminatedText(r.Bytes(at + kInfo2AnsiRecord, 520), 260, &unicode);
    if (!unicode.empty()) {
      record.path = unicode;
    } else {
      // The ANSI path, its first byte (the drive letter) restored where the
      // record's removal cleared it.
      size_t end = 1;
      while (end < ansiPath.size() && ansiPath[end] != 0) ++end;
      // The search for the end began at 1, so a cleared first byte does not cut the path to
      // nothing.
      std::string text(reinterpret_cast<const char*>(ansiPath.data()), end);
      // Drive 2 gives 'C'; the remainder keeps any stored number within the letters. This comes
      // before the conversion, so `ansi` gets the whole path.
      if (record.gone) text[0] = static_cast<char>('A' + record.drive % 26);
      record.path = ansi != nullptr ? ansi(text) : text;
    }
    if (!r.ok()) return false;
    out->push_back(std::move(record));
  }
  return true;
}

// "$RABC123.jpg" and "$IABC123.jpg" both give "ABC123.jpg". The result is a view into `name`, and
// `index` is set only on a match.
std::string_view RecyclePairPart(std::string_view name, bool* index) {
  if (name.size() < 8 || name[0] != '$') return {};
  const char kind = Lower(name[1]);
  if (kind != 'r' && kind != 'i') return {};
  for (size_t i = 2; i < 8; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return {};
  }
  *index = kind == 'i';
  return name.substr(2);
}

int64_t Info2DataNumber(std::string_view name) {
  // A deleted FAT short name has lost its first letter ('$' stands in).
  if (name.size() < 3 || (Lower(name[0]) != 'd' && name[0] != '$')) return -1;
  const char drive = Lower(name[1]);
  if (drive < 'a' || drive > 'z') return -1;
  int64_t number = 0;
  size_t i = 2;
  // Stopping at position 12 allows ten digits, which fit the 64-bit number; an eleventh digit then
  // fails the test for '.' below. "Dc12.txt" gives 12.
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 12; ++i) number = number * 10 + (name[i] - '0');
  if (i == 2 || (i < name.size() && name[i] != '.')) return -1;
  return number;
}

bool IsInfo2Name(std::string_view name) {
  return SameLetters(name, "INFO2") || (name.size() == 5 && name[0] == '$' && SameLetters(name.substr(1), "NFO2"));
}

bool IsRecycleBinFolderName(std::string_view name) {
  return SameLetters(name, "$Recycle.Bin") || SameLetters(name, "RECYCLER") || SameLetters(name, "RECYCLED");
}

}  // namespace tovane
