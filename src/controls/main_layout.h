#pragma once
// Where the main window's controls go when it is resized: fixed rules over a
// table of remembered control rectangles (client pixels), one rule set for
// the restored window, applied on every resize, and one for the maximised
// window. Pure arithmetic; the Win32 side measures and moves the controls.

#include <array>
#include <vector>

namespace tovane {

struct LayoutRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// The fourteen controls the layout moves, and their dialog control ids.
enum LayoutControl : int {
  kLayScan,     // button 1002
  kLayRecov,    // button 1012
  kLayWipe,     // button 1028
  kLayList,     // list 1001
  kLayTree,     // tree 1000
  kLayProg1,    // progress 1011
  kLayProg2,    // progress 1014
  kLayDelLbl,   // label 1006
  kLayDelEdit,  // count box 1008
  kLayPnLbl,    // label 1021
  kLayPnEdit,   // filter 1009
  kLayE1030,    // position
  kLayE1031,    // total
  kLayE1032,    // separator
  kLayoutControlCount,
};
inline constexpr std::array<int, kLayoutControlCount> kLayoutControlIds = {
    1002, 1012, 1028, 1001, 1000, 1011, 1014, 1006, 1008, 1021, 1009, 1030, 1031, 1032};

using LayoutTable = std::array<LayoutRect, kLayoutControlCount>;

struct Placement {
  LayoutControl control;
  LayoutRect rect;
};

// The restored layout for a client area of W x H, in the order the controls
// are moved. Every rectangle comes from `table` as it was before the call;
// the Scan button does not move.
std::vector<Placement> RestoredLayout(const LayoutTable& table, int W, int H);
// The maximised layout; the table is only read.
std::vector<Placement> MaximisedLayout(const LayoutTable& table, int W, int H);

// Widths of list columns 0 to 4 after a layout (columns 5 to 8 keep theirs).
std::array<int, 5> LayoutColumnWidths(bool maximised);

enum class SizeType { Restored, Minimised, Maximised, Other };

// The remembered table and what a size message does with it.
class MainLayout {
 public:
  // True until the table has been recorded from the controls.
  bool Uncaptured() const { return uncaptured_; }
  // Records the controls' current rectangles; only the first call counts.
  void Capture(const LayoutTable& current);
  // The moves for one size message (after capture). Restored rewrites the
  // table; maximised reads it; minimised and other types move nothing.
  std::vector<Placement> OnSize(SizeType type, int W, int H);
  const LayoutTable& table() const { return table_; }

 private:
  LayoutTable table_{};
  bool uncaptured_ = true;
};

}  // namespace tovane
