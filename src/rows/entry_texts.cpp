/*
 * Turns entries of the found store into the texts of a row's columns, in the wording of one
 * audience chosen at construction. Cell picks the text by column; it, Path and StoredPath take
 * folder texts from Folder, which builds them on first use and keeps them by folder id. That cache
 * belongs to one generation of the store and starts over when a reader reports another.
 */
#include "rows/entry_texts.h"

#include "rows/row_format.h"
#include "rows/row_state.h"

namespace tovane {
namespace {

// The notes an entry may add after its type, outermost last.
struct NoteText {
  uint8_t note;
  int id;
};
constexpr NoteText kNotes[] = {{kNoteEntryDamaged, kStrNoteEntryDamaged},
                               {kNoteDataGuessed, kStrNoteDataGuessed},
                               {kNoteDataBroken, kStrNoteDataBroken}};

}  // namespace

FolderMarkers DisplayMarkers() {
  return {UiString(kStrUnknown), UiString(kStrFormerFolder), UiString(kStrContentFolder)};
}

FolderMarkers MachineMarkers() {
  return {UiStringIn(UiLanguage::Japanese, kStrUnknown), UiStringIn(UiLanguage::Japanese, kStrFormerFolder),
          UiStringIn(UiLanguage::Japanese, kStrContentFolder)};
}

std::string TypeText(std::string_view typeName, uint8_t notes, UiLanguage language) {
  std::string text(typeName);
  for (const NoteText& n : kNotes) {
    if (!(notes & n.note)) continue;
    // The note's format is "%s" and the note: the argument is never read as
    // a format.
    const std::string format = UiStringIn(language, n.id);
    const size_t at = format.find("%s");
    // With the format "%s (entry damaged)" and the type "X", at is 0 and the text becomes "X
    // (entry damaged)"; a second note then wraps that whole text. A format without %s replaces the
    // text.
    text = at == std::string::npos ? format : format.substr(0, at) + text + format.substr(at + 2);
  }
  return text;
}

EntryTexts::EntryTexts(const FoundStore& store, For audience)
    : store_(store),
      audience_(audience),
      markers_(audience == For::People ? DisplayMarkers() : MachineMarkers()),
      language_(audience == For::People ? CurrentUiLanguage() : UiLanguage::Japanese) {}

// The reference points into folders_, so a caller copies the text before the next call, which may
// resize or clear that vector.
const std::string& EntryTexts::Folder(const FoundStore::Reader& rows, FolderId folder) {
  if (rows.Generation() != generation_) {
    // Another scan's entries: their folders are other folders.
    folders_.clear();
    made_.clear();
    generation_ = rows.Generation();
  }
  if (folder >= folders_.size()) {
    folders_.resize(folder + size_t{1});
    made_.resize(folder + size_t{1}, false);
  }
  // made_ is kept apart from the texts so that an empty text still counts as made.
  if (!made_[folder]) {
    folders_[folder] = rows.Volume().driveRoot + store_.Folders().Path(folder, markers_);
    made_[folder] = true;
  }
  return folders_[folder];
}

std::string EntryTexts::StoredPath(const FoundStore::Reader& rows, size_t index) {
  const StoredPlace stored = rows.Stored(index);
  if (!stored.Present()) return {};
  std::string path = Folder(rows, stored.folder);
  if (!path.empty() && path.back() != '\\') path.push_back('\\');
  return path.append(stored.name);
}

std::string EntryTexts::Path(const FoundStore::Reader& rows, size_t index) {
  std::string path = Folder(rows, rows.Parent(index));
  if (!path.empty() && path.back() != '\\') path.push_back('\\');
  return path.append(rows.Name(index));
}

std::string EntryTexts::Cell(const FoundStore::Reader& rows, size_t index, int column) {
  switch (column) {
    case kColName: return std::string(rows.Name(index));
    case kColFolder: return Folder(rows, rows.Parent(index));
    case kColType: return TypeText(rows.Type(rows.TypeOf(index)).name, rows.Notes(index), language_);
    case kColSize: return SizeText(rows.IsFolder(index), rows.DataSize(index));
    case kColDate: return DateText(rows.Times(index).modified);
    case kColDeleted: return DateText(rows.Times(index).deleted);
    case kColAttributes: return AttributeText(rows.Kind(index), rows.Attributes(index));
    // Relies on the three key columns being numbered in a row: kColKey3 is 8 and kColKey1 is 6,
    // which picks text 2.
    case kColKey1:
    case kColKey2:
    case kColKey3: return KeyTexts(rows.Key(index), rows.Volume().fileSystem)[static_cast<size_t>(column - kColKey1)];
    case kColState:
      return audience_ == For::People ? StateShownText(rows.State(index)) : StateWords(rows.State(index));
    default: return {};
  }
}

}  // namespace tovane
