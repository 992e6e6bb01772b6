#include "controls/row_sort.h"

#include <algorithm>
#include <unordered_map>

#include "platform/text.h"
#include "rows/columns.h"
#include "rows/row_state.h"

namespace tovane {

bool SortState::OnColumnClick(int column) {
  ascending_ = column == column_ ? !ascending_ : false;
  column_ = column;
  return ascending_;
}

int CompareRowTexts(std::string_view a, std::string_view b) {
  // UTF-8 compared byte by byte (unsigned) orders as its code points, so
  // the lowered texts compare character by character.
  const std::string la = LowerCase(a);
  const std::string lb = LowerCase(b);
  const size_t n = std::min(la.size(), lb.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(la[i]);
    const auto cb = static_cast<unsigned char>(lb[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (la.size() == lb.size()) return 0;
  return la.size() < lb.size() ? -1 : 1;
}

namespace {

// A text's sort key in place of the text: ASCII is lowered here (by far the
// most texts, and the same as LowerCase gives), anything else by LowerCase.
// Returns false when the key is the text itself.
bool LoweredKey(std::string_view text, std::string* key) {
  bool upper = false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || u == 0) {
      *key = LowerCase(text);
      return *key != text;
    }
    upper = upper || (c >= 'A' && c <= 'Z');
  }
  if (!upper) return false;
  key->assign(text);
  for (char& c : *key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return true;
}

// The first eight bytes of a key as a number that orders as they do (a
// shorter key is padded with zero bytes): most comparisons end here.
uint64_t KeyPrefix(std::string_view key) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i)
    prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return prefix;
}

// Replaces each text of `texts` by its sort key; lowered copies go into
// `buffer`, placed once it no longer grows.
void MakeKeys(std::vector<std::string_view>& texts, std::string& buffer) {
  std::vector<uint32_t> changed;
  std::vector<uint32_t> sizes;
  std::string key;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!LoweredKey(texts[i], &key)) continue;
    changed.push_back(static_cast<uint32_t>(i));
    sizes.push_back(static_cast<uint32_t>(key.size()));
    buffer += key;
  }
  size_t at = 0;
  for (size_t k = 0; k < changed.size(); ++k) {
    texts[changed[k]] = std::string_view(buffer).substr(at, sizes[k]);
    at += sizes[k];
  }
}

struct Entry {
  uint64_t prefix;
  uint32_t position;
};

// Positions ordered by their entries' prefixes, and where two are equal by
// `tie` (or not at all): stable.
template <typename Tie>
std::vector<uint32_t> SortEntries(std::vector<Entry>& entries, bool ascending, Tie tie) {
  const auto before = [&](const Entry& x, const Entry& y) {
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    return tie(x.position, y.position);
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const Entry& x, const Entry& y) { return ascending ? before(x, y) : before(y, x); });
  std::vector<uint32_t> order(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].position;
  return order;
}

// `texts` as numbers that order as their keys do (equal keys, equal
// numbers), each distinct view lowered once.
std::vector<uint64_t> SharedRanks(const std::vector<std::string_view>& texts) {
  // Empty texts are one text wherever they are.
  std::unordered_map<const char*, uint32_t> distinctOf;
  std::vector<std::string_view> distinct = {std::string_view()};
  std::vector<uint32_t> ids(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    const auto [at, added] = distinctOf.emplace(texts[i].data(), static_cast<uint32_t>(distinct.size()));
    // A view at the same place with another length is another text.
    if (!added && distinct[at->second].size() != texts[i].size()) {
      ids[i] = static_cast<uint32_t>(distinct.size());
      distinct.push_back(texts[i]);
      continue;
    }
    if (added) distinct.push_back(texts[i]);
    ids[i] = at->second;
  }
  std::string buffer;
  MakeKeys(distinct, buffer);
  std::vector<uint32_t> sorted(distinct.size());
  for (size_t d = 0; d < sorted.size(); ++d) sorted[d] = static_cast<uint32_t>(d);
  std::sort(sorted.begin(), sorted.end(), [&](uint32_t x, uint32_t y) { return distinct[x] < distinct[y]; });
  std::vector<uint64_t> rankOf(distinct.size());
  uint64_t rank = 0;
  for (size_t k = 0; k < sorted.size(); ++k) {
    if (k > 0 && distinct[sorted[k]] != distinct[sorted[k - 1]]) ++rank;
    rankOf[sorted[k]] = rank;
  }
  std::vector<uint64_t> ranks(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) ranks[i] = rankOf[ids[i]];
  return ranks;
}

}  // namespace

std::vector<uint32_t> SortedRowOrderOf(std::vector<std::string_view> texts, bool ascending, bool sharedViews) {
  std::vector<Entry> entries(texts.size());
  if (sharedViews) {
    const std::vector<uint64_t> ranks = SharedRanks(texts);
    for (size_t i = 0; i < texts.size(); ++i) entries[i] = {ranks[i], static_cast<uint32_t>(i)};
    return SortEntries(entries, ascending, [](uint32_t, uint32_t) { return false; });
  }
  std::string buffer;
  MakeKeys(texts, buffer);
  for (size_t i = 0; i < texts.size(); ++i) entries[i] = {KeyPrefix(texts[i]), static_cast<uint32_t>(i)};
  // string_view compares through char_traits<char>: as unsigned bytes,
  // which is code point order.
  return SortEntries(entries, ascending, [&](uint32_t x, uint32_t y) { return texts[x] < texts[y]; });
}

