// The main window's command side: the commands' shared state built on the
// window's controls, the three command buttons, and the list saved to a
// file and opened again.

#include <chrono>
#include <thread>

#include "app/tovane_dlg.h"
#include "session/type_lookup.h"
#include "win32/content_dialog.h"
#include "win32/list_file_dialog.h"
#include "win32/main_dialog.h"
#include "win32/resource.h"
#include "win32/wait_dialog.h"
#include "win32/window_ports.h"

namespace tovane::win32 {

MainDialog::MainDialog()
    : Dialog(IDD_TOVANE_DIALOG), m_styleMain(ButtonFaceRgb()), m_styleWipe(ButtonFaceRgb()) {
  m_hIcon = static_cast<HICON>(LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  m_hIconSmall = static_cast<HICON>(LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
}

MainDialog::~MainDialog() {
  commands_.reset();
  if (m_font) DeleteObject(m_font);
  if (m_hIcon) DestroyIcon(m_hIcon);
  if (m_hIconSmall) DestroyIcon(m_hIconSmall);
}

void MainDialog::CreateCommands() {
  drives_ = std::make_unique<DriveTreePort>(Item(IDC_DRIVE_TREE), m_driveRootItem);
  listView_ = std::make_unique<FoundListView>();
  listView_->Bind(hwnd(), IDC_FOUND_LIST);
  list_ = std::make_unique<ListViewPort>(*listView_);
  scanButton_ = std::make_unique<WindowButton>(Item(IDC_SCAN));
  recoveryButton_ = std::make_unique<WindowButton>(Item(IDC_RECOVERY));
  wipeButton_ = std::make_unique<WindowButton>(Item(IDC_WIPE));
  countBox_ = std::make_unique<WindowText>(Item(IDC_COUNT));
  filterBox_ = std::make_unique<WindowText>(Item(IDC_FILTER));
  position_ = std::make_unique<WindowText>(Item(IDC_POSITION));
  total_ = std::make_unique<WindowText>(Item(IDC_TOTAL));
  separator_ = std::make_unique<WindowText>(Item(IDC_SEPARATOR));
  scanProgress_ = std::make_unique<WindowProgress>(Item(IDC_SCAN_PROGRESS));
  copyProgress_ = std::make_unique<WindowProgress>(Item(IDC_COPY_PROGRESS));
  messages_ = std::make_unique<WindowMessages>(hwnd());
  folders_ = std::make_unique<ShellFolders>(hwnd());
  wait_ = std::make_unique<WaitWindow>();
  contentSearch_ = std::make_unique<WindowContentSearch>(hwnd());
  caption_ = std::make_unique<WindowText>(hwnd());

  MainWindowPorts ports;
  ports.drives = drives_.get();
  ports.list = list_.get();
  ports.scanButton = scanButton_.get();
  ports.recoveryButton = recoveryButton_.get();
  ports.wipeButton = wipeButton_.get();
  ports.countBox = countBox_.get();
  ports.filterBox = filterBox_.get();
  ports.scanProgress = scanProgress_.get();
  ports.copyProgress = copyProgress_.get();
  ports.position = position_.get();
  ports.total = total_.get();
  ports.separator = separator_.get();
  ports.messages = messages_.get();
  ports.folders = folders_.get();
  ports.wait = wait_.get();
  ports.contentSearch = contentSearch_.get();
  ports.caption = caption_.get();
  commands_ = std::make_unique<CTovaneDlg>(ports);
  listView_->AcceptRenames(commands_->GetSession().Store());
  // The folder entries' icon and type, asked once here rather than by the
  // first scan's worker.
  TypeLookup::ForFolder();
}

void MainDialog::OnCommandButton(int id) {
  if (!commands_) return;
  switch (id) {
    case IDC_SCAN:
      commands_->OnScanButton();
      break;
    case IDC_RECOVERY:
      commands_->OnRecoveryButton();
      break;
    case IDC_WIPE:
      commands_->OnWipeButton();
      break;
    default:
      break;
  }
}

void MainDialog::CloseVolume() {
  // A worker still running may be reading through the handle; it is closed
  // with the process then.
  if (commands_) commands_->CloseVolume();
}

FoundListPort* MainDialog::FoundRows() { return list_.get(); }

void MainDialog::EnableListItems(HMENU systemMenu) {
  const bool idle = commands_ && !commands_->WorkerActive() && !commands_->CommandActive();
  // A scan that opened its volume can be saved, though it found nothing.
  const bool saved = idle && commands_->GetSession().Engine() != nullptr;
  EnableMenuItem(systemMenu, IDM_SAVELIST, MF_BYCOMMAND | (saved ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(systemMenu, IDM_OPENLIST, MF_BYCOMMAND | (idle ? MF_ENABLED : MF_GRAYED));
}

void MainDialog::OnListFile(bool save) {
  // The items are greyed while a command runs, but a system command can
  // come without the menu.
  if (!commands_ || commands_->WorkerActive() || commands_->CommandActive()) return;
  std::string path;
  if (save) {
    // The drive's letter as the name offered: "C.tvscan".
    const std::string root = commands_->GetSession().Store().Volume().driveRoot;
    const std::string suggested = root.empty() ? std::string() : root.substr(0, 1) + ".tvscan";
    if (ChooseListToSave(hwnd(), suggested, &path)) commands_->OnSaveList(path);
  } else if (ChooseListToOpen(hwnd(), &path)) {
    commands_->OnOpenList(path);
  }
}

bool MainDialog::StopWorker(unsigned milliseconds) {
  if (!commands_) return true;
  commands_->RequestStop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const auto busy = [this] { return commands_->WorkerActive() || commands_->CommandActive(); };
  while (busy() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return !busy();
}

}  // namespace tovane::win32
