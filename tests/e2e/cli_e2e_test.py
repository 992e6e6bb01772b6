#!/usr/bin/env python3
"""The tovane command line driven as a user would, on the fixture volumes,
with The Sleuth Kit (fls, icat) as the independent reader.

Usage: cli_e2e_test.py TOVANE FIXTURE_DIR
"""

import calendar
import csv
import hashlib
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

TOVANE = None
FIXTURES = None

NTFS_IMAGES = ["ntfs.img", "ntfs-512.img", "ntfs-4k-records.img"]
FAT_IMAGES = ["fat12.img", "fat16.img", "fat32.img", "fat16-4k.img", "fat32-bigclus.img"]
EXFAT_IMAGES = ["exfat-4k.img", "exfat-512.img", "exfat-128k.img", "exfat-4kn.img"]
UNKNOWN = "<不明>"


# Texts are compared in English; the locale stays the same for every run, so
# that the desktop's type names (which follow it) do not change either.
LOCALE = {"LC_ALL": "C.UTF-8", "LC_MESSAGES": "", "LANG": "", "TOVANE_LANG": "en"}


def run(*args, stdin=subprocess.DEVNULL, env=None):
    environment = dict(os.environ, **LOCALE)
    for name, value in (env or {}).items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    return subprocess.run([TOVANE, *args], capture_output=True, stdin=stdin, timeout=600, env=environment)


def scan_tsv(image, *extra):
    result = run("scan", image, "--format", "tsv", *extra)
    rows = list(csv.reader(io.StringIO(result.stdout.decode("utf-8")), delimiter="\t", quoting=csv.QUOTE_NONE))
    return result, rows


