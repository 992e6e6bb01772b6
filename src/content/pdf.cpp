// PDF: from "%PDF-" to the %%EOF whose startxref points at a cross-
// reference table or stream inside the file; an incremental update after
// it (more objects, another xref) is followed to its own %%EOF. A search
// that meets another PDF's header at a sector's start ends there.

#include <algorithm>
#include <cctype>
#include <cstring>

#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {
namespace {

constexpr uint64_t kSector = 512;

bool IsSpace(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }

// Whether "startxref N" stands before the %%EOF at `eof` with N pointing
// at "xref" or an object inside the file.
bool XrefBefore(ContentCursor& in, uint64_t eof) {
  const uint64_t from = eof > 1024 ? eof - 1024 : 0;
  uint8_t tail[1024] = {};
  const auto length = static_cast<size_t>(eof - from);
  if (!in.PeekAt(from, length, tail)) return false;
  const std::string_view text(reinterpret_cast<const char*>(tail), length);
  const size_t at = text.rfind("startxref");
  if (at == std::string_view::npos) return false;
  size_t i = at + 9;
  while (i < length && IsSpace(tail[i])) ++i;
  uint64_t xref = 0;
  size_t digits = 0;
  for (; i < length && std::isdigit(tail[i]) && digits < 19; ++i, ++digits) xref = xref * 10 + (tail[i] - '0');
  if (digits == 0 || xref >= eof) return false;
  while (i < length && IsSpace(tail[i])) ++i;
  if (i != length) return false;
  uint8_t target[24] = {};
  const size_t got = static_cast<size_t>(std::min<uint64_t>(sizeof target, eof - xref));
  if (!in.PeekAt(xref, got, target)) return false;
  const std::string_view t(reinterpret_cast<const char*>(target), got);
  if (t.starts_with("xref")) return true;
  // "N G obj": a cross-reference stream.
  return t.find(" obj") != std::string_view::npos && std::isdigit(target[0]);
}

// After a %%EOF: the bytes of an incremental update begin here.
bool UpdateFollows(ContentCursor& in, uint64_t at) {
  uint8_t next[32] = {};
  const size_t got = static_cast<size_t>(std::min<uint64_t>(sizeof next, in.End() - std::min(at, in.End())));
  if (got < 8 || !in.PeekAt(at, got, next)) return false;
  size_t i = 0;
  while (i < got && (next[i] == ' ' || next[i] == '\r' || next[i] == '\n' || next[i] == '\t')) ++i;
  const std::string_view rest(reinterpret_cast<const char*>(next + i), got - i);
  if (rest.starts_with("xref")) return true;
  // "12 0 obj"
  size_t k = 0;
  while (k < rest.size() && std::isdigit(static_cast<unsigned char>(rest[k]))) ++k;
  return k > 0 && rest.substr(k).starts_with(" ") && rest.find(" obj") != std::string_view::npos;
}

}  // namespace

bool LooksPdf(std::span<const uint8_t, kHeadBytes> h) {
  return HeadIs(h, 0, "%PDF-") && std::isdigit(h[5]) && h[6] == '.' && std::isdigit(h[7]);
}

bool DetectPdf(ContentCursor& in, Detection* out) {
  uint64_t end = 0;
  in.Seek(8);
  // Each pass looks at the next '%' of the file: bounded by the cursor's end.
  while (in.Pos() < in.End()) {
    const size_t held = in.Ensure(64 << 10);
    if (held == 0) break;
    const uint8_t* p = in.Ptr();
    const auto* hit = static_cast<const uint8_t*>(std::memchr(p, '%', held));
    if (hit == nullptr) {
      in.Skip(held);
      continue;
    }
    const uint64_t at = in.Pos() + static_cast<uint64_t>(hit - p);
    uint8_t word[8] = {};
    const bool more = in.PeekAt(at, std::min<uint64_t>(6, in.End() - at), word);
    if (more && std::memcmp(word, "%%EOF", 5) == 0) {
      if (XrefBefore(in, at)) {
        uint64_t after = at + 5;
        uint8_t eol[2] = {};
        if (in.PeekAt(after, 1, eol) && (eol[0] == '\r' || eol[0] == '\n')) {
          ++after;
          if (eol[0] == '\r' && in.PeekAt(after, 1, eol) && eol[0] == '\n') ++after;
        }
        end = after;
        if (!UpdateFollows(in, after)) break;
      }
    } else if (more && at % kSector == 0 && std::memcmp(word, "%PDF-", 5) == 0) {
      break;  // another file begins
    }
    in.Seek(at + 1);
  }
  if (end == 0) return false;
  out->length = end;
  out->facts.kind = ContentKind::Pdf;
  return true;
}

}  // namespace tovane
