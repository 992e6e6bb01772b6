/*
 * Answers every import with kErrNotSupported and touches neither path.
 */
#include "platform/encrypted_import.h"
#include "platform/result_codes.h"

namespace tovane {

Result ImportEncryptedRaw(const std::string&, const std::string&) { return kErrNotSupported; }

}  // namespace tovane
