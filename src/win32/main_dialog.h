#pragma once
// The main window: drive tree, the three command buttons, the found-entry
// list with its counters, the name filter and two progress bars. It owns the
// commands' shared state (one CTovaneDlg, built on ports that send window
// messages to these controls) and does what is about the window itself:
// start-up, the drive tree, list columns, sorting, renaming, the items of
// the system menu (About, saving the list and opening a saved one), painting
// while minimised, resizing and destroy.

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/main_layout.h"
#include "controls/round_button_style.h"
#include "controls/row_sort.h"
#include "ui/main_window_ports.h"
#include "win32/dialog.h"
#include "win32/round_button.h"

namespace tovane {
class CTovaneDlg;
class FoundListPort;
}

namespace tovane::win32 {

class WindowText;
class WindowButton;
class WindowProgress;
class ListViewPort;
class FoundListView;
class DriveTreePort;
class WindowMessages;
class ShellFolders;
class WaitWindow;

// Process-wide: the system is of the NT family / is Vista or later. Set by
// the main window's start-up and never cleared.
extern bool g_isNt;
extern bool g_isNt6;

class MainDialog : public Dialog {
 public:
  MainDialog();
  ~MainDialog() override;

  // Asks a running worker to stop and waits up to `milliseconds` for it;
  // true when none runs any more.
  bool StopWorker(unsigned milliseconds);

  // The found-entry list as the commands see it, and the commands (the
  // list benchmark fills the session's store and announces the entries as
  // a scan would); null before the window is made.
  FoundListPort* FoundRows();
  CTovaneDlg* Commands() { return commands_.get(); }
  const FoundListView* ListView() const { return listView_.get(); }

 protected:
  bool OnInitDialog() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Enter reaches the default button (Scan) through the dialog manager; an
  // IDOK on its own does nothing.
  void OnOK() override {}

 private:
  void StyleButtons();
  void CreateColumns();
  void CreateDriveRoot();
  void FillDriveTree();
  // The command side (main_dialog_commands.cpp): the shared state on the
  // ports, the three buttons, and the volume closed on destroy.
  void CreateCommands();
  void OnCommandButton(int id);
  void CloseVolume();
  // The system menu's Save list and Open list: a file dialog, then the
  // command on the worker.
  void OnListFile(bool save);
  // The list items can be chosen only while no command runs (and Save list
  // only when there is a scan to save).
  void EnableListItems(HMENU systemMenu);

  bool OnSysCommand(WPARAM id);
  bool OnPaint();
  void OnSize(UINT type, int width, int height);
  void OnDestroy();
  bool OnNotify(const NMHDR& header, LRESULT* result);
  void OnColumnClick(int column);
  void OnListRightClick(POINT point);

  HICON m_hIcon = nullptr;
  HICON m_hIconSmall = nullptr;
  HFONT m_font = nullptr;
  HFONT m_buttonFont = nullptr;
  HTREEITEM m_driveRootItem = nullptr;
  RoundButtonStyle m_styleMain;
  RoundButtonStyle m_styleWipe;
  // Declared after the styles: buttons go first.
  CRoundButton2 m_btnScan;
  CRoundButton2 m_btnRecovery;
  CRoundButton2 m_btnWipe;
  std::unique_ptr<FoundListView> listView_;

  std::unique_ptr<DriveTreePort> drives_;
  std::unique_ptr<ListViewPort> list_;
  std::unique_ptr<WindowButton> scanButton_, recoveryButton_, wipeButton_;
  std::unique_ptr<WindowText> countBox_, filterBox_, position_, total_, separator_;
  std::unique_ptr<WindowProgress> scanProgress_, copyProgress_;
  std::unique_ptr<WindowMessages> messages_;
  std::unique_ptr<ShellFolders> folders_;
  std::unique_ptr<WaitWindow> wait_;
  std::unique_ptr<ContentSearchPort> contentSearch_;
  std::unique_ptr<WindowText> caption_;
  std::unique_ptr<CTovaneDlg> commands_;

  MainLayout layout_;
  SortState sort_;
};

}  // namespace tovane::win32
