// Sorting the found-entry list by a column.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "controls/row_sort.h"
#include "platform/text.h"
#include "rows/row_format.h"

namespace tovane {
namespace {

TEST(SortState, FirstClickDescendsAndRepeatsReverse) {
  struct Click {
    int column;
    bool ascending;
  };
  const Click clicks[] = {{3, false}, {3, true}, {3, false}, {0, false}, {3, false}, {3, true}, {0, false}};
  SortState state;
  EXPECT_EQ(state.column(), -1);
  for (const Click& click : clicks) {
    EXPECT_EQ(state.OnColumnClick(click.column), click.ascending) << "column " << click.column;
    EXPECT_EQ(state.column(), click.column);
  }
}

TEST(RowTexts, CompareIgnoresCaseCharacterByCharacter) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABD", -1},
      {"ABC", "abc", 0},
      {"Zeta", "alpha", 1},
      {"ａｂｃ", "ＡＢＣ", 0},  // full-width letters too
      {"ab", "abc", -1},
      {"", "a", -1},
      {"ファイル", "フォルダ", -1},  // one character each, by code point
      {"b.txt", "あ.txt", -1},
  };
  for (const Case& c : cases) {
    const int got = CompareRowTexts(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
    const int back = CompareRowTexts(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
  }
}

std::vector<std::string> Ordered(const std::vector<std::string>& texts, bool ascending) {
  std::vector<std::string> out;
  for (int i : SortedRowOrder(texts, ascending)) out.push_back(texts[static_cast<size_t>(i)]);
  return out;
}

TEST(RowOrder, SizesSortByTheirPaddedText) {
  const std::vector<std::string> sizes = {SizeTextNtfs(1234), SizeTextNtfs(5), SizeTextNtfs(5368709120),
                                          SizeTextNtfs(99), ""};
  // Descending first: the largest size on top, folders (no size) last.
  EXPECT_EQ(Ordered(sizes, false), (std::vector<std::string>{SizeTextNtfs(5368709120), SizeTextNtfs(1234),
                                                              SizeTextNtfs(99), SizeTextNtfs(5), ""}));
  EXPECT_EQ(Ordered(sizes, true), (std::vector<std::string>{"", SizeTextNtfs(5), SizeTextNtfs(99),
                                                             SizeTextNtfs(1234), SizeTextNtfs(5368709120)}));
}

TEST(RowOrder, NamesIgnoreCaseAndEqualTextsKeepTheirOrder) {
  const std::vector<std::string> names = {"ABD", "abc", "Readme.txt", "abc", "ABC"};
  EXPECT_EQ(SortedRowOrder(names, true), (std::vector<int>{1, 3, 4, 0, 2}));
  EXPECT_EQ(SortedRowOrder(names, false), (std::vector<int>{2, 0, 1, 3, 4}));
  EXPECT_TRUE(SortedRowOrder({}, true).empty());
}

TEST(RowOrder, DatesSortYearFirst) {
  const std::vector<std::string> dates = {"2009/12/31 23:59", "2010/01/01 00:00", "1999/06/15 12:00"};
  EXPECT_EQ(SortedRowOrder(dates, false), (std::vector<int>{1, 0, 2}));
}

TEST(RowOrder, ViewsSortAsTheWholeTexts) {
  // The order of the views (lower-cased only where needed, compared by
  // their first eight bytes first) is the order of the whole lower-cased
  // texts, stable.
  const std::vector<std::string> texts = {
      "Readme.txt", "readme.txt", "README.TXT", "", "a", "A", "ab", "ab\x01",
      "C:\\Documents and Settings\\b", "C:\\documents and settings\\a", "C:\\Documents and Settings",
      "ＡＢＣ", "ａｂｃ", "ファイル", "フォルダ", "Ä.txt", "ä.txt", "zzzzzzzz", "zzzzzzzzz", "zzzzzzzy",
      "\xFF\xFE", "         1234", "        99999", "  -1/-1/-1 12:34", "2024/01/02 03:04",
      // Again, for the order among equal texts.
      "readme.txt", "", "ＡＢＣ", "C:\\Documents and Settings", "a"};
  for (const bool ascending : {true, false}) {
    std::vector<std::string> keys;
    for (const std::string& text : texts) keys.push_back(LowerCase(text));
    std::vector<int> expected(texts.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) {
      return ascending ? keys[static_cast<size_t>(x)] < keys[static_cast<size_t>(y)]
                       : keys[static_cast<size_t>(y)] < keys[static_cast<size_t>(x)];
    });
    const std::vector<uint32_t> order =
        SortedRowOrderOf(std::vector<std::string_view>(texts.begin(), texts.end()), ascending);
    EXPECT_EQ(std::vector<int>(order.begin(), order.end()), expected) << (ascending ? "ascending" : "descending");
    // Equal texts as one view each, as a store shares them: the same order.
    std::vector<std::string_view> shared;
    for (const std::string& text : texts) {
      const auto first = std::find(texts.begin(), texts.end(), text);
      shared.push_back(*first);
    }
    const std::vector<uint32_t> sharedOrder = SortedRowOrderOf(shared, ascending, true);
    EXPECT_EQ(std::vector<int>(sharedOrder.begin(), sharedOrder.end()), expected);
  }
}

}  // namespace
}  // namespace tovane
