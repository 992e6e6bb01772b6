#pragma once
// How a found entry becomes the texts of a row: attribute letters, sizes,
// dates, folders, and which entries are listed at all.

#include <cstdint>
#include <string>

namespace tovane {

// NTFS: DOS attribute word of $STANDARD_INFORMATION plus the directory and
// view-index flags of $FILE_NAME. "R-A" style; empty when nothing is set.
std::string NtfsAttributeText(uint32_t dosAttributes, uint32_t nameFlags);
// FAT attribute byte: R, H, S, D, A (the volume-label bit has no letter).
std::string FatAttributeText(uint8_t attribute);

inline constexpr uint32_t kNameFlagDirectory = 0x10000000;
inline constexpr uint32_t kNameFlagViewIndex = 0x20000000;

// "%11llu" (normal NTFS scan), at least 10 wide (full scan), "%10u" (FAT).
std::string SizeTextNtfs(uint64_t size);
std::string SizeTextFullScan(uint64_t size);
std::string SizeTextFat(uint32_t size);

// A UTC file time as local "YYYY/MM/DD hh:mm".
std::string DateTextFromFileTime(uint64_t fileTimeUtc);
// A FAT write date and time as stored (local), no zone change; a part that
// is not a valid date or time prints as -1.
std::string DateTextFromDos(uint16_t date, uint16_t time);

// The drive root followed by the engine's parent path; "." (the root
// directory itself) shows as the root alone.
std::string FolderText(const std::string& driveRoot, const std::string& parentPath);

std::string KeyText(int64_t key);

// The extension of a name: from its last "." on, or empty.
std::string ExtensionOf(const std::string& name);

// The name filter of a scan: lowered once, matched against lowered names.
class NameFilter {
 public:
  NameFilter() = default;
  explicit NameFilter(const std::string& filter);
  bool empty() const { return lowered_.empty(); }
  const std::string& lowered() const { return lowered_; }
  bool Matches(const std::string& name) const;

 private:
  std::string lowered_;
};

// The exclusions of an NTFS scan: never an empty name or "bootex.log"; in
// the normal scan no empty file (the full scan lists those).
bool NtfsEntryListed(const std::string& name, bool isFolder, uint64_t size, bool normalScan,
                     const NameFilter& filter);

}  // namespace tovane
