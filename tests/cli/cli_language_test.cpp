// How the command line picks its language: --lang over TOVANE_LANG over
// LC_ALL, LC_MESSAGES and LANG, the first of them set and not empty.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "cli/cli_options.h"
#include "cli/volume_texts.h"
#include "cli/volumes_command.h"
#include "ui/ui_language.h"

namespace tovane::cli {
namespace {

constexpr UiLanguage kJa = UiLanguage::Japanese;
constexpr UiLanguage kEn = UiLanguage::English;

// Stands in for the process environment. The lambda copies the map, because some callers pass a
// temporary; the pointers it returns point into that copy and last as long as the reader holding
// it. A missing name gives nullptr, as getenv does, while a name set to nothing gives an empty
// string, and the cases need both.
EnvironmentReader Environment(const std::map<std::string, std::string>& variables) {
  return [variables](const char* name) -> const char* {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  };
}

// Where a variable should decide, the fallback is mostly the other language, so ignoring the
// variable would fail the row. Where the two agree, a wrong rule would still show: with
// LC_ALL=C.UTF-8 over LANG=ja_JP.UTF-8, reading LANG first would give Japanese. TOVANE_LANG=JA
// ends at the English fallback because the capitals are not taken for ja.
TEST(CliLanguageTest, EnvironmentPrecedence) {
  const struct {
    std::map<std::string, std::string> variables;
    UiLanguage fallback;
    UiLanguage expected;
  } cases[] = {
      {{}, kEn, kEn},
      {{}, kJa, kJa},  // Windows: the user's interface language
      {{{"LANG", "ja_JP.UTF-8"}}, kEn, kJa},
      {{{"LANG", "en_US.UTF-8"}}, kJa, kEn},
      {{{"LANG", "C"}}, kJa, kEn},
      {{{"LANG", "japanese"}}, kEn, kJa},
      {{{"LC_ALL", "C.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, kEn, kEn},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, kEn, kJa},
      {{{"LC_ALL", "ja_JP.eucJP"}, {"LC_MESSAGES", "en_US.UTF-8"}}, kEn, kJa},
      // Set but empty counts as not set.
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP.UTF-8"}}, kEn, kJa},
      {{{"LC_ALL", ""}}, kJa, kJa},
      // The override wins; a value it does not know is passed over.
      {{{"TOVANE_LANG", "en"}, {"LC_ALL", "ja_JP.UTF-8"}}, kJa, kEn},
      {{{"TOVANE_LANG", "ja"}, {"LANG", "C"}}, kEn, kJa},
      {{{"TOVANE_LANG", "fr"}, {"LANG", "ja_JP.UTF-8"}}, kEn, kJa},
      {{{"TOVANE_LANG", "JA"}}, kEn, kEn},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The map iterates by name, so the message lists the variables alphabetically, not by
    // precedence.
    for (const auto& [name, value] : c.variables) shown += name + "=" + value + " ";
    EXPECT_EQ(CommandLineLanguage(Environment(c.variables), c.fallback), c.expected) << shown;
  }
}

// The second argument is the system's answer, true for a Japanese interface. TOVANE_LANG beats it
// in both directions.
TEST(CliLanguageTest, WindowProgramFollowsTheUserInterfaceUnlessOverridden) {
  EXPECT_EQ(WindowLanguage(Environment({}), true), kJa);
  EXPECT_EQ(WindowLanguage(Environment({}), false), kEn);
  // The locale variables are the command line's; Tovane.exe has the system's answer.
  EXPECT_EQ(WindowLanguage(Environment({{"LANG", "ja_JP.UTF-8"}}), false), kEn);
  EXPECT_EQ(WindowLanguage(Environment({{"TOVANE_LANG", "en"}}), true), kEn);
  EXPECT_EQ(WindowLanguage(Environment({{"TOVANE_LANG", "ja"}}), false), kJa);
}

// TakeLanguageFlag removes --lang and its value from the list in place. With --lang en and later
// --lang ja, both pairs go and Japanese stays. It has to know which options take a value: in
// --filter --lang the second word is the filter's text and must be left in the list.
TEST(CliLanguageTest, LangFlagIsTakenAnywhereAndTheLastWins) {
  const struct {
    std::vector<std::string> args;
    bool ok;
    // Stays nullopt when no flag was given, which differs from a flag that chose a language.
    std::optional<UiLanguage> language;
    std::vector<std::string> rest;
  } cases[] = {
      {{"scan", "a.img"}, true, std::nullopt, {"scan", "a.img"}},
      {{"--lang", "ja", "scan", "a.img"}, true, kJa, {"scan", "a.img"}},
      {{"scan", "a.img", "--lang", "en"}, true, kEn, {"scan", "a.img"}},
      {{"scan", "--lang", "en", "a.img", "--lang", "ja"}, true, kJa, {"scan", "a.img"}},
      // A value of another option is not a flag.
      {{"scan", "a.img", "--filter", "--lang"}, true, std::nullopt, {"scan", "a.img", "--filter", "--lang"}},
      {{"scan", "a.img", "--lang"}, false, std::nullopt, {}},
      {{"scan", "a.img", "--lang", "fr"}, false, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    std::optional<UiLanguage> language;
    std::string error;
    const std::string shown = ::testing::PrintToString(c.args);
    ASSERT_EQ(TakeLanguageFlag(&args, &language, &error), c.ok) << shown;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << shown;
      // After a refusal just the message is checked; the empty language and rest in those rows
      // promise nothing about what the call leaves behind.
      continue;
    }
    EXPECT_EQ(language, c.language) << shown;
    EXPECT_EQ(args, c.rest) << shown;
  }
}

// The interface language is one setting for the whole process, so it is set before each group of
// calls, and Japanese is still set when the test ends. Command names, option names and the user's
// own word xml stay the same in both languages.
TEST(CliLanguageTest, UsageAndErrorsSpeakTheChosenLanguage) {
  SetUiLanguage(kEn);
  Options o;
  std::string error;
  EXPECT_FALSE(ParseOptions({"scan", "a.img", "--format", "xml"}, &o, &error));
  EXPECT_EQ(error, "unknown format: xml");
  EXPECT_EQ(Usage("scan").rfind("usage: tovane scan SOURCE", 0), 0u);
  EXPECT_NE(Usage("scan").find("  --lang ja|en"), std::string::npos);
  EXPECT_NE(Usage("scan").find("  --format FORMAT"), std::string::npos);
  SetUiLanguage(kJa);
  EXPECT_FALSE(ParseOptions({"scan", "a.img", "--format", "xml"}, &o, &error));
  EXPECT_EQ(error, "不明な形式です: xml");
  EXPECT_EQ(Usage("scan").rfind("使い方: tovane scan SOURCE", 0), 0u);
  EXPECT_NE(Usage("recover").find("  --manifest FILE"), std::string::npos);
}


// A lowercase word of four letters or more that is neither an option nor the
// program's name: English left in a Japanese text.
std::string EnglishWordIn(const std::string& text) {
  // Walks the text byte by byte, one lowercase run at a time. The bytes of Japanese in UTF-8 end a
  // run; they are cast to unsigned char because islower is undefined for negative values. A
  // capital ends a run too, so Error is reported as rror.
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    while (end < text.size() && std::islower(static_cast<unsigned char>(text[end]))) ++end;
    const std::string word = text.substr(i, end - i);
    // A hyphen before the run marks an option, as in --offset, and short runs such as dev, sdb and
    // ext pass. The check for i == 0 comes first so that text[i - 1] is not read before the start.
    if (word.size() >= 4 && word != "tovane" && (i == 0 || text[i - 1] != '-')) return word;
    // Jumps past the whole run: stepping one byte into --offset would find ffset with no hyphen
    // before it and report it. An empty run still moves on one byte, or the loop would never end.
    i = end > i ? end : i + 1;
  }
  return {};
}

// Pairs each English text with a function that builds it, because the language is read when the
// text is built and the same function runs once under each language. The lambdas hold layout, ntfs
// and source by reference, so these must outlive the loop.
TEST(CliLanguageTest, DiskTextsSpeakTheChosenLanguage) {
  using Kind = LayoutNote::Kind;
  DiskLayout layout;
  layout.table = TableKind::Gpt;
  Partition ntfs;
  ntfs.index = 2;
  ntfs.start = 1048576;
  // 16 << 20 is 16777216 bytes, shown below as 16.0 MiB; the 32 << 20 in the notes is 33554432,
  // twice what this partition holds.
  ntfs.size = 16 << 20;
  ntfs.type = "Microsoft basic data";
  ntfs.fs = {FileSystemKind::Ntfs, 16 << 20, "DATA"};
  // No size or file system is set here. A PastEnd note on this partition says it starts past the
  // end, while one on partition 2, which has a size, says it reaches past the end and gives the
  // bytes claimed.
  Partition gone;
  gone.index = 3;
  gone.start = 1 << 30;
  layout.partitions = {ntfs, gone};
  const std::string source = "/dev/sdb";
  // Every note and every GPT defect, then each line about choosing a volume.
  const std::vector<std::pair<std::string, std::function<std::string()>>> texts = {
      {"the primary GPT header is damaged (bad header CRC); the backup header at LBA 131071 was read instead",
       [&] { return NoteText({Kind::GptBackupUsed, 0, 0, 131071, GptDefect::BadHeaderCrc}, layout); }},
      {"neither GPT header can be used (primary: no signature; backup: cannot be read)",
       [&] { return NoteText({Kind::GptUnreadable, 0, 0, 0, GptDefect::NoSignature, GptDefect::Unreadable}, layout); }},
      {"neither GPT header can be used (primary: bad header size; backup: it names another LBA as its own)",
       [&] { return NoteText({Kind::GptUnreadable, 0, 0, 0, GptDefect::BadHeaderSize, GptDefect::WrongPlace}, layout); }},
      {"neither GPT header can be used (primary: entry size, count or place out of range; backup: its entries cannot "
       "be read)",
       [&] {
         // The last two values are the primary header's defect and then the backup's, in the order
         // the text names them.
         return NoteText({Kind::GptUnreadable, 0, 0, 0, GptDefect::EntriesOutOfRange, GptDefect::EntriesUnreadable},
                         layout);
       }},
      {"neither GPT header can be used (primary: bad CRC of its entries; backup: sound)",
       [&] { return NoteText({Kind::GptUnreadable, 0, 0, 0, GptDefect::BadEntriesCrc, GptDefect::None}, layout); }},
      {"a GPT was read although no protective MBR announces it",
       [&] { return NoteText({Kind::GptWithoutProtectiveMbr}, layout); }},
      {"the chain of logical partitions loops back to LBA 2048; it was read up to there",
       [&] { return NoteText({Kind::ExtendedLoop, 0, 0, 2048}, layout); }},
      {"the chain of logical partitions goes on past 256 boot records; the rest was not read",
       [&] { return NoteText({Kind::ExtendedTooLong, 0, 0, 256}, layout); }},
      {"the chain of logical partitions breaks at LBA 4096 (outside its extended partition, unreadable, or not a boot "
       "record)",
       [&] { return NoteText({Kind::ExtendedBroken, 0, 0, 4096}, layout); }},
      {"the extended boot record at LBA 2048 does not hold a logical partition in its first slot and the link in its "
       "second; every slot was read",
       [] { return UnusualExtendedText(2048); }},
      {"partition 3 starts past the end of the disk", [&] { return NoteText({Kind::PastEnd, 3, 0, 4096}, layout); }},
      {"partition 2 reaches past the end of the disk (its entry claims 33554432 bytes); it is cut where the disk ends",
       [&] { return NoteText({Kind::PastEnd, 2, 0, 32 << 20}, layout); }},
      {"partition entry 5 is invalid (it ends before it starts, or beyond 64-bit offsets); it is left out",
       [&] { return NoteText({Kind::BadEntry, 5}, layout); }},
      {"partitions 2 and 3 overlap", [&] { return NoteText({Kind::Overlap, 3, 2}, layout); }},
      {"partition 2 cannot be read: Data error: part of the data could not be read.",
       [&] { return NoteText({Kind::Unreadable, 2, 0, kErrCrc}, layout); }},
      {"the file system of partition 2 says it spans 33554432 bytes, more than the partition holds",
       [&] { return NoteText({Kind::FileSystemLarger, 2, 0, 32 << 20}, layout); }},
      {"/dev/sdb holds one volume tovane can read: partition 2, NTFS \"DATA\", 16.0 MiB at byte 1048576; using it",
       [&] { return ChosenVolumeText(source, ntfs); }},
      {"/dev/sdb holds several volumes; choose one with --partition N:", [&] { return SeveralVolumesText(source); }},
      {"/dev/sdb holds no volume tovane can read (NTFS, FAT or exFAT):", [&] { return NoReadableVolumeText(source); }},
      {"/dev/sdb has no partition table; --partition needs one (--offset BYTES names a volume anywhere)",
       [&] { return NoPartitionTableText(source); }},
      {"/dev/sdb has no partition 7:", [&] { return NoSuchPartitionText(source, 7); }},
      {"partition 3 starts past the end of /dev/sdb", [&] { return PartitionPastEndText(source, 3); }},
      {"partition 1 holds ext4, which tovane cannot read", [&] { return UnreadablePartitionText(1, "ext4"); }},
      {"--offset 8388608 lies at or past the end of /dev/sdb (4194304 bytes)",
       [&] { return OffsetPastEndText(source, 8388608, 4194304); }},
      {"cannot read /dev/sdb: Data error: part of the data could not be read.",
       [&] { return CannotReadSourceText(source, kErrCrc); }},
      {"512 bytes", [] { return SizeText(512); }},
  };
  for (const auto& [english, text] : texts) {
    SetUiLanguage(kEn);
    EXPECT_EQ(text(), english);
    SetUiLanguage(kJa);
    const std::string japanese = text();
    EXPECT_NE(japanese, english);
    // Differing from the English is not enough, since a half-translated text differs too; this
    // finds the English left in it, also in the system error text that kErrCrc brings into some
    // lines.
    EXPECT_EQ(EnglishWordIn(japanese), "") << japanese;
  }
  // Units are the same everywhere; only "bytes" is a word.
  EXPECT_EQ(SizeText(16 << 20), "16.0 MiB");
  EXPECT_EQ(SizeText(512), "512 バイト");
  // Puts English back, since the setting outlives the test.
  SetUiLanguage(kEn);
}

}  // namespace
}  // namespace tovane::cli
