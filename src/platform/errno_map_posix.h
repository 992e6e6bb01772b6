#pragma once
#include "platform/result_codes.h"

namespace tovane {
// errno → the shared code space of result_codes.h, and back (0 when the code
// has no errno counterpart).
Result CodeFromErrno(int err);
int ErrnoFromCode(int code);
}  // namespace tovane
