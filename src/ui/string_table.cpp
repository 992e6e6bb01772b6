#include "ui/string_table.h"

#include <algorithm>
#include <iterator>

#ifndef TOVANE_NOTICE
#define TOVANE_NOTICE "Copyright (C) 2026 Tovane developers"
#endif
#ifndef TOVANE_SITE_URL
#define TOVANE_SITE_URL "https://www.tovane.jp/"
#endif

namespace tovane {
namespace {

struct Entry {
  int id;
  const char* text;
};

// The user-interface texts, UTF-8, by id; the Win32 front end widens them at
// the edge. 122 and 126 are fixed at build time.
constexpr Entry kStrings[] = {
    {101, "バージョン情報(&A)"},  // About
    {102, "リカバリされるデータと同じドライブだと\nデータが上書きされてうまくリカバリ出来ない場合があります。\nそれでもいいですか?"},  // recovering onto the same drive may overwrite the data so that it cannot be recovered; continue anyway?
    {103, "スキャン(&S)"},  // Scan
    {104, "リカバリ(&R)"},  // Recovery
    {105, "ファイル名の文字列"},  // text in the file name (filter label)
    {106, "削除ファイル"},  // deleted files (count label)
    {107, "ファイル"},  // file (column title)
    {108, "フォルダ"},  // folder
    {109, "種類"},  // type
    {110, "サイズ"},  // size
    {111, "更新日時"},  // date modified
    {112, "属性"},  // attributes
    {113, "ドライブ"},  // drives (tree root)
    {114, "停止中です・・・"},  // stopping…
    {115, "キャンセル(&C)"},  // Cancel
    {116, "どこにリカバリするか選んでください"},  // choose where to recover to
    {117, "スキャンするドライブを選んでください"},  // choose the drive to scan
    {118, "リカバリするファイル/フォルダを選んでください"},  // choose the files or folders to recover
    {119, "RootDirectoryを読み込めませんでした"},  // the root directory could not be read
    {120, "Directoryを読み込めませんでした"},  // a directory could not be read
    {121, "バージョン情報"},  // version information (About box caption)
    {122, TOVANE_NOTICE},  // —
    {123, "お待ちください・・・"},  // please wait… (wait dialog caption)
    {124, "MFTをメモリにロードしています"},  // loading the MFT into memory
    {125, "同名のファイルが既に存在します\n上書きしますか?\n"},  // a file of the same name exists; overwrite?
    {126, TOVANE_SITE_URL},  // —
    {127, "<不明>"},  // unknown (path)
    {128, "Update完了! 新バージョンは次回起動時から有効になります"},  // update done; the new version takes effect at the next start
    {129, "インターネット接続失敗! しばらくしてからやり直してください"},  // Internet connection failed; try again later
    {130, "既に最新バージョンです"},  // already the newest version
    {131, "リカバリ完了!\n\n必ずファイルの中身を確かめてください"},  // recovery done; be sure to check the files' contents
    {132, "消去(&W)"},  // Wipe
    {133, "消去するファイル/フォルダを選んでください"},  // choose the files or folders to wipe
    {134, "ファイルは二度とリカバリできなくなります\n\n本当に消去してもよろしいんですね?"},  // the files can never be recovered again; really wipe?
    {135, "目的のファイルは見つかりましたか?\n\n通常スキャンで見つからなくても\n\"空きクラスタスキャン\"で見つかる場合があります。\nでもこれは少し時間がかかります。\nさらに空きクラスタをスキャンしますか?"},  // did you find the file? a free-cluster scan may find what the normal scan did not, but takes a while; scan the free clusters too?
    {137, "MFTが細分化されすぎています!"},  // the MFT is too fragmented
    {139, "MFT領域をメモリに確保できませんでした!"},  // no memory for the MFT
    {140, "ドライブを使用中のため消去できません。\nドライブを使用していると思われるプログラムまたはウィンドウを閉じてから再試行して下さい。"},  // the drive is in use and cannot be wiped; close the programs or windows that may use it and try again
    {141, "目的のファイルは見つかりましたか?\n\n通常スキャンで見つからなくても\n\"完全スキャン\"で見つかる場合があります。\nでもこれは非常に時間がかかります。\n改めて完全スキャンしますか?"},  // did you find the file? a full scan may find what the normal scan did not, but takes very long; run a full scan?
    {142, "Vistaでは安全のためシステムドライブのファイルは消去できません"},  // on Vista, files on the system drive cannot be wiped, for safety
    {143, "管理者として実行してください"},  // please run as administrator
    {144, "完全スキャンを続行するにはいったんリストをクリアしなければなりません。\nここまでのリストからお探しのファイルを探してみてください。\n完全スキャンを続行しますか?"},  // to go on with the full scan the list must be cleared; look for your file in the list so far first; continue the full scan?
    {145, "不明なファイルシステムです!"},  // unknown file system
    {146, "BPBを読み込めませんでした!"},  // the BPB could not be read
    {148, "ファイルを消去しています"},  // wiping files
    {170, "exFATのブート領域が壊れているため、バックアップのブート領域を使って読み込みました"},  // the exFAT boot region is damaged; the backup boot region was used to read the volume
};

}  // namespace

const char* UiStringOrNull(int id) {
  const auto it = std::find_if(std::begin(kStrings), std::end(kStrings), [id](const Entry& e) { return e.id == id; });
  return it == std::end(kStrings) ? nullptr : it->text;
}

std::string UiString(int id) {
  const char* text = UiStringOrNull(id);
  return text ? text : std::string();
}

std::vector<int> UiStringIds() {
  std::vector<int> ids;
  for (const auto& e : kStrings) ids.push_back(e.id);
  return ids;
}

}  // namespace tovane
