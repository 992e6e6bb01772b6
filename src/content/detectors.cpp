#include "content/detectors.h"

#include <array>

namespace tovane {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

// Most bytes a file of each kind is read for: far above what the kind
// holds in practice, so that a search over a hostile volume stays bounded.
constexpr std::array<Detector, 18> kDetectors = {{
    {"jpg", LooksJpeg, DetectJpeg, 512 * kMiB},
    {"png", LooksPng, DetectPng, 1 * kGiB},
    {"gif", LooksGif, DetectGif, 256 * kMiB},
    {"bmp", LooksBmp, DetectBmp, 1 * kGiB},
    {"riff", LooksRiff, DetectRiff, 64 * kGiB},
    {"tiff", LooksTiff, DetectTiff, 4 * kGiB},
    {"iso-media", LooksIsoMedia, DetectIsoMedia, 256 * kGiB},
    {"mp3", LooksMp3, DetectMp3, 2 * kGiB},
    {"flac", LooksFlac, DetectFlac, 16 * kGiB},
    {"ogg", LooksOgg, DetectOgg, 16 * kGiB},
    {"pdf", LooksPdf, DetectPdf, 2 * kGiB},
    {"zip", LooksZip, DetectZip, 64 * kGiB},
    {"ole", LooksOle, DetectOle, 4 * kGiB},
    {"rtf", LooksRtf, DetectRtf, 512 * kMiB},
    {"html", LooksHtml, DetectHtml, 64 * kMiB},
    {"sqlite", LooksSqlite, DetectSqlite, 64 * kGiB},
    {"7z", LooksSevenZip, DetectSevenZip, 256 * kGiB},
    {"rar", LooksRar, DetectRar, 256 * kGiB},
}};

}  // namespace

std::span<const Detector> Detectors() { return kDetectors; }

bool DetectAt(ByteSource& source, uint64_t start, std::span<const uint8_t, kHeadBytes> head, Detection* out) {
  for (const Detector& d : kDetectors) {
    if (!d.looks(head)) continue;
    ContentCursor in(source, start, d.maxBytes);
    Detection found;
    if (!d.detect(in, &found) || found.length == 0 || found.length > in.End()) continue;
    *out = std::move(found);
    return true;
  }
  return false;
}

}  // namespace tovane
