#include "ui/message_port.h"

#include "platform/result_codes.h"
#include "platform/system_error.h"
#include "ui/string_table.h"

namespace tovane {

std::string ResultText(Result code) {
  // The program's own codes borrow numbers whose system texts say something
  // else; a user is told what happened instead.
  switch (code) {
    case kResultNoMft: return UiString(kStrResultNoMft);
    case kResultNotThisFs: return UiString(kStrResultNotThisFs);
    case kResultIndexPastMft: return UiString(kStrResultIndexPastMft);
    case kResultRecordUnusable: return UiString(kStrResultRecordUnusable);
    case kResultMftReused: return UiString(kStrResultMftReused);
    case kResultTooFragmented: return UiString(kStrResultTooFragmented);
    case kResultOverflow: return UiString(kStrResultOverflow);
    case kResultValueOutside: return UiString(kStrResultValueOutside);
    case kResultCannotGrow: return UiString(kStrResultCannotGrow);
    case kResultNameTooLong: return UiString(kStrResultNameTooLong);
    case kResultNotMft: return UiString(kStrResultNotMft);
    case kResultUnknownFs: return UiString(kStrResultUnknownFs);
    case kResultFatUnreadable: return UiString(kStrResultFatUnreadable);
    case kResultFatNotWritten: return UiString(kStrResultFatNotWritten);
    case kResultVolumeChanged: return UiString(kStrResultVolumeChanged);
    case kResultVolumeDamaged: return UiString(kStrResultVolumeDamaged);
    case kResultMftUnreadable: return UiString(kStrResultMftUnreadable);
    case kResultScanOutOfMemory: return UiString(kStrResultScanOutOfMemory);
    // A data error: a read failed its check, or data a record names could
    // not be had in full. What could be read has been written.
    case kErrCrc: return UiString(kStrResultDataError);
    default: return SystemErrorText(code);
  }
}

void ShowSystemError(MessagePort& messages, Result code) { messages.Fail(ResultText(code)); }

void ShowSystemErrorWithPrefix(MessagePort& messages, const std::string& prefix, Result code) {
  messages.Fail(prefix + ResultText(code));
}

}  // namespace tovane
