/*
 * Checks the hash against known digests, then checks that feeding data in pieces gives the same
 * result as one Update call through Hex.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

namespace tovane {
namespace {

std::string Hex(const std::string& text) {
  Sha256 sha;
  sha.Update(text.data(), text.size());
  return sha.FinishHex();
}

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the padding needs a second block.
  EXPECT_EQ(Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Test, PiecewiseEqualsWhole) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 31);
  Sha256 pieces;
  // Pieces of 37 bytes do not line up with the 64-byte blocks, so partial blocks must carry over
  // between calls; the last piece is a single byte.
  for (size_t at = 0; at < data.size(); at += 37) pieces.Update(data.data() + at, std::min<size_t>(37, data.size() - at));
  EXPECT_EQ(pieces.FinishHex(), Hex(data));
}

}  // namespace
}  // namespace tovane
