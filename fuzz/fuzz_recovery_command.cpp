// The commands as the window drives them, on a FAT, exFAT or NTFS volume:
// the input is written to an image file (the start of a 1 MiB volume), Scan
// runs with the slower scan taken, then Recovery writes the first rows into
// a scratch folder through the real output files. Afterwards the image must hold
// exactly what it held, and nothing may have been written outside the
// scratch folder.
//
// Each recovered file is limited to 8 MiB by the process's file size limit
// (a claimed size of terabytes then ends in a write error, as on a full
// disk).

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "app/tovane_dlg.h"
#include "fuzz_support.h"
#include "app/memory_window.h"
#include "ui/string_table.h"

using namespace tovane;
using namespace tovane::fuzz;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kImageBytes = 1u << 20;
constexpr rlim_t kMaxFileBytes = 8u << 20;
// Rows selected for recovery; folders among them bring their children.
constexpr int kRowsRecovered = 16;

fs::path g_work;

class FixedDrive : public DrivePort {
 public:
  explicit FixedDrive(std::string path) : path_(std::move(path)) {}
  DriveChoice SelectedDrive() override { return DriveChoice{false, SourceChoice{"X", path_, false}}; }

 private:
  std::string path_;
};

class ScratchFolder : public FolderPort {
 public:
  explicit ScratchFolder(std::string path) : path_(std::move(path)) {}
  bool ChooseFolder(const std::string&, std::string* path) override {
    *path = path_;
    return true;
  }
  void ShowFolder(const std::string& path) override { FUZZ_CHECK(path == path_); }

 private:
  std::string path_;
};

// Worker threads report through the ports; only counts are kept.
class ThreadSafeMessages : public MessagePort {
 public:
  Answer Show(const Message& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return inner_.Show(message);
  }

 private:
  std::mutex mutex_;
  AnsweringMessages inner_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The scratch space is this process's own.
  std::string pattern = (fs::temp_directory_path() / "tovane-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Violated("no scratch folder");
  g_work = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_work, ec);
  });
  rlimit limit{kMaxFileBytes, kMaxFileBytes};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_IGN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kImageBytes) return 0;
  const fs::path image = g_work / "volume.img";
  const fs::path out = g_work / "out";
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directory(out);
  {
    std::ofstream file(image, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::resize_file(image, kImageBytes);

  {
    FixedDrive drive(image.string());
    MemoryWindow window;
    ThreadSafeMessages messages;
    ScratchFolder folders(out.string());
    window.scanButton.SetCaption(UiString(kStrScan));
    const MainWindowPorts ports = window.Ports(&drive, &messages, &folders);
    MemoryFoundList& list = window.list;
    MemoryButton& scanButton = window.scanButton;
    MemoryButton& recoveryButton = window.recoveryButton;
    MemoryButton& wipeButton = window.wipeButton;

    CTovaneDlg dialog(ports);
    dialog.OnScanButton();
    dialog.WaitForWorker();
    FUZZ_CHECK(!dialog.WorkerActive());
    FUZZ_CHECK(scanButton.Caption() == UiString(kStrScan) && scanButton.IsEnabled());
    for (int r = 0; r < list.RowCount() && r < kRowsRecovered; ++r) list.Select(r);
    if (list.RowCount() > 0) {
      dialog.OnRecoveryButton();
      dialog.WaitForWorker();
      FUZZ_CHECK(!dialog.CommandActive());
      FUZZ_CHECK(scanButton.IsEnabled() && recoveryButton.IsEnabled() && wipeButton.IsEnabled());
    }
  }

  // The image holds what it held; beside it there is only the scratch folder.
  FUZZ_CHECK(fs::file_size(image) == kImageBytes);
  {
    std::ifstream file(image, std::ios::binary);
    std::vector<char> back(size);
    file.read(back.data(), static_cast<std::streamsize>(size));
    FUZZ_CHECK(std::equal(back.begin(), back.end(), reinterpret_cast<const char*>(data)));
  }
  for (const auto& entry : fs::directory_iterator(g_work))
    FUZZ_CHECK(entry.path() == image || entry.path() == out);
  return 0;
}
