#pragma once
// What a scan does with the answer to "what is record N": one rule for the
// normal scan and the full scan alike.

#include "platform/result_codes.h"

namespace tovane {

enum class RecordVerdict {
  Use,       // a record to list (if it passes the listing rules)
  PassOver,  // not a record, in use, or damaged: the next one may be fine
  End,       // no record at that index: the records (or the unit) end here
  Failure,   // the question itself failed (a read): the scan decides
};

inline RecordVerdict JudgeRecordResult(Result code) {
  switch (code) {
    case kOk: return RecordVerdict::Use;
    case kResultIndexPastMft:
    case kErrInvalidParameter: return RecordVerdict::End;
    case kResultRecordUnusable:
    case kResultNameTooLong:
    case kResultValueOutside: return RecordVerdict::PassOver;
    default: return RecordVerdict::Failure;
  }
}

}  // namespace tovane
