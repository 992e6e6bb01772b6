#include "synthetic_rows.h"

#include <array>
#include <string>
#include <utility>

#include "session/name_filter.h"
#include "session/type_lookup.h"

namespace tovane::bench {
namespace {

constexpr std::array<const char*, 40> kWords = {
    "Users",   "Program Files", "Windows", "AppData", "Local",    "Temp",     "Microsoft", "Documents",
    "Pictures", "Music",        "Videos",  "Projects", "src",     "build",    "cache",     "Downloads",
    "backup",  "report",        "invoice", "photo",    "IMG",      "DSC",      "setup",     "readme",
    "data",    "log",           "config",  "Thumbs",   "desktop",  "draft",    "final",     "Library",
    "写真",    "資料",          "議事録",  "見積書",   "デスクトップ", "新しいフォルダー", "音楽", "ダウンロード"};

struct Extension {
  const char* text;
  int weight;
};
constexpr std::array<Extension, 16> kExtensions = {{{".txt", 10}, {".jpg", 14}, {".png", 8}, {".dll", 10},
                                                    {".exe", 5}, {".docx", 6}, {".xlsx", 4}, {".pdf", 6},
                                                    {".tmp", 9}, {".log", 6}, {".ini", 3}, {".mp3", 4},
                                                    {".zip", 3}, {".cpp", 4}, {".h", 3}, {"", 1}}};

// 2005-01-01 as a file time, and twenty years of 100 ns units.
constexpr uint64_t kFirstTime = 127490112000000000ull;
constexpr uint64_t kTimeSpan = 20ull * 365 * 86400 * 10000000ull;
constexpr uint32_t kFolders = 65536;
constexpr uint32_t kFolderBranching = 8;

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

const char* Word(uint64_t x) { return kWords[x % kWords.size()]; }

// Folder f's name: a word, now and then with a number.
std::string FolderName(uint32_t folder) {
  const uint64_t h = Mix(folder);
  std::string part = Word(h);
  if (h % 3 == 0) part.append(" ").append(std::to_string(folder % 1000));
  return part;
}

}  // namespace

SyntheticRows::SyntheticRows(FoundStore& store) : store_(store), folders_(kFolders, kNoFolder) {
  folders_[0] = kRootFolder;
}

// Folder f lies in folder f / 8; folder 0 is the root.
FolderId SyntheticRows::Folder(uint32_t folder) {
  if (folders_[folder] == kNoFolder) folders_[folder] = store_.Folders().Add(Folder(folder / kFolderBranching), FolderName(folder));
  return folders_[folder];
}

void SyntheticRows::Fill(uint64_t count) {
  for (uint64_t n = 0; n < count; ++n) store_.Append(Row(n));
}

FoundEntry SyntheticRows::Row(uint64_t n) {
  const uint64_t h = Mix(n);
  const uint64_t g = Mix(h);
  FoundEntry e;
  const bool folder = h % 10 == 0;
  std::string name = Word(h >> 8);
  const uint64_t suffix = (h >> 16) % 4;
  if (suffix == 1) name.append("_").append(std::to_string((h >> 20) % 5000));
  if (suffix >= 2) name.append(" (").append(std::to_string((h >> 20) % 50)).append(")");
  if (!folder) {
    int pick = static_cast<int>((g >> 8) % 96);
    size_t k = 0;
    while (k + 1 < kExtensions.size() && pick >= kExtensions[k].weight) pick -= kExtensions[k++].weight;
    name += kExtensions[k].text;
    // Sizes spread over every order of magnitude up to 4 GiB.
    const uint32_t bits = static_cast<uint32_t>((g >> 16) % 33);
    e.size = bits == 0 ? 0 : (g >> 24) & ((uint64_t{1} << bits) - 1);
  }
  e.isFolder = folder;
  // One record in ten is a deleted entry: record numbers grow by about ten.
  e.key = NtfsRecordKey{16 + n * 10 + h % 10, 1};
  e.parent = Folder(static_cast<uint32_t>(g % kFolders));
  if (folder) e.self = store_.Folders().Add(e.parent, name);
  const uint64_t time = kFirstTime + Mix(g) % kTimeSpan;
  e.times.created = FoundTime::FromFileTime(time - 1000000000);
  e.times.modified = e.times.accessed = e.times.changed = FoundTime::FromFileTime(time);
  e.attributes = ((g >> 40) % 16 == 0 ? 0x22u : 0x20u) | (folder ? kAttrNameDirectory : 0);  // archive, now and then hidden
  // States as a used volume has them: most data still there, a quarter
  // taken by later files, some partly.
  const uint64_t bytes = folder ? 4096 : e.size;
  const uint64_t pick = (g >> 44) % 20;
  if (pick >= 15) e.state = {RecoverState::Overwritten, bytes, false, false, bytes};
  else if (pick >= 12) e.state = {RecoverState::Partial, bytes / 3, false, false, bytes};
  else e.state = {RecoverState::Intact, 0, false, false, bytes};
  static TypeLookup types;
  const FileTypeInfo& type = folder ? TypeLookup::ForFolder() : types.ForFile(name);
  e.type = store_.InternType(type.typeName, type.iconIndex);
  e.name = std::move(name);
  return e;
}

}  // namespace tovane::bench
