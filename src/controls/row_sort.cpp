#include "controls/row_sort.h"

#include <algorithm>
#include <numeric>

#include "platform/text.h"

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

std::vector<int> SortedRowOrder(const std::vector<std::string>& texts, bool ascending) {
  std::vector<std::string> keys;
  keys.reserve(texts.size());
  for (const std::string& text : texts) keys.push_back(LowerCase(text));
  std::vector<int> order(texts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    const std::string& a = keys[static_cast<size_t>(x)];
    const std::string& b = keys[static_cast<size_t>(y)];
    // std::string compares through char_traits<char>, which compares as
    // unsigned char: code point order.
    return ascending ? a < b : b < a;
  });
  return order;
}

}  // namespace tovane
