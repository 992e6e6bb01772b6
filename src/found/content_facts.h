#pragma once
// What a file's own bytes say it is: its kind (JPEG, MP4, DOCX, ...) and
// the facts it holds about itself (the pixel size of a picture, the camera
// and the time a photo was taken, how long a recording lasts). The content
// search gives them to the files it finds; the rows show them.

#include <cstdint>
#include <string>

namespace tovane {

// Kinds in a fixed order: a saved scan keeps the number.
enum class ContentKind : uint8_t {
  None,
  Jpeg, Png, Gif, Bmp, Webp, Tiff,
  Cr2, Nef, Arw, Dng, Orf, Pef, Rw2,
  Mp4, Mov, M4a, ThreeGp, Heic, Avif, Cr3,
  Avi, Wav, Mp3, Flac, Ogg,
  Pdf, Zip, Docx, Xlsx, Pptx, Odt, Ods, Odp, Epub,
  Doc, Xls, Ppt, Msg, Ole,
  Rtf, Html, Sqlite, SevenZip, Rar,
};
inline constexpr uint8_t kLastContentKind = static_cast<uint8_t>(ContentKind::Rar);

// The kind's usual extension, lower case without the dot ("jpg"): the
// name of found files and of their folder, and the kind as programs read
// it. "" for None.
const char* ContentKindExtension(ContentKind kind);
// Pictures: what the smallest pixel size a user asks for applies to.
bool IsPictureKind(ContentKind kind);

struct ContentFacts {
  ContentKind kind = ContentKind::None;
  // Pixels; 0 where the content does not say.
  uint32_t width = 0;
  uint32_t height = 0;
  // How long a recording plays, in milliseconds; 0 where it does not say.
  uint64_t durationMs = 0;
  // The camera that took a photo, as its maker wrote it.
  std::string camera;

  bool Present() const { return kind != ContentKind::None; }
  bool operator==(const ContentFacts&) const = default;
};

// What the content search leaves out: files smaller than `minBytes`, and
// pictures whose longer side has fewer than `minPixels` pixels (embedded
// thumbnails, icons).
struct ContentLimits {
  static constexpr uint32_t kDefaultMinPixels = 300;
  uint64_t minBytes = 0;
  uint32_t minPixels = kDefaultMinPixels;
  bool operator==(const ContentLimits&) const = default;
};

}  // namespace tovane
