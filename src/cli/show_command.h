#pragma once
// tovane show: everything known about listed rows after a scan: the row's
// texts and state, the entry's or record's own fields, and each stream's
// clusters as ranges, with which of them are in use now and by which live
// file.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "scan/scanned_volume.h"
#include "ui/found_list.h"

namespace tovane::cli {

// Clusters of a stream, and who holds those in use now.
struct ShownRange {
  uint64_t first = 0;
  uint64_t count = 0;
  uint64_t inUse = 0;
  struct Owner {
    uint64_t first = 0;
    uint64_t count = 0;
    std::string path;  // as the list shows paths; empty: no live file found
  };
  std::vector<Owner> owners;
};

struct ShownStream {
  std::string name;  // "$DATA", "$DATA:side", "$I30"; empty for FAT's and exFAT's data
  uint64_t bytes = 0;
  bool resident = false;
  std::vector<ShownRange> ranges;
};

struct ShownRow {
  int number = 0;  // as scan numbers rows, from 1
  RowCells cells;
  // Fields of the entry or record: a key programs read, the text id people
  // read it under (0: a line of its own, `line`, or none), and its value.
  struct Field {
    std::string key;
    int title = 0;
    std::string value;
    std::string line;
  };
  std::vector<Field> fields;
  std::vector<ShownStream> streams;
};

// Gathers what the volume tells of a listed row (`cells` as listed). The
// owners are looked up once for every range in use (NTFS: one pass over
// the MFT). 0, or the code that kept the row's entry from being read.
Result GatherRow(ScannedVolume& scanned, int number, const RowCells& cells, ShownRow* shown);

void WriteShownText(std::ostream& out, const ShownRow& row);
// One JSON object; the row's texts under scan's keys, then "fields" and
// "streams".
void WriteShownJson(std::ostream& out, const ShownRow& row);

}  // namespace tovane::cli
