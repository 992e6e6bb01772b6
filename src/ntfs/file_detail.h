#pragma once
// What CNTFSDrive::GetFileDetail reports of one file record.

#include <cstdint>
#include <string>

#include "found/folder_table.h"
#include "platform/recoverability.h"

namespace tovane {

struct FileDetail {
  std::string name;  // UTF-8; empty when the record has no usable name
  // Parent folders joined by '\', no leading backslash; "." for the root
  // directory; "<不明>" alone or in front when the walk could not finish. Left empty
  // by the scan, which places the record in its folder table instead:
  // `parent` is the folder it lies in, and a folder's `self` the one its
  // records name as their parent.
  std::string path;
  FolderId parent = kUnknownFolder;
  FolderId self = kNoFolder;
  // UTC file times of $STANDARD_INFORMATION. The list shows the
  // modification time; recovery restores creation, modification and access.
  uint64_t creationTime = 0;
  uint64_t modificationTime = 0;
  uint64_t mftChangeTime = 0;
  uint64_t accessTime = 0;
  // When the file was deleted, as the change journal tells it (0: unknown).
  uint64_t deletionTime = 0;
  uint32_t dosAttributes = 0;  // $STANDARD_INFORMATION
  uint32_t nameFlags = 0;      // $FILE_NAME: 0x10000000 directory, 0x20000000 view index
  uint64_t size = 0;           // data size of the unnamed $DATA: the file's length

  bool inUse = false;
  uint16_t sequenceNumber = 0;
  uint64_t parentReference = 0;  // of the $FILE_NAME the name came from
  // Of the unnamed $DATA: recovery asks the file system to compress a file
  // whose data was compressed, and imports the raw form of an encrypted one.
  bool compressed = false;
  bool encrypted = false;
  bool sparse = false;
  bool hasNamedStreams = false;
  // The data continues in extension records named by $ATTRIBUTE_LIST.
  bool hasAttributeList = false;
  // Whether the volume still holds the data: the clusters of every stream
  // against the allocation the scan read.
  Recoverability recoverability;

  bool IsFolder() const { return (nameFlags & 0x10000000u) != 0; }
  // The time the list's date column shows ("更新日時", date modified).
  uint64_t ListTime() const { return modificationTime; }

  // Empties every field; the strings keep their capacity, so a scan that
  // reuses one FileDetail does not allocate per record.
  void Clear() {
    name.clear();
    path.clear();
    parent = kUnknownFolder;
    self = kNoFolder;
    creationTime = modificationTime = mftChangeTime = accessTime = deletionTime = 0;
    dosAttributes = nameFlags = 0;
    size = 0;
    inUse = false;
    sequenceNumber = 0;
    parentReference = 0;
    compressed = encrypted = sparse = hasNamedStreams = hasAttributeList = false;
    recoverability = {};
  }
};

// A named $DATA stream of a record, for recovery to write beside the file.
struct NamedStream {
  std::string name;  // UTF-8
  uint64_t size = 0;
  bool compressed = false;
  bool sparse = false;
  bool encrypted = false;
};

}  // namespace tovane
