#include "rows/row_maker.h"

#include "rows/row_format.h"
#include "ui/string_table.h"

namespace tovane {

const FileTypeInfo& RowMaker::TypeOf(const std::string& name, bool isFolder) {
  return isFolder ? TypeLookup::ForFolder() : types_.ForFile(name);
}

FoundRow RowMaker::Ntfs(const FileDetail& detail, const NtfsRowKeys& keys) {
  const bool isFolder = (detail.nameFlags & kNameFlagDirectory) != 0;
  const FileTypeInfo& type = TypeOf(detail.name, isFolder);
  FoundRow row;
  row.iconIndex = type.iconIndex;
  RowCells& c = row.cells;
  c[kColName] = detail.name;
  c[kColFolder] = keys.fullScan ? driveRoot_ + UiString(kStrUnknown) : FolderText(driveRoot_, detail.path);
  c[kColType] = type.typeName;
  if (!isFolder) c[kColSize] = keys.fullScan ? SizeTextFullScan(detail.size) : SizeTextNtfs(detail.size);
  // The column is "date modified": the modification time, not the time the
  // MFT record last changed.
  c[kColDate] = DateTextFromFileTime(detail.modificationTime);
  c[kColAttributes] = NtfsAttributeText(detail.dosAttributes, detail.nameFlags);
  EncodeKeys(keys, &c);
  return row;
}

FoundRow RowMaker::Fat(const FatEntry& entry) {
  const FileTypeInfo& type = TypeOf(entry.name, entry.isDirectory);
  FoundRow row;
  row.iconIndex = type.iconIndex;
  RowCells& c = row.cells;
  c[kColName] = entry.name;
  c[kColFolder] = driveRoot_ + (entry.inFreeCluster ? UiString(kStrUnknown) : entry.folder);
  c[kColType] = type.typeName;
  if (!entry.isDirectory) c[kColSize] = SizeTextFat(entry.size);
  c[kColDate] = DateTextFromDos(entry.writeDate, entry.writeTime);
  c[kColAttributes] = FatAttributeText(entry.attribute);
  EncodeKeys(FatRowKeys{entry.firstCluster, entry.inFreeCluster, entry.slotCluster, entry.slotOffset}, entry.type,
             &c);
  return row;
}

std::string FatDriveRoot(uint8_t driveNumber) {
  const bool lettered = driveNumber >= 1 && driveNumber <= 26;
  return std::string(1, lettered ? static_cast<char>('A' + driveNumber - 1) : '?') + ":\\";
}

}  // namespace tovane
