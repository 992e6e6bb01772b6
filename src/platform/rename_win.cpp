/*
 * Moves a file with the Windows API and returns a failure as a Result.
 */
#include <windows.h>

#include "platform/rename.h"
#include "platform/result_codes.h"
#include "platform/wide_win.h"

namespace tovane {

Result RenamePath(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING, an existing target fails the call.
  if (!MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_COPY_ALLOWED)) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_EXISTS ? kErrAlreadyExists : static_cast<Result>(code);
  }
  return kOk;
}

}  // namespace tovane
