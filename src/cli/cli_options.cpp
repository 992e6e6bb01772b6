#include "cli/cli_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tovane::cli {
namespace {

bool IsDriveLetterSource(const std::string& source) {
  return (source.size() == 2 || (source.size() == 3 && (source[2] == '\\' || source[2] == '/'))) &&
         std::isalpha(static_cast<unsigned char>(source[0])) && source[1] == ':';
}

bool ParseNumber(const std::string& text, int* value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && *value >= 1;
}

}  // namespace

std::string Usage(const std::string& command) {
  const std::string common =
      "  SOURCE           an image file or a block device (Windows: also a drive, D:)\n"
      "  --filter TEXT    list only entries whose name contains TEXT (case ignored)\n"
      "  --deep           also run the slow scan: the full scan of an NTFS volume, the\n"
      "                   free-cluster scan of a FAT volume\n"
      "  --drive LETTER   drive letter shown in the folder texts (default X, or the drive)\n";
  if (command == "scan")
    return "usage: tovane scan SOURCE [--filter TEXT] [--deep] [--drive LETTER] [--format table|tsv|json]\n\n"
           "Lists the deleted files and folders of a FAT or NTFS volume, one numbered row each.\n\n" +
           common + "  --format FORMAT  table (default, for people), tsv or json (every column as listed)\n";
  if (command == "recover")
    return "usage: tovane recover SOURCE --to DIR [--filter TEXT] [--deep] [--drive LETTER]\n"
           "                      (--rows LIST | --all) [--yes] [--manifest FILE]\n\n"
           "Scans as `tovane scan` does and recovers the chosen rows into DIR.\n\n" +
           common +
           "  --to DIR         destination folder (better on another drive)\n"
           "  --rows LIST      rows as `scan` numbered them: 3,5,10-20\n"
           "  --all            every row\n"
           "  --yes            answer OK to every question\n"
           "  --manifest FILE  write a TSV line per recovered file (row, source, output, size, SHA-256)\n";
  if (command == "wipe")
    return "usage: tovane wipe SOURCE [--filter TEXT] [--deep] [--drive LETTER] --rows LIST [--yes]\n\n"
           "Scans as `tovane scan` does and erases the chosen rows' traces so they can never be\n"
           "recovered. The only command that writes to SOURCE.\n\n" +
           common + "  --rows LIST      rows as `scan` numbered them: 3,5,10-20\n"
                    "  --yes            answer OK to the confirmation\n";
  return "usage: tovane COMMAND SOURCE [options]\n\n"
         "Commands:\n"
         "  scan     list the deleted files and folders of a volume\n"
         "  recover  recover chosen rows into a folder\n"
         "  wipe     erase chosen rows for good\n\n"
         "`tovane COMMAND --help` tells more.\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  *options = Options{};
  if (args.empty()) {
    *error = "no command given";
    return false;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    options->help = true;
    return true;
  }
  options->command = args[0];
  if (options->command != "scan" && options->command != "recover" && options->command != "wipe") {
    *error = "unknown command: " + args[0];
    return false;
  }
  std::string format = "table";
  bool formatGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string* target) {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return false;
      }
      *target = args[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      options->help = true;
      return true;
    } else if (arg == "--filter") {
      if (!value(&options->filter)) return false;
    } else if (arg == "--deep") {
      options->deep = true;
    } else if (arg == "--drive") {
      if (!value(&options->driveLetter)) return false;
      if (options->driveLetter.size() == 2 && options->driveLetter[1] == ':') options->driveLetter.pop_back();
      if (options->driveLetter.size() != 1 || !std::isalpha(static_cast<unsigned char>(options->driveLetter[0]))) {
        *error = "--drive wants one letter";
        return false;
      }
    } else if (arg == "--format" && options->command == "scan") {
      if (!value(&format)) return false;
      formatGiven = true;
    } else if (arg == "--to" && options->command == "recover") {
      if (!value(&options->destination)) return false;
    } else if (arg == "--rows" && options->command != "scan") {
      if (!value(&options->rows)) return false;
    } else if (arg == "--all" && options->command == "recover") {
      options->allRows = true;
    } else if (arg == "--yes" && options->command != "scan") {
      options->yes = true;
    } else if (arg == "--manifest" && options->command == "recover") {
      if (!value(&options->manifest)) return false;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      *error = "unknown option for " + options->command + ": " + arg;
      return false;
    } else if (options->source.empty()) {
      options->source = arg;
    } else {
      *error = "more than one SOURCE: " + arg;
      return false;
    }
  }
  if (options->source.empty()) {
    *error = "no SOURCE given";
    return false;
  }
  if (formatGiven) {
    if (format == "table") options->format = OutputFormat::Table;
    else if (format == "tsv") options->format = OutputFormat::Tsv;
    else if (format == "json") options->format = OutputFormat::Json;
    else {
      *error = "unknown format: " + format;
      return false;
    }
  }
  if (options->driveLetter.empty())
    options->driveLetter = IsDriveLetterSource(options->source) ? options->source.substr(0, 1) : "X";
  options->driveLetter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(options->driveLetter[0])));
  if (options->command == "recover") {
    if (options->destination.empty()) {
      *error = "recover needs --to DIR";
      return false;
    }
    if (options->allRows == !options->rows.empty()) {
      *error = "recover needs either --rows LIST or --all";
      return false;
    }
  }
  if (options->command == "wipe" && options->rows.empty()) {
    *error = "wipe needs --rows LIST";
    return false;
  }
  if (!options->rows.empty()) {
    std::vector<int> rows;
    if (!ParseRowList(options->rows, &rows, error)) return false;
  }
  return true;
}

bool ParseRowList(const std::string& text, std::vector<int>* rows, std::string* error) {
  rows->clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const size_t dash = item.find('-');
    int first = 0, last = 0;
    const bool ok = dash == std::string::npos
                        ? ParseNumber(item, &first) && (last = first, true)
                        : ParseNumber(item.substr(0, dash), &first) && ParseNumber(item.substr(dash + 1), &last);
    if (!ok || last < first) {
      *error = "bad row list item: \"" + item + "\" (rows count from 1: 3,5,10-20)";
      return false;
    }
    // A range is bounded by the rows a scan can list.
    if (last - first > 50000000) {
      *error = "row range too large: " + item;
      return false;
    }
    for (int r = first; r <= last; ++r) rows->push_back(r);
    start = comma + 1;
  }
  std::sort(rows->begin(), rows->end());
  rows->erase(std::unique(rows->begin(), rows->end()), rows->end());
  return true;
}

}  // namespace tovane::cli
