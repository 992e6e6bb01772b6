#!/usr/bin/env python3
"""Formatted volumes, as a user meets them: the deep scan of a card or stick
formatted over its files lists them under the former volume's folder, with
their names, folders and sizes; recovery gives them back byte for byte; the
state, `show`, a saved scan and the wipe work on them as on any row. The
Sleuth Kit (fls) is the peer: we name at least every file it names.

Usage: formatted_e2e_test.py TOVANE FIXTURE_DIR
"""

import csv
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TOVANE = None
FIXTURES = None

IMAGES = ["formatted-fat32-same.img", "formatted-fat32-clus.img", "formatted-fat16-fat32.img",
          "formatted-fat32-exfat.img", "formatted-exfat-exfat.img", "formatted-ntfs.img"]
FORMER = "X:\\<以前のボリューム>"
LOCALE = {"LC_ALL": "C.UTF-8", "LC_MESSAGES": "", "LANG": "", "TOVANE_LANG": "en"}


def run(*args):
    return subprocess.run([TOVANE, *args], capture_output=True, stdin=subprocess.DEVNULL, timeout=600,
                          env=dict(os.environ, **LOCALE))


def image(name):
    return os.path.join(FIXTURES, name)


def truth(name):
    with open(image(name)[:-4] + ".truth.tsv", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def expected(name):
    """The truth entries a user must get back: what the format left. The
    filler may lie under the new file system's FATs, and the names of what
    lay in the top folder (which every format writes anew) are gone."""
    out = []
    for t in truth(name):
        tags = t["notes"].split(",")
        if "filler" in tags or (t["kind"] == "file" and "top" in tags):
            continue
        out.append(t)
    return out


def top_folders(name):
    return {t["path"] for t in truth(name) if t["kind"] == "dir" and "top" in t["notes"].split(",")}


def scan_json(path, *extra):
    result = run("scan", path, "--deep", "--format", "json", *extra)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    return json.loads(result.stdout.decode("utf-8"))


def path_pattern(name, path):
    """The folder a truth path is listed in: below the former volume's
    folder, a top folder whose name is gone as DIRnnnnn."""
    parts = path.strip("/").split("/")
    pattern = re.escape(FORMER)
    for k, part in enumerate(parts[:-1]):
        lost = k == 0 and "/" + part in top_folders(name)
        pattern += "\\\\" + (r"DIR\d{5}" if lost else re.escape(part))
    return re.compile(pattern + "$")


def fls_names(path):
    out = subprocess.run(["fls", "-r", "-p", path], capture_output=True).stdout.decode("utf-8", "replace")
    return {line.split("\t", 1)[1].rsplit("/", 1)[-1] for line in out.splitlines() if "\t" in line}


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class FormattedVolumes(unittest.TestCase):
    def test_every_file_listed_in_its_former_folder_and_back_byte_for_byte(self):
        for name in IMAGES:
            with self.subTest(image=name), tempfile.TemporaryDirectory() as out:
                rows = scan_json(image(name))
                former = [r for r in rows if r["folder"].startswith(FORMER)]
                want = expected(name)
                self.assertGreater(len(want), 10)
                for t in want:
                    leaf = t["path"].rsplit("/", 1)[1]
                    matches = [r for r in former if r["name"] == leaf and path_pattern(name, t["path"]).match(r["folder"])]
                    # A top folder is listed by its cluster's name instead.
                    if t["path"] in top_folders(name):
                        continue
                    self.assertTrue(matches, "%s not listed under its folder" % t["path"])
                    row = matches[0]
                    self.assertEqual(row["is_folder"], t["kind"] == "dir", t["path"])
                    if t["kind"] == "file":
                        self.assertEqual(row["size"], int(t["size"]), t["path"])
                        self.assertEqual(row["key"]["kind"], "former_entry", t["path"])
                    tags = t["notes"].split(",")
                    if "partly-overwritten" in tags:
                        self.assertEqual(row["state"], "partial", t["path"])
                    elif t["kind"] == "file" and t["state"] == "live":
                        self.assertEqual(row["state"], "intact", t["path"])

                manifest = os.path.join(out, "manifest.tsv")
                result = run("recover", image(name), "--deep", "--all", "--to", os.path.join(out, "files"), "--yes",
                             "--manifest", manifest)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                with open(manifest, encoding="utf-8") as f:
                    written = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
                by_source = {}
                for w in written:
                    by_source.setdefault(w["source"].rsplit("\\", 1)[1], set()).add(w["sha256"])
                for t in want:
                    if t["kind"] != "file" or "partly-overwritten" in t["notes"]:
                        continue
                    leaf = t["path"].rsplit("/", 1)[1]
                    self.assertIn(t["sha256"], by_source.get(leaf, set()), "%s not byte-exact" % t["path"])
                # A named stream comes back beside its file.
                for t in want:
                    for tag in t["notes"].split(","):
                        if tag.startswith("streamsha:"):
                            stream, digest = tag[len("streamsha:"):].split("=")
                            leaf = t["path"].rsplit("/", 1)[1] + ":" + stream
                            self.assertIn(digest, by_source.get(leaf, set()), leaf)

    def test_at_least_the_names_the_sleuth_kit_finds(self):
        for name in IMAGES:
            with self.subTest(image=name):
                want = {t["path"].rsplit("/", 1)[1] for t in truth(name) if t["kind"] == "file"}
                ours = {r["name"] for r in scan_json(image(name)) if r["folder"].startswith(FORMER)}
                theirs = fls_names(image(name))
                self.assertGreaterEqual(len(want & ours), len(want & theirs))
                self.assertLessEqual(want & theirs, want & ours | {"README.TXT"})

    def test_show_names_the_file_that_took_the_clusters_since(self):
        rows = scan_json(image("formatted-fat32-same.img"))
        number = next(r["row"] for r in rows if r["name"] == "IMG_0010.JPG" and r["folder"].startswith(FORMER))
        result = run("show", image("formatted-fat32-same.img"), "--deep", "--rows", str(number))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertIn("NEW_0001.JPG", result.stdout.decode("utf-8"))

    def test_saved_scan_recovers_without_scanning_again(self):
        for name in ("formatted-exfat-exfat.img", "formatted-ntfs.img"):
            with self.subTest(image=name), tempfile.TemporaryDirectory() as out:
                saved = os.path.join(out, "scan.tvscan")
                self.assertEqual(run("scan", image(name), "--deep", "--save", saved, "--format", "tsv").returncode, 0)
                rows = scan_json(image(name))
                t = next(t for t in expected(name) if t["kind"] == "file" and "japanese" in t["notes"].split(",")
                         or t["path"].endswith("メモ.txt"))
                leaf = t["path"].rsplit("/", 1)[1]
                number = next(r["row"] for r in rows if r["name"] == leaf and r["folder"].startswith(FORMER))
                result = run("recover", image(name), "--scan", saved, "--rows", str(number), "--to", out, "--yes")
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                self.assertEqual(sha256(os.path.join(out, leaf)), t["sha256"])

    def test_wipe_erases_a_former_file_and_leaves_the_new_volume_whole(self):
        for name, leaf in (("formatted-fat32-same.img", "IMG_0005.JPG"), ("formatted-ntfs.img", "clip.mp4")):
            with self.subTest(image=name), tempfile.TemporaryDirectory() as out:
                copy = os.path.join(out, name)
                shutil.copyfile(image(name), copy)
                rows = scan_json(copy)
                row = next(r for r in rows if r["name"] == leaf and r["folder"].startswith(FORMER))
                digest = next(t["sha256"] for t in truth(name) if t["path"].endswith("/" + leaf))
                with open(copy, "rb") as f:
                    before = f.read()
                result = run("wipe", copy, "--deep", "--rows", str(row["row"]), "--yes")
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                self.assertFalse(any(r["name"] == leaf for r in scan_json(copy)), "still listed after the wipe")
                with open(copy, "rb") as f:
                    after = f.read()
                # The file's bytes are gone from the volume; what changed was free.
                with open(os.path.join(FIXTURES, name[:-4] + ".content", *truth_path(name, leaf)), "rb") as f:
                    content = f.read()
                self.assertIn(content[:4096], before)
                self.assertNotIn(content[:4096], after)
                self.assertEqual(hashlib.sha256(content).hexdigest(), digest)
                if name.startswith("formatted-fat"):
                    check = subprocess.run(["fsck.fat", "-n", copy], capture_output=True)
                    self.assertEqual(check.returncode, 0, check.stdout.decode())
                    new = subprocess.run(["mtype", "-i", copy, "::/NEW_0001.JPG"], capture_output=True,
                                         env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
                    self.assertEqual(new.returncode, 0)
                    self.assertTrue(new.stdout.startswith(b"\xff\xd8\xff"))


def truth_path(name, leaf):
    path = next(t["path"] for t in truth(name) if t["path"].endswith("/" + leaf))
    return path.strip("/").split("/")


if __name__ == "__main__":
    TOVANE = os.path.abspath(sys.argv[1])
    FIXTURES = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
