#include <windows.h>
#include <shellapi.h>

#include <map>
#include <mutex>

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

bool LookupFileType(const std::string& extension, FileTypeInfo* info) {
  // A scan asks for the same extensions over and over; the shell's answer
  // for one does not change while the program runs.
  static std::mutex mutex;
  static std::map<std::string, FileTypeInfo> cache;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(extension); it != cache.end()) {
    *info = it->second;
    return true;
  }
  FileTypeInfo found;
  if (!AskShell(L"file" + Widen(extension), FILE_ATTRIBUTE_NORMAL, &found)) return false;
  cache.emplace(extension, found);
  *info = found;
  return true;
}

bool LookupFolderType(FileTypeInfo* info) { return AskShell(L"dummy", FILE_ATTRIBUTE_DIRECTORY, info); }

}  // namespace tovane
