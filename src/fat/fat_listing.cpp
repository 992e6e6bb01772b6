// How a found FAT entry becomes a row of the found-entry list.

#include "fat/fat_drive.h"

namespace tovane {

// Adds one found entry as a row at the end of the list, or does nothing when there is no list view
// or the name filter rejects the name. The row count is both the insert position and the figure
// shown in the count box, so it rises only after an insert that succeeded.
void CFATDrive::ListEntry(const FoundEntry& entry) {
  if (!m_listView || !m_nameFilter.Matches(entry.name)) return;
  const FileTypeInfo type = entry.isDirectory ? TypeLookup::ForFolder() : m_typeLookup.ForFile(entry.name);
  const int row = m_listView->InsertRow(m_fatRowCount, entry.name, type.iconIndex);
  if (row < 0) return;
  m_listView->SetCell(row, kColFolder, entry.folder);
  m_listView->SetCell(row, kColType, type.typeName);
  if (!entry.isDirectory) m_listView->SetCell(row, kColSize, SizeTextFat(entry.size));
  m_listView->SetCell(row, kColDate, DateTextFromDos(entry.writeDate, entry.writeTime));
  m_listView->SetCell(row, kColAttributes, MakeAttributeText(entry.attribute));
  m_listView->SetCell(row, kColKey1, KeyText(entry.firstCluster));
  // The second and third keys are optional, and a cell is written only for one that holds a value.
  if (entry.key2) m_listView->SetCell(row, kColKey2, KeyText(*entry.key2));
  if (entry.key3) m_listView->SetCell(row, kColKey3, KeyText(*entry.key3));
  ++m_fatRowCount;
  if (m_countBox) m_countBox->SetText(KeyText(m_fatRowCount));
}

}  // namespace tovane
