/*
 * Converts a Recoverability to fixed words and back, to a display text and to a sort number.
 * StateWords and ParseStateWords must change together, since the parser accepts only the keys,
 * byte pair and notes that the writer emits. The display text and the sort number both take their
 * share from ShareOverwritten, so the percentage shown and the sort order follow the same figure.
 */
#include "rows/row_state.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "ui/string_table.h"

namespace tovane {
namespace {

// The position here is the sort rank in StateSortKey, whose search has no other end: every state
// needs an entry.
constexpr std::array<RecoverState, 4> kStates = {RecoverState::Intact, RecoverState::Partial,
                                                 RecoverState::Overwritten, RecoverState::Unknown};

// The next space-separated word of `text`, taken off it.
std::string_view TakeWord(std::string_view* text) {
  const size_t end = text->find(' ');
  const std::string_view word = text->substr(0, end);
  // The last word has no space after it, so the whole rest is removed; otherwise the space goes
  // too.
  text->remove_prefix(end == std::string_view::npos ? text->size() : end + 1);
  return word;
}

bool ParseBytes(std::string_view text, uint64_t* value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // Requiring the number to end where the text ends rejects trailing characters, as in "12x".
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Tenths of a percent overwritten: 0 .. 1000.
uint64_t ShareOverwritten(const Recoverability& r) {
  // With no data bytes there is nothing to divide by, so the state alone decides between all and
  // nothing.
  if (r.dataBytes == 0) return r.state == RecoverState::Overwritten ? 1000 : 0;
  const uint64_t bytes = std::min(r.overwrittenBytes, r.dataBytes);
  // In two steps, so that no product of two byte counts can overflow.
  return r.dataBytes > UINT64_MAX / 1000 ? bytes / (r.dataBytes / 1000) : bytes * 1000 / r.dataBytes;
}

}  // namespace

std::string StateWords(const Recoverability& state) {
  std::string cell = RecoverStateKey(state.state);
  if (state.state == RecoverState::Partial || state.state == RecoverState::Overwritten) {
    cell.append(1, ' ').append(std::to_string(state.overwrittenBytes));
    cell.append(1, '/').append(std::to_string(state.dataBytes));
  }
  if (state.sequenceSkipped) cell += " skipped";
  if (state.ranOffEnd) cell += " ranoff";
  return cell;
}

bool ParseStateWords(std::string_view cell, Recoverability* state) {
  // Filled apart from the caller's state, which is assigned only once the whole cell has parsed.
  Recoverability r;
  const std::string_view key = TakeWord(&cell);
  bool known = false;
  for (const RecoverState s : kStates) {
    if (key != RecoverStateKey(s)) continue;
    r.state = s;
    known = true;
  }
  if (!known) return false;
  if (r.state == RecoverState::Partial || r.state == RecoverState::Overwritten) {
    std::string_view bytes = TakeWord(&cell);
    const size_t slash = bytes.find('/');
    if (slash == std::string_view::npos || !ParseBytes(bytes.substr(0, slash), &r.overwrittenBytes) ||
        !ParseBytes(bytes.substr(slash + 1), &r.dataBytes))
      return false;
  }
  // At most the two notes.
  for (int i = 0; i < 2 && !cell.empty(); ++i) {
    const std::string_view note = TakeWord(&cell);
    if (note == "skipped") r.sequenceSkipped = true;
    else if (note == "ranoff") r.ranOffEnd = true;
    else return false;
  }
  // Text left after two notes makes the cell invalid.
  if (!cell.empty()) return false;
  *state = r;
  return true;
}

std::string StateShownText(const Recoverability& r) {
  std::string text;
  switch (r.state) {
    case RecoverState::Intact: text = UiString(kStrStateIntact); break;
    case RecoverState::Overwritten: text = UiString(kStrStateOverwritten); break;
    case RecoverState::Unknown: text = UiString(kStrStateUnknown); break;
    // For 12288 of 40960 bytes the share is 300, and (300 + 5) / 10 gives 30%; a share of 999
    // rounds to 100 and is held at 99.
    case RecoverState::Partial: {
      // Whole percents, never 0% or 100% for a file partly there.
      const uint64_t percent = std::clamp<uint64_t>((ShareOverwritten(r) + 5) / 10, 1, 99);
      text = UiFormat(kStrStatePartial, {std::to_string(percent) + "%"});
      break;
    }
  }
  if (r.sequenceSkipped) text = UiFormat(kStrNoteSkippedUsed, {text});
  if (r.ranOffEnd) text = UiFormat(kStrNoteRanOffEnd, {text});
  return text;
}

uint64_t StateSortKey(const Recoverability& r) {
  uint64_t order = 0;
  while (kStates[order] != r.state) ++order;
  // The share is at most 1000, so shifted by 2 it stays far below bit 32 and cannot disturb the
  // rank; the two notes only break ties.
  return order << 32 | ShareOverwritten(r) << 2 | (r.sequenceSkipped ? 2u : 0u) | (r.ranOffEnd ? 1u : 0u);
}

}  // namespace tovane
