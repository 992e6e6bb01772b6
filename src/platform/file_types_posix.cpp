#include <gio/gio.h>

#include <map>
#include <mutex>

#include "platform/file_types.h"

namespace tovane {
namespace {

// The shared MIME database answers from a file name alone, as a Linux file
// manager does for a file it has not opened. A scan asks for the same
// extensions over and over, so the answers are kept.
bool DescribeContentType(const std::string& contentType, FileTypeInfo* info) {
  gchar* description = g_content_type_get_description(contentType.c_str());
  if (!description) return false;
  info->iconIndex = 0;
  info->typeName = description;
  g_free(description);
  return !info->typeName.empty();
}

}  // namespace

bool LookupFileType(const std::string& extension, FileTypeInfo* info) {
  static std::mutex mutex;
  static std::map<std::string, FileTypeInfo> cache;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(extension); it != cache.end()) {
    *info = it->second;
    return true;
  }
  const std::string probe = "file" + extension;
  gboolean uncertain = FALSE;
  gchar* contentType = g_content_type_guess(probe.c_str(), nullptr, 0, &uncertain);
  if (!contentType) return false;
  FileTypeInfo found;
  const bool ok = DescribeContentType(contentType, &found);
  g_free(contentType);
  if (!ok) return false;
  cache.emplace(extension, found);
  *info = found;
  return true;
}

bool LookupFolderType(FileTypeInfo* info) { return DescribeContentType("inode/directory", info); }

}  // namespace tovane
