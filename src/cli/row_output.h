#pragma once
// Printing the found rows: a table for people, TSV and JSON for programs.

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
void WriteTsv(std::ostream& out, const RowStore& rows, bool recoverableOnly = false);
void WriteJson(std::ostream& out, const RowStore& rows, bool recoverableOnly = false);
// Aligned columns by display width, sizes without padding, keys hidden, the
// state in words.
void WriteTable(std::ostream& out, const RowStore& rows, bool recoverableOnly = false);

}  // namespace tovane::cli
