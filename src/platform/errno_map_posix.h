#pragma once
namespace tovane {
// errno → the shared code space of result_codes.h, and back (0 when the code
// has no errno counterpart).
int CodeFromErrno(int err);
int ErrnoFromCode(int code);
}  // namespace tovane
