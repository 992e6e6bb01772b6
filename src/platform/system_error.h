#pragma once
#include <string>

#include "platform/result_codes.h"

namespace tovane {

// The system's message text for a result code (see result_codes.h), in the
// user's language where the system has one, UTF-8, without a trailing line
// break. Codes the system has no text for get a short text of our own.
std::string SystemErrorText(int code);

// The calling thread's last system error, as a code of result_codes.h.
Result LastSystemError();

}  // namespace tovane
