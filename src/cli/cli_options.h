#pragma once
// The command line: `tovane scan|recover|wipe|volumes SOURCE [options]`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "found/content_facts.h"
#include "ui/string_table.h"

namespace tovane::cli {

enum class OutputFormat { Table, Tsv, Json };

// Exit status: done, ended early (or failed), usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Options {
  std::string command;  // scan, recover, wipe, volumes
  std::string source;   // image file, block device, or (Windows) a drive letter
  std::string filter;
  bool deep = false;
  // Search the free space (or a source without a file system) by content,
  // leaving out what the limits say.
  bool carve = false;
  ContentLimits contentLimits;
  std::string driveLetter;  // for the folder texts; X unless the source is a drive
  OutputFormat format = OutputFormat::Table;
  std::string destination;  // recover --to
  std::string rows;         // --rows LIST
  bool allRows = false;     // --all
  bool yes = false;
  std::string manifest;
  std::string save;       // scan --save FILE
  std::string savedScan;  // recover, wipe, show --scan FILE
  // scan: list only rows whose data is not wholly overwritten; recover:
  // leave such rows out of those chosen.
  bool recoverable = false;
  int partition = 0;          // --partition N (from 1); 0: not given
  bool offsetGiven = false;   // --offset BYTES
  uint64_t offset = 0;
  bool help = false;
};

// Parses argv (without the program name). False with `error` set on a usage
// error; `help` set when --help was asked for.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// "3,5,10-20" → the row numbers, from 1, ascending and without repeats.
bool ParseRowList(const std::string& text, std::vector<int>* rows, std::string* error);

// Usage text of a command ("" for the program's), in the current language.
std::string Usage(const std::string& command);

// Whether an option takes the next argument as its value.
bool TakesValue(const std::string& option);

// Takes every "--lang ja|en" out of `args`, anywhere on the line, so that the
// language is known before anything else is said; the last one counts.
// False with `error` set for a missing or unknown value.
bool TakeLanguageFlag(std::vector<std::string>* args, std::optional<UiLanguage>* language, std::string* error);

}  // namespace tovane::cli
