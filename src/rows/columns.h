#pragma once
// The columns of the found-entry list: six shown, three keys that programs
// read (hidden in the window), the state of the entry's data, and when it
// was deleted where the volume tells it.

namespace tovane {

enum Column : int {
  kColName = 0,
  kColFolder = 1,
  kColType = 2,
  kColSize = 3,
  kColDate = 4,
  kColAttributes = 5,
  kColKey1 = 6,
  kColKey2 = 7,
  kColKey3 = 8,
  kColState = 9,
  kColDeleted = 10,
};
inline constexpr int kColumnCount = 11;

}  // namespace tovane
