/*
 * Turns the store's live entries into TSV, JSON or an aligned table. RowWriter remembers its place
 * between calls: WriteNew takes the store's reader, formats entries from next_ onward into buffer_
 * and flushes it, and Finish closes the output. WriteTsv and WriteJson are one such run over the
 * whole store, while WriteTable reads the entries twice because it needs the column widths first.
 * All of them count an entry before deciding whether to leave it out, so row numbers agree between
 * formats and with --recoverable on or off.
 */
#include "cli/row_output.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cli/output_text.h"
#include "rows/row_format.h"
#include "rows/row_state.h"
#include "ui/string_table.h"

namespace tovane::cli {
namespace {

// The index of a key is the column number handed to EntryTexts::Cell, so the order here must
// follow the columns. The state is not among them; WriteNew writes it as a field of its own.
constexpr std::array<const char*, 9> kJsonKeys = {"name", "folder", "type", "size", "date",
                                                  "attributes", "key1", "key2", "key3"};

void AppendTsvText(std::string& out, std::string_view text) {
  // A plain loop: find_first_of looks each character up in the set with a
  // library call, which costs more than the rest of the printing.
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  if (plain) out.append(text);
  else out.append(TsvEscape(text));
}

// Starts with a comma, so it can't write the first field of an object. A time with no ISO text
// becomes null rather than an empty string.
void AppendTime(std::string& out, const char* key, const FoundTime& time) {
  const std::string iso = FoundTimeIso(time);
  out.append(", \"").append(key).append("\": ");
  if (iso.empty()) out.append("null");
  else out.append(1, '"').append(iso).append(1, '"');
}

// Folds over the fields in the order given: kind "x" with Field{"record", 5} gives {"kind": "x",
// "record": 5}, and no fields leaves the kind alone. Names go in unescaped, so they must be plain
// literals.
template <typename... Fields>
std::string KeyObject(const char* kind, Fields... fields) {
  std::string json = std::string("{\"kind\": \"") + kind + "\"";
  ((json += std::string(", \"") + fields.first + "\": " + std::to_string(fields.second)), ...);
  return json + "}";
}

using Field = std::pair<const char*, uint64_t>;

// Whether a live entry is left out of the output.
bool LeftOut(const FoundStore::Reader& rows, size_t index, bool recoverableOnly) {
  return recoverableOnly && rows.State(index).WhollyOverwritten();
}

}  // namespace

// The key is a variant, so at most one branch matches; a type without a branch gets an object
// holding only its kind. Flags are written as 1 or 0, since a Field carries an unsigned number.
std::string KeyJson(const EntryKey& key) {
  const char* kind = EntryKindName(KindOf(key));
  if (const auto* k = std::get_if<NtfsRecordKey>(&key))
    return KeyObject(kind, Field{"record", k->record}, Field{"sequence", k->sequence});
  if (const auto* k = std::get_if<NtfsFoundRecordKey>(&key))
    return KeyObject(kind, Field{"cluster", k->cluster}, Field{"position", k->position}, Field{"ordinal", k->ordinal});
  if (const auto* k = std::get_if<FatEntryKey>(&key))
    return KeyObject(kind, Field{"first_cluster", k->firstCluster}, Field{"entry_offset", k->entryOffset},
                     Field{"folder_cluster", k->folderCluster}, Field{"long_name_slots", k->longSlots});
  if (const auto* k = std::get_if<FatFreeSlotKey>(&key))
    return KeyObject(kind, Field{"first_cluster", k->firstCluster}, Field{"slot_cluster", k->slotCluster},
                     Field{"slot_offset", k->slotOffset}, Field{"long_name_slots", k->longSlots});
  if (const auto* k = std::get_if<ExfatSetKey>(&key))
    return KeyObject(kind, Field{"first_cluster", k->firstCluster}, Field{"set_cluster", k->setCluster},
                     Field{"set_offset", k->setOffset}, Field{"in_free_cluster", k->inFreeCluster ? 1u : 0u});
  if (const auto* k = std::get_if<ContentKey>(&key))
    return KeyObject(kind, Field{"offset", k->offset}, Field{"length", k->length});
  if (const auto* k = std::get_if<FormerEntryKey>(&key))
    return KeyObject(kind, Field{"file_system", k->fileSystem}, Field{"entry_offset", k->entryOffset},
                     Field{"data_start", k->dataStart}, Field{"cluster_shift", k->clusterShift},
                     Field{"extra", k->extra}, Field{"first_cluster", k->firstCluster});
  return KeyObject(kind);
}

std::string ContentJson(const ContentFacts& facts) {
  if (!facts.Present()) return "null";
  // Zero stands for a value the content did not give, so it prints as null.
  const auto number = [](uint64_t value) { return value == 0 ? std::string("null") : std::to_string(value); };
  return std::string("{\"kind\": \"") + ContentKindExtension(facts.kind) + "\", \"width\": " + number(facts.width) +
         ", \"height\": " + number(facts.height) + ", \"duration_ms\": " + number(facts.durationMs) +
         ", \"camera\": " + (facts.camera.empty() ? std::string("null") : JsonString(facts.camera)) + "}";
}

RowWriter::RowWriter(std::ostream& out, const FoundStore& store, Kind kind, bool recoverableOnly)
    : out_(out), store_(store), kind_(kind), recoverableOnly_(recoverableOnly),
      texts_(store, EntryTexts::For::Programs) {}

void RowWriter::Begin() {
  // Both WriteNew and Finish call this; the flag keeps the opening to one copy.
  if (begun_) return;
  begun_ = true;
  if (kind_ == Kind::Json) {
    out_ << "[";
    return;
  }
  // The header is the Japanese column titles in every language: scripts
  // read it.
  out_ << "row";
  // Relies on the string ids from kStrColFile to kStrColAttributes being consecutive and in column
  // order. The four tabs after the loop leave three empty titles, for the keys, before the state.
  for (int id = kStrColFile; id <= kStrColAttributes; ++id) out_ << '\t' << UiStringIn(UiLanguage::Japanese, id);
  out_ << "\t\t\t\t" << UiStringIn(UiLanguage::Japanese, kStrColState) << '\t'
       << UiStringIn(UiLanguage::Japanese, kStrColDeleted) << '\n';
}

bool RowWriter::WriteNew(size_t most) {
  // Lines gather in a buffer that goes out in large writes: a stream call
  // per text would cost more than the texts.
  constexpr size_t kBufferBytes = size_t{64} << 10;
  Begin();
  // The reader is held until the return, stream writes included, so `most` bounds how long a slow
  // output can keep the store.
  const FoundStore::Reader rows = store_.Read();
  if (next_ > rows.Size()) return false;  // cleared behind the writer: nothing of it to write
  // Compares what is left instead of adding first, because next_ + most would wrap with the
  // default `most`; the check above keeps the subtraction from going below zero. With 10 entries,
  // next_ at 4 and `most` 4, 6 are left, so end is 8 and the call returns true; the next call ends
  // at 10 and returns false.
  const size_t end = rows.Size() - next_ <= most ? rows.Size() : next_ + most;
  for (; next_ < end; ++next_) {
    if (rows.Removed(next_)) continue;
    // Counted before the filter: if the second of three live entries is left out, the others print
    // as 1 and 3. Removed entries take no number.
    ++number_;
    if (LeftOut(rows, next_, recoverableOnly_)) continue;
    if (kind_ == Kind::Json) {
      // The separator depends on entries written, not on number_, so an entry left out at the
      // start causes no stray comma.
      buffer_.append(written_++ ? ",\n " : "\n ").append("{\"row\": ").append(std::to_string(number_));
      for (size_t c = 0; c < kJsonKeys.size(); ++c) {
        buffer_.append(", \"").append(kJsonKeys[c]).append("\": ");
        if (static_cast<int>(c) == kColSize) {
          // A number; a folder has none.
          buffer_.append(rows.IsFolder(next_) ? "null" : std::to_string(rows.DataSize(next_)));
          continue;
        }
        buffer_.append(JsonString(texts_.Cell(rows, next_, static_cast<int>(c))));
      }
      buffer_.append(", \"is_folder\": ").append(rows.IsFolder(next_) ? "true" : "false");
      const EntryTimes times = rows.Times(next_);
      AppendTime(buffer_, "created", times.created);
      AppendTime(buffer_, "modified", times.modified);
      AppendTime(buffer_, "accessed", times.accessed);
      AppendTime(buffer_, "changed", times.changed);
      const Recoverability state = rows.State(next_);
      buffer_.append(", \"state\": \"").append(RecoverStateKey(state.state)).append("\", \"overwritten_bytes\": ");
      buffer_.append(std::to_string(state.overwrittenBytes));
      buffer_.append(", \"data_bytes\": ").append(std::to_string(state.dataBytes));
      buffer_.append(", \"sequence_skipped\": ").append(state.sequenceSkipped ? "true" : "false");
      buffer_.append(", \"ran_off_end\": ").append(state.ranOffEnd ? "true" : "false");
      buffer_.append(", \"key\": ").append(KeyJson(rows.Key(next_)));
      AppendTime(buffer_, "deleted", times.deleted);
      // Where the entry lies on the volume when it is listed elsewhere (a
      // file of the Recycle Bin under its original name).
      const std::string stored = texts_.StoredPath(rows, next_);
      buffer_.append(", \"stored_path\": ").append(stored.empty() ? "null" : JsonString(stored));
      buffer_.append(", \"content\": ").append(ContentJson(rows.Content(next_))).append("}");
    } else {
      buffer_.append(std::to_string(number_));
      for (int c = 0; c < kColumnCount; ++c) {
        buffer_.push_back('\t');
        AppendTsvText(buffer_, texts_.Cell(rows, next_, c));
      }
      buffer_.push_back('\n');
    }
    // Tested between entries, so the buffer can pass 64 KiB by part of an entry, but no write
    // splits one.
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
  // With no entries written, this still gives the TSV header or an opening bracket. Begin writes
  // past buffer_ straight to the stream, which keeps the order because WriteNew leaves the buffer
  // empty.
  Begin();
  // An empty array comes out as []. Call Finish once, as a second call would add another bracket.
  if (kind_ == Kind::Json) out_ << (written_ == 0 ? "]\n" : "\n]\n");
}

void WriteTsv(std::ostream& out, const FoundStore& store, bool recoverableOnly) {
  RowWriter writer(out, store, RowWriter::Kind::Tsv, recoverableOnly);
  writer.WriteNew();
  writer.Finish();
}

void WriteJson(std::ostream& out, const FoundStore& store, bool recoverableOnly) {
  RowWriter writer(out, store, RowWriter::Kind::Json, recoverableOnly);
  writer.WriteNew();
  writer.Finish();
}

void WriteTable(std::ostream& out, const FoundStore& store, bool recoverableOnly) {
  // row, name, folder, type, size, date, attributes, state, deleted
  constexpr int kShown[] = {kColName, kColFolder, kColType, kColSize, kColDate, kColAttributes, kColState, kColDeleted};
  // One more than kShown, for the row number in front; `titles` must list the same columns in the
  // same order.
  constexpr size_t kTitles = std::size(kShown) + 1;
  const std::string titles[] = {"#",
                                UiString(kStrColFile),
                                UiString(kStrColFolder),
                                UiString(kStrColType),
                                UiString(kStrColSize),
                                UiString(kStrColDate),
                                UiString(kStrColAttributes),
                                UiString(kStrColState),
                                UiString(kStrColDeleted)};
  // Shorter than the line on purpose: WriteColumnLine aligns columns past its end to the left.
  // Index 4 is the size, because the row number takes index 0.
  const std::vector<bool> right = {true, false, false, false, true};  // row numbers and sizes
  EntryTexts texts(store, EntryTexts::For::People);
  // One reader spans both passes, so the lines written are the ones that were measured.
  const FoundStore::Reader rows = store.Read();
  std::vector<std::string> cells(kTitles);
  std::vector<std::string_view> line(titles, titles + kTitles);
  // Two passes over the entries: the widths first, then the lines.
  std::vector<size_t> widths;
  WidenColumns(line, &widths);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      // After the first pass the views may point at the cells of the last entry, so they are set
      // back to the titles.
      line.assign(titles, titles + kTitles);
      WriteColumnLine(out, line, widths, right);
    }
    // Starts again in each pass, so an entry gets the same number when measured and when written.
    size_t count = 0;
    for (size_t i = 0; i < rows.Size(); ++i) {
      if (rows.Removed(i)) continue;
      ++count;
      if (LeftOut(rows, i, recoverableOnly)) continue;
      cells[0] = std::to_string(count);
      for (size_t c = 0; c < std::size(kShown); ++c) cells[c + 1] = texts.Cell(rows, i, kShown[c]);
      // Taken anew for each entry, since assigning a cell can move its text and leave the old view
      // dangling.
      for (size_t c = 0; c < kTitles; ++c) line[c] = cells[c];
      if (pass == 0) WidenColumns(line, &widths);
      else WriteColumnLine(out, line, widths, right);
    }
  }
}

}  // namespace tovane::cli
