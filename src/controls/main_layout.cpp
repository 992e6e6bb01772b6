/*
 * Computes new rectangles for the main window's controls from the client size and a table of
 * remembered rectangles. A size message enters through MainLayout::OnSize, which passes the table
 * to one of two rule functions and returns their list of moves. Restored results go back into the
 * table, so a later maximised layout starts from the last restored positions; maximised results
 * are not stored. Capture has to come before the first layout, since the control sizes and the
 * fixed Scan rectangle come from it.
 */
#include "controls/main_layout.h"

namespace tovane {
namespace {

LayoutRect Ltrb(int l, int t, int r, int b) { return {l, t, r, b}; }
// Turns an origin and a size into edges: 8, 21, 100, 15 becomes left 8, top 21, right 108, bottom
// 36.
LayoutRect Xywh(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

}  // namespace

// Reads just Scan's edges and those widths and heights that the rules hand back unchanged, so
// repeated resizes cause no drift: the result depends on W and H, not on the sizes passed through
// before.
std::vector<Placement> RestoredLayout(const LayoutTable& t, int W, int H) {
  constexpr int L = 0;
  const LayoutRect& scan = t[kLayScan];
  const LayoutRect& recov = t[kLayRecov];
  const LayoutRect& wipe = t[kLayWipe];
  const LayoutRect& tree = t[kLayTree];
  const LayoutRect& prog1 = t[kLayProg1];
  const LayoutRect& prog2 = t[kLayProg2];
  const LayoutRect& delLbl = t[kLayDelLbl];
  const LayoutRect& delEdit = t[kLayDelEdit];
  const LayoutRect& pnLbl = t[kLayPnLbl];
  const LayoutRect& pnEdit = t[kLayPnEdit];
  const LayoutRect& e1030 = t[kLayE1030];
  const LayoutRect& e1031 = t[kLayE1031];
  const LayoutRect& e1032 = t[kLayE1032];
  const int half = H / 2;

  std::vector<Placement> moves;
  moves.push_back({kLayList, Ltrb(scan.left + tree.width() + 10, scan.bottom + 10, W - 10, H - recov.height() - 20)});
  moves.push_back({kLayProg1, Ltrb(scan.right + 10, scan.top, W - 10, scan.top + prog1.height())});
  moves.push_back({kLayRecov, Ltrb(L + 10, H - recov.height() - 10, L + recov.width() + 10, H - 10)});
  moves.push_back({kLayWipe, Ltrb(scan.right - wipe.width(), H - recov.height() - wipe.height() - 30, scan.right,
                                  H - recov.height() - 30)});
  {
    const int top = H - recov.height() - 10;
    // The bottom row is laid out from the right edge. With W 800, a label 100 wide and a count box
    // 50 wide, the box spans 740 to 790, the label 630 to 730, and the bar ends at 620.
    moves.push_back({kLayProg2, Ltrb(L + recov.width() + 20, top, W - delLbl.width() - delEdit.width() - 30,
                                     top + prog2.height())});
  }
  {
    const int top = H - recov.height() - 7;
    moves.push_back({kLayDelLbl, Ltrb(W - delEdit.width() - delLbl.width() - 20, top, W - delEdit.width() - 20,
                                      top + delLbl.height())});
  }
  {
    const int top = H - recov.height() - 10;
    moves.push_back({kLayDelEdit, Ltrb(W - delEdit.width() - 10, top, W - 10, top + delEdit.height())});
  }
  moves.push_back({kLayE1031, Ltrb(W - e1031.width() - 10, 0, W - 10, e1031.height())});
  // Ends 10 pixels left of the separator, while the separator touches the total on its right.
  moves.push_back({kLayE1030, Ltrb(W - e1030.width() - e1031.width() - e1032.width() - 20, 0,
                                   W - e1031.width() - e1032.width() - 20, e1030.height())});
  moves.push_back({kLayE1032, Ltrb(W - e1031.width() - e1032.width() - 10, 0, W - e1031.width() - 10,
                                   e1032.height())});
  moves.push_back({kLayTree, Ltrb(scan.left, scan.bottom + 10, scan.left + tree.width(), half)});
  {
    const int top = half + 15;
    moves.push_back({kLayPnLbl, Ltrb(scan.left, top, scan.left + pnLbl.width(), top + pnLbl.height())});
  }
  {
    const int top = half + pnLbl.height() + 17;
    moves.push_back({kLayPnEdit, Ltrb(scan.left, top, scan.left + pnEdit.width(), top + pnEdit.height())});
  }
  return moves;
}

std::vector<Placement> MaximisedLayout(const LayoutTable& t, int W, int H) {
  const LayoutRect& scan = t[kLayScan];
  const LayoutRect& recov = t[kLayRecov];
  const LayoutRect& wipe = t[kLayWipe];
  const LayoutRect& tree = t[kLayTree];
  const LayoutRect& prog1 = t[kLayProg1];
  const LayoutRect& prog2 = t[kLayProg2];
  const LayoutRect& delLbl = t[kLayDelLbl];
  const LayoutRect& delEdit = t[kLayDelEdit];
  const LayoutRect& pnLbl = t[kLayPnLbl];
  const LayoutRect& pnEdit = t[kLayPnEdit];
  const LayoutRect& e1030 = t[kLayE1030];
  const LayoutRect& e1031 = t[kLayE1031];
  const LayoutRect& e1032 = t[kLayE1032];
  // The top progress bar's top; the counter boxes sit on that line.
  constexpr int kBarTop = 21;

  std::vector<Placement> moves;
  moves.push_back({kLayList, Xywh(scan.right + 8, scan.bottom + 7, W - scan.right - 20,
                                  H - recov.height() - scan.bottom - 25)});
  // The extra 50 pixels are added to the remembered height, which stays as it was, so maximising
  // again does not grow the tree further. A tree remembered at 50 to 300 is placed at 50 to 350,
  // the label at 370 and the filter at 385.
  moves.push_back({kLayTree, Xywh(tree.left, tree.top, tree.width(), tree.height() + 50)});
  moves.push_back({kLayPnLbl, Xywh(pnLbl.left, tree.bottom + 70, pnLbl.width(), pnLbl.height())});
  moves.push_back({kLayPnEdit, Xywh(pnEdit.left, tree.bottom + 85, pnEdit.width(), pnEdit.height())});
  moves.push_back({kLayProg1, Xywh(scan.right + 8, kBarTop, W - scan.right - 20, prog1.height())});
  moves.push_back({kLayE1031, Xywh(W - 10 - e1031.width(), kBarTop - e1031.height(), e1031.width(), e1031.height())});
  moves.push_back({kLayE1032, Xywh(W - 10 - e1031.width() - e1032.width(), kBarTop - e1032.height(), e1032.width(),
                                   e1032.height())});
  moves.push_back({kLayE1030, Xywh(W - 20 - e1030.width() - e1031.width() - e1032.width(), kBarTop - e1030.height(),
                                   e1030.width(), e1030.height())});
  moves.push_back({kLayWipe, Xywh(wipe.left, H - recov.height() - 60, wipe.width(), wipe.height())});
  moves.push_back({kLayRecov, Xywh(recov.left, H - recov.height() - 10, recov.width(), recov.height())});
  moves.push_back({kLayProg2, Xywh(recov.right + 8, H - recov.height() - 9,
                                   W - recov.right - 35 - delLbl.width() - delEdit.width(), prog2.height())});
  moves.push_back({kLayDelLbl, Xywh(W - 20 - delLbl.width() - delEdit.width(), H - recov.height() - 6,
                                    delLbl.width(), delLbl.height())});
  moves.push_back({kLayDelEdit, Xywh(W - 10 - delEdit.width(), H - recov.height() - 9, delEdit.width(),
                                     delEdit.height())});
  return moves;
}

std::array<int, 5> LayoutColumnWidths(bool maximised) {
  if (maximised) return {300, 600, 220, 100, 130};
  return {100, 250, 110, 80, 110};
}

// Later calls leave the table alone: OnSize may have moved the controls by then, and rectangles
// measured in a maximised window would replace the restored ones that both rule sets build on.
void MainLayout::Capture(const LayoutTable& current) {
  if (!uncaptured_) return;
  table_ = current;
  uncaptured_ = false;
}

std::vector<Placement> MainLayout::OnSize(SizeType type, int W, int H) {
  switch (type) {
    case SizeType::Restored: {
      std::vector<Placement> moves = RestoredLayout(table_, W, H);
      // Stored once the whole list is computed, because RestoredLayout reads this same table
      // through references. Scan is not among the moves, so its entry keeps the captured
      // rectangle.
      for (const Placement& move : moves) table_[move.control] = move.rect;
      return moves;
    }
    case SizeType::Maximised:
      return MaximisedLayout(table_, W, H);
    case SizeType::Minimised:
    case SizeType::Other:
      break;
  }
  return {};
}

}  // namespace tovane
