#pragma once
#include <string>

namespace tovane {

// Renames a file, replacing nothing: kErrAlreadyExists when `to` exists.
int RenamePath(const std::string& from, const std::string& to);

}  // namespace tovane
