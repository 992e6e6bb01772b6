/*
 * Answers questions about a content kind from one constant table indexed by the kind's number;
 * both lookups check the bound first, so a number past the table gives an empty extension and is
 * no picture.
 */
#include "found/content_facts.h"

#include <array>

namespace tovane {
namespace {

struct KindInfo {
  const char* extension;
  bool picture;
};
// Rows stand in the order of ContentKind, whose value is the index: Tiff is 6, so row 6 says
// "tif". A row missing at the end would still compile, leaving a null extension there.
constexpr std::array<KindInfo, kLastContentKind + 1> kKinds = {{
    {"", false},     {"jpg", true},   {"png", true},   {"gif", true},   {"bmp", true},   {"webp", true},
    {"tif", true},   {"cr2", true},   {"nef", true},   {"arw", true},   {"dng", true},   {"orf", true},
    {"pef", true},   {"rw2", true},   {"mp4", false},  {"mov", false},  {"m4a", false},  {"3gp", false},
    {"heic", true},  {"avif", true},  {"cr3", true},   {"avi", false},  {"wav", false},  {"mp3", false},
    {"flac", false}, {"ogg", false},  {"pdf", false},  {"zip", false},  {"docx", false}, {"xlsx", false},
    {"pptx", false}, {"odt", false},  {"ods", false},  {"odp", false},  {"epub", false}, {"doc", false},
    {"xls", false},  {"ppt", false},  {"msg", false},  {"ole", false},  {"rtf", false},  {"html", false},
    {"sqlite", false}, {"7z", false}, {"rar", false},
}};

}  // namespace

const char* ContentKindExtension(ContentKind kind) {
  const auto at = static_cast<size_t>(kind);
  return at < kKinds.size() ? kKinds[at].extension : "";
}

bool IsPictureKind(ContentKind kind) {
  const auto at = static_cast<size_t>(kind);
  return at < kKinds.size() && kKinds[at].picture;
}

}  // namespace tovane
