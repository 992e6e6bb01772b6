// The change journal as Windows wrote it (a $J stream of version 2 and 4
// records), held against Windows' own listing of it
// (fsutil usn readjournal): every record parsed, field by field, however
// the stream is handed over, and wherever zeros stand in it.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "ntfs/change_journal.h"
#include "ntfs/usn_journal.h"
#include "platform/le_reader.h"
#include "test_support.h"

namespace tovane {
namespace {

// One record of fsutil's listing.
struct Listed {
  uint64_t usn = 0;
  std::string name, time, fileId, parentId, extents;
  uint32_t reason = 0, attributes = 0, length = 0;
  uint16_t major = 0, minor = 0;
  bool hasName = false;
};

std::vector<Listed> ReadListing(const std::string& path) {
  std::ifstream in(path);
  std::vector<Listed> out;
  std::string line;
  bool inExtents = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(" : ");
    if (inExtents && line.rfind("    [", 0) == 0) {
      out.back().extents += line.substr(4);
      continue;
    }
    inExtents = false;
    if (colon == std::string::npos) {
      if (line.rfind("Extents", 0) == 0) inExtents = true;
      continue;
    }
    std::string key = line.substr(0, colon);
    key.erase(key.find_last_not_of(' ') + 1);
    const std::string value = line.substr(colon + 3);
    if (key == "Usn") {
      out.emplace_back();
      out.back().usn = std::stoull(value);
      continue;
    }
    if (out.empty()) continue;
    Listed& l = out.back();
    if (key == "File name") {
      l.name = value;
      l.hasName = true;
    } else if (key == "Reason") {
      l.reason = static_cast<uint32_t>(std::stoul(value.substr(0, 10), nullptr, 16));
    } else if (key == "Time stamp") {
      l.time = value;
    } else if (key == "File attributes") {
      l.attributes = static_cast<uint32_t>(std::stoul(value.substr(0, 10), nullptr, 16));
    } else if (key == "File ID") {
      l.fileId = value;
    } else if (key == "Parent file ID") {
      l.parentId = value;
    } else if (key == "Major version") {
      l.major = static_cast<uint16_t>(std::stoul(value));
    } else if (key == "Minor version") {
      l.minor = static_cast<uint16_t>(std::stoul(value));
    } else if (key == "Record length") {
      l.length = static_cast<uint32_t>(std::stoul(value));
    } else if (key == "Extents") {
      inExtents = true;
    }
  }
  return out;
}

std::string IdText(const UsnFileId& id) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(id.high),
                static_cast<unsigned long long>(id.low));
  return text;
}

// fsutil's "M/D/YYYY H:MM:SS", in the listing machine's local time, as
// seconds since 1601 (whatever the zone: the test finds it).
int64_t ListedSeconds(const std::string& text) {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &month, &day, &year, &hour, &minute, &second) != 6) return -1;
  // Days from 1601-01-01, proleptic Gregorian.
  static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int64_t y = year - 1601;
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kBefore[month - 1] + day - 1;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (leap && month > 2) ++days;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<UsnRecord> Walk(std::span<const uint8_t> stream, size_t piece, uint64_t start = 0) {
  UsnJournalReader reader(start);
  std::vector<UsnRecord> records;
  for (size_t at = 0; at < stream.size(); at += piece)
    reader.Feed(stream.subspan(at, std::min(piece, stream.size() - at)),
                [&](const UsnRecord& r) { records.push_back(r); });
  EXPECT_EQ(reader.Skipped(), 0u);
  return records;
}

class UsnJournalTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string journal = test::SharedImage("usnjrnlj.bin");
    const std::string listing = test::SharedImage("usnjrnlj.fsutil.txt");
    if (journal.empty() || listing.empty()) GTEST_SKIP() << "the Windows journal sample is not there";
    stream_ = ReadBytes(journal);
    listed_ = ReadListing(listing);
    ASSERT_EQ(listed_.size(), 268u);
  }
  std::vector<uint8_t> stream_;
  std::vector<Listed> listed_;
};

