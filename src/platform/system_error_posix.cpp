/*
 * Translates between errno values and the shared result codes through one table, kPairs, searched
 * from the top in both directions. Errors go in through CodeFromErrno; SystemErrorText goes back
 * through ErrnoFromCode to borrow strerror's wording. Since some errno values share a code, the
 * way back can yield a different errno than the one that came in.
 */
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/errno_map_posix.h"
#include "platform/result_codes.h"
#include "platform/system_error.h"

namespace tovane {
namespace {

struct ErrnoPair {
  int err;
  Result code;
};

// errno values whose meaning has a Windows counterpart. The first pair for a
// code is the one used to turn it back into a text.
constexpr ErrnoPair kPairs[] = {
    {ENOENT, kErrFileNotFound},   {ENOTDIR, kErrPathNotFound},
    {EACCES, kErrAccessDenied},   {EPERM, kErrAccessDenied},
    {EBADF, kErrInvalidHandle},   {ENOMEM, kErrOutOfMemory},
    {EROFS, kErrWriteProtect},    {ENODEV, kErrNotReady},
    {ENXIO, kErrNotReady},        {EIO, kErrReadFault},
    {ETXTBSY, kErrSharingViolation}, {EWOULDBLOCK, kErrLockViolation},
    {EOPNOTSUPP, kErrNotSupported}, {ENOTTY, kErrNotSupported},
    {EEXIST, kErrAlreadyExists},  {EINVAL, kErrInvalidParameter},
    {ENOSPC, kErrDiskFull},       {EFBIG, kErrDiskFull},
    {EDQUOT, kErrDiskFull},       {EILSEQ, kErrInvalidName},
    {ENOTEMPTY, kErrDirNotEmpty}, {EBUSY, kErrBusy},
    {ENAMETOOLONG, kErrFilenameTooLong}, {EISDIR, kErrDirectory},
    {ESPIPE, kErrNegativeSeek},   {EOVERFLOW, kErrNegativeSeek},
};

}  // namespace

Result CodeFromErrno(int err) {
  if (err == 0) return kOk;
  for (const auto& p : kPairs)
    if (p.err == err) return p.code;
  // An errno without a pair still counts as a failure and cannot be mistaken for kOk.
  return kErrGenFailure;
}

// EPERM goes in as kErrAccessDenied but comes back as EACCES, the earlier pair; 0 means no pair.
int ErrnoFromCode(int code) {
  for (const auto& p : kPairs)
    if (p.code == code) return p.err;
  return 0;
}

Result LastSystemError() { return CodeFromErrno(errno); }

std::string SystemErrorText(int code) {
  switch (code) {
    case kOk: return "The operation completed successfully.";
    case kErrHandleEof: return "Reached the end of the file.";
    case kErrReadFault: return "The system cannot read from the specified device.";
    case kErrWriteFault: return "The system cannot write to the specified device.";
    case kErrGenFailure: return "A device attached to the system is not functioning.";
    case kErrFileExists: return "The file exists.";
    default: break;
  }
  // A code without a pair, such as kResultNoMft (12), ends as "Error 12"; handing the code itself
  // to strerror would describe an unrelated errno.
  if (const int err = ErrnoFromCode(code)) return std::strerror(err);
  return "Error " + std::to_string(code);
}

}  // namespace tovane
