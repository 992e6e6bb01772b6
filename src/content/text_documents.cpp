// Documents of text: RTF, from "{\rtf" to the brace that closes its
// group (\binN data skipped), and HTML, from its doctype or <html> to
// </html>. Bytes no such text holds (NUL, most control codes) end the
// candidate; another document's start at a sector's start ends the search,
// so that a volume of repeated headers is read once. A line end right
// after the close belongs to the file.

#include <cctype>
#include <cstring>

#include "content/detection.h"
#include "content/detectors.h"

namespace tovane {
namespace {

constexpr uint64_t kSector = 512;

bool Control(uint8_t c) { return c < 0x20 && c != '\r' && c != '\n' && c != '\t' && c != '\f' && c != 0x1B; }

// Takes a CR LF, LF or CR after `at`.
uint64_t LineEnd(ContentCursor& in, uint64_t at) {
  uint8_t b[2] = {};
  const size_t got = static_cast<size_t>(std::min<uint64_t>(2, in.End() - std::min(at, in.End())));
  if (got == 0 || !in.PeekAt(at, got, b)) return at;
  if (b[0] == '\n') return at + 1;
  if (b[0] == '\r') return got == 2 && b[1] == '\n' ? at + 2 : at + 1;
  return at;
}

bool HtmlStart(const uint8_t* p, size_t n, size_t* tag) {
  size_t i = 0;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) i = 3;
  while (i < n && (p[i] == ' ' || p[i] == '\r' || p[i] == '\n' || p[i] == '\t')) ++i;
  const auto starts = [&](const char* text) {
    const size_t length = std::strlen(text);
    if (n - i < length) return false;
    for (size_t k = 0; k < length; ++k)
      if (std::tolower(p[i + k]) != text[k]) return false;
    return true;
  };
  *tag = i;
  return starts("<!doctype html") || starts("<html");
}

}  // namespace

bool LooksRtf(std::span<const uint8_t, kHeadBytes> h) {
  // "{\rtf1" and the control word or group that every writer puts next.
  return HeadIs(h, 0, "{\\rtf1") && (h[6] == '\\' || h[6] == '{' || h[6] == ' ' || h[6] == '\r' || h[6] == '\n');
}

bool DetectRtf(ContentCursor& in, Detection* out) {
  uint64_t depth = 0;
  // Each pass reads a piece of the text: bounded by the cursor's end.
  while (in.Pos() < in.End()) {
    const size_t held = in.Ensure(64 << 10);
    if (held == 0) return false;
    const uint8_t* p = in.Ptr();
    const uint64_t base = in.Pos();
    uint64_t resume = base + held;
    for (size_t i = 0; i < held; ++i) {
      const uint8_t c = p[i];
      const uint64_t at = base + i;
      // RTF is 7-bit text: other bytes come only inside \binN data.
      if (c == 0 || c >= 0x80 || Control(c)) return false;
      if (at % kSector == 0 && at > 0 && c == '{' && held - i >= 5 && std::memcmp(p + i, "{\\rtf", 5) == 0) return false;
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (depth == 0 || --depth == 0) {
          out->length = LineEnd(in, at + 1);
          out->facts.kind = ContentKind::Rtf;
          return depth == 0;
        }
      } else if (c == '\\' && held - i >= 5 && std::memcmp(p + i, "\\bin", 4) == 0 && std::isdigit(p[i + 4])) {
        // \binN: N bytes of data follow the control word and its space.
        uint64_t n = 0;
        size_t k = i + 4;
        while (k < held && std::isdigit(p[k]) && n < (uint64_t{1} << 40)) n = n * 10 + (p[k++] - '0');
        if (k < held && p[k] == ' ') ++k;
        resume = base + k + n;
        break;
      } else if (c == '\\' && i + 1 < held) {
        ++i;  // an escaped brace or backslash is text
      }
    }
    in.Seek(resume);
  }
  return false;
}

bool LooksHtml(std::span<const uint8_t, kHeadBytes> h) {
  size_t tag = 0;
  return HtmlStart(h.data(), h.size(), &tag);
}

bool DetectHtml(ContentCursor& in, Detection* out) {
  // Each pass reads a piece of the text: bounded by the cursor's end.
  while (in.Pos() < in.End()) {
    const size_t held = in.Ensure(64 << 10);
    if (held == 0) return false;
    const uint8_t* p = in.Ptr();
    const uint64_t base = in.Pos();
    for (size_t i = 0; i < held; ++i) {
      const uint8_t c = p[i];
      const uint64_t at = base + i;
      if (c == 0 || Control(c)) return false;
      if (at % kSector == 0 && at > 0 && c == '<') {
        size_t tag = 0;
        if (HtmlStart(p + i, held - i, &tag) && tag == 0) return false;
      }
      if (c == '<' && held - i >= 7 && p[i + 1] == '/' && std::tolower(p[i + 2]) == 'h' &&
          std::tolower(p[i + 3]) == 't' && std::tolower(p[i + 4]) == 'm' && std::tolower(p[i + 5]) == 'l' &&
          p[i + 6] == '>') {
        out->length = LineEnd(in, at + 7);
        out->facts.kind = ContentKind::Html;
        return true;
      }
    }
    // The close tag may straddle two pieces: look again from its start.
    in.Seek(held > 7 ? base + held - 6 : base + held);
    if (held <= 7) break;
  }
  return false;
}

}  // namespace tovane
