/*
 * Hands out the program's user-interface texts by number, in Japanese or English. A lookup by
 * number alone takes the language from one shared atomic, picks that language's constant table and
 * searches it from the front; the variants ending in "In" take the language from the caller
 * instead. A number the table lacks comes back as a null pointer from the pointer lookups and as
 * an empty string from those returning std::string. UiFormat builds on the string lookup and puts
 * arguments in place of the markers. UiStringIds and UiPlaceholders expose what the tables and
 * texts contain, so the two languages can be compared. The language is the only state that
 * changes, so it has to be set before the first text is fetched if that text is not to be
 * Japanese.
 */
#include "ui/string_table.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#ifndef TOVANE_NOTICE
// Used only when the build has not defined the macro already. A build that defines it must pass a
// quoted string literal, because the value becomes a const char* inside constexpr tables; a bare
// word would not compile. Both languages show the same value, so it cannot be translated here.
#define TOVANE_NOTICE "Copyright (C) 2026 Tovane developers"
#endif
#ifndef TOVANE_SITE_URL
// The same rule as for the notice: a definition from the build wins, and it must be a string
// literal. The guard has to come before the tables, since the macro is expanded where entry 126 is
// written in each of them.
#define TOVANE_SITE_URL "https://www.tovane.jp/"
#endif

