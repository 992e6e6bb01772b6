#include "platform/text.h"

#include <gtest/gtest.h>

namespace tovane {
namespace {

TEST(TextTest, Utf16ToUtf8KeepsEveryCharacter) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {u"report.txt", "report.txt"},
      {u"報告書.txt", "報告書.txt"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},                   // a pair becomes one 4-byte character
      {std::u16string(1, char16_t(0xD800)) + u"a", "\xEF\xBF\xBD" "a"},  // lone high surrogate
      {u"a" + std::u16string(1, char16_t(0xDC00)), "a\xEF\xBF\xBD"},     // lone low surrogate
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed pair
      {std::u16string(1, char16_t(0)), std::string(1, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.in), c.out);
}

TEST(TextTest, Utf16LeBytesStopAtTheSpan) {
  const uint8_t bytes[] = {'A', 0, 0x31, 0x58, 'Z'};  // "A", U+5831, and a stray byte
  EXPECT_EQ(Utf16LeBytesToUtf8(bytes, 2), "A\xE5\xA0\xB1");
  EXPECT_EQ(Utf16LeBytesToUtf8(bytes, 100), "A\xE5\xA0\xB1");
}

TEST(TextTest, Utf8ToUtf16RoundTripsAndReplacesInvalidBytes) {
  EXPECT_EQ(Utf8ToUtf16("写真\xF0\x9F\x98\x80"), u"写真\U0001F600");
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");     // overlong "/"
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_TRUE(IsValidUtf8("報告書 \xEF\xBF\xBD"));
  EXPECT_FALSE(IsValidUtf8("\xE5\xA0"));
}

TEST(TextTest, Cp932ShortNames) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"REPORT  ", "REPORT  "},
      {"\x95\xF1\x8D\x90", "報告"},        // double-byte kanji
      {"\xB1\xB2\xB3", "ｱｲｳ"},             // half-width katakana, single bytes
      {"$\x8E\xCA", "$写"},                // a deleted name keeps its "$" and the rest
      {"\x95\x5C", "表"},                  // trail byte 0x5C is not a backslash
      {"A\x81", "A\xEF\xBF\xBD"},          // lead byte cut off at the end
      {"\x80\xA0\xFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // undefined single bytes
      {"\x85\x40", "\xEF\xBF\xBD@"},         // undefined pair: the trail byte stands alone
      {"\x81\x60\xF0\x40", "\xEF\xBD\x9E\xEE\x80\x80"},  // code page 932's own table, user area
  };
  for (const auto& c : cases) EXPECT_EQ(Cp932ToUtf8(c.bytes), c.utf8) << c.utf8;
}

TEST(TextTest, LowerCaseIsUnicodeAware) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"REPORT.DOC", "report.doc"},
      {"ＲＥＰ", "ｒｅｐ"},          // full-width Latin
      {"ΑΒΓ", "αβγ"},
      {"ДОКУМЕНТ", "документ"},
      {"報告書", "報告書"},          // no case: unchanged
      {"ÀÉÎ", "àéî"},
  };
  for (const auto& c : cases) EXPECT_EQ(LowerCase(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tovane
