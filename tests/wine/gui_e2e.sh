#!/usr/bin/env bash
# End-to-end test of Tovane.exe under Wine, on an X server of its own
# (xvfb-run): gui_driver.exe starts the program, picks a drive, scans,
# answers the boxes, reads the rows, recovers chosen files into a folder and
# wipes a file on a copy of the volume, on a FAT and an NTFS image made by
# tests/fixtures/build_fixtures.sh (the native build's "volumes" fixture).
# Drives are Wine's raw-drive mapping: "x::" is the image, "x:" an empty
# folder. The FAT scan's list is saved from the system menu, opened again
# after the other scans, and files are recovered from the list opened. A
# screenshot of the main window after a scan is kept.
#
# The program runs in the language the environment gives it (English here:
# the locale is C), then once more with TOVANE_LANG=ja for a scan, the About
# box and a screenshot in Japanese.
#
# The Win32 port tests and the layout tests of every window in both
# languages (gui_ports_test.exe), which need a display too, run first on the
# same X server; a picture of each window in each language is left in
# run/shots (the pictures in docs/ are made so).
#
# Usage: gui_e2e.sh TOVANE.EXE GUI_DRIVER.EXE GUI_PORTS_TEST.EXE FIXTURE_DIR WORK_DIR
set -euo pipefail
usage="usage: gui_e2e.sh TOVANE.EXE GUI_DRIVER.EXE GUI_PORTS_TEST.EXE FIXTURE_DIR WORK_DIR"
tovane=$(realpath "${1:?$usage}")
driver=$(realpath "${2:?$usage}")
ports_test=$(realpath "${3:?$usage}")
fixtures=${4:?$usage}
work=${5:?$usage}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

for image in fat16 ntfs; do
  if [ ! -f "$fixtures/$image.img" ] || [ ! -f "$fixtures/$image.truth.tsv" ]; then
    echo "gui_e2e: $fixtures/$image.img is missing: run the native build's tests first (they make the volumes)" >&2
    exit 1
  fi
done

rm -rf "$work/run"
mkdir -p "$work/run"
run=$(realpath "$work/run")
export WINEPREFIX=$(realpath -m "$work/wineprefix")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8

wine_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# The prefix, made once: Japanese fonts for the dialogs and their title bars,
# and a virtual desktop so that windows get title bars without a window
# manager. The marker names the Wine version and this setup's revision.
setup_prefix() {
  local marker=$WINEPREFIX/.tovane-gui
  local made="$(timeout 60 wine --version) japanese-captions"
  [ -f "$marker" ] && [ "$(cat "$marker")" = "$made" ] && return 0
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  (unset DISPLAY; timeout 300 wineboot -i >/dev/null 2>&1; timeout 120 wineserver -w)
  # The user's folders (Desktop, Documents, ...) are links into $HOME: make
  # them folders of the prefix, so that nothing the program writes or a
  # dialog defaults to lands in the home folder.
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
  done
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  local reg=$run/prefix.reg
  cat >"$reg.utf8" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS UI Gothic"="Noto Sans CJK JP"
"MS Shell Dlg"="Noto Sans CJK JP"
"MS Shell Dlg 2"="Noto Sans CJK JP"
"ＭＳ ゴシック"="Noto Sans CJK JP"
"Tahoma"="Noto Sans CJK JP"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"MS Shell Dlg"="Noto Sans CJK JP"
"MS Shell Dlg 2"="Noto Sans CJK JP"

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
EOF
  iconv -f UTF-8 -t UTF-16 "$reg.utf8" >"$reg"
  (unset DISPLAY; timeout 60 wine regedit /S "$reg"; timeout 120 wineserver -w)
  printf '%s\n' "$made" >"$marker"
}

# Drive LETTER reads IMAGE raw; the letter is listed through an empty folder.
map_drive() {
  local letter=$1 image=$2
  mkdir -p "$run/mnt-$letter"
  ln -sfn "$run/mnt-$letter" "$WINEPREFIX/dosdevices/$letter:"
  ln -sfn "$image" "$WINEPREFIX/dosdevices/$letter::"
}

unmap_drives() {
  for letter in r s t u; do rm -f "$WINEPREFIX/dosdevices/$letter:" "$WINEPREFIX/dosdevices/$letter::"; done
}

