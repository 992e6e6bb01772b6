#include <gtest/gtest.h>

#include <cstring>

#include "fat/dir_entry.h"
#include "fat/long_name.h"
#include "fat/short_name.h"
#include "platform/le_reader.h"
#include "platform/text.h"

namespace tovane {
namespace {

std::vector<uint8_t> ShortSlot(const std::string& name11, uint8_t caseFlags = 0) {
  std::vector<uint8_t> slot(32, 0);
  std::memcpy(slot.data(), name11.data(), 11);
  slot[kSlotAttribute] = kAttrArchive;
  slot[kSlotNtReserved] = caseFlags;
  return slot;
}

TEST(ShortNameTest, DisplayNames) {
  struct Case {
    std::string name11;
    std::string shown;
    uint8_t caseFlags = 0;
  };
  const Case cases[] = {
      {"REPORT  TXT", "REPORT.TXT"},
      {"\xE5" "EPORT  TXT", "$EPORT.TXT"},       // deleted
      {"NAME    TX ", "NAME.TX"},                 // the extension's padding is no part of it
      {"\xE5       C  ", "$.C"},
      {"A       C  ", "A.C"},
      {"README     ", "README"},                  // no extension, no dot
      {"A B     TXT", "A.TXT"},                   // the name ends at its first blank
      {"ABCDEFGHIJK", "ABCDEFGH.IJK"},
      {"\x05" "\x4D" "EGA   TXT", "\xE5\x4D" "EGA.TXT"},  // 0x05 stands for a first byte 0xE5
      // A double-byte character whose trail byte follows its lead byte.
      {"\x95\x5C\x8E\x86    TXT", "\x95\x5C\x8E\x86.TXT"},
      {"\xE5\x95\x5C     TXT", "$\x95\x5C.TXT"},
      // Windows NT's case flags: lower-case base, extension, or both; the
      // deletion mark stays "$".
      {"\xE5" "RAG1   DAT", "$rag1.dat", kCaseLowerBase | kCaseLowerExtension},
      {"README  TXT", "README.txt", kCaseLowerExtension},
      {"DATA    BIN", "data.BIN", kCaseLowerBase},
      {"NOTE    TX ", "note.tx", kCaseLowerBase | kCaseLowerExtension},
      {"README     ", "readme", kCaseLowerBase | kCaseLowerExtension},
      {"V1_2-@  A~Z", "v1_2-@.a~z", kCaseLowerBase | kCaseLowerExtension},  // only letters change
      // A trail byte in the range of the capitals is no letter: 0x95 0x5C
      // and 0x83 0x41 ("ア") keep their bytes.
      {"\x83\x41\x95\x5C    TXT", "\x83\x41\x95\x5C.txt", kCaseLowerBase | kCaseLowerExtension},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShortNameBytes(ShortSlot(c.name11, c.caseFlags)), c.shown) << c.name11 << " " << int(c.caseFlags);
}

TEST(ShortNameTest, DecodedFromCodePage932) {
  // 表紙 in Shift_JIS; its trail byte 0x5C is not a backslash here.
  EXPECT_EQ(ShortDisplayName(ShortSlot("\x95\x5C\x8E\x86    TXT")), "表紙.TXT");
  // Half-width katakana are single bytes.
  EXPECT_EQ(ShortDisplayName(ShortSlot("\xB1\xB2\xB3     TXT")), "ｱｲｳ.TXT");
  // The first byte a 0x05 stands for is the lead byte of a kanji.
  EXPECT_EQ(ShortDisplayName(ShortSlot("\x05\x4D" "EGA   TXT")), Cp932ToUtf8("\xE5\x4D") + "EGA.TXT");
}

std::vector<uint8_t> LongPart(const std::u16string& thirteen, uint8_t first = 0x01) {
  static constexpr size_t kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  std::vector<uint8_t> slot(32, 0);
  slot[0] = first;
  slot[kSlotAttribute] = kAttrLongName;
  // A name shorter than the part ends with a NUL and 0xFFFF fills the rest.
  for (size_t i = 0; i < 13; ++i) {
    const size_t n = thirteen.size();
    StoreU16(slot.data() + kOffsets[i], i < n ? thirteen[i] : i == n ? 0 : 0xFFFF);
  }
  return slot;
}

TEST(LongNameTest, PartsComeLastFirstAndEndAtNul) {
  LongNameCollector c;
  c.Add(LongPart(u"on.txt", 0x42), 4);  // part 2 stands first on disk
  c.Add(LongPart(u"Project plan ", 0x01), 5);
  EXPECT_TRUE(c.EndsBefore(6));
  EXPECT_FALSE(c.EndsBefore(7));
  EXPECT_EQ(c.Name(), "Project plan on.txt");
  c.Clear();
  EXPECT_FALSE(c.EndsBefore(6));
  EXPECT_EQ(c.Name(), "");
}

TEST(LongNameTest, KeepsTheWholeOfALongRun) {
  // 255 characters take 20 parts; all of them make the name.
  std::string name;
  for (int i = 0; i < 255; ++i) name += static_cast<char>('a' + i % 26);
  const std::u16string text(name.begin(), name.end());
  LongNameCollector c;
  for (size_t p = 20; p-- > 0;) c.Add(LongPart(text.substr(p * 13, 13) + u'\0'), 19 - p);
  EXPECT_EQ(c.parts(), 20);
  EXPECT_EQ(c.Name(), name);
  // A 21st part cannot belong to a name; it is left out, and the run still
  // ends right before the short entry.
  c.Add(LongPart(u"zzzzzzzzzzzzz"), 20);
  EXPECT_EQ(c.Name(), name);
  EXPECT_TRUE(c.EndsBefore(21));
}

TEST(LongNameTest, JapaneseAndUnpairedSurrogates) {
  LongNameCollector c;
  c.Add(LongPart(u"報告書.txt"), 0);
  EXPECT_EQ(c.Name(), "報告書.txt");
  c.Clear();
  c.Add(LongPart(std::u16string(u"a") + char16_t(0xD800) + u"b"), 0);
  EXPECT_EQ(c.Name(), "a\xEF\xBF\xBD" "b");
}

// The parts met before a short entry, as they lie on disk (last part
// first), make its whole name or only the beginning of one: a cluster read
// alone may begin with the first part of a name whose other parts lay at
// the end of the cluster before.
TEST(LongNameTest, WholeOnlyWithItsEndOrAFittingExtension) {
  struct Case {
    std::vector<std::u16string> parts;  // on-disk order, each up to 13 characters
    std::string short11;
    bool whole;
  };
  const Case cases[] = {
      {{u"report.txt"}, "REPORT  TXT", true},                 // ends in its NUL
      {{u"file 03 in fr"}, "FILE03~1TXT", false},             // the first part alone
      {{u"ame that is l", u"A very long n"}, "AVERYL~1TXT", false},
      {{u"abcdefghi.txt"}, "ABCDEF~1TXT", true},              // fills its part exactly
      {{u"abcdefghijklm"}, "ABCDEF~1   ", true},              // no extension on either side
      {{u"report 2.c+ab"}, "REPORT~1C_A", true},              // "_" for what 8.3 cannot hold
      {{u"notes.tx t.md"}, "NOTEST~1MD ", true},              // after the last dot, blanks left out
      {{u"abcdefghijk.c"}, "ABCDEF~1TXT", false},
      {{u"abcdefghij.写真"}, "ABCDEF~1___", true},             // not judged beyond ASCII
  };
  for (const auto& c : cases) {
    LongNameCollector collector;
    for (size_t i = 0; i < c.parts.size(); ++i) collector.Add(LongPart(c.parts[i]), i);
    std::vector<uint8_t> slot(32, 0);
    std::memcpy(slot.data(), c.short11.data(), 11);
    EXPECT_EQ(collector.WholeFor(slot), c.whole) << c.short11;
  }
}

TEST(DirEntryTest, KindsAndFirstCluster) {
  std::vector<uint8_t> slot = ShortSlot("FILE    BIN");
  StoreU16(slot.data() + kSlotClusterHigh, 0xF012);
  StoreU16(slot.data() + kSlotClusterLow, 0x3456);
  EXPECT_EQ(ParseShortEntry(slot, FatType::Fat32).firstCluster, 0x00123456u) << "28 bits on FAT32";
  EXPECT_EQ(ParseShortEntry(slot, FatType::Fat16).firstCluster, 0x3456u) << "the low half elsewhere";

  struct Case {
    uint8_t attribute;
    ShortKind kind;
  };
  const Case kinds[] = {{0x20, ShortKind::File},      {0x00, ShortKind::File},  {0x27, ShortKind::File},
                        {0x10, ShortKind::Directory}, {0x30, ShortKind::Directory}, {0x08, ShortKind::Label},
                        {0x18, ShortKind::Label},     {0x28, ShortKind::Label}};
  for (const auto& k : kinds) {
    slot[kSlotAttribute] = k.attribute;
    EXPECT_EQ(ParseShortEntry(slot, FatType::Fat16).kind, k.kind) << int(k.attribute);
  }
  slot[kSlotAttribute] = kAttrLongName;
  EXPECT_TRUE(IsLongNamePart(slot));
  slot[kSlotNtReserved] = 0x18;  // a lower-case 8.3 flag byte: not a long-name part
  EXPECT_FALSE(IsLongNamePart(slot));
}

}  // namespace
}  // namespace tovane
