// row_store_bench [ROWS]
//
// The found entries of a large scan in the store, as the command line keeps
// and prints them: ROWS (default 1,000,000) made-up NTFS entries
// (synthetic_rows.h) appended to a store, the memory they take, TSV and
// JSON printing, the window's sort of each column, and a saved scan written
// and read back. Prints figures; nothing passes or fails.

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
#include "rows/entry_texts.h"
#include "rows/row_state.h"
#include "session/saved_scan.h"
#include "synthetic_rows.h"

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

// Runs `write` with std::cout on /dev/null, as the command line prints.
template <typename Write>
double ToStdout(Write write) {
  std::fflush(stdout);
  const int saved = dup(1);
  const int devnull = open("/dev/null", O_WRONLY);
  dup2(devnull, 1);
  const auto at = Clock::now();
  write();
  std::cout.flush();
  const double seconds = Seconds(at);
  dup2(saved, 1);
  close(devnull);
  close(saved);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const double count = static_cast<double>(rows);
  tovane::FoundStore store;
  store.SetVolume({"C:\\", tovane::FileSystemKind::Ntfs});

  const long long before = ResidentBytes();
  {
    tovane::bench::SyntheticRows made(store);
    const auto start = Clock::now();
    made.Fill(rows);
    const double seconds = Seconds(start);
    std::printf("entries appended    %10.3f s  %9.0f rows/s  (made and stored)\n", seconds, count / seconds);
  }
  const long long grown = ResidentBytes() - before;
  std::printf("found store         %10.1f bytes a row held  %6.1f bytes a row of resident memory  (%.1f MiB; %zu folders)\n",
              static_cast<double>(store.MemoryBytes()) / count, static_cast<double>(grown) / count,
              static_cast<double>(grown) / 1048576.0, store.Folders().Size());

  double printed = ToStdout([&] { tovane::cli::WriteTsv(std::cout, store); });
  std::printf("tsv to std::cout    %10.3f s  %9.0f rows/s\n", printed, count / printed);
  printed = ToStdout([&] { tovane::cli::WriteJson(std::cout, store); });
  std::printf("json to std::cout   %10.3f s  %9.0f rows/s\n", printed, count / printed);

  // The window's sorts: texts where the column is text, values where it is
  // a number, a time or a state.
  constexpr std::array<const char*, 3> kTextColumns = {"name", "folder", "type"};
  constexpr std::array<int, 3> kTextIds = {tovane::kColName, tovane::kColFolder, tovane::kColType};
  for (size_t k = 0; k < kTextColumns.size(); ++k) {
    const auto at = Clock::now();
    tovane::EntryTexts texts(store, tovane::EntryTexts::For::People);
    std::vector<std::string> owned(store.Size());
    {
      const tovane::FoundStore::Reader reader = store.Read();
      for (size_t i = 0; i < owned.size(); ++i) owned[i] = texts.Cell(reader, i, kTextIds[k]);
    }
    std::vector<std::string_view> views(owned.begin(), owned.end());
    const std::vector<uint32_t> order = tovane::SortedRowOrderOf(std::move(views), false);
    std::printf("sort by %-11s %10.3f s  (texts made from the entries, descending; %zu rows)\n", kTextColumns[k],
                Seconds(at), order.size());
  }
  for (const char* column : {"size", "date", "state"}) {
    const auto at = Clock::now();
    std::vector<uint64_t> keys(store.Size());
    {
      const tovane::FoundStore::Reader reader = store.Read();
      for (size_t i = 0; i < keys.size(); ++i) {
        if (column[0] == 's' && column[1] == 'i') keys[i] = reader.DataSize(i);
        else if (column[0] == 'd') keys[i] = reader.Times(i).modified.value;
        else keys[i] = tovane::StateSortKey(reader.State(i));
      }
    }
    const std::vector<uint32_t> order = tovane::SortedRowOrderOfKeys(keys, false);
    std::printf("sort by %-11s %10.3f s  (values from the store, descending; %zu rows)\n", column, Seconds(at),
                order.size());
  }

  // A kept scan: written, and read back into a store as `--scan` does.
  {
    tovane::SavedScanHeader header;
    header.volume = store.Volume();
    auto at = Clock::now();
    const std::vector<uint8_t> bytes = tovane::WriteSavedScan(header, store);
    std::printf("saved scan written  %10.3f s  %9.1f bytes a row\n", Seconds(at), static_cast<double>(bytes.size()) / count);
    tovane::FoundStore back;
    at = Clock::now();
    const bool read = tovane::ReadSavedScan(bytes, &header, &back);
    std::printf("saved scan read     %10.3f s  %s, %zu rows\n", Seconds(at), read ? "whole" : "REFUSED", back.Size());
  }
  return 0;
}
