#include <windows.h>

#include <string>

#include "platform/system_error.h"
#include "platform/wide_win.h"

namespace tovane {
namespace {

// The system's text in the given language; empty when it has none.
std::wstring MessageText(DWORD code, DWORD language) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
      language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out;
  if (length != 0 && text) out.assign(text, length);
  if (text) LocalFree(text);
  return out;
}

}  // namespace

std::string SystemErrorText(int code) {
  const auto id = static_cast<DWORD>(code);
  std::wstring text = MessageText(id, LANG_USER_DEFAULT);
  // Without a text in the user's language, the system's own search order.
  if (text.empty()) text = MessageText(id, 0);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  if (text.empty()) return "Error " + std::to_string(code);
  return Narrow(text);
}

Result LastSystemError() { return static_cast<Result>(GetLastError()); }

}  // namespace tovane