TEST_F(UsnJournalTest, EveryRecordIsWindowsListing) {
  const std::vector<UsnRecord> records = Walk(stream_, stream_.size());
  std::map<uint64_t, const UsnRecord*> byUsn;
  for (const UsnRecord& r : records) byUsn[r.usn] = &r;
  // The three written after the listing was taken, and nothing else.
  ASSERT_EQ(records.size(), listed_.size() + 3);
  for (const uint64_t later : {29792u, 29880u, 29968u}) EXPECT_TRUE(byUsn.count(later)) << later;
  int64_t zone = 0;
  bool zoneKnown = false;
  for (const Listed& l : listed_) {
    SCOPED_TRACE("USN " + std::to_string(l.usn));
    ASSERT_TRUE(byUsn.count(l.usn));
    const UsnRecord& r = *byUsn[l.usn];
    // Windows keeps version 2 records on disk and fsutil lists them as
    // version 3: the same fields, the IDs 16 bytes wider.
    if (r.major == 2) {
      EXPECT_EQ(l.major, 3);
      EXPECT_EQ(r.length + 16, l.length);
    } else {
      EXPECT_EQ(r.major, l.major);
      EXPECT_EQ(r.length, l.length);
    }
    EXPECT_EQ(r.minor, l.minor);
    EXPECT_EQ(r.reason, l.reason);
    EXPECT_EQ(IdText(r.file), l.fileId);
    EXPECT_EQ(IdText(r.parent), l.parentId);
    if (l.major == 4) {
      EXPECT_FALSE(l.hasName);
      std::string extents;
      for (size_t i = 0; i < r.extents.size(); ++i)
        extents += "[" + std::to_string(i + 1) + ": " + std::to_string(r.extents[i].offset) + ", " +
                   std::to_string(r.extents[i].length) + "] ";
      EXPECT_EQ(extents, l.extents);
      EXPECT_EQ(r.remainingExtents, 0u);
      continue;
    }
    EXPECT_EQ(r.name, l.name);
    EXPECT_EQ(r.attributes, l.attributes);
    // One zone for every record: the listing's local time less UTC.
    const int64_t utc = static_cast<int64_t>(r.time / 10000000);
    const int64_t difference = ListedSeconds(l.time) - utc;
    if (!zoneKnown) {
      zone = difference;
      zoneKnown = true;
      EXPECT_EQ(zone % 900, 0) << "not a time zone";
    }
    EXPECT_EQ(difference, zone);
  }
}

TEST_F(UsnJournalTest, PiecesOfAnySizeGiveTheSameRecords) {
  const std::vector<UsnRecord> whole = Walk(stream_, stream_.size());
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{8}, size_t{100}, size_t{4096}}) {
    const std::vector<UsnRecord> pieces = Walk(stream_, piece);
    ASSERT_EQ(pieces.size(), whole.size()) << piece;
    for (size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(pieces[i].usn, whole[i].usn);
      EXPECT_EQ(pieces[i].name, whole[i].name);
    }
  }
}

// The same records laid out with zeros before them and between them, as a
// journal whose start is sparse and whose pages end in zeros: each record's
// USN is its new offset, as Windows would have written it.
TEST_F(UsnJournalTest, ZerosAtAnyEightByteGapAreStepped) {
  const std::vector<UsnRecord> whole = Walk(stream_, stream_.size());
  for (const size_t gap : {size_t{8}, size_t{24}, size_t{4096}, size_t{65536 + 8}}) {
    std::vector<uint8_t> moved(gap, 0);
    std::vector<uint64_t> usns;
    for (size_t i = 0; i < whole.size(); ++i) {
      // A gap before every tenth record too.
      if (i % 10 == 5) moved.insert(moved.end(), gap, 0);
      const std::span<const uint8_t> record = std::span<const uint8_t>(stream_).subspan(whole[i].usn, whole[i].length);
      const size_t at = moved.size();
      moved.insert(moved.end(), record.begin(), record.end());
      const size_t usnField = whole[i].major == 2 ? 24 : 40;
      StoreU64(&moved[at + usnField], at);
      usns.push_back(at);
    }
    const std::vector<UsnRecord> found = Walk(moved, 4096);
    ASSERT_EQ(found.size(), whole.size()) << gap;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].usn, usns[i]);
      EXPECT_EQ(found[i].name, whole[i].name);
    }
  }
}

