#pragma once
#include <string>

#include "platform/file_types.h"

namespace tovane {

// The type name and icon a scan shows for each row. One per scan: when the
// desktop has no answer for an extension, the row keeps what the last
// successful lookup of this scan gave; before any success it shows nothing.
class TypeLookup {
 public:
  const FileTypeInfo& ForFile(const std::string& name);
  // The folder type, asked once per process.
  static const FileTypeInfo& ForFolder();

 private:
  FileTypeInfo last_;
};

}  // namespace tovane
