/*
 * Turns the command line into a checked Options, or into a translated error text and false.
 * TakeLanguageFlag has to run before ParseOptions, which does not know --lang and would refuse it
 * as an unknown option. ParseOptions reads the command, walks the other arguments once, and then
 * checks the rules that span several options, since these may come in any order. Row lists stay as
 * text in Options; ParseRowList turns them into numbers and also serves ParseOptions as a check.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "ui/ui_language.h"

namespace tovane::cli {
namespace {

// Takes "C:", "C:\" and "C:/"; a longer path such as "C:\a.img" is not a drive.
bool IsDriveLetterSource(const std::string& source) {
  return (source.size() == 2 || (source.size() == 3 && (source[2] == '\\' || source[2] == '/'))) &&
         std::isalpha(static_cast<unsigned char>(source[0])) && source[1] == ':';
}

// The whole text has to be a number: an empty text, "12x", " 12" and "+12" fail, and so does a
// number too large for T. On false *value may still have changed, as "12x" leaves 12 in it, so
// callers must not use it then.
template <typename T>
bool ParseDecimal(const std::string& text, T* value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Zero and negative numbers are refused, which leaves 0 free to mean "not given".
bool ParseNumber(const std::string& text, int* value) { return ParseDecimal(text, value) && *value >= 1; }

// A size in bytes: digits, with K, M or G after them for binary multiples.
bool ParseBytes(std::string text, uint64_t* value) {
  uint64_t scale = 1;
  if (!text.empty()) {
    // Either case works, so "4k" and "4K" both give 4096. Only one letter is taken off: "4KB"
    // fails, and so does a bare "K", which leaves no digits.
    const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    if (unit == 'K' || unit == 'M' || unit == 'G') {
      scale = unit == 'K' ? 1024 : unit == 'M' ? uint64_t{1} << 20 : uint64_t{1} << 30;
      text.pop_back();
    }
  }
  uint64_t number = 0;
  // Dividing the limit instead of multiplying first keeps the product from wrapping round. With G
  // the largest number let through is 17179869183.
  if (!ParseDecimal(text, &number) || number > UINT64_MAX / scale) return false;
  *value = number * scale;
  return true;
}

}  // namespace

// An empty or unknown command falls through to the program's general text.
std::string Usage(const std::string& command) {
  const std::string options = UiString(kStrCliUsageOptions);
  if (command == "scan") return UiFormat(kStrCliUsageScan, {options});
  if (command == "recover") return UiFormat(kStrCliUsageRecover, {options});
  if (command == "wipe") return UiFormat(kStrCliUsageWipe, {options});
  if (command == "volumes") return UiString(kStrCliUsageVolumes);
  if (command == "show") return UiFormat(kStrCliUsageShow, {options});
  if (command == "traces") return UiFormat(kStrCliUsageTraces, {options});
  return UiString(kStrCliUsage);
}

// Has to name the same options that ParseOptions reads a value for. If one were missing here,
// TakeLanguageFlag would take a "--lang" that follows it for the flag and not for its value.
bool TakesValue(const std::string& option) {
  return option == "--filter" || option == "--drive" || option == "--format" || option == "--to" ||
         option == "--rows" || option == "--manifest" || option == "--lang" || option == "--partition" ||
         option == "--offset" || option == "--save" || option == "--scan" || option == "--min-size" ||
         option == "--min-pixels";
}

// Gathers what is left in rest and hands it over only at the end, so args stays whole on failure.
// *language may already hold an earlier flag's value by then.
bool TakeLanguageFlag(std::vector<std::string>* args, std::optional<UiLanguage>* language, std::string* error) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args->size(); ++i) {
    const std::string& arg = (*args)[i];
    if (arg != "--lang") {
      rest.push_back(arg);
      // A value is never an option: `--filter --lang` looks for "--lang".
      if (TakesValue(arg) && i + 1 < args->size()) rest.push_back((*args)[++i]);
      continue;
    }
    if (i + 1 >= args->size()) {
      *error = UiFormat(kStrCliNeedsValue, {arg});
      return false;
    }
    *language = ParseLanguageName((*args)[++i]);
    if (!*language) {
      *error = UiString(kStrCliBadLanguage);
      return false;
    }
  }
  *args = std::move(rest);
  return true;
}

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  *options = Options{};
  if (args.empty()) {
    *error = UiString(kStrCliNoCommand);
    return false;
  }
  // Help ends the parse with true before a source or rows are asked for, so a caller has to look
  // at help before it uses the other fields.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    options->help = true;
    return true;
  }
  options->command = args[0];
  if (options->command != "scan" && options->command != "recover" && options->command != "wipe" &&
      options->command != "volumes" && options->command != "show" && options->command != "traces") {
    *error = UiFormat(kStrCliUnknownCommand, {args[0]});
    return false;
  }
  // Kept as text until the loop is done, so a bad format is reported only after the checks on the
  // source, the saved scan and the offset.
  std::string format = "table";
  bool formatGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves the loop's own index on, so the value is not read again as an argument. It takes
    // whatever comes next: "--filter --deep" filters by "--deep". arg still refers to the option,
    // which the error text needs.
    auto value = [&](std::string* target) {
      if (i + 1 >= args.size()) {
        *error = UiFormat(kStrCliNeedsValue, {arg});
        return false;
      }
      *target = args[++i];
      return true;
    };
    // The order of the branches matters. For volumes the next test turns away options other than
    // --format, so later branches need not exclude that command. An option the command does not
    // take, such as --to with scan, fails its own condition and drops to the unknown option branch
    // near the end.
    if (arg == "--help" || arg == "-h") {
      options->help = true;
      return true;
    } else if (options->command == "volumes" && arg != "--format" && !arg.empty() && arg[0] == '-' && arg != "-") {
      *error = UiFormat(kStrCliUnknownOption, {options->command, arg});
      return false;
    } else if (arg == "--partition") {
      std::string text;
      if (!value(&text)) return false;
      if (!ParseNumber(text, &options->partition)) {
        *error = UiString(kStrCliPartitionNumber);
        return false;
      }
    } else if (arg == "--offset") {
      std::string text;
      if (!value(&text)) return false;
      // Volumes start on sector boundaries; anything else is a typing error.
      if (!ParseDecimal(text, &options->offset) || options->offset % 512 != 0) {
        *error = UiString(kStrCliOffsetBytes);
        return false;
      }
      // A flag of its own, because 0 is a valid offset and could not tell "given" from "not
      // given".
      options->offsetGiven = true;
    } else if (arg == "--filter") {
      if (!value(&options->filter)) return false;
    } else if (arg == "--deep") {
      options->deep = true;
    } else if (arg == "--carve") {
      options->carve = true;
    } else if (arg == "--min-size") {
      std::string text;
      if (!value(&text)) return false;
      if (!ParseBytes(text, &options->contentLimits.minBytes)) {
        *error = UiString(kStrCliBadMinSize);
        return false;
      }
    } else if (arg == "--min-pixels") {
      std::string text;
      if (!value(&text)) return false;
      if (!ParseDecimal(text, &options->contentLimits.minPixels)) {
        *error = UiString(kStrCliBadMinPixels);
        return false;
      }
    } else if (arg == "--drive") {
      if (!value(&options->driveLetter)) return false;
      // "D:" is cut to "D", so that both spellings pass the test for a single letter.
      if (options->driveLetter.size() == 2 && options->driveLetter[1] == ':') options->driveLetter.pop_back();
      if (options->driveLetter.size() != 1 || !std::isalpha(static_cast<unsigned char>(options->driveLetter[0]))) {
        *error = UiString(kStrCliDriveLetter);
        return false;
      }
    } else if (arg == "--format" &&
               (options->command == "scan" || options->command == "volumes" || options->command == "show" ||
                options->command == "traces")) {
      if (!value(&format)) return false;
      formatGiven = true;
    } else if (arg == "--to" && options->command == "recover") {
      if (!value(&options->destination)) return false;
    } else if (arg == "--rows" && options->command != "scan" && options->command != "traces") {
      if (!value(&options->rows)) return false;
    } else if (arg == "--all" && options->command == "recover") {
      options->allRows = true;
    } else if (arg == "--yes" && options->command != "scan" && options->command != "show" &&
               options->command != "traces") {
      options->yes = true;
    } else if (arg == "--recoverable" && (options->command == "scan" || options->command == "recover")) {
      options->recoverable = true;
    } else if (arg == "--manifest" && options->command == "recover") {
      if (!value(&options->manifest)) return false;
    } else if (arg == "--save" && options->command == "scan") {
      if (!value(&options->save)) return false;
    } else if (arg == "--scan" && options->command != "scan" && options->command != "traces") {
      if (!value(&options->savedScan)) return false;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      *error = UiFormat(kStrCliUnknownOption, {options->command, arg});
      return false;
    } else if (options->source.empty()) {
      // The first argument that is not an option is the source, and a second one is an error. A
      // lone "-" counts as a plain argument here.
      options->source = arg;
    } else {
      *error = UiFormat(kStrCliTwoSources, {arg});
      return false;
    }
  }
  if (options->source.empty()) {
    *error = UiString(kStrCliNoSource);
    return false;
  }
  if (!options->savedScan.empty() && (!options->filter.empty() || options->deep)) {
    *error = UiString(kStrCliScanTakesRowsAsSaved);
    return false;
  }
  // Both say where the volume starts, so only one may be given. A partition of 0 means none, as
  // ParseNumber refuses 0.
  if (options->partition != 0 && options->offsetGiven) {
    *error = UiString(kStrCliPartitionAndOffset);
    return false;
  }
  // Without --format the default from Options stays. show has no tsv form, so that name ends as an
  // unknown format there.
  if (formatGiven) {
    if (format == "table") options->format = OutputFormat::Table;
    else if (format == "json") options->format = OutputFormat::Json;
    else if (format == "tsv" && options->command != "show") options->format = OutputFormat::Tsv;
    else {
      *error = UiFormat(kStrCliUnknownFormat, {format});
      return false;
    }
  }
  if (options->driveLetter.empty())
    options->driveLetter = IsDriveLetterSource(options->source) ? options->source.substr(0, 1) : "X";
  // The letter cannot be empty here: the step above filled it from the source or with X. A source
  // of "c:\" ends as "C", an image file as "X".
  options->driveLetter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(options->driveLetter[0])));
  if (options->command == "recover") {
    if (options->destination.empty()) {
      *error = UiString(kStrCliRecoverNeedsTo);
      return false;
    }
    // The two sides are equal when both --all and --rows are given or neither is, so exactly one
    // of them is required.
    if (options->allRows == !options->rows.empty()) {
      *error = UiString(kStrCliRecoverNeedsRows);
      return false;
    }
  }
  if (options->command == "show" && options->rows.empty()) {
    *error = UiString(kStrCliShowNeedsRows);
    return false;
  }
  if (options->command == "wipe" && options->rows.empty()) {
    *error = UiString(kStrCliWipeNeedsRows);
    return false;
  }
  // The numbers are thrown away; the list is parsed only so that a mistake in it shows up as a
  // usage error before any work starts.
  if (!options->rows.empty()) {
    std::vector<int> rows;
    if (!ParseRowList(options->rows, &rows, error)) return false;
  }
  return true;
}

bool ParseRowList(const std::string& text, std::vector<int>* rows, std::string* error) {
  rows->clear();
  size_t start = 0;
  // The test is <= so that an empty text, or the end after a last comma, still gives one empty
  // item, which is then refused: "3," fails. After a proper last item start is one past the size
  // and the loop ends.
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const size_t dash = item.find('-');
    int first = 0, last = 0;
    // A single number serves as both ends, so "5" reads as 5 to 5. The split is at the first dash,
    // so "-5", "5-" and "3-5-7" fail in ParseNumber.
    const bool ok = dash == std::string::npos
                        ? ParseNumber(item, &first) && (last = first, true)
                        : ParseNumber(item.substr(0, dash), &first) && ParseNumber(item.substr(dash + 1), &last);
    // Refuses a backward range such as "9-4". Past this point both ends are at least 1, so the
    // difference taken below cannot overflow.
    if (!ok || last < first) {
      *error = UiFormat(kStrCliBadRowItem, {item});
      return false;
    }
    // A range is bounded by the rows a scan can list.
    if (last - first > 50000000) {
      *error = UiFormat(kStrCliRowRangeTooLarge, {item});
      return false;
    }
    for (int r = first; r <= last; ++r) rows->push_back(r);
    start = comma + 1;
  }
  // unique drops only equal neighbours, so the sort has to come first: "5,3-6" gives 5, 3, 4, 5, 6
  // and ends as 3, 4, 5, 6.
  std::sort(rows->begin(), rows->end());
  rows->erase(std::unique(rows->begin(), rows->end()), rows->end());
  return true;
}

}  // namespace tovane::cli
