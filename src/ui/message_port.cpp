#include "ui/message_port.h"

#include "platform/result_codes.h"
#include "platform/system_error.h"

namespace tovane {

std::string ResultText(Result code) {
  // The program's own codes borrow numbers whose system texts say something
  // else; a user is told what happened instead.
  switch (code) {
    case kResultNoMft: return "MFTがロードされていません";
    case kResultNotThisFs: return "ボリュームのファイルシステムを認識できません";
    case kResultIndexPastMft: return "レコード番号がMFTの範囲外です";
    case kResultRecordUnusable: return "使用中か、壊れたMFTレコードです";
    case kResultMftReused: return "ロード済みのMFTを再利用しました";
    case kResultTooFragmented: return "MFTが細分化されすぎています";
    case kResultOverflow: return "MFTがあふれました";
    case kResultValueOutside: return "属性の値がMFTレコードの外にあります";
    case kResultCannotGrow: return "メモリを確保できませんでした";
    case kResultNameTooLong: return "名前またはパスが長すぎます";
    case kResultNotMft: return "レコード0が$MFTではありません";
    case kResultUnknownFs: return "ボリュームの先頭からファイルシステムを読み取れませんでした";
    case kResultFatUnreadable: return "FATを読み込めませんでした";
    case kResultFatNotWritten: return "FATを書き込めませんでした";
    case kResultVolumeChanged: return "スキャンした後にボリュームが変わりました。もう一度スキャンしてください";
    case kResultVolumeDamaged: return "ボリュームの管理情報が壊れているため読み取れません";
    // A data error: a read failed its check, or data a record names could
    // not be had in full. What could be read has been written.
    case kErrCrc: return "データエラー: データの一部を読み出せませんでした";
    default: return SystemErrorText(code);
  }
}

void ShowSystemError(MessagePort& messages, Result code) { messages.Fail(ResultText(code)); }

void ShowSystemErrorWithPrefix(MessagePort& messages, const std::string& prefix, Result code) {
  messages.Fail(prefix + ResultText(code));
}

}  // namespace tovane
