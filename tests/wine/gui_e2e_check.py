#!/usr/bin/env python3
"""Checks what gui_e2e.sh's run of Tovane.exe left behind against the
fixtures' ground truth: the rows the window listed, the bytes recovered, the
wiped entries gone from a rescan, the scanned images untouched, and no
settings file. Usage: gui_e2e_check.py RUN_DIR FIXTURE_DIR TOVANE.EXE"""
import hashlib
import os
import sys

run, fixtures, tovane = sys.argv[1:4]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def truth(image):
    entries = {}
    with open(os.path.join(fixtures, image + ".truth.tsv"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 6 or fields[0] not in ("deleted", "live"):
                continue
            state, kind, path, size, sha, notes = fields[:6]
            entries[path] = dict(state=state, kind=kind, size=int(size), sha=sha, notes=notes)
    return entries


def rows(name):
    with open(os.path.join(run, name), encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def listed(table, letter, path):
    """The row of `path` (from the volume root) on drive `letter`, or None."""
    folder, _, name = path.rpartition("/")
    folder_text = letter + ":\\" + folder.strip("/").replace("/", "\\")
    for row in table:
        if row[0] == name and row[1].lower() == folder_text.lower():
            return row
    return None


def run_checks(image, rows_file, after_file, letter, wipe_letter, picks, wiped, out, renamed=None):
    renamed = renamed or {}
    t = truth(image)
    table = rows(rows_file)
    check(len(table) > 0, f"{image}: no rows listed")
    for row in table:
        check(len(row) == 10, f"{image}: row without ten columns: {row}")
        check(len(row) == 10 and row[9] != "", f"{image}: row without a state: {row}")
    by_name = {path.rpartition("/")[2]: path for path, e in t.items() if e["state"] == "deleted"}
    for name in picks:
        path = by_name[name]
        row = listed(table, letter, path)
        check(row is not None, f"{image}: {path} is not listed in its folder")
        if row is None:
            continue
        check(row[3].strip() == str(t[path]["size"]), f"{image}: {path} listed with size {row[3]!r}")
        recovered = os.path.join(run, out, renamed.get(name, name))
        check(os.path.isfile(recovered), f"{image}: {name} was not recovered as {renamed.get(name, name)}")
        if name in renamed:
            check(not os.path.exists(os.path.join(run, out, name)), f"{image}: {name} kept its old name")
        if os.path.isfile(recovered):
            check(sha256(recovered) == t[path]["sha"], f"{image}: {name} recovered with other bytes")
    # Names beyond ASCII cross the window boundary unchanged.
    for path, e in t.items():
        if e["state"] == "deleted" and "japanese" in e["notes"] and e["kind"] == "file" and e["size"] > 0:
            check(listed(table, letter, path) is not None, f"{image}: {path} (Japanese name) is not listed")
    # Live files are never listed.
    for path, e in t.items():
        if e["state"] == "live" and e["kind"] == "file":
            check(listed(table, letter, path) is None, f"{image}: live {path} is listed")

    after = rows(after_file)
    for name in picks:
        path = by_name[name]
        row = listed(after, wipe_letter, path)
        if name in wiped:
            check(row is None, f"{image}: wiped {path} is still listed by a new scan")
        else:
            check(row is not None, f"{image}: {path} was not wiped but is no longer listed")


run_checks("fat16", "fat-rows.tsv", "fat-rows-after-wipe.tsv", "R", "S",
           ["Quarterly Report.docx", "Fragmented file.bin", "third level.txt"], {"Quarterly Report.docx"}, "out-fat",
           {"third level.txt": "renamed level.txt"})

# The first click on the size column sorts the largest first; folders, which
# have no size, come last. Sorting moves rows, it changes none.
by_size = rows("fat-rows-by-size.tsv")
check(sorted(map(tuple, by_size)) == sorted(map(tuple, rows("fat-rows.tsv"))), "sorting changed the rows")
sizes = [int(r[3]) if r[3].strip() else -1 for r in by_size]
check(sizes == sorted(sizes, reverse=True), f"not sorted by size, largest first: {sizes}")
# The list saved after the rename and opened again after other scans: the
# same rows, the new name kept, and its entries recover as the scan's did.
renamed_rows = [[("renamed level.txt" if i == 0 and c == "third level.txt" else c) for i, c in enumerate(r)]
                for r in rows("fat-rows.tsv")]
opened = rows("fat-rows-opened.tsv")
check(sorted(map(tuple, opened)) == sorted(map(tuple, renamed_rows)),
      "the list opened is not the list saved: "
      f"{sorted(set(map(tuple, opened)) ^ set(map(tuple, renamed_rows)))}")
fat_truth = truth("fat16")
for picked in ("Quarterly Report.docx", "Fragmented file.bin", "third level.txt"):
    path = next(p for p, e in fat_truth.items() if e["state"] == "deleted" and p.rpartition("/")[2] == picked)
    shown = "renamed level.txt" if picked == "third level.txt" else picked
    recovered = os.path.join(run, "out-opened", shown)
    check(os.path.isfile(recovered) and sha256(recovered) == fat_truth[path]["sha"],
          f"fat16: {shown} was not recovered whole from the list opened")

run_checks("ntfs", "ntfs-rows.tsv", "ntfs-rows-after-wipe.tsv", "T", "U",
           ["deleted fragments.bin", "file 000.txt", "file 003.txt"], {"file 003.txt"}, "out-ntfs")

# Recovery reads the scanned volume and never writes to it.
check(sha256(os.path.join(run, "fat.img")) == sha256(os.path.join(fixtures, "fat16.img")), "fat.img was changed")
check(sha256(os.path.join(run, "ntfs.img")) == sha256(os.path.join(fixtures, "ntfs.img")), "ntfs.img was changed")
# The wipes wrote to their copies.
check(sha256(os.path.join(run, "fat-wipe.img")) != sha256(os.path.join(fixtures, "fat16.img")), "fat wipe wrote nothing")
check(sha256(os.path.join(run, "ntfs-wipe.img")) != sha256(os.path.join(fixtures, "ntfs.img")), "ntfs wipe wrote nothing")

# No settings file, neither in the working folder nor beside the program.
for folder in (os.path.join(run, "cwd"), os.path.dirname(tovane)):
    check(not any(n.lower() == "tovane.ini" for n in os.listdir(folder)), f"a Tovane.ini exists in {folder}")

check(os.path.isfile(os.path.join(run, "screenshot.png")), "no screenshot")
for name in ("main", "about", "wait", "box"):
    for lang in ("ja", "en"):
        check(os.path.isfile(os.path.join(run, "shots", f"{name}-{lang}.png")), f"no screenshot {name}-{lang}.png")

if failures:
    for f in failures:
        print("gui_e2e: FAILED:", f, file=sys.stderr)
    sys.exit(1)
print("gui_e2e: all checks passed")
