// Where the updater may fetch from, and the signer pin compared with what
// openssl reports for a real certificate.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../unit/test_support.h"
#include "update/update_trust.h"

namespace tovane {
namespace {

// Checks two gates of the updater: which addresses UpdateAddressAllowed accepts, and whether a
// certificate's bytes match a pinned SHA-256 fingerprint. Parsing the pin is tested on plain texts
// first. CertificatePinTest then makes a new certificate with the openssl command line, so that
// the expected fingerprint comes from an independent tool. Its SetUp fills der_ and fingerprint_
// before the test body reads them.
TEST(UpdateAddressTest, HttpsOnlyUnlessLoopbackIsAllowed) {
  struct Case {
    const char* url;
    // Expected answers with the second argument false (product) and true (testBuild). They differ
    // only for plain http to the exact loopback address.
    bool product, testBuild;
  };
  // Three rows begin with the same characters as the loopback address, yet their host is a longer
  // name, another number, or what follows the '@'. A bare prefix comparison would accept them.
  const Case cases[] = {
      {"https://www.tovane.jp/quenby/download/Tovane/update.txt", true, true},
      {"HTTPS://www.tovane.jp/quenby/download/Tovane/update.txt", true, true},
      {"http://www.tovane.jp/quenby/download/Tovane/update.txt", false, false},
      {"http://127.0.0.1:8000/quenby/download/Tovane/update.txt", false, true},
      {"http://127.0.0.1/quenby/download/Tovane/update.txt", false, true},
      {"http://127.0.0.1.example.com/quenby/download/Tovane/", false, false},
      {"http://127.0.0.10/quenby/download/Tovane/", false, false},
      {"http://127.0.0.1@example.com/quenby/download/Tovane/", false, false},
      {"http://localhost:8000/quenby/download/Tovane/", false, false},
      {"ftp://www.tovane.jp/quenby/download/Tovane/", false, false},
      {"file:///C:/quenby/download/Tovane/update.txt", false, false},
      {"https://", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpdateAddressAllowed(c.url, false), c.product) << c.url;
    EXPECT_EQ(UpdateAddressAllowed(c.url, true), c.testBuild) << c.url;
  }
}

TEST(FingerprintTest, Parse) {
  const std::string hex = "87ba71b282a04a54e183a6fb1ed2ac1462662a29c4ec84289f5bd9ba99b6882f";
  const auto digest = ParseFingerprint(hex);
  ASSERT_TRUE(digest);
  // First and last byte show that 64 digits become 32 bytes in reading order: "87" is byte 0 and
  // "2f" is byte 31.
  EXPECT_EQ((*digest)[0], 0x87);
  EXPECT_EQ((*digest)[31], 0x2f);
  EXPECT_EQ(ParseFingerprint("87:BA:71:B2:82:A0:4A:54:E1:83:A6:FB:1E:D2:AC:14:62:66:2A:29:C4:EC:84:28:9F:5B:D9:BA:99:"
                             "B6:88:2F"),
            digest);

  // Splitting after three digits gives "87b:a71...", a colon inside the second byte; splitting
  // after two gives "87::ba...", an empty piece between bytes.
  const std::string bad[] = {
      "",
      hex.substr(0, 62),                     // 31 bytes
      hex + "00",                            // 33 bytes
      hex.substr(0, 63) + "g",               // not hex
      ":" + hex,                             // colons only between bytes
      hex.substr(0, 2) + "::" + hex.substr(2),
      hex.substr(0, 3) + ":" + hex.substr(3),
      hex + ":",
      " " + hex,
  };
  for (const std::string& text : bad) EXPECT_FALSE(ParseFingerprint(text)) << text;
}

class CertificatePinTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so it never sees empty members.
    if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl is not installed";
    const std::string d = dir_.path().string();
    // The && chain stops at the first failing command, so status 0 means all of them succeeded.
    // cert.der and fingerprint.txt are both derived from the same cert.pem, which makes them
    // comparable.
    const std::string make = "cd '" + d +
                             "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 "
                             "-subj '/CN=Tovane pin test' >/dev/null 2>&1 && "
                             "openssl x509 -in cert.pem -outform DER -out cert.der && "
                             "openssl x509 -in cert.pem -noout -fingerprint -sha256 > fingerprint.txt";
    ASSERT_EQ(std::system(make.c_str()), 0);
    der_ = test::ReadAll(dir_.file("cert.der"));
    std::ifstream in(dir_.file("fingerprint.txt"));
    std::getline(in, fingerprint_);
    fingerprint_ = fingerprint_.substr(fingerprint_.find('=') + 1);  // "sha256 Fingerprint=AB:CD:..."
    ASSERT_FALSE(der_.empty());
  }

  test::TempDir dir_;
  std::vector<uint8_t> der_;
  std::string fingerprint_;
};

TEST_F(CertificatePinTest, MatchesOnlyThePinnedCertificate) {
  EXPECT_TRUE(CertificateMatchesPin(der_, fingerprint_)) << fingerprint_;

  std::vector<uint8_t> changed = der_;
  // Flips one bit of the middle byte and keeps the size, so only a check over the content can
  // notice.
  changed[changed.size() / 2] ^= 1;
  EXPECT_FALSE(CertificateMatchesPin(changed, fingerprint_));
  EXPECT_FALSE(CertificateMatchesPin({}, fingerprint_));
  EXPECT_FALSE(CertificateMatchesPin(der_, std::string(64, '0')));  // the release placeholder
  EXPECT_FALSE(CertificateMatchesPin(der_, "not a fingerprint"));
}

}  // namespace
}  // namespace tovane
