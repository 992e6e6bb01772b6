// tovane: the command line on Tovane's engines and commands.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/row_output.h"
#include "cli/show_command.h"
#include "ui/message_port.h"
#include "cli/volumes_command.h"
#include "platform/console.h"
#include "platform/sha256.h"
#include "platform/user_language.h"
#include "ui/ui_language.h"

namespace tovane::cli {
namespace {

// TSV and JSON rows are printed while the scan lists them, on a thread of
// their own beside it. Not with --deep: the NTFS full scan starts its list
// afresh, so its rows are printed when it is through. A table needs every
// row's width first.
bool PrintsWhileScanning(const Options& options) { return options.format != OutputFormat::Table && !options.deep; }

int RunScan(const Options& options, const DriveChoice& drive) {
  CliSession session(options, drive);
  const RowStore& rows = session.list().Store();
  if (options.format == OutputFormat::Table) {
    const bool completed = session.Scan();
    WriteTable(std::cout, rows, options.recoverable);
    std::cout.flush();
    return completed ? kExitOk : kExitFailed;
  }
  RowWriter writer(std::cout, options.format == OutputFormat::Json ? RowWriter::Kind::Json : RowWriter::Kind::Tsv,
                   options.recoverable);
  bool completed = false;
  if (PrintsWhileScanning(options)) {
    std::atomic<bool> scanning{true};
    std::thread printer([&] {
      // Short turns under the store's lock, so the scan never waits long
      // for a slow reader of the output.
      constexpr size_t kRowsATurn = 4096;
      while (scanning.load()) {
        if (!writer.WriteNew(rows, kRowsATurn)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    completed = session.Scan();
    scanning = false;
    printer.join();
  } else {
    completed = session.Scan();
  }
  writer.WriteNew(rows);
  writer.Finish();
  std::cout.flush();
  return completed ? kExitOk : kExitFailed;
}

// Selects the rows --rows names, numbered in `rows`; says why not and
// returns false otherwise.
bool SelectRows(const Options& options, CliSession& session, std::vector<int>* rows) {
  std::string error;
  if (ParseRowList(options.rows, rows, &error) && session.Select(*rows, &error)) return true;
  std::cerr << "tovane: " << error << "\n";
  return false;
}

// The destination must exist before the same-drive test can look at it.
bool PrepareDestination(const std::string& destination) {
  std::error_code ec;
  const std::filesystem::path path(std::u8string(destination.begin(), destination.end()));
  if (std::filesystem::is_directory(path, ec)) return true;
  std::filesystem::create_directories(path, ec);
  if (ec) {
    std::cerr << "tovane: " << UiFormat(kStrCliCannotCreate, {destination, ec.message()}) << "\n";
    return false;
  }
  return true;
}

int RunRecover(const Options& options, const DriveChoice& drive) {
  if (!PrepareDestination(options.destination)) return kExitFailed;
  CliSession session(options, drive);
  if (!session.Scan()) return kExitFailed;
  if (options.allRows) {
    session.SelectAll();
  } else if (std::vector<int> rows; !SelectRows(options, session, &rows)) {
    return kExitUsage;
  }
  if (options.recoverable) session.LeaveOutOverwritten();
  std::ofstream manifest;
  if (!options.manifest.empty()) {
    manifest.open(std::filesystem::path(std::u8string(options.manifest.begin(), options.manifest.end())));
    if (!manifest) {
      std::cerr << "tovane: " << UiFormat(kStrCliCannotWrite, {options.manifest}) << "\n";
      return kExitFailed;
    }
    // Columns are only ever added at the end: readers of the first five keep working.
    manifest << "row\tsource\toutput\tsize\tsha256\tstate\tall_zero\n";
    session.dialog().SetRecoveredCallback([&manifest](const RecoveredFile& file) {
      manifest << file.row + 1 << '	' << MachineFolder(file.source) << '	' << file.output << '	' << file.size << '	'
               << Sha256OfFile(file.output) << '\t' << file.state << '\t' << (file.allZero ? "yes" : "no") << '\n';
    });
  }
  const bool done = session.Recover();
  manifest.flush();
  return done ? kExitOk : kExitFailed;
}

int RunWipe(const Options& options, const DriveChoice& drive) {
  CliSession session(options, drive);
  if (!session.Scan()) return kExitFailed;
  std::vector<int> rows;
  if (!SelectRows(options, session, &rows)) return kExitUsage;
  return session.Wipe() ? kExitOk : kExitFailed;
}

int RunShow(const Options& options, const DriveChoice& drive) {
  CliSession session(options, drive);
  if (!session.Scan()) return kExitFailed;
  std::vector<int> rows;
  if (!SelectRows(options, session, &rows)) return kExitUsage;
  const bool json = options.format == OutputFormat::Json;
  if (json) std::cout << "[";
  int status = kExitOk;
  for (size_t i = 0; i < rows.size(); ++i) {
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c) cells[static_cast<size_t>(c)] = session.list().Cell(rows[i] - 1, c);
    ShownRow shown;
    const Result code = GatherRow(session.dialog().Scanned(), rows[i], cells, &shown);
    if (code != kOk) {
      std::cerr << "tovane: " << session.list().Cell(rows[i] - 1, kColName) << ": " << ResultText(code) << "\n";
      status = kExitFailed;
      continue;
    }
    if (json) {
      std::cout << (i ? ",\n " : "\n ");
      WriteShownJson(std::cout, shown);
    } else {
      WriteShownText(std::cout, shown);
    }
  }
  if (json) std::cout << "\n]\n";
  std::cout.flush();
  return status;
}

int Main(std::vector<std::string> args) {
  // The flag wins over the environment; the environment's choice speaks
  // until the flag has been read.
  SetUiLanguage(CommandLineLanguage(ProcessEnvironment,
                                    UserInterfaceIsJapanese() ? UiLanguage::Japanese : UiLanguage::English));
  std::optional<UiLanguage> flag;
  std::string error;
  if (!TakeLanguageFlag(&args, &flag, &error)) {
    std::cerr << "tovane: " << error << "\n";
    return kExitUsage;
  }
  if (flag) SetUiLanguage(*flag);
  Options options;
  if (!ParseOptions(args, &options, &error)) {
    std::cerr << "tovane: " << error << "\n\n" << Usage(args.empty() ? "" : args[0]);
    return kExitUsage;
  }
  if (options.help) {
    std::cout << Usage(options.command);
    return kExitOk;
  }
  if (options.command == "volumes") return RunVolumes(options);
  DriveChoice drive;
  if (const int status = ChooseVolume(options, std::cerr, &drive); status != kGoOn) return status;
  if (options.command == "scan") return RunScan(options, drive);
  if (options.command == "recover") return RunRecover(options, drive);
  if (options.command == "show") return RunShow(options, drive);
  return RunWipe(options, drive);
}

}  // namespace
}  // namespace tovane::cli

#ifdef _WIN32
#include "platform/wide_win.h"

// Wide arguments, so names and paths outside the ANSI code page survive.
int wmain(int argc, wchar_t** argv) {
  tovane::PrepareConsole();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(tovane::Narrow(argv[i]));
  return tovane::cli::Main(args);
}
#else
int main(int argc, char** argv) {
  tovane::PrepareConsole();
  std::vector<std::string> args(argv + 1, argv + argc);
  return tovane::cli::Main(args);
}
#endif
