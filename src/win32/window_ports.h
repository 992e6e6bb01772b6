#pragma once
// The UI ports on the real controls. Workers call them from their own
// threads; a call becomes a window message sent to the control (which waits
// for the user-interface thread to handle it), so counts and progress
// appear while the work runs. The found-entry list is in found_list_view.h.

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ui/main_window_ports.h"
#include "controls/progress_coalescer.h"
#include "ui/message_port.h"
#include "ui/progress_port.h"
#include "win32/dialog.h"
#include "win32/found_list_view.h"

namespace tovane::win32 {

class WindowText : public TextPort {
 public:
  explicit WindowText(HWND hwnd) : hwnd_(hwnd) {}
  void SetText(const std::string& text) override;
  std::string Text() override;

 private:
  HWND hwnd_;
};

class WindowButton : public ButtonPort {
 public:
  explicit WindowButton(HWND hwnd) : hwnd_(hwnd) {}
  void SetCaption(const std::string& caption) override;
  std::string Caption() override;
  void Enable(bool enabled) override;
  bool IsEnabled() override;

 private:
  HWND hwnd_;
};

// A progress bar; positions are coalesced on the worker's side.
class WindowProgress : public ProgressPort {
 public:
  explicit WindowProgress(HWND hwnd) : hwnd_(hwnd) {}
  void SetRange(int64_t low, int64_t high) override;
  void SetStep(int64_t step) override;
  void StepIt() override;
  void SetPosition(int64_t position) override;
  void Advance(int64_t delta) override;

 private:
  void Send(std::optional<int32_t> value);

  HWND hwnd_;
  std::mutex mutex_;
  ProgressCoalescer bar_;
};

// The drive tree: the selected item's letter, or the root item.
class DriveTreePort : public DrivePort {
 public:
  DriveTreePort(HWND tree, HTREEITEM root) : tree_(tree), root_(root) {}
  DriveChoice SelectedDrive() override;

 private:
  HWND tree_;
  HTREEITEM root_;
};

// Message boxes owned by the main window (or by none when asked).
class WindowMessages : public MessagePort {
 public:
  explicit WindowMessages(HWND owner) : owner_(owner) {}
  Answer Show(const Message& message) override;

 private:
  HWND owner_;
};

// The shell's folder chooser and "explore".
class ShellFolders : public FolderPort {
 public:
  explicit ShellFolders(HWND owner) : owner_(owner) {}
  bool ChooseFolder(const std::string& title, std::string* path) override;
  void ShowFolder(const std::string& path) override;

 private:
  HWND owner_;
};

class CLoadMFTDlg;

// The wait window, created by the thread that does the work and closed by
// it again.
class WaitWindow : public WaitPort {
 public:
  WaitWindow();
  ~WaitWindow() override;
  void Open(int mode) override;
  void Close() override;

 private:
  std::mutex mutex_;
  std::unique_ptr<CLoadMFTDlg> dialog_;
};

}  // namespace tovane::win32
