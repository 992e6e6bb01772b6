// The main window's resize rules, from a table captured off the template.

#include <gtest/gtest.h>

#include <map>

#include "controls/main_layout.h"

namespace tovane {
namespace {

// Client rectangles of the controls as the template places them.
LayoutTable TemplateTable() {
  // Rectangles are left, top, right, bottom. The expected numbers in the tests below derive from
  // these, so changing one here means working them out again.
  LayoutTable t{};
  t[kLayScan] = {10, 19, 139, 43};
  t[kLayRecov] = {10, 330, 139, 354};
  t[kLayWipe] = {60, 278, 135, 302};
  t[kLayList] = {150, 50, 612, 320};
  t[kLayTree] = {10, 50, 139, 191};
  t[kLayProg1] = {145, 19, 612, 40};
  t[kLayProg2] = {144, 330, 465, 351};
  t[kLayDelLbl] = {471, 333, 538, 346};
  t[kLayDelEdit] = {543, 330, 612, 349};
  t[kLayPnLbl] = {15, 208, 132, 221};
  t[kLayPnEdit] = {16, 224, 135, 247};
  t[kLayE1030] = {435, 0, 528, 19};
  t[kLayE1031] = {556, 0, 607, 19};
  t[kLayE1032] = {535, 0, 555, 19};
  return t;
}

// Drops the order of the moves and keeps the last rectangle if a control is placed twice. Looking
// up a control that wasn't moved with at() throws, which fails the test.
std::map<int, LayoutRect> ByControl(const std::vector<Placement>& moves) {
  std::map<int, LayoutRect> out;
  for (const Placement& m : moves) out[m.control] = m.rect;
  return out;
}

// The place in an array of these is also checked: it is the expected order of the moves.
struct Expected {
  LayoutControl control;
  LayoutRect rect;
};

// Sizes come from the template, edges from the client area. For 700 x 401 the list ends at 700 -
// 10 = 690 and at 401 - 24 - 20 = 357, 24 being Recov's height. E1031, 51 wide, starts at 690 - 51
// = 639; E1032, 20 wide, ends there and starts at 619.
TEST(MainLayout, RestoredRectanglesFromTheTemplate) {
  const Expected expected[] = {
      {kLayList, {149, 53, 690, 357}},    {kLayProg1, {149, 19, 690, 40}},    {kLayRecov, {10, 367, 139, 391}},
      {kLayWipe, {64, 323, 139, 347}},    {kLayProg2, {149, 367, 534, 388}},  {kLayDelLbl, {544, 370, 611, 383}},
      {kLayDelEdit, {621, 367, 690, 386}}, {kLayE1031, {639, 0, 690, 19}},     {kLayE1030, {516, 0, 609, 19}},
      {kLayE1032, {619, 0, 639, 19}},     {kLayTree, {10, 53, 139, 200}},     {kLayPnLbl, {10, 215, 127, 228}},
      {kLayPnEdit, {10, 230, 129, 253}},
  };
  const std::vector<Placement> moves = RestoredLayout(TemplateTable(), 700, 401);
  // Must be fatal, since the loop indexes expected by the number of moves.
  ASSERT_EQ(moves.size(), std::size(expected));
  for (size_t i = 0; i < moves.size(); ++i) {
    // Moved in this order, the Scan button not at all.
    EXPECT_EQ(moves[i].control, expected[i].control) << i;
    EXPECT_EQ(moves[i].rect, expected[i].rect) << "control " << expected[i].control;
  }
}

// Other margins and another order than in the restored layout: the list ends at 1024 - 12 = 1012,
// and the tree is moved second. The tree's bottom comes from the table and not from the window's
// height: 191 + 50 = 241, with the label 20 below at 261.
TEST(MainLayout, MaximisedRectanglesFromTheTemplate) {
  const Expected expected[] = {
      {kLayList, {147, 50, 1012, 658}},    {kLayTree, {10, 50, 139, 241}},     {kLayPnLbl, {15, 261, 132, 274}},
      {kLayPnEdit, {16, 276, 135, 299}},   {kLayProg1, {147, 21, 1012, 42}},   {kLayE1031, {963, 2, 1014, 21}},
      {kLayE1032, {943, 2, 963, 21}},      {kLayE1030, {840, 2, 933, 21}},     {kLayWipe, {60, 616, 135, 640}},
      {kLayRecov, {10, 666, 139, 690}},    {kLayProg2, {147, 667, 861, 688}},  {kLayDelLbl, {868, 670, 935, 683}},
      {kLayDelEdit, {945, 667, 1014, 686}},
  };
  const std::vector<Placement> moves = MaximisedLayout(TemplateTable(), 1024, 700);
  ASSERT_EQ(moves.size(), std::size(expected));
  for (size_t i = 0; i < moves.size(); ++i) {
    EXPECT_EQ(moves[i].control, expected[i].control) << i;
    EXPECT_EQ(moves[i].rect, expected[i].rect) << "control " << expected[i].control;
  }
}

// The tree ends at H / 2 in integer division, the label starts 15 below and the filter 30 below:
// 499 gives 249, 264 and 279. No lower limit applies, so a height of 3 gives 1, 16 and 31.
TEST(MainLayout, OddHeightsEndTheTreeAtTheTruncatedHalf) {
  struct Case {
    int H, treeBottom, labelTop, filterTop;
  };
  const Case cases[] = {{401, 200, 215, 230}, {400, 200, 215, 230}, {499, 249, 264, 279}, {3, 1, 16, 31}};
  for (const Case& c : cases) {
    const auto r = ByControl(RestoredLayout(TemplateTable(), 700, c.H));
    EXPECT_EQ(r.at(kLayTree).bottom, c.treeBottom) << c.H;
    EXPECT_EQ(r.at(kLayPnLbl).top, c.labelTop) << c.H;
    EXPECT_EQ(r.at(kLayPnEdit).top, c.filterTop) << c.H;
  }
}

TEST(MainLayout, DraggingKeepsTheMarginsAtEverySize) {
  // One object serves all the sizes, so each resize starts from the table the previous one wrote
  // and an error that adds up would show.
  MainLayout layout;
  layout.Capture(TemplateTable());
  for (int W = 300; W <= 1300; W += 97) {
    const int H = W * 2 / 3;
    const auto r = ByControl(layout.OnSize(SizeType::Restored, W, H));
    EXPECT_EQ(r.at(kLayList).right, W - 10);
    EXPECT_EQ(r.at(kLayList).bottom, H - r.at(kLayRecov).height() - 20);
    EXPECT_EQ(r.at(kLayRecov).bottom, H - 10);
    EXPECT_EQ(r.at(kLayDelEdit).right, W - 10);
    // Scan is never moved, so its template edge stays the reference for Wipe.
    EXPECT_EQ(r.at(kLayWipe).right, TemplateTable()[kLayScan].right);
    // Sizes other than the tree's are kept from one resize to the next.
    EXPECT_EQ(layout.table()[kLayRecov].height(), 24);
    // 528 - 435 = 93, still the template's width after any number of resizes.
    EXPECT_EQ(layout.table()[kLayE1030].width(), 93);
    EXPECT_EQ(layout.table()[kLayScan], TemplateTable()[kLayScan]);
  }
}

TEST(MainLayout, CapturesOnceAndOnlyRestoredRewritesTheTable) {
  MainLayout layout;
  EXPECT_TRUE(layout.Uncaptured());
  EXPECT_TRUE(layout.OnSize(SizeType::Minimised, 700, 401).empty());
  layout.Capture(TemplateTable());
  EXPECT_FALSE(layout.Uncaptured());
  // A second capture must be ignored: by then the controls may have been moved, and their places
  // would replace the template's.
  LayoutTable other = TemplateTable();
  other[kLayList] = {0, 0, 1, 1};
  layout.Capture(other);
  EXPECT_EQ(layout.table(), TemplateTable());

  // Minimising moves nothing; maximising straight away reads the template.
  EXPECT_TRUE(layout.OnSize(SizeType::Minimised, 0, 0).empty());
  // All 14 controls but Scan. The table must come out unchanged, as only a restored size writes to
  // it.
  EXPECT_EQ(layout.OnSize(SizeType::Maximised, 1024, 700).size(), 13u);
  EXPECT_EQ(layout.table(), TemplateTable());

  // Restore, maximise, restore again: the same rectangles for the same size.
  const auto first = layout.OnSize(SizeType::Restored, 800, 500);
  // Now holds the restored rectangles for 800 x 500, which the next maximising starts from.
  const LayoutTable afterFirst = layout.table();
  const auto maximised = ByControl(layout.OnSize(SizeType::Maximised, 1024, 700));
  // The maximised tree grows from the restored one (bottom at H/2 = 250).
  EXPECT_EQ(maximised.at(kLayTree).bottom, 300);
  // 250 + 50 = 300 for the tree's bottom, and the label 20 below it.
  EXPECT_EQ(maximised.at(kLayPnLbl).top, 320);
  const auto second = layout.OnSize(SizeType::Restored, 800, 500);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].rect, second[i].rect) << i;
  // Had maximising written its rectangles back, the table would differ here.
  EXPECT_EQ(layout.table(), afterFirst);
}

// Two separate sets, not one scaled: the first column triples from 100 to 300, while the fourth
// only goes from 80 to 100.
TEST(MainLayout, ColumnWidthsPerState) {
  EXPECT_EQ(LayoutColumnWidths(false), (std::array<int, 5>{100, 250, 110, 80, 110}));
  EXPECT_EQ(LayoutColumnWidths(true), (std::array<int, 5>{300, 600, 220, 100, 130}));
}

}  // namespace
}  // namespace tovane
