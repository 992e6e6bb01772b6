#pragma once
// The found-entry list as the commands see it: a view of the session's
// store of entries, in an order the user may change by sorting, with a
// selection. The Win32 front end shows it in a virtual list view; the
// command line and the tests keep the order and the selection in memory.

#include <cstddef>

#include "found/found_store.h"

namespace tovane {

class FoundListPort {
 public:
  virtual ~FoundListPort() = default;
  // The store whose entries the list shows, for the life of the list.
  virtual void Bind(const FoundStore& store) = 0;
  // The store's entries changed: `live` of them are listed now (a scan
  // appends, a wipe removes, a new scan starts from none).
  virtual void ShowEntries(size_t live) = 0;
  // Every entry in the order the list shows it, and the selected ones in
  // that order, read at once: the user may sort the list at any moment.
  virtual EntryChoice Choice() = 0;
  // The desktop's small icons for the rows (Windows: the shell's image list).
  virtual void AttachSystemImageList() {}
  virtual void DetachSystemImageList() {}
};

}  // namespace tovane
