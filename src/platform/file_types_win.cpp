#include <windows.h>
#include <shellapi.h>

#include "platform/file_types.h"
#include "platform/wide_win.h"

namespace tovane {
namespace {

// With SHGFI_USEFILEATTRIBUTES the shell answers from the name and the
// attributes alone, touching no file, and needs no COM on the thread.
bool AskShell(const std::wstring& name, DWORD attributes, FileTypeInfo* info) {
  // The shell takes at most MAX_PATH characters here.
  if (name.size() >= MAX_PATH) return false;
  SHFILEINFOW sfi{};
  const DWORD_PTR imageList =
      SHGetFileInfoW(name.c_str(), attributes, &sfi, sizeof sfi,
                     SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  if (imageList == 0) return false;
  sfi.szTypeName[sizeof sfi.szTypeName / sizeof sfi.szTypeName[0] - 1] = L'\0';
  info->iconIndex = sfi.iIcon;
  info->typeName = Narrow(sfi.szTypeName);
  return !info->typeName.empty();
}

}  // namespace

bool AskFileType(const std::string& extension, FileTypeInfo* info) {
  return AskShell(L"file" + Widen(extension), FILE_ATTRIBUTE_NORMAL, info);
}

bool AskExtensionKnown(const std::string& extension) {
  if (extension.empty()) return false;
  // An extension a program has claimed has its key under HKEY_CLASSES_ROOT.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Widen(extension).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool LookupFolderType(FileTypeInfo* info) { return AskShell(L"dummy", FILE_ATTRIBUTE_DIRECTORY, info); }

}  // namespace tovane
