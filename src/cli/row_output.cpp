#include "cli/row_output.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "cli/output_text.h"
#include "rows/row_state.h"
#include "ui/string_table.h"

namespace tovane::cli {
namespace {

constexpr std::array<const char*, 9> kJsonKeys = {"name", "folder", "type", "size", "date",
                                                  "attributes", "key1", "key2", "key3"};

// The notes an exFAT row may add after its type, outermost first.
constexpr int kTypeNotes[] = {kStrNoteDataGuessed, kStrNoteEntryDamaged};

// A type note's text: what its format ("%s" + note) adds after the type.
std::string TypeNote(UiLanguage language, int id) {
  const std::string format = UiStringIn(language, id);
  const size_t at = format.find("%s");
  return at == std::string::npos ? std::string() : format.substr(at + 2);
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// The texts a row shows in the user's language that programs read in
// Japanese: the "unknown" folder marker and the notes after a type. Looked
// up once per output, not once per row.
struct MachineWords {
  MachineWords() : shown(UiString(kStrUnknown)), machine(UiStringIn(UiLanguage::Japanese, kStrUnknown)) {
    if (CurrentUiLanguage() == UiLanguage::Japanese) return;
    for (const int id : kTypeNotes) {
      std::string note = TypeNote(CurrentUiLanguage(), id);
      if (!note.empty()) shownNotes.push_back(std::move(note));
    }
  }
  std::string shown;
  std::string machine;
  std::vector<std::string> shownNotes;

  // Where the shown marker ends in a folder text that starts with it after
  // the drive, or 0: then programs read the text as it is.
  size_t EndIn(std::string_view text) const {
    if (shown == machine) return 0;
    constexpr size_t kAfterDrive = 3;  // "X:\"
    if (text.size() < kAfterDrive + shown.size() || text[1] != ':' || text[2] != '\\' ||
        text.compare(kAfterDrive, shown.size(), shown) != 0)
      return 0;
    const size_t end = kAfterDrive + shown.size();
    if (end != text.size() && text[end] != '\\') return 0;
    return end;
  }
  std::string Machine(std::string_view text) const {
    const size_t end = EndIn(text);
    if (end == 0) return std::string(text);
    constexpr size_t kAfterDrive = 3;
    std::string out(text.substr(0, kAfterDrive));
    out.append(machine).append(text.substr(end));
    return out;
  }
  // Whether a type text ends with a note in the user's language.
  bool HasShownNote(std::string_view text) const {
    return std::any_of(shownNotes.begin(), shownNotes.end(), [&](const std::string& note) { return text.ends_with(note); });
  }
};

namespace {

// A column text as programs read it: a view of the store's text, or of
// `storage` when it had to change.
std::string_view MachineText(const MachineWords& words, const RowStore::Reader& rows, size_t index, int column,
                             std::string* storage) {
  const std::string_view text = rows.Cell(index, column);
  if (column == kColFolder && words.EndIn(text) != 0) {
    *storage = words.Machine(text);
    return *storage;
  }
  if (column == kColType && words.HasShownNote(text)) {
    *storage = MachineType(text);
    return *storage;
  }
  return text;
}

// Whether a live row is left out of the output.
bool LeftOut(const RowStore::Reader& rows, size_t index, bool recoverableOnly) {
  return recoverableOnly && StateWhollyOverwritten(rows.Cell(index, kColState));
}

void AppendTsvText(std::string& out, std::string_view text) {
  // A plain loop: find_first_of looks each character up in the set with a
  // library call, which costs more than the rest of the printing.
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  if (plain) {
    out.append(text);
  } else {
    out.append(TsvEscape(text));
  }
}

}  // namespace

std::string MachineFolder(std::string_view text) {
  // A folder the scan could not name starts with the table's "unknown" in
  // the current language, right after the drive ("X:\<unknown>\..."):
  // programs get the Japanese one whatever the language, as they always have.
  return MachineWords().Machine(text);
}

std::string MachineType(std::string_view text) {
  // The notes an exFAT row adds after the type ("%s" + note), outermost
  // first: programs get the Japanese ones whatever the language.
  std::string type(text);
  std::string notes;
  for (const int id : kTypeNotes) {
    const std::string shown = TypeNote(CurrentUiLanguage(), id);
    if (shown.empty() || !type.ends_with(shown)) continue;
    type.resize(type.size() - shown.size());
    notes = TypeNote(UiLanguage::Japanese, id) + notes;
  }
  return type + notes;
}

RowWriter::RowWriter(std::ostream& out, Kind kind, bool recoverableOnly)
    : out_(out), kind_(kind), recoverableOnly_(recoverableOnly), words_(new MachineWords) {
  if (kind_ == Kind::Json) {
    out_ << "[";
    return;
  }
  // The header is the Japanese column titles in every language: scripts
  // read it.
  out_ << "row";
  for (int id = kStrColFile; id <= kStrColAttributes; ++id) out_ << '\t' << UiStringIn(UiLanguage::Japanese, id);
  out_ << "\t\t\t\t" << UiStringIn(UiLanguage::Japanese, kStrColState) << '\n';
}

RowWriter::~RowWriter() = default;

bool RowWriter::WriteNew(const RowStore& store, size_t most) {
  // Lines gather in a buffer that goes out in large writes: a stream call
  // per text would cost more than the texts.
  constexpr size_t kBufferBytes = size_t{64} << 10;
  const RowStore::Reader rows = store.Read();
  if (next_ > rows.Size()) return false;  // cleared behind the writer: nothing of it to write
  const size_t end = rows.Size() - next_ <= most ? rows.Size() : next_ + most;
  for (; next_ < end; ++next_) {
    if (rows.Removed(next_)) continue;
    ++number_;
    if (LeftOut(rows, next_, recoverableOnly_)) continue;
    if (kind_ == Kind::Json) {
      buffer_.append(written_++ ? ",\n " : "\n ").append("{\"row\": ").append(std::to_string(number_));
      for (size_t c = 0; c < kJsonKeys.size(); ++c) {
        buffer_.append(", \"").append(kJsonKeys[c]).append("\": ");
        buffer_.append(JsonString(MachineText(*words_, rows, next_, static_cast<int>(c), &storage_)));
      }
      // A row no scan judged reads as unknown.
      Recoverability state{RecoverState::Unknown};
      DecodeState(rows.Cell(next_, kColState), &state);
      buffer_.append(", \"state\": \"").append(RecoverStateKey(state.state)).append("\", \"overwritten_bytes\": ");
      buffer_.append(std::to_string(state.overwrittenBytes));
      buffer_.append(", \"sequence_skipped\": ").append(state.sequenceSkipped ? "true" : "false");
      buffer_.append(", \"ran_off_end\": ").append(state.ranOffEnd ? "true" : "false").append("}");
    } else {
      buffer_.append(std::to_string(number_));
      for (int c = 0; c < kColumnCount; ++c) {
        buffer_.push_back('\t');
        AppendTsvText(buffer_, MachineText(*words_, rows, next_, c, &storage_));
      }
      buffer_.push_back('\n');
    }
    if (buffer_.size() >= kBufferBytes) Flush();
  }
  Flush();
  return next_ < rows.Size();
}

void RowWriter::Flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void RowWriter::Finish() {
  if (kind_ == Kind::Json) out_ << (written_ == 0 ? "]\n" : "\n]\n");
}

void WriteTsv(std::ostream& out, const RowStore& store, bool recoverableOnly) {
  RowWriter writer(out, RowWriter::Kind::Tsv, recoverableOnly);
  writer.WriteNew(store);
  writer.Finish();
}

void WriteJson(std::ostream& out, const RowStore& store, bool recoverableOnly) {
  RowWriter writer(out, RowWriter::Kind::Json, recoverableOnly);
  writer.WriteNew(store);
  writer.Finish();
}

void WriteTable(std::ostream& out, const RowStore& store, bool recoverableOnly) {
  // row, name, folder, type, size, date, attributes, state
  constexpr int kShown[] = {kColName, kColFolder, kColType, kColSize, kColDate, kColAttributes, kColState};
  constexpr size_t kTitles = std::size(kShown) + 1;
  const std::string titles[] = {"#",
                                UiString(kStrColFile),
                                UiString(kStrColFolder),
                                UiString(kStrColType),
                                UiString(kStrColSize),
                                UiString(kStrColDate),
                                UiString(kStrColAttributes),
                                UiString(kStrColState)};
  const std::vector<bool> right = {true, false, false, false, true};  // row numbers and sizes
  const RowStore::Reader rows = store.Read();
  std::vector<std::string_view> line(titles, titles + kTitles);
  std::string number;
  std::string state;
  // Two passes over the rows: the widths first, then the lines.
  std::vector<size_t> widths;
  WidenColumns(line, &widths);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      line.assign(titles, titles + kTitles);
      WriteColumnLine(out, line, widths, right);
    }
    size_t count = 0;
    for (size_t i = 0; i < rows.Size(); ++i) {
      if (rows.Removed(i)) continue;
      ++count;
      if (LeftOut(rows, i, recoverableOnly)) continue;
      number = std::to_string(count);
      line[0] = number;
      for (size_t c = 0; c + 1 < std::size(kShown); ++c) {
        const std::string_view text = rows.Cell(i, kShown[c]);
        line[c + 1] = kShown[c] == kColSize ? Trim(text) : text;
      }
      state = StateShownText(rows.Cell(i, kColState));
      line[kTitles - 1] = state;
      if (pass == 0) WidenColumns(line, &widths);
      else WriteColumnLine(out, line, widths, right);
    }
  }
}

}  // namespace tovane::cli