namespace tovane {
namespace {

// One row of a language table. It stays a plain aggregate of constants so that the tables can be
// constexpr: they are ready before any code runs, even the constructors of other global objects,
// and need no locking because nothing writes to them.
struct Entry {
  // The key callers ask by. The numbers have gaps (135 is followed by 137, 146 by 148), so a
  // number can't serve as an index into the table. It should occur once per table: with a
  // duplicate, the search would stop at the first and the second text would never be shown.
  int id;
  // Points at a string literal, which lives as long as the program, so the pointer may be kept and
  // must not be freed. The markers in a text are filled by position, so both languages need the
  // same number of them in the same order of meaning: text 322 has the row asked for first and the
  // number of rows second in either language.
  const char* text;
};

// The user-interface texts, UTF-8, by id; the Win32 front end widens them at
// the edge. 122 and 126 are fixed at build time. Texts with "%s" are filled
// by UiFormat; texts that end or start with ": " get a name appended or put
// in front where they are shown.
constexpr Entry kJapanese[] = {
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
    {149, "MFTがロードされていません"},
    {150, "ボリュームのファイルシステムを認識できません"},
    {151, "レコード番号がMFTの範囲外です"},
    {152, "使用中か、壊れたMFTレコードです"},
    {153, "ロード済みのMFTを再利用しました"},
    {154, "MFTが細分化されすぎています"},
    {155, "MFTがあふれました"},
    {156, "属性の値がMFTレコードの外にあります"},
    {157, "メモリを確保できませんでした"},
    {158, "名前またはパスが長すぎます"},
    {159, "レコード0が$MFTではありません"},
    {160, "データエラー: データの一部を読み出せませんでした"},
    {161, ": 暗号化されたファイルです。この環境では復号用の形式に戻せないため、EFS の生データ形式のまま保存しました: "},
    {162, ": 名前付きストリームを書き込めませんでした: "},
    {163, "最新バージョンにUpdateしますか?"},
    {164, "ファイル名の変更"},
    {165, "おまけ"},
    {166, "Update Check"},
    {167, "ボリュームの先頭からファイルシステムを読み取れませんでした"},
    {168, "FATを読み込めませんでした"},
    {169, "FATを書き込めませんでした"},
    {170, "exFATのブート領域が壊れているため、バックアップのブート領域を使って読み込みました"},
    {171, "スキャンした後にボリュームが変わりました。もう一度スキャンしてください"},
    {172, "ボリュームの管理情報が壊れているため読み取れません"},
    {173, "%s（エントリ破損）"},
    {174, "%s（データ位置は推定）"},
    {175, "次のファイルはFATチェーンが残っていなかったため、先頭のクラスタに続く空きクラスタを順に読んで復元しました。"
          "中身が元のファイルと違う場合があります（全 %s 個）:\n%s"},
    {176, "%s\n\nこのエントリはスキャンの後に使用中のファイルのものになったか、もうボリュームにありません。"
          "何も書き込んでいません。もう一度スキャンしてください"},
    {300, "使い方: tovane COMMAND SOURCE [options]\n\n"
          "コマンド:\n"
          "  scan     ボリュームの削除されたファイルとフォルダを一覧にします\n"
          "  show     選んだ行についてわかることをすべて示します (クラスタとそれを使っているファイル)\n"
          "  traces   ボリュームがエントリとは別に残すファイルの痕跡を一覧にします (NTFS の変更ジャーナル)\n"
          "  recover  選んだ行をフォルダにリカバリします\n"
          "  wipe     選んだ行を二度とリカバリできないように消去します\n"
          "  volumes  ディスクのパーティションとそのファイルシステムを一覧にします\n\n"
          "SOURCE にはディスク全体やディスクのイメージも指定できます: 読めるボリュームが 1 つだけなら\n"
          "それを使い、複数あるときは --partition N で選びます。\n"
          "詳しくは `tovane COMMAND --help` をご覧ください。\n"},
    {301, "  SOURCE           ボリュームまたはディスク全体: イメージファイルまたはブロックデバイス\n"
          "                   (Windows ではドライブ D: やディスク \\\\.\\PhysicalDrive1 も可)\n"
          "  --filter TEXT    名前に TEXT を含むものだけを一覧にします (大文字と小文字は区別しません)\n"
          "  --deep           時間のかかるスキャンも行います: NTFS ボリュームでは完全スキャン、\n"
          "                   FAT と exFAT のボリュームでは空きクラスタスキャン\n"
          "  --carve          そのあと空き領域を中身から探します (写真、動画、文書: 名前の残っていないファイル)。\n"
          "                   ファイルシステムが読めないときは SOURCE 全体を探します\n"
          "  --min-size BYTES --carve: これより小さいファイルは除きます (K、M、G も可。既定 0)\n"
          "  --min-pixels N   --carve: 長辺が N 画素より小さい画像は除きます (既定 300)\n"
          "  --drive LETTER   フォルダの欄に表示するドライブ文字 (既定は X、ドライブならそのドライブ)\n"
          "  --partition N    ディスクの SOURCE のパーティション N のボリューム (`tovane volumes` を参照)\n"
          "  --offset BYTES   SOURCE の先頭から BYTES バイトの位置で始まるボリューム\n"
          "  --lang ja|en     メッセージの言語 (既定では TOVANE_LANG、次に LC_ALL、\n"
          "                   LC_MESSAGES、LANG の順に決まります)\n"},
    {302, "使い方: tovane scan SOURCE [--partition N | --offset BYTES] [--filter TEXT] [--deep] [--drive LETTER]\n"
          "                   [--format table|tsv|json] [--recoverable] [--save FILE]\n\n"
          "FAT、exFAT または NTFS ボリュームの削除されたファイルとフォルダを、番号付きの行で 1 件ずつ一覧にします。\n"
          "状態の列は、データが今も残っているか (良好)、一部またはすべてが別のファイルに上書きされたかを示します。\n\n"
          "%s"
          "  --format FORMAT  table (既定、人が読む表)、tsv または json (一覧のすべての列)\n"
          "  --recoverable    データがすべて上書きされた行を除きます (ほかの行の番号は変わりません)\n"
          "  --save FILE      見つかった行をボリュームの識別情報とともに FILE に保存します\n"
          "                   (recover、wipe、show の --scan FILE で、スキャンし直さずに使えます)\n"},
    {303, "使い方: tovane recover SOURCE --to DIR [--partition N | --offset BYTES] [--filter TEXT] [--deep]\n"
          "                      [--drive LETTER] (--rows LIST | --all) [--recoverable] [--yes] [--manifest FILE]\n"
          "                      [--scan FILE]\n\n"
          "`tovane scan` と同じようにスキャンし (--scan FILE なら保存したスキャンを使い)、選んだ行を DIR にリカバリします。\n\n"
          "%s"
          "  --to DIR         リカバリ先のフォルダ (別のドライブにしてください)\n"
          "  --rows LIST      `scan` が付けた行番号: 3,5,10-20\n"
          "  --all            すべての行\n"
          "  --recoverable    データがすべて上書きされた行はリカバリしません\n"
          "  --yes            すべての質問に OK と答えます\n"
          "  --manifest FILE  リカバリしたファイルごとに TSV の行を書きます (行、元、出力先、サイズ、SHA-256、状態)\n"
          "  --scan FILE      スキャンせずに `scan --save FILE` で保存した行を使います\n"},
    {304, "使い方: tovane wipe SOURCE [--partition N | --offset BYTES] [--filter TEXT] [--deep] [--drive LETTER]\n"
          "                   --rows LIST [--yes] [--scan FILE]\n\n"
          "`tovane scan` と同じようにスキャンし (--scan FILE なら保存したスキャンを使い)、選んだ行の痕跡を\n"
          "二度とリカバリできないように消去します。\n"
          "SOURCE に書き込むのはこのコマンドだけです。\n\n"
          "%s"
          "  --rows LIST      `scan` が付けた行番号: 3,5,10-20\n"
          "  --yes            確認に OK と答えます\n"
          "  --scan FILE      スキャンせずに `scan --save FILE` で保存した行を使います\n"},
    {305, "コマンドがありません"},
    {306, "不明なコマンドです: %s"},
    {307, "%s には値が必要です"},
    {308, "--drive にはドライブ文字を 1 文字で指定してください"},
    {309, "%s には使えないオプションです: %s"},
    {310, "SOURCE が複数あります: %s"},
    {311, "SOURCE がありません"},
    {312, "不明な形式です: %s"},
    {313, "recover には --to DIR が必要です"},
    {314, "recover には --rows LIST か --all のどちらかが必要です"},
    {315, "wipe には --rows LIST が必要です"},
    {316, "行の指定が正しくありません: \"%s\" (行番号は 1 から: 3,5,10-20)"},
    {317, "行の範囲が大きすぎます: %s"},
    {318, "--lang には ja か en を指定してください"},
    {319, "%s を作成できません: %s"},
    {320, "%s に書き込めません"},
    {321, "%s にリカバリしました"},
    {322, "%s 行目はありません: スキャンで見つかったのは %s 行です"},
    {323, "スキャン"},
    {324, "コピー"},
    {325, "エラー: "},
    {326, "警告: "},
    {327, "  -> OK (--deep)"},
    {328, "  -> キャンセル (--deep なし)"},
    {329, "  -> OK (--yes)"},
    {330, "  -> キャンセル (尋ねる端末がありません。--yes なら OK と答えます)"},
    {331, "  OK または キャンセル? [o/c] "},
    {332, "使い方: tovane volumes SOURCE [--format table|tsv|json]\n\n"
          "ディスクまたはディスクのイメージのボリュームを一覧にします: パーティション (MBR または GPT) ごとに\n"
          "開始位置とサイズ (バイト)、パーティションの種類、ファイルシステム、ラベル。SOURCE が\n"
          "ボリュームそのものなら、そのボリューム。パーティションテーブルの傷みは stderr に書きます。\n\n"
          "  SOURCE           ディスクのイメージ、ディスク (/dev/sdb; Windows では \\\\.\\PhysicalDrive1) またはボリューム\n"
          "  --format FORMAT  table (既定)、tsv または json (キーは index, start, size, type,\n"
          "                   filesystem, label)\n"},
    {333, "--partition と --offset の両方でボリュームを指定しています: どちらか 1 つにしてください"},
    {334, "--partition には `tovane volumes` が付けた 1 からのパーティション番号を指定してください"},
    {335, "--offset には 512 の倍数のバイト位置を指定してください"},
    {336, "開始位置"},
    {337, "サイズ"},
    {338, "種類"},
    {339, "ファイルシステム"},
    {340, "ラベル"},
    {341, "%s バイト"},
    {342, "空"},
    {343, "不明"},
    {344, "シグネチャなし"},
    {345, "ヘッダーのサイズが不正"},
    {346, "ヘッダーの CRC が不一致"},
    {347, "ヘッダーに記録された自身の LBA が違う"},
    {348, "エントリのサイズ、数または位置が範囲外"},
    {349, "エントリを読み込めない"},
    {350, "エントリの CRC が不一致"},
    {351, "読み込めない"},
    {352, "正常"},
    {353, "GPT のプライマリヘッダーが壊れています (%s)。代わりに LBA %s のバックアップヘッダーを読み込みました"},
    {354, "GPT のヘッダーはどちらも使えません (プライマリ: %s、バックアップ: %s)"},
    {355, "保護 MBR がありませんが、GPT が見つかったので読み込みました"},
    {356, "論理パーティションの連鎖が LBA %s に戻ってループしています。そこまでを読み込みました"},
    {357, "論理パーティションの連鎖が %s 個のブートレコードを超えて続いています。残りは読み込んでいません"},
    {358, "論理パーティションの連鎖が LBA %s で途切れています (拡張パーティションの外にあるか、読み込めないか、ブートレコードではありません)"},
    {359, "パーティション %s の開始位置がディスクの末尾を超えています"},
    {360, "パーティション %s がディスクの末尾を超えています (エントリ上のサイズは %s バイト)。ディスクの末尾までとして扱います"},
    {361, "パーティションエントリ %s は不正です (終了位置が開始位置より前か、64 ビットで表せる範囲を超えています)。このエントリは除外しました"},
    {362, "パーティション %s と %s が重なっています"},
    {363, "パーティション %s を読み込めません: %s"},
    {364, "パーティション %s のファイルシステムには %s バイトと記録されていますが、パーティションのサイズを超えています"},
    {365, "パーティション %s、%s、%s、開始位置 %s バイト"},
    {366, "%s で tovane が読めるボリュームは 1 つです: %s。これを使います"},
    {367, "%s には複数のボリュームがあります。--partition N で 1 つ選んでください:"},
    {368, "%s には tovane が読めるボリューム (NTFS、FAT、exFAT) がありません:"},
    {369, "%s にはパーティションテーブルがないため、--partition は使えません (--offset BYTES ならどの位置のボリュームも指定できます)"},
    {370, "%s にパーティション %s はありません:"},
    {371, "パーティション %s の開始位置が %s の末尾を超えています"},
    {372, "パーティション %s は %s のため、tovane では読めません"},
    {373, "--offset %s が %s の末尾 (%s バイト) 以降を指しています"},
    {374, "%s を読み込めません: %s"},
    {375, "注意: "},
    {376, "MFTを読み込めませんでした"},
    {377, "このボリュームをスキャンするにはメモリが足りません"},
    {378, "MFTのレコードのうち %s 件を読み込めませんでした。これらのレコードは一覧にありません"},
    {380, "状態"},
    {381, "良好"},
    {382, "一部上書き（%s）"},
    {383, "上書き済み"},
    {384, "不明"},
    {385, "%s（使用中のクラスタを飛ばして推定）"},
    {386, "%s（ボリュームの末尾で途切れ）"},
    {387, "次のファイルはスキャンの時点で一部が別のファイルに上書きされていました。上書きされた部分は元の中身と違います（全 %s 個）:\n%s"},
    {388, "次のファイルはスキャンの時点ですべて別のファイルに上書きされていました。元の中身は残っていません（全 %s 個）:\n%s"},
    {389, "次のファイルは中身がすべてゼロでした。データがもう消えている可能性があります（全 %s 個）:\n%s"},
    {390, "ほか %s 個"},
    {391, "使い方: tovane show SOURCE --rows LIST [--partition N | --offset BYTES] [--filter TEXT] [--deep]\n"
          "                   [--drive LETTER] [--format table|json] [--scan FILE]\n\n"
          "`tovane scan` と同じようにスキャンし (--scan FILE なら保存したスキャンを使い)、選んだ行についてわかることをすべて示します: エントリまたは\n"
          "レコードの項目と日時、ストリームごとのクラスタの範囲、そのうち今使用中の範囲と、それを使っている\n"
          "ファイル (パス)、状態。\n\n"
          "%s"
          "  --rows LIST      `scan` が付けた行番号: 3,5,10-20\n"
          "  --format FORMAT  table (既定、人が読む形) または json\n"
          "  --scan FILE      スキャンせずに `scan --save FILE` で保存した行を使います\n"},
    {392, "show には --rows LIST が必要です"},
    {393, "%s 行目: %s"},
    {394, "レコード番号"},
    {395, "完全スキャンで見つけた位置: クラスタ %s の %s 番目のレコード"},
    {396, "先頭クラスタ"},
    {397, "作成日時"},
    {398, "MFT 変更日時"},
    {399, "アクセス日時"},
    {400, "ストリーム %s: %s バイト"},
    {401, "削除データの並び (推定): %s バイト"},
    {402, "レコード内に常駐 (上書きされることはありません)"},
    {403, "クラスタ %s〜%s (%s 個): "},
    {404, "空き"},
    {405, "%s 個が使用中"},
    {406, "%s 個: %s"},
    {407, "%s 個: 使用中のファイルが見つかりません"},
    {408, "クラスタなし"},
    // Folders, volumes and the command line's words of a session.
    {409, "<以前のボリューム>"},
    {411, "%s のボリュームです。Tovane が読めるのは FAT、exFAT、NTFS のボリュームです。"},
    {412, "このボリュームは複数のファイルシステム (%s) に見えます。どれか決められないため読みません。"},
    {413, "%s を開けません: %s"},
    {414, "ボリュームでもディスクイメージでもありません: %s"},
    {415, "空のファイル"},
    {416, "フルスキャン (--deep) でさらにファイルが見つかる場合があります"},
    {417, "空きクラスタのスキャン (--deep) でさらにファイルが見つかる場合があります"},
    {418, "リカバリするものはありません"},
    {419, "%s を読めません: %s"},
    {420, "未知のファイルシステム"},
    {421, "保存したリスト %s を読めません: %s"},
    {422, "%s は Tovane が保存したリストではないか、壊れています。"},
    {423, "このボリュームはリストを保存したときのボリュームと違います (サイズ、シリアル番号、ブートセクタのどれかが違います)。もう一度スキャンしてください。"},
    {424, "ゼロばかりです"},
    {425, "イメージファイルでもブロックデバイスでもありません"},
    {426, "--scan は保存したスキャンの行をそのまま使います。--filter と --deep はリストを保存するスキャンに付けてください"},
    {427, "LBA %s の拡張ブートレコードは、1 番目のスロットに論理パーティション、2 番目にリンクという通常の配置ではありません。すべてのスロットを読みました"},
    // The system menu's list items and the file dialogs' filter.
    {430, "リストの保存(&V)..."},
    {431, "リストを開く(&O)..."},
    {432, "Tovane のリスト (*.tvscan)"},
    // The content search (480-529).
    {480, "<内容から検出>"},
    {481, "%s (途中で壊れています)"},
    {482, "ファイルシステムに名前の残っていないファイルを、空き領域の中身から探しますか？\n"
          "写真、動画、文書などが見つかることがあります。\n\n"
          "読む量: %s\n所要時間の目安: %s"},
    {483, "このドライブには Tovane が読めるファイルシステムがありません。\n"
          "ドライブ全体の中身からファイル (写真、動画、文書など) を探しますか？\n\n"
          "読む量: %s\n所要時間の目安: %s"},
    {484, "内容からの検索 (--carve) でさらにファイルが見つかる場合があります"},
    {485, "読めるファイルシステムがありません: SOURCE 全体を内容から探します"},
    {486, "内容"},
    {487, "%s / %s  %s/秒  残り %s"},
    {488, "約 %s 秒"},
    {489, "約 %s 分"},
    {490, "約 %s 時間 %s 分"},
    {491, "内容"},
    {492, "画素数"},
    {493, "カメラ"},
    {494, "長さ"},
    {495, "位置"},
    {496, "バイト %s から %s バイト"},
    {497, "--min-size にはバイト数を指定してください (K、M、G も可)"},
    {498, "--min-pixels には画素数を指定してください"},
    {499, "内容から検索"},
    {500, "次より小さい画像は除く (長辺の画素数):"},
    {501, "次より小さいファイルは除く (KB):"},
    {502, "ファイルシステムが読めないため、内容からの検索 (--carve) でだけファイルを探せます"},
    {503, "内容から見つけたバイトの範囲: %s バイト"},
    {530, "削除日時"},
    {531, "ごみ箱内の場所"},
    {532, "使い方: tovane traces SOURCE [--partition N | --offset BYTES] [--drive LETTER] [--format table|tsv|json]\n\n"
          "ボリュームがエントリとは別に残しているファイルの痕跡を一覧にします: NTFS の変更ジャーナル\n"
          "($Extend\\$UsnJrnl:$J) に記録された作成、名前の変更、削除を、時刻、名前、たどれる限りのフォルダ、\n"
          "レコード番号とシーケンス番号、記録場所とともに示し、そのファイルのデータを持つスキャンの行があれば\n"
          "その番号も示します (行番号は `tovane scan` と同じです)。\n\n"
          "%s"
          "  --format FORMAT  table (既定)、tsv、json\n"},
    {533, "このボリュームには Tovane が読める痕跡がありません (NTFS の変更ジャーナル)"},
    {534, "時刻"},
    {535, "出来事"},
    {536, "レコード"},
    {537, "記録場所"},
    {538, "行"},
    {539, "作成"},
    {540, "名前の変更"},
    {541, "削除"},
};

// The same ids in English, in the same order. 122 and 126 are the same
// build-time values in both languages.
constexpr Entry kEnglish[] = {
    {101, "&About Tovane"},
    {102, "The destination is on the same drive as the data to recover.\nThe data may be overwritten so that it cannot be recovered.\nContinue anyway?"},
    {103, "&Scan"},
    {104, "&Recover"},
    {105, "Name contains"},
    {106, "Deleted files"},
    {107, "File"},
    {108, "Folder"},
    {109, "Type"},
    {110, "Size"},
    {111, "Modified"},
    {112, "Attributes"},
    {113, "Drives"},
    {114, "Stopping..."},
    {115, "&Cancel"},
    {116, "Choose the folder to recover into"},
    {117, "Choose the drive to scan"},
    {118, "Choose the files or folders to recover"},
    {119, "Could not read the root directory"},
    {120, "Could not read a directory"},
    {121, "About Tovane"},
    {122, TOVANE_NOTICE},
    {123, "Please wait..."},
    {124, "Loading the MFT into memory"},
    {125, "A file with the same name already exists.\nOverwrite it?\n"},
    {126, TOVANE_SITE_URL},
    {127, "<unknown>"},
    {128, "Update complete. The new version takes effect the next time Tovane starts."},
    {129, "Could not connect to the Internet. Please try again later."},
    {130, "You already have the latest version."},
    {131, "Recovery complete.\n\nBe sure to check the contents of the files."},
    {132, "&Wipe"},
    {133, "Choose the files or folders to wipe"},
    {134, "The files can never be recovered again.\n\nAre you sure you want to wipe them?"},
    {135, "Did you find the file you were looking for?\n\nA file the normal scan does not find\nmay still be found by the \"free cluster scan\".\nIt takes a little while.\nScan the free clusters as well?"},
    {137, "The MFT is too fragmented."},
    {139, "Not enough memory to load the MFT."},
    {140, "The drive is in use and cannot be wiped.\nClose any programs or windows that may be using the drive, then try again."},
    {141, "Did you find the file you were looking for?\n\nA file the normal scan does not find\nmay still be found by the \"full scan\".\nIt takes a very long time.\nRun a full scan now?"},
    {142, "For safety, files on the system drive cannot be wiped on Windows Vista and later."},
    {143, "Please run Tovane as an administrator."},
    {144, "To continue the full scan, the list must be cleared.\nLook for your file in the list found so far first.\nContinue the full scan?"},
    {145, "Unknown file system."},
    {146, "Could not read the BPB."},
    {148, "Wiping files"},
    {149, "The MFT is not loaded."},
    {150, "The volume's file system is not recognised."},
    {151, "The record number is past the end of the MFT."},
    {152, "The MFT record is in use or damaged."},
    {153, "Reused the MFT that was already loaded."},
    {154, "The MFT is too fragmented."},
    {155, "The MFT overflowed."},
    {156, "An attribute's value lies outside its MFT record."},
    {157, "Not enough memory."},
    {158, "The name or path is too long."},
    {159, "Record 0 is not $MFT."},
    {160, "Data error: part of the data could not be read."},
    {161, ": an encrypted file. It cannot be turned back into an encrypted file on this system, so it was saved in raw EFS form: "},
    {162, ": could not write the named streams: "},
    {163, "Update to the latest version?"},
    {164, "Rename"},
    {165, "Extras"},
    {166, "Check for Updates"},
    {167, "No file system could be read at the start of the volume."},
    {168, "Could not read the FAT."},
    {169, "Could not write the FAT."},
    {170, "The exFAT boot region is damaged, so the backup boot region was used to read the volume."},
    {171, "The volume has changed since the scan. Please scan it again."},
    {172, "The volume's own structures are damaged and cannot be read."},
    {173, "%s (entry damaged)"},
    {174, "%s (data location guessed)"},
    {175, "These files had lost their FAT chain, so their data was read from the first cluster on through the free "
          "clusters that follow it. Their contents may differ from the original files (%s in all):\n%s"},
    {176, "%s\n\nThis entry now belongs to a file in use, or is no longer on the volume. Nothing was written for it. "
          "Please scan again."},
    {300, "usage: tovane COMMAND SOURCE [options]\n\n"
          "Commands:\n"
          "  scan     list the deleted files and folders of a volume\n"
          "  show     tell everything known about chosen rows (their clusters and who holds them)\n"
          "  traces   list what the volume keeps of files beside their entries (NTFS's change journal)\n"
          "  recover  recover chosen rows into a folder\n"
          "  wipe     erase chosen rows for good\n"
          "  volumes  list the partitions of a disk and their file systems\n\n"
          "SOURCE may be a whole disk or disk image: one volume Tovane can read is chosen by\n"
          "itself, several need --partition N.\n"
          "`tovane COMMAND --help` tells more.\n"},
    {301, "  SOURCE           a volume or a whole disk: an image file or a block device\n"
          "                   (Windows: also a drive, D:, or a disk, \\\\.\\PhysicalDrive1)\n"
          "  --filter TEXT    list only entries whose name contains TEXT (case ignored)\n"
          "  --deep           also run the slow scan: the full scan of an NTFS volume, the\n"
          "                   free-cluster scan of a FAT or exFAT volume\n"
          "  --carve          then search the free space by content (photos, videos, documents whose\n"
          "                   names are gone); the whole SOURCE where no file system can be read\n"
          "  --min-size BYTES --carve: leave out files smaller than BYTES (K, M, G allowed; default 0)\n"
          "  --min-pixels N   --carve: leave out pictures whose longer side is under N pixels (default 300)\n"
          "  --drive LETTER   drive letter shown in the folder texts (default X, or the drive)\n"
          "  --partition N    the volume of partition N of a disk SOURCE (see `tovane volumes`)\n"
          "  --offset BYTES   the volume that starts BYTES into SOURCE\n"
          "  --lang ja|en     language of the messages (default: TOVANE_LANG, then LC_ALL,\n"
          "                   LC_MESSAGES, LANG)\n"},
    {302, "usage: tovane scan SOURCE [--partition N | --offset BYTES] [--filter TEXT] [--deep] [--drive LETTER]\n"
          "                   [--format table|tsv|json] [--recoverable] [--save FILE]\n\n"
          "Lists the deleted files and folders of a FAT, exFAT or NTFS volume, one numbered row each.\n"
          "The state column tells whether the data is still there (good), or partly or wholly\n"
          "overwritten by other files.\n\n"
          "%s"
          "  --format FORMAT  table (default, for people), tsv or json (every column as listed)\n"
          "  --recoverable    leave out the rows whose data is wholly overwritten (the others keep their numbers)\n"
          "  --save FILE      keep the rows found in FILE with what identifies the volume\n"
          "                   (recover, wipe and show take them with --scan FILE, without scanning again)\n"},
    {303, "usage: tovane recover SOURCE --to DIR [--partition N | --offset BYTES] [--filter TEXT] [--deep]\n"
          "                      [--drive LETTER] (--rows LIST | --all) [--recoverable] [--yes] [--manifest FILE]\n"
          "                      [--scan FILE]\n\n"
          "Scans as `tovane scan` does (or takes a saved scan with --scan FILE) and recovers the chosen rows into DIR.\n\n"
          "%s"
          "  --to DIR         destination folder (better on another drive)\n"
          "  --rows LIST      rows as `scan` numbered them: 3,5,10-20\n"
          "  --all            every row\n"
          "  --recoverable    do not recover the rows whose data is wholly overwritten\n"
          "  --yes            answer OK to every question\n"
          "  --manifest FILE  write a TSV line per recovered file (row, source, output, size, SHA-256, state)\n"
          "  --scan FILE      take the rows `scan --save FILE` kept instead of scanning\n"},
    {304, "usage: tovane wipe SOURCE [--partition N | --offset BYTES] [--filter TEXT] [--deep] [--drive LETTER]\n"
          "                   --rows LIST [--yes] [--scan FILE]\n\n"
          "Scans as `tovane scan` does (or takes a saved scan with --scan FILE) and erases the chosen\n"
          "rows' traces so they can never be recovered. The only command that writes to SOURCE.\n\n"
          "%s"
          "  --rows LIST      rows as `scan` numbered them: 3,5,10-20\n"
          "  --yes            answer OK to the confirmation\n"
          "  --scan FILE      take the rows `scan --save FILE` kept instead of scanning\n"},
    {305, "no command given"},
    {306, "unknown command: %s"},
    {307, "%s needs a value"},
    {308, "--drive wants one letter"},
    {309, "unknown option for %s: %s"},
    {310, "more than one SOURCE: %s"},
    {311, "no SOURCE given"},
    {312, "unknown format: %s"},
    {313, "recover needs --to DIR"},
    {314, "recover needs either --rows LIST or --all"},
    {315, "wipe needs --rows LIST"},
    {316, "bad row list item: \"%s\" (rows count from 1: 3,5,10-20)"},
    {317, "row range too large: %s"},
    {318, "--lang wants ja or en"},
    {319, "cannot create %s: %s"},
    {320, "cannot write %s"},
    {321, "recovered into %s"},
    {322, "row %s does not exist: the scan listed %s rows"},
    {323, "scan"},
    {324, "copy"},
    {325, "error: "},
    {326, "warning: "},
    {327, "  -> OK (--deep)"},
    {328, "  -> Cancel (no --deep)"},
    {329, "  -> OK (--yes)"},
    {330, "  -> Cancel (no terminal to ask; --yes answers OK)"},
    {331, "  OK or Cancel? [o/c] "},
    {332, "usage: tovane volumes SOURCE [--format table|tsv|json]\n\n"
          "Lists the volumes of a disk or disk image: its partitions (MBR or GPT) with their\n"
          "start and size in bytes, partition type, file system and label; for a SOURCE that is\n"
          "a volume itself, that volume. What is damaged in the partition table is told on stderr.\n\n"
          "  SOURCE           a disk image, a disk (/dev/sdb; Windows: \\\\.\\PhysicalDrive1) or a volume\n"
          "  --format FORMAT  table (default), tsv or json (keys index, start, size, type,\n"
          "                   filesystem, label)\n"},
    {333, "--partition and --offset both name the volume: give one of them"},
    {334, "--partition wants a partition number from 1, as `tovane volumes` lists it"},
    {335, "--offset wants a byte offset, a multiple of 512"},
    {336, "start"},
    {337, "size"},
    {338, "type"},
    {339, "file system"},
    {340, "label"},
    {341, "%s bytes"},
    {342, "empty"},
    {343, "unknown"},
    {344, "no signature"},
    {345, "bad header size"},
    {346, "bad header CRC"},
    {347, "it names another LBA as its own"},
    {348, "entry size, count or place out of range"},
    {349, "its entries cannot be read"},
    {350, "bad CRC of its entries"},
    {351, "cannot be read"},
    {352, "sound"},
    {353, "the primary GPT header is damaged (%s); the backup header at LBA %s was read instead"},
    {354, "neither GPT header can be used (primary: %s; backup: %s)"},
    {355, "a GPT was read although no protective MBR announces it"},
    {356, "the chain of logical partitions loops back to LBA %s; it was read up to there"},
    {357, "the chain of logical partitions goes on past %s boot records; the rest was not read"},
    {358, "the chain of logical partitions breaks at LBA %s (outside its extended partition, unreadable, or not a boot record)"},
    {359, "partition %s starts past the end of the disk"},
    {360, "partition %s reaches past the end of the disk (its entry claims %s bytes); it is cut where the disk ends"},
    {361, "partition entry %s is invalid (it ends before it starts, or beyond 64-bit offsets); it is left out"},
    {362, "partitions %s and %s overlap"},
    {363, "partition %s cannot be read: %s"},
    {364, "the file system of partition %s says it spans %s bytes, more than the partition holds"},
    {365, "partition %s, %s, %s at byte %s"},
    {366, "%s holds one volume tovane can read: %s; using it"},
    {367, "%s holds several volumes; choose one with --partition N:"},
    {368, "%s holds no volume tovane can read (NTFS, FAT or exFAT):"},
    {369, "%s has no partition table; --partition needs one (--offset BYTES names a volume anywhere)"},
    {370, "%s has no partition %s:"},
    {371, "partition %s starts past the end of %s"},
    {372, "partition %s holds %s, which tovane cannot read"},
    {373, "--offset %s lies at or past the end of %s (%s bytes)"},
    {374, "cannot read %s: %s"},
    {375, "note: "},
    {376, "The MFT could not be read."},
    {377, "There is not enough memory to scan this volume."},
    {378, "%s records of the MFT could not be read; they are not in the list."},
    {380, "State"},
    {381, "Good"},
    {382, "Partly overwritten (%s)"},
    {383, "Overwritten"},
    {384, "Unknown"},
    {385, "%s (skipped clusters in use, guessed)"},
    {386, "%s (ran into the end of the volume)"},
    {387, "When the volume was scanned, part of these files had been overwritten by other files; those parts differ "
          "from the original contents (%s in all):\n%s"},
    {388, "When the volume was scanned, these files had been wholly overwritten by other files; nothing of their "
          "original contents is left (%s in all):\n%s"},
    {389, "These files came out all zeros; their data may no longer be on the volume (%s in all):\n%s"},
    {390, "and %s more"},
    {391, "usage: tovane show SOURCE --rows LIST [--partition N | --offset BYTES] [--filter TEXT] [--deep]\n"
          "                   [--drive LETTER] [--format table|json] [--scan FILE]\n\n"
          "Scans as `tovane scan` does (or takes a saved scan with --scan FILE) and tells everything known\n"
          "about the chosen rows: the entry's or record's fields and times, each stream's clusters as ranges,\n"
          "which of them are in use now and by which file (its path), and the state.\n\n"
          "%s"
          "  --rows LIST      rows as `scan` numbered them: 3,5,10-20\n"
          "  --format FORMAT  table (default, for people) or json\n"
          "  --scan FILE      take the rows `scan --save FILE` kept instead of scanning\n"},
    {392, "show needs --rows LIST"},
    {393, "Row %s: %s"},
    {394, "Record"},
    {395, "Found by the full scan in cluster %s, record %s there"},
    {396, "First cluster"},
    {397, "Created"},
    {398, "MFT changed"},
    {399, "Accessed"},
    {400, "Stream %s: %s bytes"},
    {401, "Deleted-data sequence (guessed): %s bytes"},
    {402, "resident in the record (never overwritten)"},
    {403, "clusters %s-%s (%s): "},
    {404, "free"},
    {405, "%s in use"},
    {406, "%s by %s"},
    {407, "%s by no file found in use"},
    {408, "no clusters"},
    {409, "<former volume>"},
    {411, "This is a %s volume. Tovane reads FAT, exFAT and NTFS volumes."},
    {412, "This volume looks like more than one file system (%s). Tovane does not guess which, and does not read it."},
    {413, "cannot open %s: %s"},
    {414, "not a volume or disk image: %s"},
    {415, "empty file"},
    {416, "the full scan (--deep) may find more files"},
    {417, "the free-cluster scan (--deep) may find more files"},
    {418, "nothing to recover"},
    {419, "cannot read %s: %s"},
    {420, "unknown file system"},
    {421, "The saved list %s cannot be read: %s"},
    {422, "%s is not a list saved by Tovane, or it is damaged."},
    {423, "This volume is not the one the list was saved from (its size, serial number or boot sector differ). Scan it again."},
    {424, "nothing but zeros"},
    {425, "neither an image file nor a block device"},
    {426, "--scan takes the saved scan's rows as they are; give --filter and --deep to the scan that saves them"},
    {427, "the extended boot record at LBA %s does not hold a logical partition in its first slot and the link in its second; every slot was read"},
    {430, "Sa&ve list..."},
    {431, "&Open list..."},
    {432, "Tovane lists (*.tvscan)"},
    // The content search (480-529).
    {480, "<found by content>"},
    {481, "%s (breaks part-way)"},
    {482, "Search the free space for files by their content?\n"
          "It finds photos, videos and documents whose names are gone.\n\n"
          "To read: %s\nIt takes %s"},
    {483, "No file system Tovane reads was found on this drive.\n"
          "Search the whole drive for files (photos, videos, documents) by their content?\n\n"
          "To read: %s\nIt takes %s"},
    {484, "the content search (--carve) may find more files"},
    {485, "no file system that can be read: searching the whole SOURCE by content"},
    {486, "content"},
    {487, "%s of %s  %s/s  %s left"},
    {488, "about %s seconds"},
    {489, "about %s minutes"},
    {490, "about %s hours %s minutes"},
    {491, "Content"},
    {492, "Pixels"},
    {493, "Camera"},
    {494, "Duration"},
    {495, "Lies at"},
    {496, "byte %s, %s bytes"},
    {497, "--min-size wants a number of bytes (K, M, G allowed)"},
    {498, "--min-pixels wants a number of pixels"},
    {499, "Search by content"},
    {500, "Leave out pictures smaller than (pixels, longer side):"},
    {501, "Leave out files smaller than (KB):"},
    {502, "no file system can be read: only the content search (--carve) can look for files"},
    {503, "Bytes found by content: %s bytes"},
    {530, "Deleted"},
    {531, "In the Recycle Bin as"},
    {532, "usage: tovane traces SOURCE [--partition N | --offset BYTES] [--drive LETTER] [--format table|tsv|json]\n\n"
          "Lists the traces a volume keeps of files beside their entries: the creations, renames and deletions\n"
          "NTFS's change journal ($Extend\\$UsnJrnl:$J) recorded, with their time, name, folder as far as it\n"
          "can be rebuilt, record and sequence number and where each was found, and the row of the scan that\n"
          "holds the file's data where one does (numbered as `tovane scan` numbers them).\n\n"
          "%s"
          "  --format FORMAT  table (default), tsv or json\n"},
    {533, "this volume keeps no traces Tovane can read (NTFS's change journal)"},
    {534, "Time"},
    {535, "Event"},
    {536, "Record"},
    {537, "Found in"},
    {538, "Row"},
    {539, "created"},
    {540, "renamed"},
    {541, "deleted"},
};

// Shared by every lookup that is not told a language. It is atomic so that one thread may switch
// the language while another fetches texts, without a lock and without a data race. Each fetch
// reads it anew, so two texts fetched around a switch may come out in different languages. Until
// SetUiLanguage is called the texts are Japanese.
std::atomic<UiLanguage> g_language{UiLanguage::Japanese};

// Searches the half-open range from begin up to, but not including, end, so both pointers must
// belong to the same table. The cost grows with the position of the entry, since the search is
// linear; in return a table needs no sorting and may have gaps. The result points into the
// literal, not into a copy.
const char* Find(const Entry* begin, const Entry* end, int id) {
  // Stops at the first entry with the number. For 103 it compares 101 and 102, then matches on the
  // third entry; for 136, which neither table has, it walks the whole table and returns end.
  const Entry* it = std::find_if(begin, end, [id](const Entry& e) { return e.id == id; });
  // The comparison with end has to come before the entry is read, because end points one past the
  // last entry and there is nothing there to read. Null tells the caller "no such number", which
  // an empty text could not.
  return it == end ? nullptr : it->text;
}

}  // namespace

// Takes effect for lookups made afterwards. Texts already fetched, whether as strings or as
// pointers, stay in the language they were fetched in, so whatever is on the screen has to be
// given its texts again after a switch.
void SetUiLanguage(UiLanguage language) { g_language = language; }

// Gives the value at this moment; another thread may change it right after. A caller that needs
// several texts in one language can read it once and pass the value to UiStringIn for each of
// them, rather than calling UiString, which reads the setting each time.
UiLanguage CurrentUiLanguage() { return g_language; }

// The lookup that all the others end in. There is no fallback from one language to the other: a
// number found only in the Japanese table gives null when English is asked for. A new text
// therefore has to be added to both tables. The returned pointer stays valid for the whole run.
const char* UiStringOrNullIn(UiLanguage language, int id) {
  // English is tested by name and any other value gets the Japanese table, so a language added to
  // the enum would show Japanese texts until it had a branch here. Each branch passes both ends of
  // one array; mixing the ends of two tables would send the search outside either of them.
  return language == UiLanguage::English ? Find(std::begin(kEnglish), std::end(kEnglish), id)
                                         : Find(std::begin(kJapanese), std::end(kJapanese), id);
}

// For callers that must tell a missing number from an empty text, or that want no copy. The
// language is read from the atomic once, as the argument is passed, so a switch during the search
// can't change the table half-way.
const char* UiStringOrNull(int id) { return UiStringOrNullIn(g_language, id); }

// Returns a copy that the caller owns. A number that is not in the table gives an empty string,
// with no error and no log entry, so a mistyped number shows up as a blank label or an empty
// message; UiStringOrNullIn tells the two cases apart.
std::string UiStringIn(UiLanguage language, int id) {
  // The pointer is kept in a variable because it is needed twice, once for the test and once for
  // the copy; asking again would repeat the linear search.
  const char* text = UiStringOrNullIn(language, id);
  // The test can't be left out: building a std::string from a null pointer is undefined behaviour.
  // The empty std::string in the other arm also sets the type of the whole expression, so the
  // literal is turned into a std::string here.
  return text ? text : std::string();
}

// Markers in the text are returned as they stand: fetched this way, text 306 still contains its
// "%s". Texts with markers go through UiFormat instead, or have their marker dealt with by the
// caller.
std::string UiString(int id) { return UiStringIn(g_language, id); }

// Lists the numbers of one table in table order, gaps left out and duplicates kept. Comparing the
// lists of both languages therefore shows a number that one of them lacks, one entered twice, or
// entries that stand in a different order.
std::vector<int> UiStringIds(UiLanguage language) {
  // Filled by value, so the caller gets a list of its own that it may sort or change without
  // touching the tables.
  std::vector<int> ids;
  // The same choice as in UiStringOrNullIn: English by name, Japanese for anything else. The two
  // must agree, or the numbers listed for a language would not be the ones a lookup in that
  // language can find. A further language has to be added in both places.
  if (language == UiLanguage::English) {
    // Entries are taken as they are written, with no check that the numbers rise or are unique:
    // the list starts 101, 102, 103 and goes from 135 straight to 137.
    for (const auto& e : kEnglish) ids.push_back(e.id);
  } else {
    for (const auto& e : kJapanese) ids.push_back(e.id);
  }
  return ids;
}

// Copies the text from left to right and replaces each "%s" with the next argument. In English,
// 322 with "12" and "9" gives "row 12 does not exist: the scan listed 9 rows". Arguments left over
// are ignored, and a marker without an argument becomes nothing. Only the table's text is searched
// for markers, never the arguments, so a file name that contains "%s" comes out unchanged.
std::string UiFormat(int id, std::initializer_list<std::string_view> args) {
  // Looked up once, so the whole text comes from one table even if the language is switched
  // meanwhile. For an unknown number the text is empty, the loop below does not run, and the
  // result is empty however many arguments were given.
  const std::string text = UiString(id);
  std::string out;
  // Moves forward by one for each marker filled and never goes back, which is what makes the
  // filling positional: a translation can't swap two arguments or use one twice. The arguments are
  // views, so the strings behind them must live until the call returns; temporaries written in the
  // call itself do.
  auto next = args.begin();
  // Goes byte by byte although the texts are UTF-8. That works because every byte of a multi-byte
  // character is 0x80 or above, so a '%' or an 's' can't turn up in the middle of a Japanese
  // character, and the bytes of one are copied over in order.
  for (size_t i = 0; i < text.size(); ++i) {
    // A doubled percent sign stands for one literal sign. The bounds test comes before text[i + 1]
    // is looked at, so a '%' that ends the text matches neither this case nor the next and is
    // copied like any other byte.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      // One sign is written for the two that were read, and no argument is used up.
      out += '%';
      // Steps over the second sign, which would otherwise be taken as the start of a marker. With
      // the step, "%%s" gives "%s": the pair yields '%', then the 's' is copied. Without it, the
      // second '%' and the 's' would be replaced by an argument.
      ++i;
    } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      // The end is tested first because reading past the last argument is undefined behaviour. The
      // increment applies after the read: the current argument is appended, then the cursor moves
      // on. Too few arguments thus leave a blank in the message and do not stop it from being
      // shown.
      if (next != args.end()) out += *next++;
      // Skips the 's' whether or not an argument was there to append; otherwise it would be copied
      // as a letter on the next turn.
      ++i;
    } else {
      // Also takes a '%' followed by anything other than '%' or 's': "%d" stays "%d" in the result
      // and uses up no argument. Only "%s" is a marker here, so numbers have to be turned into
      // text by the caller.
      out += text[i];
    }
  }
  return out;
}

