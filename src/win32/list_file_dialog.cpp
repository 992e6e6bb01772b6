#include "win32/list_file_dialog.h"

#include <commdlg.h>

#include <string>

#include "platform/wide_win.h"
#include "ui/string_table.h"

namespace tovane::win32 {
namespace {

// A menu item's text as a title: without its access key ("(&V)" in
// Japanese, the "&" of "Sa&ve") and the dots that promise a dialog.
std::wstring TitleOf(std::wstring text) {
  if (const size_t at = text.find(L"(&"); at != std::wstring::npos && at + 3 < text.size() && text[at + 3] == L')')
    text.erase(at, 4);
  std::erase(text, L'&');
  while (!text.empty() && (text.back() == L'.' || text.back() == L' ')) text.pop_back();
  return text;
}

bool Choose(HWND owner, bool save, const std::string& suggested, std::string* path) {
  // The filter is pairs of NUL-ended texts, the last pair followed by one
  // more NUL.
  std::wstring filter = Widen(UiString(kStrListFiles));
  filter.append(1, L'\0').append(L"*.tvscan").append(2, L'\0');
  // Long paths fit: the dialog fails rather than cut one.
  std::wstring buffer = Widen(suggested);
  buffer.resize(32768, L'\0');
  const std::wstring caption = TitleOf(Widen(UiString(save ? kStrSaveList : kStrOpenList)));

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.lpstrTitle = caption.c_str();
  dialog.lpstrDefExt = L"tvscan";
  // The working folder is not the dialog's to change: recovery and the
  // drive tree know nothing of it, but a later relative path would.
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  if (!chosen) return false;
  buffer.resize(wcslen(buffer.c_str()));
  *path = Narrow(buffer);
  return !path->empty();
}

}  // namespace

bool ChooseListToSave(HWND owner, const std::string& suggested, std::string* path) {
  return Choose(owner, true, suggested, path);
}

bool ChooseListToOpen(HWND owner, std::string* path) { return Choose(owner, false, std::string(), path); }

}  // namespace tovane::win32
