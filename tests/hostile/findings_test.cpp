// Faults the fuzz targets found, each with the input or the situation that
// showed it.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "command_rig.h"

namespace tovane::test {
namespace {

// A scan button on whose "Cancel" the window's thread lingers until the
// worker, if one is already running, has ended and set the caption back:
// the order in which a worker that ends at once and the window's thread
// reach the button.
class LingeringButton : public ButtonPort {
 public:
  std::function<bool()> workerStarted;

  void SetCaption(const std::string& caption) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (caption == UiString(kStrCancel) && workerStarted && workerStarted()) {
      changed_.wait(lock, [this] { return ended_; });
    }
    // Only the worker's end sets "Scan" during a press.
    if (caption == UiString(kStrScan)) ended_ = true;
    caption_ = caption;
    changed_.notify_all();
  }
  std::string Caption() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return caption_;
  }
  void Enable(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() override { return enabled_; }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string caption_ = UiString(kStrScan);
  bool ended_ = false;
  bool enabled_ = true;
};

// A scan that fails at once (the volume cannot be opened) ended before the
// Scan button's handler had shown "Cancel": the button kept "Cancel" with
// no scan running, and the next press stopped nothing instead of scanning.
TEST(FuzzFindingTest, ScanThatEndsAtOnceLeavesTheButtonReadyToScan) {
  CommandRig rig("/no/such/volume.img");
  LingeringButton button;
  MainWindowPorts ports = rig.dialog->ports();
  ports.scanButton = &button;
  CTovaneDlg dialog(ports);
  button.workerStarted = [&dialog] { return dialog.ScanThreadStarted(); };
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    button.Reset();
    dialog.OnScanButton();
    dialog.WaitForWorker();
    EXPECT_EQ(button.Caption(), UiString(kStrScan));
    EXPECT_EQ(dialog.LastScanOutcome(), ScanOutcome::Failed);
    // Each press scanned: the system's text and the advice to run as
    // administrator, once per press.
    EXPECT_EQ(rig.messages->Shown().size(), 2u * static_cast<size_t>(press));
  }
}

}  // namespace
}  // namespace tovane::test
