#include <gio/gio.h>

#include "platform/file_types.h"

namespace tovane {
namespace {

// The shared MIME database answers from a file name alone, as a Linux file
// manager does for a file it has not opened.
bool DescribeContentType(const std::string& contentType, FileTypeInfo* info) {
  gchar* description = g_content_type_get_description(contentType.c_str());
  if (!description) return false;
  info->iconIndex = 0;
  info->typeName = description;
  g_free(description);
  return !info->typeName.empty();
}

}  // namespace

bool AskFileType(const std::string& extension, FileTypeInfo* info) {
  const std::string probe = "file" + extension;
  gboolean uncertain = FALSE;
  gchar* contentType = g_content_type_guess(probe.c_str(), nullptr, 0, &uncertain);
  if (!contentType) return false;
  const bool ok = DescribeContentType(contentType, info);
  g_free(contentType);
  return ok;
}

bool AskExtensionKnown(const std::string& extension) {
  if (extension.empty()) return false;
  const std::string probe = "file" + extension;
  gboolean uncertain = FALSE;
  gchar* contentType = g_content_type_guess(probe.c_str(), nullptr, 0, &uncertain);
  if (!contentType) return false;
  const bool known = !uncertain && !g_content_type_is_unknown(contentType);
  g_free(contentType);
  return known;
}

bool LookupFolderType(FileTypeInfo* info) { return DescribeContentType("inode/directory", info); }

}  // namespace tovane
