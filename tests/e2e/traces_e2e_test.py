#!/usr/bin/env python3
"""What Windows' traces tell of deleted files, through the command line: an
emptied Recycle Bin on FAT and on NTFS (build_trace_fixtures.py) lists its
files under their original names and folders with the time they were
deleted, recovers them so, and `show` says where they lay in the bin.

Usage: traces_e2e_test.py TOVANE FIXTURE_DIR
"""

import csv
import hashlib
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOVANE = None
FIXTURES = None
LOCALE = {"LC_ALL": "C.UTF-8", "LANG": "", "TOVANE_LANG": "en", "TZ": "UTC"}


def run(*args):
    return subprocess.run([TOVANE, *args], capture_output=True, timeout=600, env=dict(os.environ, **LOCALE))


def windows(path):
    return "X:\\" + path.strip("/").replace("/", "\\")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class RecycleBin(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tovane-traces-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def images(self):
        for name in ["recycle-fat", "recycle-ntfs"]:
            with open(os.path.join(FIXTURES, name + ".expect.json"), encoding="utf-8") as f:
                yield name, os.path.join(FIXTURES, name + ".img"), json.load(f)

    def test_files_are_listed_where_they_were_with_the_time_they_were_deleted(self):
        for name, image, expect in self.images():
            with self.subTest(image=name):
                result = run("scan", image, "--format", "json")
                self.assertEqual(result.returncode, 0, result.stderr)
                rows = json.loads(result.stdout)
                by_path = {}
                for row in rows:
                    by_path.setdefault((row["folder"] + "\\" + row["name"]).replace("\\\\", "\\"), []).append(row)
                for e in expect:
                    path = windows(e["path"])
                    self.assertIn(path, by_path, path)
                    row = by_path[path][0]
                    self.assertEqual(row["is_folder"], e["folder"], path)
                    self.assertEqual(row["deleted"], e["deleted"], path)
                    if e["stored"] is None:
                        self.assertIsNone(row["stored_path"], path)
                        continue
                    # A deleted FAT short name has lost its first letter.
                    stored = windows(e["stored"])
                    folder, leaf = stored.rsplit("\\", 1)
                    got_folder, got_leaf = row["stored_path"].rsplit("\\", 1)
                    self.assertEqual(got_folder.lower(), folder.lower(), path)
                    self.assertEqual(got_leaf[1:].lower(), leaf[1:].lower(), path)
                # The indexes that found their data are not listed; those
                # without data are, as they are.
                names = [row["name"] for row in rows]
                self.assertFalse([n for n in names if n.lower().startswith("$iab12cd")])
                self.assertFalse([n for n in names if n.lower().endswith("nfo2")])
                self.assertEqual(len(rows), len(expect))

    def test_recovery_writes_the_original_names_and_bytes(self):
        for name, image, expect in self.images():
            with self.subTest(image=name):
                out = os.path.join(self.tmp, name)
                manifest = out + ".tsv"
                result = run("recover", image, "--all", "--to", out, "--yes", "--manifest", manifest)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(manifest, encoding="utf-8") as f:
                    lines = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
                written = {}
                for line in lines:
                    written.setdefault(os.path.basename(line["output"]), set()).add(line["sha256"])
                    self.assertEqual(sha256(line["output"]), line["sha256"])
                for e in expect:
                    if e["sha256"] is None:
                        continue
                    leaf = e["path"].rsplit("/", 1)[-1]
                    if e.get("plain") and name == "recycle-fat":
                        continue  # its 8.3 name lost its first letter
                    self.assertIn(leaf, written, e["path"])
                    self.assertIn(e["sha256"], written[leaf], e["path"])
                self.assertTrue(os.path.isdir(os.path.join(out, "Old Site")))

    def test_show_tells_where_it_lay_and_a_saved_scan_keeps_it(self):
        for name, image, expect in self.images():
            with self.subTest(image=name):
                rows = json.loads(run("scan", image, "--format", "json").stdout)
                number = next(r["row"] for r in rows if r["name"] == "Holiday 2024.jpg")
                shown = run("show", image, "--rows", str(number))
                self.assertEqual(shown.returncode, 0, shown.stderr)
                text = shown.stdout.decode("utf-8")
                line = next(l for l in text.splitlines() if "In the Recycle Bin as: " in l)
                self.assertRegex(line, r"(?i)In the Recycle Bin as: X:\\\$RECYCLE\.BIN\\S-1-5-21-[0-9-]+\\\$RAB12CD\.jpg$")
                self.assertIn("Deleted: 2023/11/14 22:13", text)
                saved = os.path.join(self.tmp, name + ".tvscan")
                self.assertEqual(run("scan", image, "--save", saved).returncode, 0)
                again = run("show", image, "--rows", str(number), "--scan", saved)
                self.assertEqual(again.stdout, shown.stdout)


class ChangeJournal(unittest.TestCase):
    """`tovane traces`: the journal's records with the rows that hold their files."""

    def test_deletions_name_their_rows_and_times(self):
        image = os.path.join(FIXTURES, "recycle-ntfs.img")
        with open(os.path.join(FIXTURES, "recycle-ntfs.expect.json"), encoding="utf-8") as f:
            expect = {e["path"].rsplit("/", 1)[-1]: e for e in json.load(f) if e["stored"] is None}
        rows = json.loads(run("scan", image, "--format", "json").stdout)
        by_name = {r["name"]: r for r in rows}
        result = run("traces", image, "--format", "json")
        self.assertEqual(result.returncode, 0, result.stderr)
        traces = json.loads(result.stdout)
        named = {t["name"]: t for t in traces}
        report = named["report.txt"]
        self.assertEqual(report["event"], "deleted")
        self.assertEqual(report["time"], expect["report.txt"]["deleted"])
        self.assertEqual(report["folder"], "X:\\Users\\taro\\Documents\\")
        self.assertEqual(report["found_in"], "$UsnJrnl:$J")
        self.assertEqual(report["row"], by_name["report.txt"]["row"])
        # A file deleted without a journal record has no trace.
        self.assertNotIn("draft.txt", named)
        # Every trace that names a row names the row of its file, and the
        # rows of a paired index are gone with it.
        for t in traces:
            if t["row"] is not None:
                self.assertEqual(t["record"], rows[t["row"] - 1]["key"]["record"], t["name"])
        self.assertIsNone(named["$IAB12CD.jpg"]["row"])
        # The same traces as tsv, one line each after the heading.
        tsv = run("traces", image, "--format", "tsv").stdout.decode("utf-8").splitlines()
        self.assertEqual(tsv[0].split("\t"), ["time", "event", "name", "folder", "record", "sequence", "found_in",
                                               "place", "row"])
        self.assertEqual(len(tsv) - 1, len(traces))
        table = subprocess.run([TOVANE, "traces", image, "--lang", "ja"], capture_output=True,
                               env=dict(os.environ, **LOCALE)).stdout.decode("utf-8")
        self.assertIn("削除", table)
        self.assertIn("report.txt", table)

    def test_a_volume_without_a_journal_says_so(self):
        result = run("traces", os.path.join(FIXTURES, "recycle-fat.img"), "--format", "json")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(json.loads(result.stdout), [])
        self.assertIn(b"keeps no traces", result.stderr)
        self.assertEqual(run("traces", os.path.join(FIXTURES, "recycle-fat.img"), "--rows", "1").returncode, 2)


if __name__ == "__main__":
    TOVANE = os.path.abspath(sys.argv[1])
    FIXTURES = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
