// Version texts as update.txt and the version resource give them.

#include <gtest/gtest.h>

#include <string>

#include "update/auto_updater.h"

namespace tovane {
namespace {

// Checks CompareVersions and IsAllDigits, which need no updater object, on tables of texts. A
// comparison gives 1, 0 or -1, or a code telling which argument is no version. A further test
// compares valid versions both ways round.
TEST(CompareVersionsTest, Table) {
  struct Case {
    std::string a, b;
    int expected;
  };
  const std::string own = "2.4.8.0";
  const Case cases[] = {
      {"2.4.9", own, 1},
      {"2.4.8", own, 0},
      {"2.4.7.9", own, -1},
      {"2.4.10", own, 1},  // numbers, not texts
      {"10", "9.9.9.9", 1},
      {"2.4.8.1", own, 1},
      {"3", own, 1},
      {"2", own, -1},
      {"2..4.9", own, 1},  // empty pieces are skipped
      {".2.4.9", own, 1},
      {"2.4.9.", own, 1},
      {"2.4...8..", own, 0},
      {"02.004.09", own, 1},  // leading zeros are just zeros
      {"2.4.8.65536", own, 1},
      {"99999999999999999999999.0", "99999999999999999999998.9", 1},  // no overflow
      {"2.4.9.1.0", own, kVersionFirstInvalid},                         // five numbers
      {"2.4.9a", own, kVersionFirstInvalid},
      {"2.4.9\n", own, kVersionFirstInvalid},
      {" 2.4.9", own, kVersionFirstInvalid},
      {"2.-4.9", own, kVersionFirstInvalid},
      {"", own, kVersionFirstInvalid},
      {"...", own, kVersionFirstInvalid},
      {"2.4.9", "", kVersionSecondInvalid},
      {"2.4.9", "1.2.3.4.5", kVersionSecondInvalid},
      {"x", "y", kVersionFirstInvalid},  // the first text is judged first
  };
  for (const Case& c : cases)
    EXPECT_EQ(CAutoUpdater::CompareVersions(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(CompareVersionsTest, Antisymmetric) {
  // Valid texts only, since negating an invalid code means nothing. A text paired with itself must
  // give 0, the only result equal to its own negation.
  const char* versions[] = {"1", "1.0.0.1", "2.4.8", "2.4.8.0", "2.4.10", "2..5", "10.0"};
  for (const char* a : versions)
    for (const char* b : versions)
      EXPECT_EQ(CAutoUpdater::CompareVersions(a, b), -CAutoUpdater::CompareVersions(b, a)) << a << " vs " << b;
}

TEST(IsAllDigitsTest, Table) {
  // The empty text passes because no character breaks the rule. The explicit length 2 keeps the
  // zero byte, which a plain literal would lose.
  const std::pair<std::string, bool> cases[] = {
      {"", true}, {"0", true}, {"0123456789", true}, {"12a", false}, {"-1", false},
      {"+1", false}, {" 1", false}, {"1\n", false}, {"１", false},  // full-width one
      {std::string("1\0", 2), false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(CAutoUpdater::IsAllDigits(text), expected) << text;
}

}  // namespace
}  // namespace tovane
