#pragma once
#include <string>

#include "platform/result_codes.h"

namespace tovane {

// Builds an encrypted file at `targetPath` from the raw encrypted-file form
// in `rawPath` (the system's raw import, which only Windows has: the file
// system re-creates the encrypted file from its metadata and cipher text;
// nothing is decrypted). kErrNotSupported where the system has no import.
Result ImportEncryptedRaw(const std::string& rawPath, const std::string& targetPath);

}  // namespace tovane
