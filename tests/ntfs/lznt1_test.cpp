#include "ntfs/lznt1.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tovane {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Chunk header: size of the data after the header, minus one; 0x3000 is the
// signature, 0x8000 marks a compressed chunk.
std::vector<uint8_t> Chunk(const std::vector<uint8_t>& data, bool compressed) {
  const uint16_t header = static_cast<uint16_t>((data.size() - 1) | 0x3000 | (compressed ? 0x8000 : 0));
  std::vector<uint8_t> out{static_cast<uint8_t>(header), static_cast<uint8_t>(header >> 8)};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Offset bits of a back-reference by how far the chunk has been decoded,
// as the format's table gives them.
unsigned OffsetBits(size_t position) {
  const size_t limits[] = {16, 32, 64, 128, 256, 512, 1024, 2048};
  unsigned bits = 4;
  for (const size_t limit : limits) {
    if (position <= limit) return bits;
    ++bits;
  }
  return 12;
}

// Builds a compressed chunk: `literals` bytes as literals, then one
// back-reference of `offset` and `length`.
std::vector<uint8_t> LiteralsThenCopy(const std::vector<uint8_t>& literals, size_t offset, size_t length) {
  std::vector<uint8_t> data;
  size_t flagAt = 0;
  int bit = 8;
  auto token = [&](bool copy, std::initializer_list<uint8_t> bytes) {
    if (bit == 8) {
      flagAt = data.size();
      data.push_back(0);
      bit = 0;
    }
    if (copy) data[flagAt] = static_cast<uint8_t>(data[flagAt] | (1u << bit));
    ++bit;
    data.insert(data.end(), bytes);
  };
  for (const uint8_t b : literals) token(false, {b});
  const unsigned lengthBits = 16 - OffsetBits(literals.size());
  const auto t = static_cast<uint16_t>(((offset - 1) << lengthBits) | (length - 3));
  token(true, {static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8)});
  return Chunk(data, true);
}

bool Decompress(const std::vector<uint8_t>& in, std::vector<uint8_t>* out, size_t capacity = 65536) {
  out->assign(capacity, 0xEE);
  size_t produced = 0;
  const bool ok = Lznt1Decompress(in, *out, &produced);
  out->resize(produced);
  return ok;
}

TEST(Lznt1Test, StoredChunkIsCopied) {
  std::vector<uint8_t> out;
  ASSERT_TRUE(Decompress(Chunk(Bytes("hello, world"), false), &out));
  EXPECT_EQ(out, Bytes("hello, world"));
}

TEST(Lznt1Test, OverlappingBackReferenceRepeatsTheBytesJustWritten) {
  // "abc" then a copy of 9 bytes from 3 back: abcabcabcabc.
  std::vector<uint8_t> out;
  ASSERT_TRUE(Decompress(LiteralsThenCopy(Bytes("abc"), 3, 9), &out));
  EXPECT_EQ(out, Bytes("abcabcabcabc"));
}

TEST(Lznt1Test, OffsetAndLengthSplitMovesWithThePosition) {
  // At each position the token reaches back exactly to the chunk's first
  // byte, which only decodes right with the split of that position.
  std::mt19937 rng(7);
  for (const size_t position : {1, 2, 15, 16, 17, 31, 32, 33, 64, 65, 128, 129, 255, 256, 257, 511, 512, 513, 1024,
                                1025, 2047, 2048, 2049, 2500}) {
    std::vector<uint8_t> literals(position);
    for (auto& b : literals) b = static_cast<uint8_t>(rng());
    const size_t length = std::min<size_t>(3 + (position % 5), 4096 - position);
    std::vector<uint8_t> expected = literals;
    for (size_t k = 0; k < length; ++k) expected.push_back(expected[expected.size() - position]);
    std::vector<uint8_t> out;
    ASSERT_TRUE(Decompress(LiteralsThenCopy(literals, position, length), &out)) << position;
    EXPECT_EQ(out, expected) << "position " << position;
  }
}

TEST(Lznt1Test, ShortChunkIsPaddedWhenAnotherFollows) {
  auto stream = LiteralsThenCopy(Bytes("xy"), 2, 4);  // 6 bytes of output
  const auto second = Chunk(Bytes("tail"), false);
  stream.insert(stream.end(), second.begin(), second.end());
  std::vector<uint8_t> out;
  ASSERT_TRUE(Decompress(stream, &out));
  ASSERT_EQ(out.size(), 4096u + 4);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), Bytes("xyxyxy"));
  EXPECT_EQ(std::count(out.begin() + 6, out.begin() + 4096, 0), 4096 - 6);
  EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), Bytes("tail"));
}

TEST(Lznt1Test, ZeroHeaderEndsTheStream) {
  auto stream = Chunk(Bytes("one"), false);
  stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xBF, 0x12});
  std::vector<uint8_t> out;
  ASSERT_TRUE(Decompress(stream, &out));
  EXPECT_EQ(out, Bytes("one"));
}

TEST(Lznt1Test, BrokenStreamsFail) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    size_t capacity;
  };
  auto cutToken = LiteralsThenCopy(Bytes("abcd"), 2, 3);
  cutToken.pop_back();
  cutToken[0] = static_cast<uint8_t>(cutToken[0] - 1);  // the chunk ends inside the token
  auto tooLong = Chunk(Bytes("abcdef"), false);
  tooLong.pop_back();  // the header promises a byte more than there is
  const Case cases[] = {
      {"back-reference before the chunk's start", LiteralsThenCopy(Bytes("ab"), 3, 3), 65536},
      {"back-reference as the first token", LiteralsThenCopy({}, 1, 3), 65536},
      {"token cut off by the chunk's end", cutToken, 65536},
      {"chunk longer than the input", tooLong, 65536},
      {"output larger than the buffer", Chunk(Bytes("0123456789"), false), 9},
      {"a chunk's padding does not fit", [] {
         auto s = Chunk(Bytes("ab"), false);
         const auto t = Chunk(Bytes("c"), false);
         s.insert(s.end(), t.begin(), t.end());
         return s;
       }(), 4096},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_FALSE(Decompress(c.stream, &out, c.capacity)) << c.what;
  }
}

TEST(Lznt1Test, GarbageNeverWritesPastTheOutput) {
  // The output sits between guard bytes; random streams (with a plausible
  // chunk header, so the token decoder is reached) must leave them alone.
  std::mt19937 rng(1234);
  constexpr size_t kGuard = 64;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> in(2 + rng() % 3000);
    for (auto& b : in) b = static_cast<uint8_t>(rng());
    const uint16_t header = static_cast<uint16_t>(0xB000 | (rng() % 0x1000));
    in[0] = static_cast<uint8_t>(header);
    in[1] = static_cast<uint8_t>(header >> 8);
    const size_t capacity = 1 + rng() % 9000;
    std::vector<uint8_t> buffer(capacity + 2 * kGuard, 0xA5);
    size_t produced = 0;
    Lznt1Decompress(in, std::span<uint8_t>(buffer).subspan(kGuard, capacity), &produced);
    ASSERT_LE(produced, capacity);
    for (size_t i = 0; i < kGuard; ++i) {
      ASSERT_EQ(buffer[i], 0xA5) << "round " << round;
      ASSERT_EQ(buffer[kGuard + capacity + i], 0xA5) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace tovane
