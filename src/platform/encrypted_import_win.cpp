#include <windows.h>

#include "platform/encrypted_import.h"
#include "platform/result_codes.h"
#include "platform/wide_win.h"

namespace tovane {
namespace {

using OpenRawFn = DWORD(WINAPI*)(LPCWSTR, ULONG, PVOID*);
using ImportCallbackFn = DWORD(WINAPI*)(PBYTE, PVOID, PULONG);
using WriteRawFn = DWORD(WINAPI*)(ImportCallbackFn, PVOID, PVOID);
using CloseRawFn = VOID(WINAPI*)(PVOID);

constexpr ULONG kCreateForImport = 1;

// The system pulls the raw form through this callback: one read of the
// temporary file per call, 0 bytes at its end.
DWORD WINAPI RawImportCallback(PBYTE buffer, PVOID context, PULONG length) {
  DWORD got = 0;
  if (!ReadFile(static_cast<HANDLE>(context), buffer, *length, &got, nullptr)) return GetLastError();
  *length = got;
  return ERROR_SUCCESS;
}

}  // namespace

Result ImportEncryptedRaw(const std::string& rawPath, const std::string& targetPath) {
  // Looked up at run time: the import exists only where the file system
  // supports encryption.
  HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
  if (!advapi) advapi = LoadLibraryW(L"advapi32.dll");
  if (!advapi) return static_cast<Result>(GetLastError());
  auto openRaw = reinterpret_cast<OpenRawFn>(reinterpret_cast<void*>(GetProcAddress(advapi, "OpenEncryptedFileRawW")));
  auto writeRaw = reinterpret_cast<WriteRawFn>(reinterpret_cast<void*>(GetProcAddress(advapi, "WriteEncryptedFileRaw")));
  auto closeRaw = reinterpret_cast<CloseRawFn>(reinterpret_cast<void*>(GetProcAddress(advapi, "CloseEncryptedFileRaw")));
  if (!openRaw || !writeRaw || !closeRaw) return kErrNotSupported;

  HANDLE raw = CreateFileW(WidePath(rawPath).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (raw == INVALID_HANDLE_VALUE) return static_cast<Result>(GetLastError());
  PVOID context = nullptr;
  DWORD code = openRaw(WidePath(targetPath).c_str(), kCreateForImport, &context);
  if (code == ERROR_SUCCESS) {
    code = writeRaw(RawImportCallback, raw, context);
    closeRaw(context);
  }
  CloseHandle(raw);
  return static_cast<Result>(code);
}

}  // namespace tovane