std::vector<uint32_t> SortedRowOrderOfKeys(const std::vector<uint64_t>& keys, bool ascending) {
  std::vector<Entry> entries(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) entries[i] = {keys[i], static_cast<uint32_t>(i)};
  return SortEntries(entries, ascending, [](uint32_t, uint32_t) { return false; });
}

std::vector<uint64_t> TextRanks(const std::vector<std::string_view>& texts) { return SharedRanks(texts); }

uint64_t SizeSortKey(bool isFolder, uint64_t size) {
  if (isFolder) return 0;
  return size == UINT64_MAX ? size : size + 1;
}

uint64_t TimeSortKey(const FoundTime& time) {
  // Dos values and their 10 ms increments take 40 bits; instants come above
  // them.
  constexpr uint64_t kInstants = uint64_t{1} << 41;
  switch (time.form) {
    case FoundTime::Form::None: return 0;
    case FoundTime::Form::Dos: return 1 + ((time.value & 0xFFFFFFFF) << 8 | time.centiseconds);
    case FoundTime::Form::FileTime: return kInstants + std::min(time.value, UINT64_MAX - kInstants);
  }
  return 0;
}

namespace {

// Keys for a column whose text depends on a few values of each entry (its
// folder, its type and notes, its kind and attributes): each distinct group
// gets its text once and the texts are ranked, not compared per entry.
template <typename GroupOf, typename TextOf>
std::vector<uint64_t> GroupRanks(const std::vector<uint32_t>& order, GroupOf groupOf, TextOf textOf) {
  std::unordered_map<uint64_t, uint32_t> groups;
  std::vector<std::string> groupTexts;
  std::vector<uint32_t> groupOfRow(order.size());
  // Neighbours often share a group (a folder's entries come together).
  uint64_t lastGroup = 0;
  uint32_t lastIndex = UINT32_MAX;
  for (size_t i = 0; i < order.size(); ++i) {
    const uint64_t group = groupOf(order[i]);
    if (lastIndex == UINT32_MAX || group != lastGroup) {
      const auto [at, added] = groups.emplace(group, static_cast<uint32_t>(groupTexts.size()));
      if (added) groupTexts.push_back(textOf(order[i]));
      lastGroup = group;
      lastIndex = at->second;
    }
    groupOfRow[i] = lastIndex;
  }
  const std::vector<uint64_t> ranks = TextRanks(std::vector<std::string_view>(groupTexts.begin(), groupTexts.end()));
  std::vector<uint64_t> keys(order.size());
  for (size_t i = 0; i < order.size(); ++i) keys[i] = ranks[groupOfRow[i]];
  return keys;
}

}  // namespace

std::vector<uint32_t> SortedEntries(const FoundStore::Reader& rows, EntryTexts& texts,
                                    const std::vector<uint32_t>& order, int column, bool ascending) {
  std::vector<uint32_t> positions;
  std::vector<uint64_t> keys(order.size());
  switch (column) {
    case kColName: {
      // Viewed in the store's arena, which holds still while the reader is
      // held.
      std::vector<std::string_view> names(order.size());
      for (size_t i = 0; i < order.size(); ++i) names[i] = rows.Name(order[i]);
      positions = SortedRowOrderOf(std::move(names), ascending);
      break;
    }
    case kColFolder:
      keys = GroupRanks(order, [&](uint32_t e) { return uint64_t{rows.Parent(e)}; },
                        [&](uint32_t e) { return texts.Folder(rows, rows.Parent(e)); });
      break;
    case kColType:
      keys = GroupRanks(order, [&](uint32_t e) { return uint64_t{rows.TypeOf(e)} << 8 | rows.Notes(e); },
                        [&](uint32_t e) { return texts.Cell(rows, e, kColType); });
      break;
    case kColAttributes:
      keys = GroupRanks(
          order, [&](uint32_t e) { return uint64_t{static_cast<uint8_t>(rows.Kind(e))} << 32 | rows.Attributes(e); },
          [&](uint32_t e) { return texts.Cell(rows, e, kColAttributes); });
      break;
    case kColSize:
      for (size_t i = 0; i < order.size(); ++i) keys[i] = SizeSortKey(rows.IsFolder(order[i]), rows.DataSize(order[i]));
      break;
    case kColDate:
      for (size_t i = 0; i < order.size(); ++i) keys[i] = TimeSortKey(rows.Times(order[i]).modified);
      break;
    case kColDeleted:
      for (size_t i = 0; i < order.size(); ++i) keys[i] = TimeSortKey(rows.Times(order[i]).deleted);
      break;
    case kColState:
      for (size_t i = 0; i < order.size(); ++i) keys[i] = StateSortKey(rows.State(order[i]));
      break;
    default: {
      // The key columns, hidden in the window: by their texts.
      std::vector<std::string> cells(order.size());
      for (size_t i = 0; i < order.size(); ++i) cells[i] = texts.Cell(rows, order[i], column);
      positions = SortedRowOrderOf(std::vector<std::string_view>(cells.begin(), cells.end()), ascending);
      break;
    }
  }
  if (positions.empty() && !order.empty()) positions = SortedRowOrderOfKeys(keys, ascending);
  std::vector<uint32_t> sorted(order.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = order[positions[i]];
  return sorted;
}

std::vector<int> SortedRowOrder(const std::vector<std::string>& texts, bool ascending) {
  const std::vector<uint32_t> order = SortedRowOrderOf(std::vector<std::string_view>(texts.begin(), texts.end()), ascending);
  return std::vector<int>(order.begin(), order.end());
}

}  // namespace tovane
