#include "rows/row_maker.h"

#include "exfat/exfat_time.h"
#include "rows/row_format.h"
#include "rows/row_state.h"
#include "ui/string_table.h"

namespace tovane {

const FileTypeInfo& RowMaker::TypeOf(const std::string& name, bool isFolder) {
  return isFolder ? TypeLookup::ForFolder() : types_.ForFile(name);
}

FoundRow RowMaker::Begin(const std::string& name, bool isFolder) {
  const FileTypeInfo& type = TypeOf(name, isFolder);
  FoundRow row;
  row.iconIndex = type.iconIndex;
  row.cells[kColName] = name;
  row.cells[kColType] = type.typeName;
  return row;
}

FoundRow RowMaker::Ntfs(const FileDetail& detail, const NtfsRowKeys& keys) {
  const bool isFolder = (detail.nameFlags & kNameFlagDirectory) != 0;
  FoundRow row = Begin(detail.name, isFolder);
  RowCells& c = row.cells;
  c[kColFolder] = keys.fullScan ? driveRoot_ + UiString(kStrUnknown) : FolderText(driveRoot_, detail.path);
  if (!isFolder) c[kColSize] = keys.fullScan ? SizeTextFullScan(detail.size) : SizeTextNtfs(detail.size);
  // The column is "date modified": the modification time, not the time the
  // MFT record last changed.
  c[kColDate] = DateTextFromFileTime(detail.modificationTime);
  c[kColAttributes] = NtfsAttributeText(detail.dosAttributes, detail.nameFlags);
  EncodeKeys(keys, &c);
  c[kColState] = EncodeState(detail.recoverability);
  return row;
}

FoundRow RowMaker::Fat(const FatEntry& entry) {
  FoundRow row = Begin(entry.name, entry.isDirectory);
  RowCells& c = row.cells;
  c[kColFolder] = driveRoot_ + (entry.inFreeCluster ? UiString(kStrUnknown) : entry.folder);
  if (!entry.isDirectory) c[kColSize] = SizeTextFat(entry.size);
  c[kColDate] = DateTextFromDos(entry.writeDate, entry.writeTime);
  c[kColAttributes] = FatAttributeText(entry.attribute);
  EncodeKeys(FatRowKeys{entry.firstCluster, entry.inFreeCluster, entry.slotCluster, entry.slotOffset}, entry.type,
             &c);
  c[kColState] = EncodeState(entry.recoverability);
  return row;
}

FoundRow RowMaker::Exfat(const ExfatEntry& entry, bool dataGuessed) {
  FoundRow row = Begin(entry.name, entry.isDirectory);
  RowCells& c = row.cells;
  c[kColFolder] = driveRoot_ + (entry.folderUnknown ? UiString(kStrUnknown) : entry.folder);
  // What a user should doubt is said in words beside the type, where the
  // nine columns have room for it: the set failed its checksum (the name,
  // size or clusters may be wrong), or the data's clusters are a guess.
  if (!entry.checksumOk) c[kColType] = UiFormat(kStrNoteEntryDamaged, {c[kColType]});
  if (dataGuessed && !entry.isDirectory) c[kColType] = UiFormat(kStrNoteDataGuessed, {c[kColType]});
  // Sizes are 64-bit here: at least 10 wide, as FAT's.
  if (!entry.isDirectory) c[kColSize] = SizeTextFullScan(entry.dataLength);
  // Local time when the stamp carries its UTC offset, else as stored (as
  // FAT's); the date and time words of a stamp are a FAT date and time.
  ExfatShownTime shown;
  c[kColDate] = ExfatStampForDisplay(entry.modified, &shown) && shown.utc
                    ? DateTextFromFileTime(shown.fileTimeUtc)
                    : DateTextFromDos(static_cast<uint16_t>(entry.modified.timestamp >> 16),
                                      static_cast<uint16_t>(entry.modified.timestamp & 0xFFFF));
  // The low byte holds R, H, S, D and A where FAT keeps them.
  c[kColAttributes] = FatAttributeText(static_cast<uint8_t>(entry.attributes & 0xFF));
  EncodeKeys(ExfatRowKeys{entry.firstCluster, entry.setCluster, entry.setOffset}, &c);
  c[kColState] = EncodeState(entry.recoverability);
  return row;
}

std::string FatDriveRoot(uint8_t driveNumber) {
  const bool lettered = driveNumber >= 1 && driveNumber <= 26;
  return std::string(1, lettered ? static_cast<char>('A' + driveNumber - 1) : '?') + ":\\";
}

}  // namespace tovane
