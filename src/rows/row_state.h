#pragma once
// The state of an entry's data as its row shows it: in words programs read
// in every language ("partial 12288/40960 skipped"), or in the user's
// language with the share overwritten ("一部上書き（30%）").
//
//   words     := state [" " overwritten "/" of] [" skipped"] [" ranoff"]
//   state     := intact | partial | overwritten | unknown
//   overwritten, of: bytes in clusters in use now, of the bytes in clusters

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/recoverability.h"

namespace tovane {

std::string StateWords(const Recoverability& state);
// False when the text is no state's words: `state` is then left as it was.
bool ParseStateWords(std::string_view words, Recoverability* state);

// The state as the list and the table show it, in the current language.
std::string StateShownText(const Recoverability& state);

// Orders entries by state (intact, partial, overwritten, unknown), then by
// the share overwritten: the list sorts the column by this.
uint64_t StateSortKey(const Recoverability& state);

}  // namespace tovane
