// tovane: the command line on Tovane's session.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_options.h"
#include "cli/row_output.h"
#include "cli/show_command.h"
#include "cli/terminal_interaction.h"
#include "cli/traces_command.h"
#include "cli/volumes_command.h"
#include "platform/console.h"
#include "platform/user_language.h"
#include "rows/entry_texts.h"
#include "session/session.h"
#include "ui/ui_language.h"

namespace tovane::cli {
namespace {

// Nothing stops a command line's scan but the process itself.
std::atomic<bool> g_never{false};

// TSV and JSON rows are printed while the scan lists them, on a thread of
// their own beside it. Not with --deep: the NTFS full scan starts its list
// afresh, so its rows are printed when it is through. A table needs every
// row's width first.
bool PrintsWhileScanning(const Options& options) { return options.format != OutputFormat::Table && !options.deep; }

// The exit status of a scan that did not complete.
int ScanStatus(ScanOutcome outcome) { return outcome == ScanOutcome::Completed ? kExitOk : kExitFailed; }

// The entries recover, wipe and show work on: a scan kept with --save,
// taken up with --scan, or a scan now.
ScanOutcome ScanOrTakeUp(Session& session, const Options& options, const SourceChoice& source) {
  if (!options.savedScan.empty()) return session.LoadScan(options.savedScan, &source);
  return session.Scan(source, options.filter, g_never);
}

// Keeps the scan's entries where --save asked; false (said) when it cannot.
bool SaveIfAsked(Session& session, const Options& options) {
  if (options.save.empty()) return true;
  if (session.SaveScan(options.save) == kOk) return true;
  std::cerr << "tovane: " << UiFormat(kStrCliCannotWrite, {options.save}) << "\n";
  return false;
}

int RunScan(const Options& options, const SourceChoice& source) {
  TerminalInteraction ui(options);
  Session session(ui);
  const FoundStore& store = session.Store();
  if (options.format == OutputFormat::Table) {
    const ScanOutcome outcome = session.Scan(source, options.filter, g_never);
    // A source that could not be read has no rows: nothing on stdout.
    if (ui.Listing()) WriteTable(std::cout, store, options.recoverable);
    std::cout.flush();
    if (outcome == ScanOutcome::Completed && !SaveIfAsked(session, options)) return kExitFailed;
    return ScanStatus(outcome);
  }
  std::unique_ptr<RowWriter> writer;
  ScanOutcome outcome = ScanOutcome::None;
  if (PrintsWhileScanning(options)) {
    writer = std::make_unique<RowWriter>(std::cout, store,
                                         options.format == OutputFormat::Json ? RowWriter::Kind::Json : RowWriter::Kind::Tsv,
                                         options.recoverable);
    std::atomic<bool> scanning{true};
    std::thread printer([&] {
      // Short turns under the store's lock, so the scan never waits long
      // for a slow reader of the output.
      constexpr size_t kRowsATurn = 4096;
      // Nothing is written before the scan lists: a source that cannot be
      // read leaves stdout empty.
      while (scanning.load()) {
        if (!ui.Listing() || !writer->WriteNew(kRowsATurn)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    outcome = session.Scan(source, options.filter, g_never);
    scanning = false;
    printer.join();
    if (!ui.Listing()) return ScanStatus(outcome);
  } else {
    outcome = session.Scan(source, options.filter, g_never);
    if (!ui.Listing()) return ScanStatus(outcome);
    writer = std::make_unique<RowWriter>(std::cout, store,
                                         options.format == OutputFormat::Json ? RowWriter::Kind::Json : RowWriter::Kind::Tsv,
                                         options.recoverable);
  }
  writer->WriteNew();
  writer->Finish();
  std::cout.flush();
  if (outcome == ScanOutcome::Completed && !SaveIfAsked(session, options)) return kExitFailed;
  return ScanStatus(outcome);
}

// The live entries in the store's order: row n is element n - 1.
std::vector<size_t> LiveEntries(const FoundStore& store) {
  std::vector<size_t> live;
  const FoundStore::Reader rows = store.Read();
  for (size_t i = 0; i < rows.Size(); ++i)
    if (!rows.Removed(i)) live.push_back(i);
  return live;
}

// The entries --rows names, by their numbers; says why not and returns
// false otherwise.
bool ChooseRows(const Options& options, const std::vector<size_t>& live, std::vector<int>* numbers,
                std::vector<size_t>* chosen) {
  std::string error;
  if (!ParseRowList(options.rows, numbers, &error)) {
    std::cerr << "tovane: " << error << "\n";
    return false;
  }
  for (const int row : *numbers) {
    if (row < 1 || static_cast<size_t>(row) > live.size()) {
      std::cerr << "tovane: " << UiFormat(kStrCliNoSuchRow, {std::to_string(row), std::to_string(live.size())}) << "\n";
      return false;
    }
    chosen->push_back(live[static_cast<size_t>(row) - 1]);
  }
  return true;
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

int RunRecover(const Options& options, const SourceChoice& source) {
  if (!PrepareDestination(options.destination)) return kExitFailed;
  TerminalInteraction ui(options);
  Session session(ui);
  if (ScanOrTakeUp(session, options, source) != ScanOutcome::Completed) return kExitFailed;
  const FoundStore& store = session.Store();
  EntryChoice choice;
  choice.listed = LiveEntries(store);
  if (options.allRows) {
    choice.chosen = choice.listed;
  } else if (std::vector<int> numbers; !ChooseRows(options, choice.listed, &numbers, &choice.chosen)) {
    return kExitUsage;
  }
  if (options.recoverable) {
    std::erase_if(choice.chosen, [&store](size_t i) { return store.Get(i).state.WhollyOverwritten(); });
  }
  std::ofstream manifest;
  std::map<size_t, size_t> numberOf;
  for (size_t n = 0; n < choice.listed.size(); ++n) numberOf[choice.listed[n]] = n + 1;
  EntryTexts texts(store, EntryTexts::For::Programs);
  if (!options.manifest.empty()) {
    manifest.open(std::filesystem::path(std::u8string(options.manifest.begin(), options.manifest.end())));
    if (!manifest) {
      std::cerr << "tovane: " << UiFormat(kStrCliCannotWrite, {options.manifest}) << "\n";
      return kExitFailed;
    }
    // Columns are only ever added at the end: readers of the first five keep working.
    manifest << "row\tsource\toutput\tsize\tsha256\tstate\tall_zero\n";
    ui.onRecovered = [&](const RecoveredFile& file) {
      std::string path = texts.Path(store.Read(), file.entry);
      if (!file.stream.empty()) path += ":" + file.stream;
      manifest << numberOf[file.entry] << '\t' << path << '\t' << file.output << '\t' << file.size << '\t' << file.sha256
               << '\t' << RecoverStateKey(file.state.state) << '\t' << (file.allZero ? "yes" : "no") << '\n';
    };
  }
  // --all on a volume with nothing to recover is done, not a failure: a
  // script asked for everything there is.
  if (options.allRows && choice.chosen.empty()) {
    std::cerr << "tovane: " << UiString(kStrCliNothingToRecover) << "\n";
    return kExitOk;
  }
  const int result = session.Recover(choice);
  manifest.flush();
  return result == 0 ? kExitOk : kExitFailed;
}

int RunWipe(const Options& options, const SourceChoice& source) {
  TerminalInteraction ui(options);
  Session session(ui);
  if (ScanOrTakeUp(session, options, source) != ScanOutcome::Completed) return kExitFailed;
  EntryChoice choice;
  choice.listed = LiveEntries(session.Store());
  std::vector<int> numbers;
  if (!ChooseRows(options, choice.listed, &numbers, &choice.chosen)) return kExitUsage;
  return session.Wipe(choice) == 0 ? kExitOk : kExitFailed;
}

int RunShow(const Options& options, const SourceChoice& source) {
  TerminalInteraction ui(options);
  Session session(ui);
  if (ScanOrTakeUp(session, options, source) != ScanOutcome::Completed) return kExitFailed;
  const std::vector<size_t> live = LiveEntries(session.Store());
  std::vector<int> numbers;
  std::vector<size_t> chosen;
  if (!ChooseRows(options, live, &numbers, &chosen)) return kExitUsage;
  const bool json = options.format == OutputFormat::Json;
  const FolderMarkers markers = json ? MachineMarkers() : DisplayMarkers();
  if (json) std::cout << "[";
  int status = kExitOk;
  bool first = true;
  for (size_t i = 0; i < chosen.size(); ++i) {
    ShownEntry shown{numbers[i], chosen[i], {}};
    if (const Result code = session.Describe(chosen[i], markers, &shown.description); code != kOk) {
      std::cerr << "tovane: " << session.Store().Get(chosen[i]).name << ": " << ResultText(code) << "\n";
      status = kExitFailed;
      continue;
    }
    if (json) {
      std::cout << (first ? "\n " : ",\n ");
      WriteShownJson(std::cout, session.Store(), shown);
    } else {
      WriteShownText(std::cout, session.Store(), shown);
    }
    first = false;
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
  SourceChoice source;
  if (const int status = ChooseVolume(options, std::cerr, &source); status != kGoOn) return status;
  if (options.command == "scan") return RunScan(options, source);
  if (options.command == "recover") return RunRecover(options, source);
  if (options.command == "show") return RunShow(options, source);
  if (options.command == "traces") return RunTraces(options, source);
  return RunWipe(options, source);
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
