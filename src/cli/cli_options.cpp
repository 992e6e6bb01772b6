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

template <typename T>
bool ParseDecimal(const std::string& text, T* value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseNumber(const std::string& text, int* value) { return ParseDecimal(text, value) && *value >= 1; }

}  // namespace

std::string Usage(const std::string& command) {
  const std::string common =
      "  SOURCE           a volume or a whole disk: an image file or a block device\n"
      "                   (Windows: also a drive, D:, or a disk, \\\\.\\PhysicalDrive1)\n"
      "  --filter TEXT    list only entries whose name contains TEXT (case ignored)\n"
      "  --deep           also run the slow scan: the full scan of an NTFS volume, the\n"
      "                   free-cluster scan of a FAT volume\n"
      "  --drive LETTER   drive letter shown in the folder texts (default X, or the drive)\n"
      "  --partition N    the volume of partition N of a disk SOURCE (see `tovane volumes`)\n"
      "  --offset BYTES   the volume that starts BYTES into SOURCE\n";
  if (command == "scan")
    return "usage: tovane scan SOURCE [--partition N | --offset BYTES] [--filter TEXT] [--deep] [--drive LETTER]\n"
           "                   [--format table|tsv|json]\n\n"
           "Lists the deleted files and folders of a FAT or NTFS volume, one numbered row each.\n\n" +
           common + "  --format FORMAT  table (default, for people), tsv or json (every column as listed)\n";
  if (command == "recover")
    return "usage: tovane recover SOURCE --to DIR [--partition N | --offset BYTES] [--filter TEXT] [--deep]\n"
           "                      [--drive LETTER] (--rows LIST | --all) [--yes] [--manifest FILE]\n\n"
           "Scans as `tovane scan` does and recovers the chosen rows into DIR.\n\n" +
           common +
           "  --to DIR         destination folder (better on another drive)\n"
           "  --rows LIST      rows as `scan` numbered them: 3,5,10-20\n"
           "  --all            every row\n"
           "  --yes            answer OK to every question\n"
           "  --manifest FILE  write a TSV line per recovered file (row, source, output, size, SHA-256)\n";
  if (command == "wipe")
    return "usage: tovane wipe SOURCE [--partition N | --offset BYTES] [--filter TEXT] [--deep] [--drive LETTER]\n"
           "                   --rows LIST [--yes]\n\n"
           "Scans as `tovane scan` does and erases the chosen rows' traces so they can never be\n"
           "recovered. The only command that writes to SOURCE.\n\n" +
           common + "  --rows LIST      rows as `scan` numbered them: 3,5,10-20\n"
                    "  --yes            answer OK to the confirmation\n";
  if (command == "volumes")
    return "usage: tovane volumes SOURCE [--format table|tsv|json]\n\n"
           "Lists the volumes of a disk or disk image: its partitions (MBR or GPT) with their\n"
           "start and size in bytes, partition type, file system and label; for a SOURCE that is\n"
           "a volume itself, that volume. What is damaged in the partition table is told on stderr.\n\n"
           "  SOURCE           a disk image, a disk (/dev/sdb; Windows: \\\\.\\PhysicalDrive1) or a volume\n"
           "  --format FORMAT  table (default), tsv or json (keys index, start, size, type,\n"
           "                   filesystem, label)\n";
  return "usage: tovane COMMAND SOURCE [options]\n\n"
         "Commands:\n"
         "  scan     list the deleted files and folders of a volume\n"
         "  recover  recover chosen rows into a folder\n"
         "  wipe     erase chosen rows for good\n"
         "  volumes  list the partitions of a disk and their file systems\n\n"
         "SOURCE may be a whole disk or disk image: one volume Tovane can read is chosen by\n"
         "itself, several need --partition N.\n"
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
  if (options->command != "scan" && options->command != "recover" && options->command != "wipe" &&
      options->command != "volumes") {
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
    } else if (options->command == "volumes" && arg != "--format" && !arg.empty() && arg[0] == '-' && arg != "-") {
      *error = "unknown option for volumes: " + arg;
      return false;
    } else if (arg == "--partition") {
      std::string text;
      if (!value(&text)) return false;
      if (!ParseNumber(text, &options->partition)) {
        *error = "--partition wants a partition number from 1, as `tovane volumes` lists it";
        return false;
      }
    } else if (arg == "--offset") {
      std::string text;
      if (!value(&text)) return false;
      // Volumes start on sector boundaries; anything else is a typing error.
      if (!ParseDecimal(text, &options->offset) || options->offset % 512 != 0) {
        *error = "--offset wants a byte offset, a multiple of 512";
        return false;
      }
      options->offsetGiven = true;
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
    } else if (arg == "--format" && (options->command == "scan" || options->command == "volumes")) {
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
  if (options->partition != 0 && options->offsetGiven) {
    *error = "--partition and --offset name the volume twice: give one";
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
