#pragma once
// Printing the found rows: a table for people, TSV and JSON for programs.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/output_text.h"
#include "ui/row_store.h"

namespace tovane::cli {

// A folder text (or a path that starts with one) as programs read it: the
// folder of an entry the scan could not place is named with the Japanese
// "<不明>" in every language, so that TSV, JSON and the manifest do not
// change with the language.
std::string MachineFolder(std::string_view text);
// A type text as programs read it: the notes an exFAT row adds to the type
// (entry damaged, data location guessed) in Japanese in every language.
std::string MachineType(std::string_view text);

// The rows are the store's live rows in its order, read where they are
// (a scan may list millions), numbered from 1 as recover and wipe take them.
// `recoverableOnly` leaves out the rows whose data is wholly overwritten;
// the others keep their numbers, so `recover --rows` names the row shown.
// Every column text exactly as the list holds it, hidden keys included; the
// TSV header and the JSON keys are the same in every language.
// Tab, line feed and carriage return inside a text are written as \t, \n
// and \r so that a line stays one row.
// The state column is written as the cell holds it (row_state.h), in TSV
// after the keys; JSON gives it as "state" and "overwritten_bytes".
// With `recoverableOnly` the rows wholly overwritten are left out; the others
// keep their numbers.
void WriteTsv(std::ostream& out, const RowStore& rows, bool recoverableOnly = false);
void WriteJson(std::ostream& out, const RowStore& rows, bool recoverableOnly = false);

struct MachineWords;

// TSV or JSON a part at a time: the rows that came since the last call, so
// that a scan's rows can be printed while it lists them. Row numbers are
// counted over the live rows, as the other writers count them; rows must
// not be removed or cleared behind it.
class RowWriter {
 public:
  enum class Kind { Tsv, Json };
  // Writes the TSV header or JSON's opening bracket.
  RowWriter(std::ostream& out, Kind kind, bool recoverableOnly = false);
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;
  // Writes at most `most` of the rows not written yet, under one lock of
  // the store; answers whether rows are left.
  bool WriteNew(const RowStore& rows, size_t most = static_cast<size_t>(-1));
  // Closes JSON's array.
  void Finish();

 private:
  void Flush();

  std::ostream& out_;
  Kind kind_;
  bool recoverableOnly_;
  std::unique_ptr<MachineWords> words_;
  std::string buffer_;
  std::string storage_;
  size_t next_ = 0;    // the store's index of the next row
  size_t number_ = 0;   // live rows passed: the number of the last one
  size_t written_ = 0;  // rows written
};
// Aligned columns by display width, sizes without padding, keys hidden, the
// state in words.
void WriteTable(std::ostream& out, const RowStore& rows, bool recoverableOnly = false);

}  // namespace tovane::cli