// Lists the markers of a text in order, each as '%' and the byte after it; doubled percent signs
// are left out. It works on the text passed in, not on a number, so it can be given either
// language's version: the English and Japanese texts of 322 both give two "%s". It also reports
// pairs such as "%d", which UiFormat would not fill.
std::vector<std::string> UiPlaceholders(std::string_view text) {
  std::vector<std::string> found;
  // Written as i + 1 < size and not as i < size - 1, because the size is unsigned: for an empty
  // text, size - 1 would wrap round to a huge number and the loop would read outside the text. The
  // last byte is never a starting point, so a single '%' at the end is not reported, just as
  // UiFormat does not treat it as a marker.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    // The two bytes are copied into a std::string, so the list stays valid after the text behind
    // the view is gone. The pair is made of bytes, not characters: a '%' directly before a
    // Japanese character would be listed with only the first byte of that character.
    if (text[i + 1] != '%') found.emplace_back(text.substr(i, 2));
    // Done for both kinds of pair, so the second byte never starts a new one. In "100%%s" the
    // signs at 3 and 4 are taken together, the scan goes on at the 's' and nothing is listed;
    // without the step, the sign at 4 and the 's' would be reported as a marker, unlike what
    // UiFormat does with the same text.
    ++i;
  }
  return found;
}

}  // namespace tovane
