// tovane: the command line on Tovane's engines and commands.

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/row_output.h"
#include "platform/console.h"

namespace tovane::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int RunScan(const Options& options) {
  CliSession session(options);
  const bool completed = session.Scan();
  const auto rows = session.list().Rows();
  switch (options.format) {
    case OutputFormat::Table: WriteTable(std::cout, rows); break;
    case OutputFormat::Tsv: WriteTsv(std::cout, rows); break;
    case OutputFormat::Json: WriteJson(std::cout, rows); break;
  }
  std::cout.flush();
  return completed ? kExitOk : kExitFailed;
}

int Main(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    std::cerr << "tovane: " << error << "\n\n" << Usage(args.empty() ? "" : args[0]);
    return kExitUsage;
  }
  if (options.help) {
    std::cout << Usage(options.command);
    return kExitOk;
  }
  if (options.command == "scan") return RunScan(options);
  std::cerr << "tovane: " << options.command << " is not available yet\n";
  return kExitUsage;
}

}  // namespace
}  // namespace tovane::cli

int main(int argc, char** argv) {
  tovane::PrepareConsole();
  std::vector<std::string> args(argv + 1, argv + argc);
  return tovane::cli::Main(args);
}