def truth(image):
    with open(os.path.join(FIXTURES, image[:-4] + ".truth.tsv"), encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def fls_deleted(image):
    """Deleted entries as fls -rd -l -p prints them: (path, size, is_dir, inode)."""
    out = subprocess.run(["fls", "-rd", "-l", "-p", image], capture_output=True, check=True).stdout.decode("utf-8")
    entries = []
    for line in out.splitlines():
        kind, rest = line.split(" * ", 1)
        inode, rest = rest.split(":\t", 1)
        fields = rest.split("\t")
        entries.append((fields[0], int(fields[5]), kind.endswith("/d") or kind.startswith("d/"), inode))
    return entries


def row_path(row):
    """The folder column and name of a TSV row as a path from the root."""
    folder = row[2][len("X:\\"):].replace("\\", "/")
    return (folder + "/" if folder else "") + row[1]


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class NeverFormatted(unittest.TestCase):
    def test_a_volume_that_was_never_formatted_over_has_no_former_volume(self):
        # Stale copies of the present MFT's records (ntfs-2m-clusters holds
        # some where the MFT once lay) and deleted folders' clusters are the
        # present file system's.
        for image in NTFS_IMAGES + ["ntfs-2m-clusters.img"] + FAT_IMAGES + EXFAT_IMAGES:
            with self.subTest(image=image):
                result, rows = scan_tsv(os.path.join(FIXTURES, image), "--deep")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertFalse([r for r in rows[1:] if r[2].startswith("X:\\<以前のボリューム>")])


class KindByContent(unittest.TestCase):
    def test_a_file_whose_name_says_nothing_is_named_by_its_bytes(self):
        # DFTT #8: file7.hmm is a JPEG; file6.jpg says so by its name and is
        # not read for it.
        image = os.path.join(FIXTURES, "shared", "8-jpeg-search.dd")
        if not os.path.exists(image):
            self.skipTest("the shared DFTT #8 image is not there")
        result = run("scan", image, "--format", "json")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = {r["name"]: r for r in json.loads(result.stdout)}
        self.assertEqual(rows["file7.hmm"]["content"]["kind"], "jpg")
        self.assertEqual((rows["file7.hmm"]["content"]["width"], rows["file7.hmm"]["content"]["height"]), (698, 752))
        self.assertEqual(rows["file7.hmm"]["type"], rows["file6.jpg"]["type"])
        self.assertIsNone(rows["file6.jpg"]["content"])
        shown = run("show", image, "--rows", str(rows["file7.hmm"]["row"])).stdout.decode("utf-8")
        self.assertIn("Content: jpg", shown)


class ScanAgainstSleuthKit(unittest.TestCase):
    def test_ntfs_rows_match_fls_names_folders_and_sizes(self):
        for image in NTFS_IMAGES:
            path = os.path.join(FIXTURES, image)
            with self.subTest(image=image):
                result, rows = scan_tsv(path)
                self.assertEqual(result.returncode, 0, result.stderr)
                listed = {row_path(r): r for r in rows[1:]}
                # Every deleted record fls names (not the names it finds in
                # index slack, which may be live files) is listed by us with
                # the same folder and size, unless it is an empty file.
                records = {}
                for entry_path, size, is_dir, inode in fls_deleted(path):
                    record = inode.split("-")[0]
                    records.setdefault(record, (entry_path, size, is_dir))
                deleted_truth = {"/" + p.lstrip("/") for p in (t["path"][1:] for t in truth(image) if t["state"] == "deleted")}
                checked = 0
                for entry_path, size, is_dir in records.values():
                    if "/" + entry_path not in deleted_truth:
                        continue  # a live file's name left in an index
                    if not is_dir and size == 0:
                        continue  # the normal scan lists no empty file
                    checked += 1
                    self.assertIn(entry_path, listed, f"{entry_path} not listed")
                    if not is_dir:
                        self.assertEqual(int(listed[entry_path][4]), size, entry_path)
                self.assertGreater(checked, 0)
                # And nothing we list is unknown to both fls and the manifest
                # (fls takes a deleted record whose name is still in an index
                # block for a live file).
                fls_paths = {p for p, _, _, _ in fls_deleted(path)}
                for listed_path in listed:
                    self.assertTrue(listed_path in fls_paths or "/" + listed_path in deleted_truth, listed_path)

    def test_fat_rows_appear_in_fls(self):
        for image in FAT_IMAGES:
            path = os.path.join(FIXTURES, image)
            with self.subTest(image=image):
                result, rows = scan_tsv(path)
                self.assertEqual(result.returncode, 0, result.stderr)
                # fls also lists entries whose first cluster was reused; we
                # do not. Short names: fls writes "_" for the deleted first
                # byte where we write "$", and applies the lower-case flag.
                fls = {}
                for entry_path, size, is_dir, _ in fls_deleted(path):
                    fls[entry_path.lower()] = (size, is_dir)
                # A folder entry that still looks live over a freed chain is
                # live to fls (we list it because its data is gone).
                freed = {t["path"] for t in truth(image) if "freed-live" in t["notes"].split(",")}
                freed_tops = {p.lstrip("/").lower() for p in freed if p.rsplit("/", 1)[0] not in freed}
                for row in rows[1:]:
                    name = row[1]
                    key = row_path(row)
                    if key.lower() in freed_tops:
                        continue
                    if name.startswith("$"):
                        key = key[: len(key) - len(name)] + "_" + name[1:]
                    # fls names a short-name folder in a path the same way
                    key = "/".join("_" + part[1:] if part.startswith("$") else part for part in key.split("/"))
                    self.assertIn(key.lower(), fls, f"{key} not in fls output")
                    size, is_dir = fls[key.lower()]
                    if row[4].strip():
                        self.assertEqual(int(row[4]), size, key)
                    else:
                        self.assertTrue(is_dir, key)
                reused = [t["path"] for t in truth(image) if "reused" in t["notes"].split(",")]
                listed = {row_path(r) for r in rows[1:]}
                for p in reused:
                    self.assertNotIn(p[1:], listed, "a file whose first cluster was reused is not listed")


def exfat_deleted(image):
    """(path without the leading slash, size) of what the deleted-entry rows
    must hold: every deleted entry with data, its orphans (--deep) under
    <不明>; the folder whose slot a later file took is gone."""
    rows = set()
    for t in truth(image):
        notes = t["notes"].split(",")
        if t["state"] != "deleted" or "slot-reused" in notes or (t["kind"] == "file" and t["size"] == "0"):
            continue
        path = UNKNOWN + "/" + t["path"].rsplit("/", 1)[1] if "orphan" in notes else t["path"][1:]
        rows.add((path, int(t["size"]) if t["kind"] == "file" else None))
    return rows


def written_time(text):
    """A time tag of the exFAT manifest ("2019-03-04T05:06:07.89" with
    "+hh:mm" when the offset was set) as seconds since 1970: local time of
    this process where the offset was not set."""
    fields, centis = text[:19], int(text[20:22])
    stamp = time.strptime(fields, "%Y-%m-%dT%H:%M:%S")
    if len(text) == 22:
        return time.mktime(stamp) + centis / 100
    sign = -1 if text[22] == "-" else 1
    offset = sign * (int(text[23:25]) * 3600 + int(text[26:28]) * 60)
    return calendar.timegm(stamp) - offset + centis / 100


class Exfat(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tovane-e2e-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_rows_are_what_was_deleted(self):
        for image in EXFAT_IMAGES:
            with self.subTest(image=image):
                result, rows = scan_tsv(os.path.join(FIXTURES, image), "--deep")
                self.assertEqual(result.returncode, 0, result.stderr)
                listed = {(row_path(r), int(r[4]) if r[4].strip() else None) for r in rows[1:]}
                self.assertEqual(listed, exfat_deleted(image))

    # The access time is not checked here: the manifest's hash reads the
    # file after its times were set (exfat_command_test checks it).
    def test_recovery_matches_the_manifest_with_times_and_leaves_the_image_alone(self):
        for image in EXFAT_IMAGES:
            with self.subTest(image=image):
                path = os.path.join(FIXTURES, image)
                before = sha256(path)
                out = os.path.join(self.tmp, image)
                manifest = os.path.join(self.tmp, image + ".tsv")
                result = run("recover", path, "--all", "--deep", "--to", out, "--yes", "--manifest", manifest)
                self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8"))
                with open(manifest, encoding="utf-8") as f:
                    lines = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
                stats = {line["output"]: os.stat(line["output"]) for line in lines}
                by_hash = {}
                for line in lines:
                    self.assertEqual(sha256(line["output"]), line["sha256"])
                    by_hash.setdefault(line["sha256"], line)
                for t in truth(image):
                    if t["state"] != "deleted" or t["kind"] != "file" or t["size"] == "0":
                        continue
                    self.assertIn(t["sha256"], by_hash, t["path"])
                    st = stats[by_hash[t["sha256"]]["output"]]
                    for n in t["notes"].split(","):
                        if n.startswith("mtime="):
                            self.assertAlmostEqual(st.st_mtime, written_time(n[6:]), places=2, msg=t["path"])
                self.assertEqual(sha256(path), before)

    def test_wipe_on_a_copy_leaves_a_clean_volume_without_the_rows(self):
        # A folder wipe takes the rows inside it along
        image = os.path.join(self.tmp, "exfat-4k-tree.img")
        shutil.copy(os.path.join(FIXTURES, "exfat-4k.img"), image)
        _, rows = scan_tsv(image)
        tree = [r for r in rows[1:] if r[1] == "Old Tree"]
        self.assertEqual(len(tree), 1)
        done = run("wipe", image, "--rows", tree[0][0], "--yes")
        self.assertEqual(done.returncode, 0, done.stderr)
        _, after = scan_tsv(image)
        inside = "X:\\Projects\\Old Tree"
        self.assertEqual([r[1:] for r in after[1:]],
                         [r[1:] for r in rows[1:] if r is not tree[0] and not r[2].startswith(inside)])

        image = os.path.join(self.tmp, "exfat-512.img")
        shutil.copy(os.path.join(FIXTURES, "exfat-512.img"), image)
        _, rows = scan_tsv(image)
        # Two files (a folder would take the rows inside it along).
        wiped = {r[0] for r in rows[1:] if r[4].strip()}
        wiped = set(sorted(wiped, key=int)[:2])
        done = run("wipe", image, "--rows", ",".join(sorted(wiped)), "--yes")
        self.assertEqual(done.returncode, 0, done.stderr)
        _, after = scan_tsv(image)
        self.assertEqual([r[1:] for r in after[1:]], [r[1:] for r in rows[1:] if r[0] not in wiped])
        fsck = subprocess.run(["fsck.exfat", "-n", image], capture_output=True)
        self.assertEqual(fsck.returncode, 0, fsck.stdout)


class OutputFormats(unittest.TestCase):
    def test_tsv_json_and_table_agree(self):
        image = os.path.join(FIXTURES, "ntfs.img")
        _, rows = scan_tsv(image)
        self.assertEqual(rows[0], ["row", "ファイル", "フォルダ", "種類", "サイズ", "更新日時", "属性", "", "", "", "状態",
                                   "削除日時"])
        result = run("scan", image, "--format", "json")
        data = json.loads(result.stdout.decode("utf-8"))
        self.assertEqual(len(data), len(rows) - 1)
        keys = ["name", "folder", "type", "size", "date", "attributes", "key1", "key2", "key3"]
        for obj, row in zip(data, rows[1:]):
            self.assertEqual(obj["row"], int(row[0]))
            # json gives the size as a number (none for a folder), tsv as digits
            size = obj["size"]
            self.assertEqual(size is None, obj["is_folder"])
            obj["size"] = "" if size is None else str(size)
            self.assertEqual([obj[k] for k in keys], row[1:10])
            self.assertEqual(obj["state"], row[10].split(" ")[0])
            # the key names its kind; NTFS keeps four times, in UTC
            self.assertEqual(obj["key"]["kind"], "ntfs_record")
            self.assertEqual(obj["key"]["record"] - 16, int(row[7]))
            for time in ["created", "modified", "accessed", "changed"]:
                self.assertRegex(obj[time], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z$")
        table = run("scan", image).stdout.decode("utf-8").splitlines()
        self.assertEqual(len(table), len(rows))
        self.assertIn(rows[1][1], table[1])

    def test_states_are_the_manifests_and_recoverable_keeps_the_numbers(self):
        # The manifests' states are checked against The Sleuth Kit when the
        # fixtures are built.
        for image in ["fat16-overwrite.img", "ntfs-overwrite.img", "exfat-overwrite.img"]:
            with self.subTest(image=image):
                path = os.path.join(FIXTURES, image)
                _, rows = scan_tsv(path)
                data = json.loads(run("scan", path, "--format", "json").stdout.decode("utf-8"))
                # A deleted FAT short name lost its first character.
                def key(path):
                    folder, _, name = path.rpartition("/")
                    return folder, name[1:]
                by_path = {}
                for row, obj in zip(rows[1:], data):
                    by_path.setdefault(key(row_path(row)), (row, obj))
                checked = 0
                for t in truth(image):
                    tags = dict(tag.split("=", 1) if "=" in tag else (tag, "") for tag in t["notes"].split(","))
                    if t["state"] != "deleted" or "state" not in tags:
                        continue
                    row, obj = by_path[key(t["path"].lstrip("/"))]
                    self.assertEqual(obj["state"], tags["state"], t["path"])
                    self.assertEqual(obj["overwritten_bytes"], int(tags.get("overwritten", "0")), t["path"])
                    self.assertEqual(obj["sequence_skipped"], "skipped" in tags, t["path"])
                    self.assertEqual(obj["ran_off_end"], "ranoff" in tags, t["path"])
                    self.assertEqual(row[10].split(" ")[0], tags["state"])
                    checked += 1
                self.assertGreater(checked, 1)
                _, kept = scan_tsv(path, "--recoverable")
                gone = [r for r in rows[1:] if r[10].startswith("overwritten")]
                self.assertEqual(kept[1:], [r for r in rows[1:] if r not in gone])
                if image == "ntfs-overwrite.img":
                    self.assertTrue(gone, "a file wholly overwritten")
                # recover --recoverable: the same rows, each file's state in the manifest.
                with tempfile.TemporaryDirectory(prefix="tovane-e2e-") as tmp:
                    manifest = os.path.join(tmp, "manifest.tsv")
                    result = run("recover", path, "--all", "--recoverable", "--yes", "--to", os.path.join(tmp, "out"),
                                 "--manifest", manifest)
                    self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8"))
                    with open(manifest, encoding="utf-8") as f:
                        lines = [line.rstrip("\n").split("\t") for line in f]
                    self.assertEqual(lines[0], ["row", "source", "output", "size", "sha256", "state", "all_zero"])
                    states = {int(r[0]): r[10].split(" ")[0] for r in rows[1:]}
                    for line in lines[1:]:
                        self.assertEqual(line[5], states[int(line[0])])
                        self.assertNotEqual(line[5], "overwritten")
                        self.assertEqual(line[6], "no")

    def test_show_names_the_files_that_took_the_clusters(self):
        # The owners in the manifests are checked against ifind -d when the
        # fixtures are built.
        for image in ["fat16-overwrite.img", "ntfs-overwrite.img"]:
            with self.subTest(image=image):
                path = os.path.join(FIXTURES, image)
                _, rows = scan_tsv(path)
                checked = 0
                for t in truth(image):
                    tags = dict(tag.split("=", 1) if "=" in tag else (tag, "") for tag in t["notes"].split(","))
                    if t["state"] != "deleted" or "owner" not in tags:
                        continue
                    folder, _, name = t["path"].lstrip("/").rpartition("/")
                    number = next(r[0] for r in rows[1:]
                                  if row_path(r).rpartition("/")[0] == folder and r[1][1:] == name[1:])
                    result = run("show", path, "--rows", number, "--format", "json")
                    self.assertEqual(result.returncode, 0, result.stderr)
                    [shown] = json.loads(result.stdout.decode("utf-8"))
                    self.assertEqual(shown["state"], tags["state"])
                    owners = [o for s in shown["streams"] for r in s["ranges"] for o in r["owners"]]
                    in_use = sum(r["in_use"] for s in shown["streams"] for r in s["ranges"])
                    self.assertEqual(sum(o["count"] for o in owners), in_use)
                    self.assertIn("X:" + tags["owner"].replace("/", "\\"), [o["path"] for o in owners])
                    text = run("show", path, "--rows", number, env={"TOVANE_LANG": "ja"})
                    self.assertIn(tags["owner"].rpartition("/")[2], text.stdout.decode("utf-8"))
                    checked += 1
                self.assertGreater(checked, 0)
        self.assertEqual(run("show", path).returncode, 2)  # --rows is needed

    def test_filter_and_drive_letter(self):
        image = os.path.join(FIXTURES, "fat32.img")
        _, rows = scan_tsv(image, "--filter", "LEVEL", "--drive", "e")
        self.assertGreater(len(rows), 1)
        for row in rows[1:]:
            self.assertIn("level", row[1].lower())
            self.assertTrue(row[2].startswith("E:\\"))


class ExitStatus(unittest.TestCase):
    def test_codes(self):
        self.assertEqual(run("scan").returncode, 2)
        self.assertEqual(run("scan", "x.img", "--format", "xml").returncode, 2)
        self.assertEqual(run("frobnicate", "x.img").returncode, 2)
        # a source that cannot be read: a line on stderr that names the cause,
        # nothing on stdout, status 1, no word of administrators where access
        # was not what failed
        with tempfile.TemporaryDirectory(prefix="tovane-e2e-") as tmp:
            empty = os.path.join(tmp, "empty.img")
            open(empty, "wb").close()
            zeros = os.path.join(tmp, "zeros.img")
            with open(zeros, "wb") as f:
                f.write(bytes(1 << 20))
            cases = [("/no/such/image.img", "cannot open /no/such/image.img: No such file or directory"),
                     (empty, "not a volume or disk image: empty file"),
                     ("/dev/null", "not a volume or disk image: neither an image file nor a block device"),
                     (tmp, "cannot open " + tmp + ": Is a directory"),
                     (zeros, "not a volume or disk image: nothing but zeros")]
            for source, said in cases:
                for form in ["table", "tsv", "json"]:
                    with self.subTest(source=source, form=form):
                        result = run("scan", source, "--format", form)
                        self.assertEqual(result.returncode, 1)
                        self.assertEqual(result.stdout, b"")
                        # where no file system can be read, the content search is named
                        hint = ("tovane: no file system can be read: only the content search (--carve) can look "
                                "for files\n" if source == zeros else "")
                        self.assertEqual(result.stderr.decode("utf-8"), "tovane: error: " + said + "\n" + hint)
        for command in ["scan", "recover", "wipe", "show"]:
            helped = run(command, "--help")
            self.assertEqual(helped.returncode, 0)
            self.assertIn("usage: tovane " + command, helped.stdout.decode("utf-8"))
        self.assertIn("FAT, exFAT or NTFS", run("scan", "--help").stdout.decode("utf-8"))

    def test_offer_without_deep_is_cancel_and_with_deep_is_ok(self):
        # the free-cluster scan lists what lies in a deleted folder's cluster
        # the directory scan does not read
        image = os.path.join(FIXTURES, "fat16-deep.img")
        plain, rows = scan_tsv(image)
        carve = "tovane: the content search (--carve) may find more files\n"
        self.assertEqual(plain.stderr.decode("utf-8"),
                         "tovane: the free-cluster scan (--deep) may find more files\n" + carve)
        deep, deep_rows = scan_tsv(image, "--deep")
        self.assertEqual(deep.stderr.decode("utf-8"), carve)
        unknown = [r for r in deep_rows[1:] if r[2] == "X:\\" + UNKNOWN]
        self.assertTrue(unknown)
        self.assertEqual(len(deep_rows), len(rows) + len(unknown))


class Languages(unittest.TestCase):
    def test_tsv_and_json_are_the_same_in_both_languages_and_the_table_is_not(self):
        for image in ["exfat-4k.img", "ntfs.img", "fat16-deep.img"]:
            path = os.path.join(FIXTURES, image)
            with self.subTest(image=image):
                out = {}
                for lang in ["ja", "en"]:
                    for form in ["tsv", "json", "table"]:
                        # --deep lists entries whose folder is unknown
                        result = run("scan", path, "--deep", "--format", form, env={"TOVANE_LANG": lang})
                        self.assertEqual(result.returncode, 0, result.stderr)
                        out[lang, form] = result.stdout
                self.assertEqual(out["ja", "tsv"], out["en", "tsv"])
                self.assertEqual(out["ja", "json"], out["en", "json"])
                header = {lang: out[lang, "table"].decode("utf-8").splitlines()[0].split() for lang in ["ja", "en"]}
                self.assertEqual(header["ja"], ["#", "ファイル", "フォルダ", "種類", "サイズ", "更新日時", "属性", "状態",
                                                "削除日時"])
                self.assertEqual(header["en"], ["#", "File", "Folder", "Type", "Size", "Modified", "Attributes", "State",
                                                "Deleted"])
        self.assertIn(("X:\\" + UNKNOWN).encode("utf-8"), out["en", "tsv"])
        self.assertIn(b"X:\\<unknown>", out["en", "table"])

    def test_manifest_is_the_same_in_both_languages(self):
        image = os.path.join(FIXTURES, "fat16-deep.img")
        with tempfile.TemporaryDirectory(prefix="tovane-e2e-") as tmp:
            lines = {}
            for lang in ["ja", "en"]:
                manifest = os.path.join(tmp, lang + ".tsv")
                result = run("recover", image, "--deep", "--all", "--yes", "--to", os.path.join(tmp, lang),
                             "--manifest", manifest, env={"TOVANE_LANG": lang})
                self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8"))
                with open(manifest, encoding="utf-8") as f:
                    # row, source, size, sha256: all but where the copy went
                    lines[lang] = [line.split("\t")[:2] + line.split("\t")[3:] for line in f]
            self.assertEqual(lines["ja"], lines["en"])
            self.assertTrue(any(("X:\\" + UNKNOWN + "\\") in line[1] for line in lines["en"]))

    def test_choice_by_flag_override_and_locale_variables(self):
        english, japanese = "usage: tovane COMMAND", "使い方: tovane COMMAND"
        cases = [
            ({"TOVANE_LANG": None, "LC_ALL": None, "LANG": "ja_JP.UTF-8"}, [], japanese),
            ({"TOVANE_LANG": None, "LC_ALL": "C", "LANG": "ja_JP.UTF-8"}, [], english),
            ({"TOVANE_LANG": None, "LC_ALL": None, "LC_MESSAGES": "ja_JP.UTF-8", "LANG": "en_US.UTF-8"}, [], japanese),
            ({"TOVANE_LANG": None, "LC_ALL": "", "LC_MESSAGES": "", "LANG": "ja_JP.UTF-8"}, [], japanese),
            ({"TOVANE_LANG": None, "LC_ALL": None, "LC_MESSAGES": None, "LANG": None}, [], english),
            ({"TOVANE_LANG": "ja", "LC_ALL": "C"}, [], japanese),
            ({"TOVANE_LANG": "ja"}, ["--lang", "en"], english),
            ({"TOVANE_LANG": "en"}, ["--lang", "ja"], japanese),
        ]
        for env, flags, expected in cases:
            with self.subTest(env=env, flags=flags):
                result = run(*flags, env=env)
                self.assertEqual(result.returncode, 2)
                self.assertIn(expected, result.stderr.decode("utf-8"))
        bad = run("scan", "x.img", "--lang", "fr")
        self.assertEqual(bad.returncode, 2)
        self.assertIn("--lang wants ja or en", bad.stderr.decode("utf-8"))

    def test_messages_of_a_run_follow_the_language(self):
        image = os.path.join(FIXTURES, "fat16.img")
        cases = [("en", "tovane: the free-cluster scan (--deep) may find more files",
                  "tovane: error: not a volume or disk image: nothing but zeros"),
                 ("ja", "tovane: 空きクラスタのスキャン (--deep) でさらにファイルが見つかる場合があります",
                  "tovane: エラー: ボリュームでもディスクイメージでもありません: ゼロばかりです")]
        with tempfile.NamedTemporaryFile(suffix=".img") as blank:
            blank.write(bytes(1 << 20))
            blank.flush()
            for lang, offer, unknown in cases:
                with self.subTest(lang=lang):
                    self.assertIn(offer, run("scan", image, "--lang", lang).stderr.decode("utf-8"))
                    self.assertIn(unknown, run("scan", blank.name, "--lang", lang).stderr.decode("utf-8"))


class RecoverAndWipe(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tovane-e2e-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_recover_all_matches_the_originals_and_leaves_the_image_alone(self):
        for image in ["ntfs.img", "fat32.img"]:
            with self.subTest(image=image):
                path = os.path.join(FIXTURES, image)
                before = sha256(path)
                out = os.path.join(self.tmp, image)
                manifest = os.path.join(self.tmp, image + ".tsv")
                result = run("recover", path, "--all", "--to", out, "--yes", "--manifest", manifest)
                self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8"))
                with open(manifest, encoding="utf-8") as f:
                    lines = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
                by_hash = {}
                for line in lines:
                    self.assertEqual(sha256(line["output"]), line["sha256"])
                    self.assertEqual(os.path.getsize(line["output"]), int(line["size"]))
                    by_hash.setdefault(line["sha256"], line)
                for t in truth(image):
                    notes = t["notes"].split(",")
                    if t["state"] != "deleted" or t["kind"] != "file":
                        continue
                    if {"reused", "partly-overwritten", "empty"} & set(notes):
                        continue
                    self.assertIn(t["sha256"], by_hash, t["path"])
                    # Each named stream has its own line, its source the
                    # file's with ":NAME", and the file's modification time.
                    mtime = int(os.stat(by_hash[t["sha256"]]["output"]).st_mtime)
                    for n in notes:
                        if n.startswith("times="):
                            self.assertEqual(mtime, int(n[len("times="):].split("/")[1]), t["path"])
                        if not n.startswith("streamsha:"):
                            continue
                        name, digest = n[len("streamsha:"):].split("=", 1)
                        streams = [l for l in lines if l["source"].endswith(":" + name) and l["sha256"] == digest]
                        self.assertTrue(streams, t["path"] + ":" + name)
                        for l in streams:
                            self.assertEqual(int(os.stat(l["output"]).st_mtime), mtime, l["output"])
                self.assertEqual(sha256(path), before)

    def test_rows_select_what_scan_numbered_and_questions_need_yes(self):
        path = os.path.join(FIXTURES, "ntfs.img")
        _, rows = scan_tsv(path)
        out = os.path.join(self.tmp, "out")
        result = run("recover", path, "--rows", "1,3", "--to", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(out)), sorted([rows[1][1], rows[3][1]]))
        # The same again: the overwrite question, without a terminal, is
        # answered Cancel and the run ends early.
        again = run("recover", path, "--rows", "1", "--to", out)
        self.assertEqual(again.returncode, 1)
        self.assertIn("Overwrite it?", again.stderr.decode("utf-8"))
        self.assertEqual(run("recover", path, "--rows", "100000", "--to", out).returncode, 2)

    def test_wipe_needs_yes_and_then_erases(self):
        image = os.path.join(self.tmp, "fat16.img")
        shutil.copy(os.path.join(FIXTURES, "fat16.img"), image)
        before = sha256(image)
        _, rows = scan_tsv(image)
        refused = run("wipe", image, "--rows", "2")
        self.assertEqual(refused.returncode, 1)
        self.assertEqual(sha256(image), before)
        done = run("wipe", image, "--rows", "2", "--yes")
        self.assertEqual(done.returncode, 0, done.stderr)
        _, after = scan_tsv(image)
        self.assertEqual([r[1:] for r in after[1:]], [r[1:] for r in rows[1:] if r[0] != "2"])

    def test_recover_all_with_nothing_deleted_is_no_failure(self):
        image = os.path.join(self.tmp, "clean.img")
        subprocess.run(["mkfs.fat", "-C", image, "8192"], check=True, capture_output=True)
        manifest = os.path.join(self.tmp, "clean.tsv")
        result = run("recover", image, "--all", "--to", os.path.join(self.tmp, "out"), "--yes",
                     "--manifest", manifest)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("nothing to recover", result.stderr.decode("utf-8"))
        with open(manifest, encoding="utf-8") as f:
            self.assertEqual(len(f.read().splitlines()), 1)


class SavedScans(unittest.TestCase):
    """A scan kept with --save and taken up again with --scan lists, shows and
    recovers what the scan did, and is refused for another volume or when
    damaged."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tovane-e2e-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_saved_scan_serves_recover_and_show_as_the_scan_did(self):
        for image in ["ntfs.img", "fat32.img", "exfat-4k.img"]:
            with self.subTest(image=image):
                path = os.path.join(FIXTURES, image)
                saved = os.path.join(self.tmp, image + ".tvscan")
                scanned, rows = scan_tsv(path, "--save", saved)
                self.assertEqual(scanned.returncode, 0, scanned.stderr)
                self.assertTrue(os.path.exists(saved))
                self.assertFalse(os.path.exists(saved + ".part"))
                numbers = ",".join(r[0] for r in rows[1:4])
                shown = run("show", path, "--rows", numbers)
                shown_saved = run("show", path, "--rows", numbers, "--scan", saved)
                self.assertEqual(shown_saved.returncode, 0, shown_saved.stderr)
                self.assertEqual(shown_saved.stdout, shown.stdout)
                manifests = []
                for extra in [[], ["--scan", saved]]:
                    out = os.path.join(self.tmp, image + str(len(extra)))
                    manifest = out + ".tsv"
                    result = run("recover", path, "--all", "--to", out, "--yes", "--manifest", manifest, *extra)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    with open(manifest, encoding="utf-8") as f:
                        lines = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
                    manifests.append(sorted((l["source"], l["sha256"], l["state"]) for l in lines))
                self.assertTrue(manifests[0])
                self.assertEqual(manifests[1], manifests[0])

    def test_another_volume_or_a_damaged_file_is_refused_and_nothing_is_written(self):
        saved = os.path.join(self.tmp, "fat16.tvscan")
        self.assertEqual(run("scan", os.path.join(FIXTURES, "fat16.img"), "--save", saved).returncode, 0)
        other = os.path.join(FIXTURES, "fat12.img")
        out = os.path.join(self.tmp, "out")
        mismatch = run("recover", other, "--all", "--to", out, "--yes", "--scan", saved)
        self.assertEqual(mismatch.returncode, 1)
        self.assertIn("not the one the list was saved from", mismatch.stderr.decode("utf-8"))
        self.assertEqual(os.listdir(out) if os.path.exists(out) else [], [])
        with open(saved, "rb") as f:
            data = bytearray(f.read())
        damaged = os.path.join(self.tmp, "damaged.tvscan")
        for name, content in [("cut", data[: len(data) // 2]), ("flipped", data[:-9] + bytes([data[-9] ^ 0xFF]) + data[-8:]),
                              ("text", b"rows\n")]:
            with self.subTest(damage=name):
                with open(damaged, "wb") as f:
                    f.write(content)
                result = run("show", os.path.join(FIXTURES, "fat16.img"), "--rows", "1", "--scan", damaged)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")
                self.assertIn("is not a list saved by Tovane, or it is damaged", result.stderr.decode("utf-8"))
        missing = run("show", os.path.join(FIXTURES, "fat16.img"), "--rows", "1", "--scan", os.path.join(self.tmp, "none"))
        self.assertEqual(missing.returncode, 1)
        self.assertEqual(missing.stderr.decode("utf-8"),
                         "tovane: error: cannot read " + os.path.join(self.tmp, "none") + ": No such file or directory\n")


if __name__ == "__main__":
    TOVANE = os.path.abspath(sys.argv[1])
    FIXTURES = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
