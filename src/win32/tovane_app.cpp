// Tovane.exe's entry: one instance at a time, the language of its texts,
// the main window shown modally, and the end of the program when it closes.
// No settings are read or written; TOVANE_LANG may choose the language.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "platform/user_language.h"
#include "platform/wide_win.h"
#include "ui/ui_language.h"
#include "win32/main_dialog.h"

namespace tovane::win32 {

class CTovaneApp {
 public:
  // InitInstance, then ExitInstance: the program's exit code.
  int Run() {
    InitInstance();
    return ExitInstance();
  }

 private:
  bool InitInstance() {
    // Manual reset, not signalled, default security. Only its existence
    // matters: it is never signalled or waited on, and goes away with the
    // process.
    SetLastError(ERROR_SUCCESS);
    m_singleInstance = ScopedHandle(CreateEventW(nullptr, TRUE, FALSE, L"G JWJW VAJCR, OBHIJS"));
    // A second start ends silently. Any other failure to make the event
    // starts without the guard.
    if (GetLastError() == ERROR_ALREADY_EXISTS) return false;

    // Once, before any window: every text after this is in one language.
    SetUiLanguage(WindowLanguage(ProcessEnvironment, UserInterfaceIsJapanese()));

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The shell's icons and the folder chooser are COM objects.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
      MainDialog dialog;
      dialog.DoModal(nullptr);
      // The window is gone. A worker still running is asked to stop; one
      // that does not end soon (it may wait in a box of its own) ends with
      // the process, as it always has, instead of keeping it alive.
      if (!dialog.StopWorker(3000)) ExitProcess(0);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return false;
  }

  int ExitInstance() { return 0; }

  ScopedHandle m_singleInstance;
};

}  // namespace tovane::win32

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tovane::win32::CTovaneApp app;
  return app.Run();
}
