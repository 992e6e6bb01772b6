// The desktop's file-type names for the fuzz targets. The platform asks the
// shared MIME database, whose answers are not what is being fuzzed and whose
// cache would grow with every random extension of a long run; linked into a
// target, these take the place of the platform's own (the archive member
// that holds those is then never pulled in).

#include "platform/file_types.h"

namespace tovane {

bool LookupFileType(const std::string& extension, FileTypeInfo* info) {
  // Some extensions have no answer, as on a real desktop.
  if (extension.size() % 3 == 2) return false;
  info->iconIndex = static_cast<int>(extension.size());
  info->typeName = "file";
  return true;
}

bool ExtensionKnown(const std::string& extension) { return extension.size() % 3 != 2; }

bool LookupFolderType(FileTypeInfo* info) {
  info->iconIndex = 1;
  info->typeName = "folder";
  return true;
}

}  // namespace tovane
