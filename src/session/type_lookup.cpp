/*
 * Asks the desktop how a row's type looks, by file extension or once for all folders.
 */
#include "session/type_lookup.h"

#include "session/name_filter.h"

namespace tovane {

const FileTypeInfo& TypeLookup::ForFile(const std::string& name) {
  FileTypeInfo found;
  // Filled through a local, so a failed lookup leaves last_ as it was.
  if (LookupFileType(ExtensionOf(name), &found)) last_ = std::move(found);
  return last_;
}

const FileTypeInfo& TypeLookup::ForFolder() {
  static const FileTypeInfo folder = [] {
    FileTypeInfo info;
    if (!LookupFolderType(&info)) info = FileTypeInfo{};
    return info;
  }();
  return folder;
}

}  // namespace tovane