TEST(ChangeJournalTest, TheSequenceBeforeTheRecordsOwnIsTheDeletedFiles) {
  const auto deletion = [](uint64_t record, uint16_t sequence, uint64_t time, uint32_t reason = kUsnFileDelete) {
    UsnRecord r;
    r.file.low = record | uint64_t{sequence} << 48;
    r.time = time;
    r.reason = reason | kUsnClose;
    return r;
  };
  ChangeJournal journal;
  journal.Take(deletion(40, 5, 1000));
  journal.Take(deletion(40, 6, 2000));         // the record's next file, deleted later
  journal.Take(deletion(40, 6, 1500));         // an older record of the same deletion
  journal.Take(deletion(41, 0xFFFF, 3000));    // NTFS skips 0 when the number wraps
  journal.Take(deletion(42, 3, 4000, kUsnFileCreate));  // no deletion
  EXPECT_EQ(journal.DeletedAt(40, 6), 0u) << "asked before Finish";
  journal.Finish();
  const struct {
    uint64_t record;
    uint16_t sequence;
    uint64_t time;
  } cases[] = {
      {40, 6, 1000},  // freed after file 5: number 6 now
      {40, 7, 2000},  // freed after file 6
      {40, 5, 1000},  // a writer that leaves the number
      {40, 9, 0},     {41, 1, 3000}, {42, 4, 0}, {43, 1, 0}, {uint64_t{1} << 48, 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(journal.DeletedAt(c.record, c.sequence), c.time) << c.record << " " << c.sequence;
  EXPECT_EQ(journal.Deletions(), 3u);
  EXPECT_FALSE(journal.Full());
}

TEST(UsnRecordTest, BytesThatAreNoRecordAreRefused) {
  // A version-3 record of 96 bytes at USN 0 named "ab".
  std::vector<uint8_t> r(96, 0);
  StoreU32(&r[0], 96);
  StoreU16(&r[4], 3);
  StoreU16(&r[72], 4);
  StoreU16(&r[74], 76);
  r[76] = 'a';
  r[78] = 'b';
  UsnRecord out;
  ASSERT_TRUE(ParseUsnRecord(r, 0, &out));
  EXPECT_EQ(out.name, "ab");
  const auto refused = [&](auto change, uint64_t at = 0) {
    std::vector<uint8_t> bad = r;
    change(bad);
    return !ParseUsnRecord(bad, at, &out);
  };
  EXPECT_TRUE(refused([](auto&) {}, 8));                          // not where its USN says
  EXPECT_TRUE(refused([](auto& b) { StoreU32(&b[0], 92); }));     // not a multiple of 8
  EXPECT_TRUE(refused([](auto& b) { StoreU32(&b[0], 72); }));     // shorter than its fields
  EXPECT_TRUE(refused([](auto& b) { StoreU32(&b[0], 104); }));    // longer than the bytes
  EXPECT_TRUE(refused([](auto& b) { StoreU16(&b[4], 5); }));      // no such version
  EXPECT_TRUE(refused([](auto& b) { StoreU16(&b[72], 3); }));     // half a character
  EXPECT_TRUE(refused([](auto& b) { StoreU16(&b[74], 94); }));    // name past the end
  EXPECT_TRUE(refused([](auto& b) { StoreU16(&b[74], 40); }));    // name over the fields
  // Version 4 whose ranges do not fit.
  std::vector<uint8_t> v4(80, 0);
  StoreU32(&v4[0], 80);
  StoreU16(&v4[4], 4);
  StoreU16(&v4[60], 2);
  StoreU16(&v4[62], 16);
  EXPECT_FALSE(ParseUsnRecord(v4, 0, &out));
  StoreU16(&v4[60], 1);
  EXPECT_TRUE(ParseUsnRecord(v4, 0, &out));
  EXPECT_EQ(out.extents.size(), 1u);
}

}  // namespace
}  // namespace tovane
