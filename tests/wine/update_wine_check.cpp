// Stands in for Tovane.exe in the update test under Wine: runs one update
// check with the Windows ports of a test build (plain http to 127.0.0.1, a
// test certificate pinned) and prints what the user would see.
//
//   update_wine_check check BASE yes|no   the check against BASE
//   update_wine_check run yes|no          the About box's call, with the
//                                         build's own base address
// Prints "question: ...", "message <icon>: ...", "result: N" and
// "download-left: yes|no" (the download in the temporary folder), and exits
// with the result code.

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "platform/wide_win.h"
#include "update/auto_updater.h"
#include "update/run_update_check.h"
#include "update/update_result.h"
#include "update/win32_update_ports.h"

namespace tovane {
namespace {

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class PrintedMessages : public MessagePort {
 public:
  Answer Show(const Message& message) override {
    const char* icon = message.icon == MessageIcon::Information ? "information"
                       : message.icon == MessageIcon::Error     ? "error"
                       : message.icon == MessageIcon::Warning   ? "warning"
                                                                : "none";
    PrintLine(std::string("message ") + icon + ": " + message.text);
    return Answer::Ok;
  }
};

class PrintedQuestion : public UpdateQuestion {
 public:
  explicit PrintedQuestion(bool yes) : yes_(yes) {}
  bool AskYesNo(const std::string& text) override {
    PrintLine("question: " + text);
    return yes_;
  }

 private:
  bool yes_;
};

int Run(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in "\n" alone, for grep
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool check = mode == "check" && argc == 4;
  if (!check && !(mode == "run" && argc == 3)) {
    std::fprintf(stderr, "usage: update_wine_check check BASE yes|no | run yes|no\n");
    return 64;
  }
  PrintedMessages messages;
  PrintedQuestion question(std::string(argv[argc - 1]) == "yes");
  Win32UpdateFiles files;
  UpdateResult result;
  if (check) {
    WinInetHttp http;
    AuthenticodeCheck signature;
    CAutoUpdater updater({http, files, signature, question});
    result = updater.CheckForUpdate(argv[2]);
    ShowUpdateResult(messages, result);
  } else {
    result = RunUpdateCheck(messages, question);
  }
  PrintLine("result: " + std::to_string(result));
  const std::string download = files.TempFolder() + NameOfPath(files.OwnPath());
  const bool left = GetFileAttributesW(Widen(download).c_str()) != INVALID_FILE_ATTRIBUTES;
  PrintLine(std::string("download-left: ") + (left ? "yes" : "no"));
  return result;
}

}  // namespace
}  // namespace tovane

int main(int argc, char** argv) { return tovane::Run(argc, argv); }
