#include <unistd.h>

#include <cerrno>

#include "platform/errno_map_posix.h"
#include "platform/rename.h"
#include "platform/result_codes.h"

namespace tovane {

Result RenamePath(const std::string& from, const std::string& to) {
  // A hard link fails when `to` exists, so nothing is ever replaced.
  if (link(from.c_str(), to.c_str()) != 0) return CodeFromErrno(errno);
  if (unlink(from.c_str()) != 0) return CodeFromErrno(errno);
  return kOk;
}

}  // namespace tovane
