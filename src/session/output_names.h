#pragma once
// Names and paths of what recovery writes. Names come from the scanned volume
// (or the user's edit): whatever they hold, each names one entry inside the
// destination folder.

#include <cstdint>
#include <string>

namespace tovane {

// The name as an entry of the destination: path separators and "?" removed
// (and on Windows the other characters its file names cannot hold, so that a
// name like "a:b" cannot turn into an alternate stream); a Windows device
// name such as "CON" gets a leading "_".
std::string CleanEntryName(const std::string& name);
// Empty, "." and "..": no output is made for such a row.
bool IsSkippedName(const std::string& cleanName);

// `folder` + separator + `name`, or when that exists already the first free
// "name (2).ext", "name (3).ext", ... so that nothing written is replaced.
std::string FreePath(const std::string& folder, const std::string& name);

// The last component of a path (after the last separator), and the folder
// before it ("." when there is none).
std::string LastComponent(const std::string& path);
std::string FolderOf(const std::string& path);

}  // namespace tovane
