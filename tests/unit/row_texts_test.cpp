// How a found entry is shown: attribute letters, dates, the key columns
// programs read, the type's notes, folder texts in both languages, and the
// state in words, shown and sorted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "rows/entry_texts.h"
#include "rows/row_format.h"
#include "rows/row_state.h"
#include "session/name_filter.h"

namespace tovane {
namespace {

// The expected letters come in a fixed order that is not bit order: 0x4000 gives E ahead of the N
// of 0x0080. FAT and exFAT rows take D from bit 0x10, while NTFS rows need kAttrNameDirectory for
// it.
TEST(RowFormatTest, AttributeLettersOfEachKind) {
  const struct {
    EntryKind kind;
    uint32_t attributes;
    const char* text;
  } cases[] = {
      {EntryKind::NtfsRecord, 0, ""},
      {EntryKind::NtfsRecord, 0x0021, "R-A"},
      {EntryKind::NtfsRecord, 0x0020 | kAttrNameDirectory, "D-A"},
      {EntryKind::NtfsFoundRecord, 0x0002 | 0x0004 | kAttrNameDirectory | kAttrNameViewIndex, "H-S-D-I"},
      {EntryKind::NtfsRecord, 0x4000 | 0x0080 | 0x0100 | 0x0200 | 0x0400 | 0x0800 | 0x1000, "E-N-T-Sp-Rp-C-O"},
      {EntryKind::NtfsRecord, 0x0010, ""},  // the DOS directory bit has no letter; "D" comes from $FILE_NAME
      {EntryKind::FatEntry, 0x21, "R-A"},
      {EntryKind::FatFreeSlot, 0x10, "D"},
      {EntryKind::FatEntry, 0x08, ""},  // volume label
      {EntryKind::ExfatSet, 0x0137, "R-H-S-D-A"},  // exFAT's high byte has no letters
  };
  for (const auto& c : cases) EXPECT_EQ(AttributeText(c.kind, c.attributes), c.text) << c.text;
  // The largest 64-bit size must print unsigned and in full. A true first argument blanks the cell
  // whatever the size is.
  EXPECT_EQ(SizeText(false, 18446744073709551615ull), "18446744073709551615");
  EXPECT_EQ(SizeText(true, 5), "");
}

// A DOS date packs years since 1980 above bit 9, the month above bit 5 and the day below, so 43,
// 7, 4 reads 2023/07/04. Date and time are judged apart: a bad date turns year, month and day to
// -1 but leaves a good 09:05 standing, and hour 24 spoils only the time.
TEST(RowFormatTest, DosDatesAsStored) {
  const struct {
    uint16_t date;
    uint16_t time;
    const char* text;
  } cases[] = {
      {static_cast<uint16_t>((43 << 9) | (7 << 5) | 4), static_cast<uint16_t>((9 << 11) | (5 << 5)), "2023/07/04 09:05"},
      {static_cast<uint16_t>((0 << 9) | (1 << 5) | 1), 0, "1980/01/01 00:00"},
      {static_cast<uint16_t>((44 << 9) | (2 << 5) | 29), 0, "2024/02/29 00:00"},
      {static_cast<uint16_t>((43 << 9) | (2 << 5) | 29), 0, "  -1/-1/-1 00:00"},  // no 29 Feb in 2023
      {0, static_cast<uint16_t>((9 << 11) | (5 << 5)), "  -1/-1/-1 09:05"},        // month 0, day 0
      {static_cast<uint16_t>((43 << 9) | (7 << 5) | 4), static_cast<uint16_t>(24 << 11), "2023/07/04 -1:-1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTextFromDos(c.date, c.time), c.text);
    // The same pair wrapped in a FoundTime without an offset must give the same text, with no time
    // zone applied.
    EXPECT_EQ(DateText(FoundTime::FromDos(c.date, c.time)), c.text);
  }
  // A time that was never set shows as nothing, unlike a stored date of zero, which shows -1
  // fields.
  EXPECT_EQ(DateText(FoundTime{}), "");
}

#ifndef _WIN32
TEST(RowFormatTest, InstantsShowInLocalTime) {
  // The C library picks up a changed TZ reliably only after tzset, so the two calls go together.
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  // 2023-07-04 00:05 UTC is 09:05 in Tokyo, and so is 09:05 written at +09:00.
  const uint64_t fileTime = (1688429100ull + 11644473600ull) * 10000000ull;
  EXPECT_EQ(DateText(FoundTime::FromFileTime(fileTime)), "2023/07/04 09:05");
  const uint16_t date = (43 << 9) | (7 << 5) | 4;
  // The last argument is a UTC offset: 0x80 marks it as present and 36 quarter hours make +09:00.
  // That turns the DOS fields into an instant, which then follows the local zone.
  EXPECT_EQ(DateText(FoundTime::FromDos(date, (9 << 11) | (5 << 5), 0, 0x80 | 36)), "2023/07/04 09:05");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(DateText(FoundTime::FromFileTime(fileTime)), "2023/07/04 00:05");
  EXPECT_EQ(DateText(FoundTime::FromDos(date, (9 << 11) | (5 << 5), 0, 0x80 | 36)), "2023/07/04 00:05");
  // A file time too large for a calendar date gives -1 in every field, the year padded to four
  // places.
  EXPECT_EQ(DateTextFromFileTime(0xFFFFFFFFFFFFFFFFull), "  -1/-1/-1 -1:-1");
}
#endif

TEST(RowFormatTest, KeyColumnsProgramsHaveAlwaysRead) {
  const struct {
    EntryKey key;
    // The file system is passed beside the key because equal FAT keys differ by it: the second
    // column is "0" on FAT16 and empty on FAT12.
    FileSystemKind fs;
    std::array<std::string, 3> texts;
  } cases[] = {
      {NtfsRecordKey{16, 1}, FileSystemKind::Ntfs, {"0", "-1", ""}},
      {NtfsRecordKey{4000000000u, 1}, FileSystemKind::Ntfs, {"3999999984", "-1", ""}},
      {NtfsFoundRecordKey{0, 0, 0}, FileSystemKind::Ntfs, {"-16", "0", "0"}},
      {NtfsFoundRecordKey{0x123456789ull, 3, 77}, FileSystemKind::Ntfs, {"61", "4886718345", "3"}},
      {FatEntryKey{20, 4096, 0, 0}, FileSystemKind::Fat12, {"20", "", ""}},
      {FatEntryKey{20, 4096, 0, 0}, FileSystemKind::Fat16, {"20", "0", ""}},
      {FatEntryKey{0x0FFFFFF5, 4096, 2, 1}, FileSystemKind::Fat32, {"268435445", "", ""}},
      {FatFreeSlotKey{77, 5, 64, 2}, FileSystemKind::Fat16, {"77", "5", "64"}},
      {ExfatSetKey{300, 7, 96, false}, FileSystemKind::ExFat, {"300", "7", "96"}},
  };
  // NTFS record numbers are shown less 16, as signed values wider than 32 bits: record 0 gives
  // -16, 77 gives 61 and 4000000000 gives 3999999984.
  for (const auto& c : cases) EXPECT_EQ(KeyTexts(c.key, c.fs), c.texts) << c.texts[0];
}

TEST(EntryTextsTest, NotesAndFolderMarkersInTheUsersLanguageOrThePrograms) {
  FoundStore store;
  store.SetVolume({"E:\\", FileSystemKind::ExFat});
  const FolderId dcim = store.Folders().Add(kRootFolder, "DCIM");
  FoundEntry e;
  e.key = ExfatSetKey{300, 7, 96, false};
  e.parent = store.Folders().Add(dcim, "100CANON");
  e.name = "IMG_0001.JPG";
  e.size = 5000000000ull;
  e.notes = kNoteEntryDamaged | kNoteDataGuessed;
  e.type = store.InternType("JPEG image", 1);
  store.Append(e);
  // The entry is reused, so row 1 keeps the name, size and type of row 0 and differs only in its
  // folder and notes.
  e.parent = store.Folders().Add(kUnknownFolder, "lost");
  e.notes = 0;
  store.Append(e);

  for (const UiLanguage language : {UiLanguage::Japanese, UiLanguage::English}) {
    SetUiLanguage(language);
    EntryTexts people(store, EntryTexts::For::People);
    EntryTexts programs(store, EntryTexts::For::Programs);
    const FoundStore::Reader rows = store.Read();
    EXPECT_EQ(people.Cell(rows, 0, kColFolder), "E:\\DCIM\\100CANON");
    EXPECT_EQ(people.Cell(rows, 0, kColSize), "5000000000");
    // The damaged note inside, the guessed one outside.
    EXPECT_EQ(people.Cell(rows, 0, kColType),
              UiFormat(kStrNoteDataGuessed, {UiFormat(kStrNoteEntryDamaged, {"JPEG image"})}));
    // Programs get the Japanese wording in both passes of the loop. e.notes is already 0 here, so
    // the two flags alone supply the notes of row 0.
    EXPECT_EQ(programs.Cell(rows, 0, kColType), TypeText("JPEG image", e.notes | kNoteEntryDamaged | kNoteDataGuessed,
                                                         UiLanguage::Japanese));
    EXPECT_EQ(people.Cell(rows, 1, kColFolder), "E:\\" + UiString(kStrUnknown) + "\\lost");
    EXPECT_EQ(programs.Cell(rows, 1, kColFolder), "E:\\<不明>\\lost");
    EXPECT_EQ(people.Path(rows, 1), "E:\\" + UiString(kStrUnknown) + "\\lost\\IMG_0001.JPG");
  }
  // The chosen language outlasts the test, so it is put back to Japanese for those that follow.
  SetUiLanguage(UiLanguage::Japanese);
}

TEST(RowStateTest, WordsRoundTripShowInTheLanguageAndSortByState) {
  const struct {
    Recoverability state;
    const char* words;
    const char* shown;  // Japanese
  } cases[] = {
      {{RecoverState::Intact, 0, false, false, 0}, "intact", "良好"},
      {{RecoverState::Partial, 1, false, false, 4096}, "partial 1/4096", "一部上書き（1%）"},
      {{RecoverState::Partial, 4095, false, false, 4096}, "partial 4095/4096", "一部上書き（99%）"},
      {{RecoverState::Partial, 1024, true, false, 4096}, "partial 1024/4096 skipped",
       "一部上書き（25%）（使用中のクラスタを飛ばして推定）"},
      {{RecoverState::Partial, UINT64_MAX / 2, false, true, UINT64_MAX},
       "partial 9223372036854775807/18446744073709551615 ranoff", "一部上書き（50%）（ボリュームの末尾で途切れ）"},
      {{RecoverState::Overwritten, 4096, false, false, 4096}, "overwritten 4096/4096", "上書き済み"},
      {{RecoverState::Unknown}, "unknown", "不明"},
  };
  SetUiLanguage(UiLanguage::Japanese);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    // The shares test the limits of the percentage: 1/4096 must not show as 0%, nor 4095/4096 as
    // 100%. The UINT64_MAX case would overflow if its count were multiplied by 100 in 64 bits.
    EXPECT_EQ(StateWords(c.state), c.words);
    Recoverability back;
    ASSERT_TRUE(ParseStateWords(c.words, &back));
    EXPECT_EQ(back, c.state);
    EXPECT_EQ(StateShownText(c.state), c.shown);
  }
  // In state order, then by share.
  for (size_t i = 1; i < std::size(cases); ++i) {
    if (i == 3 || i == 4) continue;  // 25% and 50% follow 99%: the share orders within a state
    // The pairs left show intact before partial, 1/4096 before 4095/4096, partial before
    // overwritten, and unknown last.
    EXPECT_LT(StateSortKey(cases[i - 1].state), StateSortKey(cases[i].state)) << cases[i].words;
  }
  for (const char* bad : {"", "good", "partial", "partial 1", "partial x/2", "partial 1/2 extra", "overwritten -1/2"}) {
    // A fresh value for each text shows that a failed parse leaves nothing half filled, even for
    // "partial 1/2 extra", whose beginning is well formed.
    Recoverability r;
    EXPECT_FALSE(ParseStateWords(bad, &r)) << bad;
    EXPECT_EQ(r, Recoverability{}) << bad;
  }
}

TEST(NameFilterTest, CaseBlindAlsoFullWidth) {
  const NameFilter rep("REP");
  EXPECT_TRUE(rep.Matches("report.doc"));
  EXPECT_TRUE(rep.Matches("Prep.txt"));
  // The pattern must appear as one unbroken run, anywhere in the name; an empty pattern matches.
  EXPECT_FALSE(rep.Matches("rpt.doc"));
  EXPECT_TRUE(NameFilter("ｒｅｐ").Matches("ＲＥＰＯＲＴ.txt"));
  EXPECT_TRUE(NameFilter("").Matches("anything"));
  // The extension starts at the last dot and includes it.
  EXPECT_EQ(ExtensionOf("archive.tar.gz"), ".gz");
  EXPECT_EQ(ExtensionOf("README"), "");
}

}  // namespace
}  // namespace tovane
