#pragma once
// The state column (10th) of a row: how much of the entry's data the volume
// still holds. The cell keeps the state in words programs read in every
// language ("partial 12288/40960 skipped"); the list and the table show it
// in the user's language. Written and read here, and only here.
//
//   cell      := state [" " overwritten "/" of] [" skipped"] [" ranoff"]
//   state     := intact | partial | overwritten | unknown
//   overwritten, of: bytes in clusters in use now, of the bytes in clusters

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/recoverability.h"

namespace tovane {

std::string EncodeState(const Recoverability& state);
// False when the text is no state cell (a row no scan judged): `state`
// is then left as it was.
bool DecodeState(std::string_view cell, Recoverability* state);

// The cell as the list and the table show it, in the current language:
// "一部上書き（30%）" and the notes of a guessed sequence.
std::string StateShownText(std::string_view cell);

// Orders rows by state (intact, partial, overwritten, unknown), then by
// the share overwritten: the list sorts the column by this, not by text.
uint64_t StateSortKey(std::string_view cell);

// Whether a row's data is wholly gone: `scan --recoverable` leaves it out.
bool StateWhollyOverwritten(std::string_view cell);

}  // namespace tovane
