#pragma once
#include <string>

#include "platform/result_codes.h"

namespace tovane {

// Renames a file, replacing nothing: kErrAlreadyExists when `to` exists.
Result RenamePath(const std::string& from, const std::string& to);

}  // namespace tovane
