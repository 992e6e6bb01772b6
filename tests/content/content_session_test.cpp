// The session's flow around the content search: offered after the scans
// (after the deep scan's offer), or in their place where no file system
// can be read; the user's limits hold; a search kept in a file comes back
// with the facts of what it found.

#include <gtest/gtest.h>

#include "../unit/test_support.h"
#include "session/saved_scan.h"
#include "session/session.h"

namespace tovane {
namespace {

class Scripted : public Interaction {
 public:
  void OnEngineEvent(const EngineEvent&) override {}
  void OnSessionEvent(const SessionEvent& event) override { events.push_back(event.kind); }
  bool OfferDeeperScan(DeeperScan) override {
    asked.push_back("deep");
    return false;
  }
  bool OfferContentSearch(const ContentOffer& offer, ContentLimits* limits) override {
    asked.push_back(offer.noFileSystem ? "content whole" : "content");
    offered = offer;
    if (search) *limits = given;
    return search;
  }
  bool ChooseDestination(std::string*) override { return false; }
  bool ConfirmSameDrive() override { return false; }
  bool ConfirmOverwrite(const std::string&) override { return false; }
  bool ConfirmWipe(size_t) override { return false; }
  FolderMarkers DisplayMarkers() override { return {"?", "?", "<content>"}; }
  void OnRecoveryEnd(const RecoveryReport&) override {}

  bool search = true;
  ContentLimits given;
  ContentOffer offered;
  std::vector<std::string> asked;
  std::vector<SessionEventKind> events;
};

SourceChoice Source(const std::string& image) {
  SourceChoice source;
  source.devicePath = test::FixturePath(image);
  source.letter = "X";
  return source;
}

size_t ContentRows(const FoundStore& store) {
  size_t n = 0;
  for (size_t i = 0; i < store.Size(); ++i) n += std::holds_alternative<ContentKey>(store.Get(i).key) ? 1 : 0;
  return n;
}

TEST(ContentSessionTest, OfferedAfterTheDeepScansOfferAndOnlyWithTheUsersYes) {
  const std::atomic<bool> stop{false};
  Scripted ui;
  ui.search = false;
  Session session(ui);
  ASSERT_EQ(session.Scan(Source("content-fat32.img"), "", stop), ScanOutcome::Completed);
  EXPECT_EQ(ui.asked, (std::vector<std::string>{"deep", "content"}));
  EXPECT_EQ(ContentRows(session.Store()), 0u);
  // The free clusters are what it reads.
  EXPECT_GT(ui.offered.bytes, 0u);
  EXPECT_LT(ui.offered.bytes, std::filesystem::file_size(test::FixturePath("content-fat32.img")));
  ui.search = true;
  ASSERT_EQ(session.Scan(Source("content-fat32.img"), "", stop), ScanOutcome::Completed);
  EXPECT_EQ(ContentRows(session.Store()), 8u);
  // Every row found by content lies below the content folder, in its kind's.
  const FoundStore& store = session.Store();
  for (size_t i = 0; i < store.Size(); ++i) {
    const FoundEntry e = store.Get(i);
    if (!std::holds_alternative<ContentKey>(e.key)) continue;
    EXPECT_TRUE(store.Folders().Within(e.parent, kContentFolder));
    EXPECT_EQ(store.Folders().Name(e.parent), ContentKindExtension(e.content.kind));
    EXPECT_EQ(e.state.state, RecoverState::Intact);
  }
}

TEST(ContentSessionTest, ASourceWithoutAFileSystemIsSearchedWholeWithTheUsersLimits) {
  const std::atomic<bool> stop{false};
  Scripted ui;
  ui.given.minPixels = 700;
  ui.given.minBytes = 2000;
  Session session(ui);
  ASSERT_EQ(session.Scan(Source("content-raw.img"), "", stop), ScanOutcome::Completed);
  EXPECT_EQ(ui.asked, (std::vector<std::string>{"content whole"}));
  EXPECT_EQ(ui.offered.bytes, std::filesystem::file_size(test::FixturePath("content-raw.img")));
  EXPECT_GT(ui.offered.seconds, 0u);
  const FoundStore& store = session.Store();
  ASSERT_GT(store.Size(), 10u);
  for (size_t i = 0; i < store.Size(); ++i) {
    const FoundEntry e = store.Get(i);
    EXPECT_GE(e.size, 2000u) << e.name;
    if (IsPictureKind(e.content.kind)) {
      EXPECT_GE(std::max(e.content.width, e.content.height), 700u) << e.name;
    }
  }
  // Declined, the source is refused as before.
  Scripted no;
  no.search = false;
  Session refused(no);
  EXPECT_EQ(refused.Scan(Source("content-random.img"), "", stop), ScanOutcome::Failed);
  EXPECT_EQ(no.events, (std::vector<SessionEventKind>{SessionEventKind::UnknownFileSystem}));
}

TEST(ContentSessionTest, ASavedSearchKeepsTheFactsAndIsExact) {
  const std::atomic<bool> stop{false};
  Scripted ui;
  Session session(ui);
  ASSERT_EQ(session.Scan(Source("content-raw.img"), "", stop), ScanOutcome::Completed);
  test::TempDir dir;
  const std::string path = dir.file("raw.tvscan");
  ASSERT_EQ(session.SaveScan(path), kOk);
  Scripted again;
  Session taken(again);
  const SourceChoice source = Source("content-raw.img");
  ASSERT_EQ(taken.LoadScan(path, &source), ScanOutcome::Completed);
  EXPECT_TRUE(again.asked.empty());  // taken up, not searched again
  ASSERT_EQ(taken.Store().Size(), session.Store().Size());
  bool camera = false;
  for (size_t i = 0; i < session.Store().Size(); ++i) {
    const FoundEntry a = session.Store().Get(i), b = taken.Store().Get(i);
    EXPECT_EQ(a.content, b.content);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.times, b.times);
    EXPECT_EQ(a.notes, b.notes);
    camera = camera || a.content.camera == "Tovane Test Camera";
  }
  EXPECT_TRUE(camera);
  // Facts without a kind are no writer's: the file is refused whole.
  std::vector<uint8_t> bytes = test::ReadAll(path);
  SavedScanHeader header;
  FoundStore store;
  ASSERT_TRUE(ReadSavedScan(bytes, &header, &store));
  const std::string name = "Tovane Test Camera";
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(at, bytes.end());
  // kind(1) width(4) height(4) duration(8) length(4) come before the name
  *(at - 21) = 0;
  SealSavedScan(&bytes);
  EXPECT_FALSE(ReadSavedScan(bytes, &header, &store));
}

}  // namespace
}  // namespace tovane
