// row_store_bench [ROWS]
//
// The found rows of a large scan in the row store, as the command line
// keeps and prints them: ROWS (default 1,000,000) made-up NTFS rows
// (synthetic_rows.h) appended to the in-memory list, the memory they take,
// TSV printing, and the window's sort of each column over the same texts.
// The same rows as nine strings each (the list's former form) for scale.
// Prints figures; nothing passes or fails.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/row_output.h"
#include "controls/row_sort.h"
#include "rows/row_state.h"
#include "synthetic_rows.h"
#include "ui/memory_ports.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Resident memory of the process, bytes.
long long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  using tovane::bench::SyntheticRows;

  {
    SyntheticRows made;
    size_t textBytes = 0;
    const auto start = Clock::now();
    for (uint64_t n = 0; n < rows; ++n)
      for (const std::string& cell : made.Row(n).cells) textBytes += cell.size();
    const double seconds = Seconds(start);
    std::printf("rows made           %10.3f s  %9.0f rows/s  (RowMaker alone; %.1f text bytes a row)\n", seconds,
                static_cast<double>(rows) / seconds, static_cast<double>(textBytes) / static_cast<double>(rows));
  }

  {
    const long long before = ResidentBytes();
    tovane::MemoryFoundList list;
    SyntheticRows made;
    const auto start = Clock::now();
    for (uint64_t n = 0; n < rows; ++n) list.AppendRow(made.Row(n));
    const double seconds = Seconds(start);
    const long long grown = ResidentBytes() - before;
    const tovane::RowStore& store = list.Store();
    std::printf("rows appended       %10.3f s  %9.0f rows/s  (made and stored)\n", seconds, static_cast<double>(rows) / seconds);
    std::printf("row store           %10.1f bytes a row held  %6.1f bytes a row of resident memory  (%.1f MiB)\n",
                static_cast<double>(store.MemoryBytes()) / static_cast<double>(rows),
                static_cast<double>(grown) / static_cast<double>(rows), static_cast<double>(grown) / 1048576.0);

    std::ofstream null("/dev/null");
    auto at = Clock::now();
    tovane::cli::WriteTsv(null, store);
    null.flush();
    double printed = Seconds(at);
    std::printf("tsv to a file       %10.3f s  %9.0f rows/s\n", printed, static_cast<double>(rows) / printed);
    // Through std::cout as the command line prints, with stdout on /dev/null.
    std::fflush(stdout);
    const int saved = dup(1);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    at = Clock::now();
    tovane::cli::WriteTsv(std::cout, store);
    std::cout.flush();
    printed = Seconds(at);
    dup2(saved, 1);
    close(devnull);
    close(saved);
    std::printf("tsv to std::cout    %10.3f s  %9.0f rows/s\n", printed, static_cast<double>(rows) / printed);

    constexpr std::array<const char*, 6> kNames = {"name", "folder", "type", "size", "date", "attributes"};
    for (int column = 0; column < 6; ++column) {
      at = Clock::now();
      std::vector<std::string_view> texts(store.Size());
      {
        const tovane::RowStore::Reader reader = store.Read();
        for (size_t i = 0; i < texts.size(); ++i) texts[i] = reader.Cell(i, column);
      }
      const std::vector<uint32_t> order = tovane::SortedRowOrderOf(std::move(texts), false, tovane::RowStore::SharesTexts(column));
      std::printf("sort by %-11s %10.3f s  (texts from the store, descending; %zu rows)\n", kNames[column],
                  Seconds(at), order.size());
    }
    // The state column sorts by state order, read from its words.
    at = Clock::now();
    std::vector<uint64_t> keys(store.Size());
    {
      const tovane::RowStore::Reader reader = store.Read();
      for (size_t i = 0; i < keys.size(); ++i) keys[i] = tovane::StateSortKey(reader.Cell(i, tovane::kColState));
    }
    const std::vector<uint32_t> byState = tovane::SortedRowOrderOfKeys(keys, false);
    std::printf("sort by %-11s %10.3f s  (states from the store, descending; %zu rows)\n", "state", Seconds(at),
                byState.size());
  }

  {
    // The former form: a string a column.
    const long long before = ResidentBytes();
    std::vector<tovane::RowCells> former;
    former.reserve(rows);
    SyntheticRows made;
    for (uint64_t n = 0; n < rows; ++n) former.push_back(made.Row(n).cells);
    const long long grown = ResidentBytes() - before;
    std::printf("a string a column   %10.1f bytes a row of resident memory  (the list's former form, for scale)\n",
                static_cast<double>(grown) / static_cast<double>(rows));
  }
  return 0;
}
