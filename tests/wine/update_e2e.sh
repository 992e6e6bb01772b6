#!/usr/bin/env bash
# The update check end to end under Wine: a loopback web server
# (python3 -m http.server) serves update.txt, a new executable and
# readme.txt; the test program stands in for Tovane.exe in a copy of its
# folder and replaces itself. The new executable is signed with osslsigncode
# by the certificate the test build pins; tampered, unsigned and foreign
# signed ones must be refused without touching the folder.
#
# usage: update_e2e.sh PROGRAM.exe CERT_DIR WORK_DIR
#   CERT_DIR holds pinned.key/pinned.pem, whose fingerprint the program pins.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=${1:?usage: update_e2e.sh PROGRAM.exe CERT_DIR WORK_DIR}
certs=${2:?usage: update_e2e.sh PROGRAM.exe CERT_DIR WORK_DIR}
work=${3:?usage: update_e2e.sh PROGRAM.exe CERT_DIR WORK_DIR}
wine_run=$here/../../tools/wine-run.sh
name=$(basename "$program")
export TOVANE_WINE_TIMEOUT=${TOVANE_WINE_TIMEOUT:-120}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
served=$work/www/quenby/download/Tovane
mkdir -p "$served" "$work/files"

# Executables to serve: signed by the pinned certificate, the same with one
# byte of its code changed, unsigned, and signed by a certificate made now.
"$here/../../tools/update-test-cert.sh" "$work/files" other
files=$work/files
cp "$program" "$files/unsigned.exe"
sign() { timeout 120 osslsigncode sign -certs "$1.pem" -key "$1.key" -h sha256 -n Tovane -in "$files/unsigned.exe" -out "$2" >/dev/null; }
sign "$certs/pinned" "$files/signed.exe"
sign "$files/other" "$files/foreign.exe"
cp "$files/signed.exe" "$files/flipped.exe"
# Offset 0x1000 lies in the first section, which the signature's digest covers.
byte=$(od -An -tu1 -j4096 -N1 "$files/flipped.exe" | tr -d ' ')
printf "$(printf '\\%03o' $(( byte ^ 0xff )))" | dd of="$files/flipped.exe" bs=1 seek=4096 conv=notrunc status=none
printf 'Tovane 2.4.9\r\nwhat is new\r\n' >"$files/readme.txt"

# The server, on a free port of the loopback address.
(cd "$work/www" && exec python3 -u -m http.server --bind 127.0.0.1 0 >"$work/server.log" 2>&1) &
server=$!
stop_server() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
trap stop_server EXIT
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^Serving HTTP on 127.0.0.1 port \([0-9]*\).*/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the loopback server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
base="http://127.0.0.1:$port/quenby/download/Tovane/"

failures=0
fail() { echo "FAIL [$case_name]: $*" >&2; failures=$((failures + 1)); }

# The program's folder as the user has it: the program, a readme and a
# backup from an earlier update.
app=$work/app
make_app() {
  rm -rf "$app"
  mkdir -p "$app"
  cp "$program" "$app/$name"
  printf 'old readme\r\n' >"$app/readme.txt"
  printf 'MZ an older executable' >"$app/OldExecutable.bak"
}
listing() { (cd "$app" && sha256sum -- * | sort); }
windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# run_case NAME UPDATE_TXT SERVED_EXE|- ANSWER EXPECTED_CODE
# Serves the files, runs the check from the app folder, compares the code.
run_case() {
  case_name=$1
  make_app
  printf '%s' "$2" >"$served/update.txt"
  rm -f "$served/$name"
  [ "$3" = - ] || cp "$files/$3" "$served/$name"
  cp "$files/readme.txt" "$served/readme.txt"
  before=$(listing)
  log_start=$(wc -l <"$work/server.log")
  set +e
  "$wine_run" "$(windows_path "$app/$name")" check "$base" "$4" >"$work/out.txt" 2>"$work/err.txt"
  code=$?
  set -e
  echo "--- $case_name: exit $code"
  cat "$work/out.txt"
  [ "$code" = "$5" ] || fail "result $code, expected $5"
  grep -qx "result: $5" "$work/out.txt" || fail "no 'result: $5' line"
}
unchanged() {
  [ "$(listing)" = "$before" ] || fail "the program's folder changed: $(ls -l "$app")"
  grep -qx "download-left: no" "$work/out.txt" || fail "the refused download was left in the temporary folder"
}
shown() { grep -qxF "message $1: $2" "$work/out.txt" || fail "message '$1: $2' not shown"; }
# True when the server was asked for FILE during the current case.
fetched() { tail -n +"$((log_start + 1))" "$work/server.log" | grep -q "\"GET /quenby/download/Tovane/$1 "; }
asked() { grep -qxF "question: 最新バージョンにUpdateしますか?" "$work/out.txt" || fail "the question was not asked"; }

run_case "updated" "2.4.9" signed.exe yes 0
asked
shown information "Update完了! 新バージョンは次回起動時から有効になります"
cmp -s "$app/$name" "$files/signed.exe" || fail "the new executable is not in place"
cmp -s "$app/OldExecutable.bak" "$program" || fail "the old executable is not the backup"
cmp -s "$app/readme.txt" "$files/readme.txt" || fail "readme.txt was not replaced"
[ "$(ls "$app" | wc -l)" = 3 ] || fail "unexpected files: $(ls "$app")"
grep -qx "download-left: no" "$work/out.txt" || fail "the download stayed in the temporary folder"

run_case "byte flipped" "2.4.9" flipped.exe yes 4
shown error "FileDownloadFailure!"
unchanged
run_case "unsigned" "2.4.9" unsigned.exe yes 4
unchanged
run_case "signed by another certificate" "2.4.9" foreign.exe yes 4
unchanged
# The server's "not found" page arrives in the executable's place.
run_case "executable missing on the server" "2.4.10" - yes 4
unchanged

run_case "same version" "2.4.8" signed.exe yes 6
shown information "既に最新バージョンです"
unchanged
fetched update.txt || fail "update.txt was not fetched"
fetched "$name" && fail "the executable was fetched for an older version"
run_case "trailing line break" $'2.4.9\n' signed.exe yes 6
unchanged
run_case "empty update.txt" "" signed.exe yes 3
shown error "ConfigDownloadFailure!"
unchanged
run_case "user says No" "2.4.9" signed.exe no 7
asked
unchanged
grep -q '^message' "$work/out.txt" && fail "a declined update shows a message"
fetched "$name" && fail "the executable was fetched although the user said No"

# No server: the connection fails before anything is read.
stop_server
trap - EXIT
run_case "no server" "2.4.9" signed.exe yes 2
shown information "インターネット接続失敗! しばらくしてからやり直してください"
unchanged

# The About box's own call, with the test build's base address, where no
# server listens.
case_name="compiled base address"
make_app
set +e
"$wine_run" "$(windows_path "$app/$name")" run yes >"$work/out.txt" 2>"$work/err.txt"
code=$?
set -e
echo "--- $case_name: exit $code"
cat "$work/out.txt"
case $code in 1|2) ;; *) fail "result $code, expected 1 or 2" ;; esac
shown information "インターネット接続失敗! しばらくしてからやり直してください"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all update checks passed"
