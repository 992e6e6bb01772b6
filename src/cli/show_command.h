#pragma once
// tovane show: everything known about listed entries after a scan: the
// row's texts and state, the entry's times and where it lies, and each
// stream's clusters as ranges, with which of them are in use now and by
// which live file.

#include <ostream>
#include <string>

#include "found/entry_description.h"
#include "found/found_store.h"

namespace tovane::cli {

struct ShownEntry {
  int number = 0;  // as scan numbers rows, from 1
  size_t entry = 0;
  EntryDescription description;
};

void WriteShownText(std::ostream& out, const FoundStore& store, const ShownEntry& shown);
// One JSON object: the entry's values under scan's keys, then "fields"
// and "streams".
void WriteShownJson(std::ostream& out, const FoundStore& store, const ShownEntry& shown);

}  // namespace tovane::cli
