// The detectors as parsers of bytes in memory, on the real files the
// content fixtures laid into content-raw.img: each file alone gives its
// kind and its exact end; one change to a field of its structure makes it
// break there or makes it no file of the kind at all.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "../unit/test_support.h"
#include "content/detectors.h"
#include "disk/crc32.h"

namespace tovane {
namespace {

// One row of content-raw.truth. The offset and length are bytes within content-raw.img; kind is
// compared with what ContentKindExtension gives.
struct TruthFile {
  std::string name;
  uint64_t offset = 0;
  uint64_t length = 0;
  std::string kind;
};

// Splits rows on white space, so a name may not contain blanks. A truth file that can't be opened
// gives an empty list rather than an error; the minimum count in the first test catches that.
std::vector<TruthFile> RawTruth() {
  std::ifstream in(test::FixturePath("content-raw.truth"));
  std::vector<TruthFile> files;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TruthFile f;
    std::string sha;
    fields >> f.name >> f.offset >> f.length >> sha >> f.kind;
    // Rows with "-" in the fourth column are left out, so neither Files() nor the tests see them.
    if (sha != "-") files.push_back(f);
  }
  return files;
}

// Each file's bytes, by name, taken from the image.
std::map<std::string, std::vector<uint8_t>> Files() {
  // The image is read and cut up once, at the first call. Callers get a copy of the map, so
  // changes to it don't reach the next test.
  static const auto files = [] {
    const std::vector<uint8_t> image = test::ReadAll(test::FixturePath("content-raw.img"));
    std::map<std::string, std::vector<uint8_t>> out;
    // The truth file and the image must be a matching pair: the ranges listed have to lie inside
    // the image.
    for (const TruthFile& f : RawTruth())
      out[f.name].assign(image.begin() + static_cast<ptrdiff_t>(f.offset),
                         image.begin() + static_cast<ptrdiff_t>(f.offset + f.length));
    return out;
  }();
  return files;
}

// Detects at 0 of `bytes` followed by `tail` bytes of 0x5A (what lies
// after a file on a volume).
bool Detect(std::vector<uint8_t> bytes, Detection* out, size_t tail = 4096) {
  // The filler makes the detector find the end from the file's own structure, as the source goes
  // on behind it. With a tail of 0 the source stops right at the last byte given.
  bytes.resize(bytes.size() + tail, 0x5A);
  std::array<uint8_t, kHeadBytes> head{};
  // Input shorter than kHeadBytes leaves the rest of the head at zero.
  std::memcpy(head.data(), bytes.data(), std::min(bytes.size(), head.size()));
  SpanSource source(bytes);
  return DetectAt(source, 0, head, out);
}

TEST(DetectorsTest, EveryFileAloneGivesItsKindAndItsExactEnd) {
  const auto files = Files();
  // Without this floor, missing fixtures would leave the loop below with nothing to check and the
  // test would pass.
  ASSERT_GE(files.size(), 38u);
  for (const TruthFile& f : RawTruth()) {
    SCOPED_TRACE(f.name);
    Detection d;
    ASSERT_TRUE(Detect(files.at(f.name), &d));
    // Exact equality: one filler byte taken in, or one byte of the file left out, fails.
    EXPECT_EQ(d.length, f.length);
    EXPECT_FALSE(d.broken);
    EXPECT_EQ(ContentKindExtension(d.facts.kind), f.kind);
    // Cut short by the source's end: never taken as whole.
    Detection cut;
    std::vector<uint8_t> half(files.at(f.name).begin(), files.at(f.name).begin() + static_cast<ptrdiff_t>(f.length / 2));
    // Finding nothing in the half is accepted too. If something is found, its end may not pass the
    // bytes there are: a file of 1001 bytes is cut to 500.
    if (Detect(half, &cut, 0)) {
      EXPECT_TRUE(cut.broken || cut.length < f.length);
      EXPECT_LE(cut.length, half.size());
    }
  }
}

// One change to a file's structure, and what must come of it.
struct Mutation {
  const char* file;
  const char* change;
  // A plain function pointer, so the lambdas in the table can't capture anything. They change
  // bytes in place and must keep the size, which the test measures beforehand.
  void (*apply)(std::vector<uint8_t>& bytes);
  // Breaks wants a detection marked broken that ends before the whole length. NotTheKind accepts
  // anything except an unbroken detection of the whole length.
  enum { Breaks, NotTheKind } outcome;
};

// Returns bytes.size() if the text is absent. The table adds an offset and indexes without
// looking, so the text must be in the fixture.
size_t Find(const std::vector<uint8_t>& bytes, std::string_view text, size_t from = 0) {
  const auto it = std::search(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end(), text.begin(), text.end());
  return static_cast<size_t>(it - bytes.begin());
}
// The last occurrence, for records that stand at a file's end and whose mark could also turn up
// earlier. Absent text gives bytes.size() here too.
size_t RFind(const std::vector<uint8_t>& bytes, std::string_view text) {
  const auto it = std::find_end(bytes.begin(), bytes.end(), text.begin(), text.end());
  return static_cast<size_t>(it - bytes.begin());
}

// Offsets are fixed by the formats: PNG's colour type is byte 25, after 8 bytes of signature, 8 of
// chunk length and type, 8 of width and height and 1 of bit depth. Where a byte is flipped with ^=
// it is sure to differ from before; a plain assignment relies on the fixture holding another
// value.
const Mutation kMutations[] = {
    {"picture.png", "a byte of IDAT's data", [](auto& b) { b[Find(b, "IDAT") + 10] ^= 0x40; }, Mutation::Breaks},
    {"picture.png", "IHDR's colour type", [](auto& b) { b[25] = 5; }, Mutation::NotTheKind},
    {"photo.jpg", "a marker inside the entropy-coded data",
     [](auto& b) {
       const size_t at = b.size() * 3 / 4;
       // FF D8 starts an image and can't occur in entropy-coded data, where FF is followed by 00
       // or a restart marker, D0 to D7.
       b[at] = 0xFF, b[at + 1] = 0xD8;
     },
     Mutation::Breaks},
    {"progressive.jpg", "a run of zeros inside a later scan",
     [](auto& b) { std::fill(b.end() - 3000, b.end() - 2000, uint8_t{0}); }, Mutation::Breaks},
    {"archive.zip", "the end record's count of entries",
     [](auto& b) { b[RFind(b, "PK\x05\x06") + 10] ^= 1; }, Mutation::Breaks},
    {"letter.docx", "a central entry's offset of its local entry",
     [](auto& b) { b[Find(b, "PK\x01\x02") + 42] ^= 4; }, Mutation::Breaks},
    {"word.doc", "the FAT's mark of its own sector", [](auto& b) { b[b.size() - 512 + 4 * 23] = 0xFF; }, Mutation::NotTheKind},
    {"archive.7z", "a byte of the end header", [](auto& b) { b[b.size() - 3] ^= 1; }, Mutation::NotTheKind},
    {"archive.rar", "a byte of the file header", [](auto& b) { b[20] ^= 1; }, Mutation::NotTheKind},
    {"sound.flac", "a byte of the last frame", [](auto& b) { b[b.size() - 100] ^= 0x10; }, Mutation::Breaks},
    {"sound.ogg", "a byte of the last page", [](auto& b) { b[b.size() - 50] ^= 1; }, Mutation::Breaks},
    {"report.pdf", "startxref's number", [](auto& b) { b[RFind(b, "startxref") + 11] = 'x'; }, Mutation::NotTheKind},
    {"notes.sqlite", "the change counter beside the page count", [](auto& b) { b[27] ^= 1; }, Mutation::NotTheKind},
    {"nikon.nef", "an IFD entry's type", [](auto& b) { b[b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24] = 0xEE; },
     Mutation::NotTheKind},
};

TEST(DetectorsTest, OneChangeToTheStructureBreaksTheFileThereOrUnmakesIt) {
  const auto files = Files();
  for (const Mutation& m : kMutations) {
    SCOPED_TRACE(std::string(m.file) + ": " + m.change);
    std::vector<uint8_t> bytes = files.at(m.file);
    const size_t whole = bytes.size();
    m.apply(bytes);
    Detection d;
    const bool found = Detect(bytes, &d);
    if (m.outcome == Mutation::NotTheKind) {
      // The kind isn't compared, so a whole, unbroken match as some other kind fails as well.
      EXPECT_FALSE(found && d.length == whole && !d.broken);
      continue;
    }
    // A fatal assertion leaves the test, so the mutations after a failing one aren't tried.
    ASSERT_TRUE(found);
    EXPECT_TRUE(d.broken);
    EXPECT_LT(d.length, whole);
  }
}

TEST(DetectorsTest, TheCursorReadsAcrossWindowsAndStopsAtItsEnd) {
  std::vector<uint8_t> bytes(1 << 20);
  // Neighbouring bytes differ by 7 modulo 256, so the double "e" of the needle can't arise in the
  // pattern and the only match is the one placed below.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  const char needle[] = "needle";
  std::memcpy(&bytes[700000], needle, 6);
  SpanSource source(bytes);
  // Positions count from the base, 512. The source still has 1048064 bytes from there, so the
  // limit of 800000 sets the end.
  ContentCursor in(source, 512, 800000);
  EXPECT_EQ(in.End(), 800000u);
  in.Seek(300000);
  ASSERT_TRUE(in.Find("needle", in.End()));
  EXPECT_EQ(in.Pos() + 512, 700000u);
  in.Seek(in.End() - 2);
  EXPECT_EQ(in.U16Le(), static_cast<uint16_t>(bytes[512 + 799998] | bytes[512 + 799999] << 8));
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.U8(), 0);  // past the end
  // ok() is what tells the stop from a real zero: the source's byte at 800512 is 0 as well, 800512
  // * 7 being a multiple of 256.
  EXPECT_FALSE(in.ok());
  // Here the source ends before the limit does, so the end becomes the 10 bytes left, and asking
  // for 100 yields those 10.
  ContentCursor past(source, bytes.size() - 10, 1 << 30);
  EXPECT_EQ(past.End(), 10u);
  EXPECT_EQ(past.Ensure(100), 10u);
}

}  // namespace
}  // namespace tovane