setup_prefix
unmap_drives
cp "$fixtures/fat16.img" "$run/fat.img"
cp "$fixtures/fat16.img" "$run/fat-wipe.img"
cp "$fixtures/ntfs.img" "$run/ntfs.img"
cp "$fixtures/ntfs.img" "$run/ntfs-wipe.img"
map_drive r "$run/fat.img"
map_drive s "$run/fat-wipe.img"
map_drive t "$run/ntfs.img"
map_drive u "$run/ntfs-wipe.img"
trap unmap_drives EXIT
# Recovered files go to folders on the prefix's desktop, where the folder
# chooser shows them at its top level.
desktop=$(ls -d "$WINEPREFIX"/drive_c/users/*/Desktop | grep -v '/users/Public/' | head -n 1)
[ -n "$desktop" ] || { echo "gui_e2e: the prefix has no user desktop" >&2; exit 1; }
rm -rf "$desktop/out-fat" "$desktop/out-ntfs" "$desktop/out-opened"
mkdir -p "$desktop/out-fat" "$desktop/out-ntfs" "$desktop/out-opened" "$run/cwd"
ln -sfn "$desktop/out-fat" "$run/out-fat"
ln -sfn "$desktop/out-ntfs" "$run/out-ntfs"
ln -sfn "$desktop/out-opened" "$run/out-opened"

W() { wine_path "$run/$1"; }
fat_pick='Quarterly Report.docx|Fragmented file.bin|renamed level.txt'
ntfs_pick='deleted fragments.bin|file 000.txt|file 003.txt'

# Everything the driver does, in order; the box answers name the string-table
# text each box must show (135/141: the offers of the slower scans, 482: the
# offer of the content search, answered Cancel; 131:
# recovery done, 387: files recovered from clusters partly in use (the
# fragmented file's sequence steps over the spacers), 134: the wipe's confirmation; 117, 118, 133: a scan with no
# drive chosen, a recovery and a wipe with no row chosen; 422: a file opened as
# a list that is none). "third level.txt" is renamed in the list before it is
# recovered: it must come out under the new name, and the list saved after
# the rename keeps it. After the first instance has closed, the program
# starts again normally.
steps=(
  language:en start second about
  drive: press:1002 box:117=1
  drive:R press:1002 box:135=2 box:482=2 idle "rows:$(W fat-rows.tsv)"
  select: press:1012 box:118=1 press:1028 box:133=1
  sort:3 "rows:$(W fat-rows-by-size.tsv)"
  "rename:third level.txt=renamed level.txt" "savelist:$(W fat.tvscan)"
  "select:$fat_pick" "signal:$(W shot.request)" "await:$(W shot.done)"
  press:1012 "folder:$(wine_path "$desktop/out-fat")" box:387=1 box:131=1
  drive:S press:1002 box:135=2 box:482=2 idle "select:Quarterly Report.docx" press:1028 box:134=1 idle
  press:1002 box:135=2 box:482=2 idle "rows:$(W fat-rows-after-wipe.tsv)"
  drive:T press:1002 box:141=2 box:482=2 idle "rows:$(W ntfs-rows.tsv)"
  maximize restore minimize restore
  "select:$ntfs_pick" press:1012 "folder:$(wine_path "$desktop/out-ntfs")" box:131=1
  drive:U press:1002 box:141=2 box:482=2 idle "select:file 003.txt" press:1028 box:134=1 idle
  press:1002 box:141=2 box:482=2 idle "rows:$(W ntfs-rows-after-wipe.tsv)"
  "openlist:$(W fat-rows.tsv)" box:422=1 idle
  "openlist:$(W fat.tvscan)" idle "rows:$(W fat-rows-opened.tsv)"
  "select:$fat_pick" press:1012 "folder:$(wine_path "$desktop/out-opened")" box:387=1 box:131=1
  close start close
  lang:ja start about drive:R press:1002 box:135=2 box:482=2 idle "select:Quarterly Report.docx|Fragmented file.bin"
  "signal:$(W shot-ja.request)" "await:$(W shot-ja.done)" "savelist:$(W fat-ja.tvscan)" close
  "signal:$(W driver.ok)"
)

# Inside the X server: the port and layout tests, then the driver. Either
# asks for pictures of its windows: DIR/NAME.request holds the window's
# rectangle; the picture is cut from the screen into DIR/NAME.png, and
# DIR/NAME.done tells the asker.
mkdir -p "$run/shots"
cat >"$run/inside-x.sh" <<EOF
set -u
shoot() {
  local request name w h x y
  for request in "\$1"/*.request; do
    [ -f "\$request" ] || continue
    name=\${request%.request}
    [ -f "\$name.done" ] && continue
    sleep 1
    import -window root "$run/screen.png" || true
    read -r w h x y <"\$request" || true
    convert "$run/screen.png" -crop "\${w}x\${h}+\${x}+\${y}" +repage -strip "\$name.png" ||
      cp "$run/screen.png" "\$name.png" || true
    touch "\$name.done"
  done
}
( TOVANE_SHOT_DIR="$(W shots)" timeout 300 wine "$ports_test" >"$run/ports.log" 2>&1; echo \$? >"$run/ports.rc" ) &
for i in \$(seq 1 700); do
  [ -f "$run/ports.rc" ] && break
  shoot "$run/shots"
  sleep 0.5
done
( timeout 600 wine "$driver" "$(wine_path "$tovane")" "$(W cwd)" $(printf '%q ' "${steps[@]}") \
    >"$run/driver.log" 2>&1; echo \$? >"$run/driver.rc" ) &
for i in \$(seq 1 1300); do
  [ -f "$run/driver.rc" ] && break
  shoot "$run"
  sleep 0.5
done
wait
timeout 30 wineserver -k || true
EOF
timeout --kill-after=15 900 xvfb-run -a -s "-screen 0 1024x768x24" bash "$run/inside-x.sh"

cat "$run/ports.log" >&2 || true
[ "$(cat "$run/ports.rc" 2>/dev/null)" = 0 ] || { echo "gui_e2e: the port tests failed" >&2; exit 1; }
cat "$run/driver.log" >&2 || true
rc=$(cat "$run/driver.rc" 2>/dev/null || echo 99)
[ "$rc" = 0 ] && [ -f "$run/driver.ok" ] || { echo "gui_e2e: the driver failed ($rc)" >&2; exit 1; }

cp "$run/shot.png" "$run/screenshot.png" 2>/dev/null || true
cp "$run/shot-ja.png" "$run/shots/main-ja.png" 2>/dev/null || true
cp "$run/shot.png" "$run/shots/main-en.png" 2>/dev/null || true

python3 "$here/gui_e2e_check.py" "$run" "$fixtures" "$tovane"
