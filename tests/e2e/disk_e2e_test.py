#!/usr/bin/env python3
"""The tovane command line on partitioned disk images (tests/fixtures/
build_disks.sh): `volumes`, `--partition`, `--offset`, the choice of the one
readable volume, and recovery and wipe inside a partition, held against the
same volumes as plain images.

Usage: disk_e2e_test.py TOVANE FIXTURE_DIR
"""

import csv
import hashlib
import io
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


# Texts are compared in English unless a test asks for a language.
LOCALE = {"LC_ALL": "C.UTF-8", "LC_MESSAGES": "", "LANG": "", "TOVANE_LANG": "en"}


def run(*args, env=None):
    environment = {**os.environ, **LOCALE, **(env or {})}
    return subprocess.run([TOVANE, *args], capture_output=True, stdin=subprocess.DEVNULL, timeout=600,
                          env=environment)


def disk(name):
    return os.path.join(FIXTURES, "disks", name + ".img")


def fixture(name):
    return os.path.join(FIXTURES, name)


def manifest(name):
    with open(os.path.join(FIXTURES, "disks", name + ".parts.tsv"), encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def scan(source, *extra):
    result = run("scan", source, "--format", "tsv", *extra)
    return result, result.stdout.decode("utf-8")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def read_range(path, start, size):
    with open(path, "rb") as f:
        f.seek(start)
        return f.read(size)


def truth(image):
    with open(fixture(image[:-4] + ".truth.tsv"), encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


class Volumes(unittest.TestCase):
    def test_json_lists_every_partition_of_the_manifest(self):
        for name in ["mbr", "gpt", "gpt-4k", "single", "gpt-badcrc", "gpt-noprimary", "mbr-loop", "past-end",
                     "mbr-edited"]:
            with self.subTest(disk=name):
                result = run("volumes", disk(name), "--format", "json")
                self.assertEqual(result.returncode, 0, result.stderr)
                listed = json.loads(result.stdout.decode("utf-8"))
                self.assertEqual(
                    [(v["index"], v["start"], v["size"], v["filesystem"], v["label"]) for v in listed],
                    [(int(m["index"]), int(m["start"]), int(m["size"]), m["filesystem"], m["label"])
                     for m in manifest(name)])
                for v in listed:
                    self.assertEqual(list(v), ["index", "start", "size", "type", "filesystem", "label"])
                    self.assertTrue(v["type"])

    def test_damage_is_told_on_stderr_and_formats_agree(self):
        notes = {"gpt-badcrc": "bad header CRC", "gpt-noprimary": "backup header at LBA 131071",
                 "mbr-loop": "loops back", "past-end": "reaches past the end",
                 "mbr-edited": "does not hold a logical partition in its first slot and the link in its second"}
        for name, text in notes.items():
            with self.subTest(disk=name):
                result = run("volumes", disk(name))
                self.assertIn(text, result.stderr.decode("utf-8"))
        tsv = run("volumes", disk("gpt"), "--format", "tsv").stdout.decode("utf-8").splitlines()
        self.assertEqual(tsv[0], "index\tstart\tsize\ttype\tfilesystem\tlabel")
        self.assertEqual(tsv[3], "3\t52428800\t4194304\tMicrosoft basic data\texFAT\tTOVEXFAT")
        table = run("volumes", disk("gpt")).stdout.decode("utf-8").splitlines()
        self.assertEqual(len(table), 7)
        self.assertIn("Linux swap", table[5])

    def test_a_volume_lists_itself_and_the_windows_disk_its_partition(self):
        plain = json.loads(run("volumes", fixture("fat32.img"), "--format", "json").stdout)
        self.assertEqual(plain, [{"index": 0, "start": 0, "size": os.path.getsize(fixture("fat32.img")),
                                  "type": "", "filesystem": "FAT32", "label": "TOVANE32"}])
        windows = fixture("shared/ntfs-ramslack.raw")
        if os.path.exists(windows):
            listed = json.loads(run("volumes", windows, "--format", "json").stdout)
            self.assertEqual([(v["index"], v["start"], v["filesystem"]) for v in listed], [(1, 65536, "NTFS")])
        self.assertEqual(run("volumes", "/no/such/disk.img").returncode, 1)


class Languages(unittest.TestCase):
    def test_tsv_and_json_are_the_same_in_both_languages_and_the_table_and_notes_are_not(self):
        out, err = {}, {}
        for lang in ["ja", "en"]:
            for form in ["tsv", "json", "table"]:
                result = run("volumes", disk("gpt-badcrc"), "--format", form, env={"TOVANE_LANG": lang})
                self.assertEqual(result.returncode, 0, result.stderr)
                out[lang, form] = result.stdout
                err[lang, form] = result.stderr.decode("utf-8")
        self.assertEqual(out["ja", "tsv"], out["en", "tsv"])
        self.assertEqual(out["ja", "json"], out["en", "json"])
        self.assertTrue(out["ja", "tsv"].startswith(b"index\tstart\tsize\ttype\tfilesystem\tlabel\n"))
        self.assertIn(b'"filesystem": "empty"', out["ja", "json"])
        table = {lang: [re.split(" {2,}", line.strip()) for line in out[lang, "table"].decode("utf-8").splitlines()]
                 for lang in ["ja", "en"]}
        self.assertEqual(table["en"][0], ["#", "start", "size", "type", "file system", "label"])
        self.assertEqual(table["ja"][0], ["#", "開始位置", "サイズ", "種類", "ファイルシステム", "ラベル"])
        # Names stay names; the words of the table follow the language.
        self.assertEqual(table["ja"][1:6], table["en"][1:6])
        self.assertEqual(table["en"][5][3:], ["Linux swap", "Linux swap", "tovswap"])
        self.assertEqual(table["en"][6][-1], "empty")
        self.assertEqual(table["ja"][6][-1], "空")
        self.assertIn("tovane: note: the primary GPT header is damaged (bad header CRC)", err["en", "table"])
        self.assertIn("tovane: 注意: GPT のプライマリヘッダーが壊れています (ヘッダーの CRC が不一致)", err["ja", "table"])
        for form in ["tsv", "json"]:
            self.assertEqual(err["ja", form], err["ja", "table"])

    def test_the_choice_of_a_volume_is_told_in_the_language(self):
        several = run("scan", disk("mbr"), env={"TOVANE_LANG": "ja"})
        self.assertEqual(several.returncode, 2)
        err = several.stderr.decode("utf-8")
        self.assertIn("には複数のボリュームがあります。--partition N で 1 つ選んでください:", err)
        self.assertIn("ファイルシステム", err)
        one = run("scan", disk("single"), "--format", "tsv", env={"TOVANE_LANG": "ja"})
        self.assertEqual(one.returncode, 0, one.stderr)
        self.assertIn("パーティション 2、NTFS \"TOVANE512\"", one.stderr.decode("utf-8"))
        self.assertEqual(one.stdout, scan(disk("single"))[1].encode("utf-8"))


class ChoosingTheVolume(unittest.TestCase):
    def test_partition_and_offset_scan_as_the_volume_itself(self):
        # Every column, the keys too: rows stay relative to the partition.
        for name, index, volume in [("mbr", 5, "fat16.img"), ("mbr", 6, "ntfs-512.img"), ("gpt", 1, "ntfs.img"),
                                    ("gpt", 2, "fat32.img"), ("gpt-4k", 1, "fat16-4k.img"),
                                    ("gpt-4k", 2, "ntfs-4k-records.img"), ("gpt-noprimary", 2, "fat32.img")]:
            with self.subTest(disk=name, partition=index):
                _, expected = scan(fixture(volume))
                result, rows = scan(disk(name), "--partition", str(index))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertGreater(len(rows.splitlines()), 1)
                self.assertEqual(rows, expected)
                start = next(int(m["start"]) for m in manifest(name) if int(m["index"]) == index)
                result, rows = scan(disk(name), "--offset", str(start))
                self.assertEqual(rows, expected)

    def test_one_readable_volume_is_taken_and_said(self):
        result, rows = scan(disk("single"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("partition 2, NTFS \"TOVANE512\"", result.stderr.decode("utf-8"))
        self.assertEqual(rows, scan(fixture("ntfs-512.img"))[1])

    def test_several_volumes_stop_with_the_table(self):
        for command in [["scan"], ["wipe", "--rows", "1", "--yes"]]:
            with self.subTest(command=command[0]):
                result = run(command[0], disk("mbr"), *command[1:])
                self.assertEqual(result.returncode, 2)
                err = result.stderr.decode("utf-8")
                self.assertIn("--partition N", err)
                self.assertIn("TOVANE16", err)
                self.assertEqual(result.stdout, b"")

    def test_what_cannot_be_chosen(self):
        cases = [(["--partition", "3"], 2, "no partition 3"), (["--partition", "1"], 1, "ext4"),
                 (["--offset", "8388608"], 2, "past the end"), (["--offset", "1000"], 2, "multiple of 512"),
                 (["--partition", "1", "--offset", "0"], 2, "give one")]
        for extra, status, text in cases:
            with self.subTest(extra=extra):
                result = run("scan", disk("single"), *extra)
                self.assertEqual(result.returncode, status)
                self.assertIn(text, result.stderr.decode("utf-8"))
        plain = run("scan", fixture("fat12.img"), "--partition", "1")
        self.assertEqual(plain.returncode, 2)
        self.assertIn("no partition table", plain.stderr.decode("utf-8"))


class InsideAPartition(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tovane-disk-e2e-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_recovered_bytes_equal_the_truth(self):
        for name, extra, volume in [("single", [], "ntfs-512.img"), ("gpt-4k", ["--partition", "2"], "ntfs-4k-records.img"),
                                    ("mbr", ["--partition", "5"], "fat16.img")]:
            with self.subTest(disk=name):
                before = sha256(disk(name))
                out = os.path.join(self.tmp, name)
                listing = os.path.join(self.tmp, name + ".tsv")
                result = run("recover", disk(name), *extra, "--all", "--to", out, "--yes", "--manifest", listing)
                self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8"))
                with open(listing, encoding="utf-8") as f:
                    recovered = {line["sha256"] for line in csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE)}
                checked = 0
                for t in truth(volume):
                    notes = set(t["notes"].split(","))
                    if t["state"] != "deleted" or t["kind"] != "file" or {"reused", "partly-overwritten", "empty"} & notes:
                        continue
                    checked += 1
                    self.assertIn(t["sha256"], recovered, t["path"])
                self.assertGreater(checked, 0)
                self.assertEqual(sha256(disk(name)), before)

    def test_wipe_changes_the_partition_as_the_volume_and_nothing_outside(self):
        for name, extra, volume, row in [("mbr", ["--partition", "5"], "fat16.img", "2"),
                                         ("single", [], "ntfs-512.img", "1")]:
            with self.subTest(disk=name):
                part = next(m for m in manifest(name) if m["volume"] == volume)
                start, size = int(part["start"]), int(part["size"])
                image = os.path.join(self.tmp, name + ".img")
                shutil.copy(disk(name), image)
                plain = os.path.join(self.tmp, volume)
                shutil.copy(fixture(volume), plain)
                done = run("wipe", plain, "--rows", row, "--yes")
                self.assertEqual(done.returncode, 0, done.stderr)
                done = run("wipe", image, *extra, "--rows", row, "--yes")
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(read_range(image, 0, start), read_range(disk(name), 0, start))
                end = start + size
                self.assertEqual(read_range(image, end, os.path.getsize(image) - end),
                                 read_range(disk(name), end, os.path.getsize(image) - end))
                wiped = read_range(image, start, size)
                self.assertNotEqual(wiped, read_range(disk(name), start, size))
                self.assertEqual(wiped[:os.path.getsize(plain)], read_range(plain, 0, os.path.getsize(plain)))


class ExfatPartitions(unittest.TestCase):
    """exFAT volumes of build_exfat_fixtures.sh as partitions: two behind an
    MBR (512-byte sectors), one behind a GPT of 4096-byte sectors, laid out
    here (the disks of build_disks.sh are made without loop devices)."""

    # disk: (sector, [(partition, start sector, volume)])
    DISKS = {"mbr": (512, [(1, 2048, "exfat-512.img"), (2, 2048 + 8192, "exfat-4k.img")]),
             "gpt-4k": (4096, [(1, 256, "exfat-4kn.img")])}

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tovane-exfat-disk-")
        for name, (sector, parts) in cls.DISKS.items():
            path = os.path.join(cls.tmp, name + ".img")
            end = max(start * sector + os.path.getsize(fixture(v)) for _, start, v in parts)
            with open(path, "wb") as f:
                f.truncate(end + (1 << 20))
            if sector == 512:
                table = "label: dos\n" + "".join(
                    "start=%d, size=%d, type=7\n" % (start, os.path.getsize(fixture(v)) // 512) for _, start, v in parts)
                subprocess.run(["sfdisk", "-q", path], input=table.encode(), check=True)
            else:
                (_, start, volume), = parts
                last = start + os.path.getsize(fixture(volume)) // sector - 1
                script = "g\nn\n1\n%d\n%d\nt\nEBD0A0A2-B9E5-4433-87C0-68B6B72699C7\nw\n" % (start, last)
                subprocess.run(["fdisk", "-b", "4096", path], input=script.encode(), capture_output=True, check=True)
            for _, start, volume in parts:
                with open(fixture(volume), "rb") as src, open(path, "r+b") as dst:
                    dst.seek(start * sector)
                    dst.write(src.read())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.tmp, name + ".img")

    def test_partitions_list_scan_and_recover_as_the_volumes_themselves(self):
        for name, (sector, parts) in self.DISKS.items():
            listed = json.loads(run("volumes", self.path(name), "--format", "json").stdout)
            self.assertEqual([(v["index"], v["start"], v["filesystem"]) for v in listed],
                             [(index, start * sector, "exFAT") for index, start, _ in parts])
            for index, _, volume in parts:
                with self.subTest(disk=name, partition=index):
                    _, expected = scan(fixture(volume), "--deep")
                    result, rows = scan(self.path(name), "--partition", str(index), "--deep")
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertGreater(len(rows.splitlines()), 1)
                    self.assertEqual(rows, expected)
                    out = os.path.join(self.tmp, "%s-%d" % (name, index))
                    listing = out + ".tsv"
                    before = sha256(self.path(name))
                    result = run("recover", self.path(name), "--partition", str(index), "--deep", "--all",
                                 "--to", out, "--yes", "--manifest", listing)
                    self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8"))
                    with open(listing, encoding="utf-8") as f:
                        recovered = {l["sha256"] for l in csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE)}
                    deleted = [t for t in truth(volume) if t["state"] == "deleted" and t["kind"] == "file"
                               and t["size"] != "0"]
                    self.assertTrue(deleted)
                    for t in deleted:
                        self.assertIn(t["sha256"], recovered, t["path"])
                    self.assertEqual(sha256(self.path(name)), before)

    def test_wipe_inside_a_partition_is_the_wipe_of_the_volume(self):
        name, index, volume = "mbr", 2, "exfat-4k.img"
        sector, parts = self.DISKS[name]
        start = next(s for i, s, _ in parts if i == index) * sector
        size = os.path.getsize(fixture(volume))
        image = os.path.join(self.tmp, "wiped.img")
        shutil.copy(self.path(name), image)
        plain = os.path.join(self.tmp, volume)
        shutil.copy(fixture(volume), plain)
        for target, extra in [(plain, []), (image, ["--partition", str(index)])]:
            done = run("wipe", target, *extra, "--rows", "2,3", "--yes")
            self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read_range(image, 0, start), read_range(self.path(name), 0, start))
        self.assertEqual(read_range(image, start + size, os.path.getsize(image)),
                         read_range(self.path(name), start + size, os.path.getsize(image)))
        wiped = read_range(image, start, size)
        self.assertNotEqual(wiped, read_range(self.path(name), start, size))
        self.assertEqual(wiped, read_range(plain, 0, size))


class BlockDevice(unittest.TestCase):
    """A 4Kn disk as Linux shows it: a loop device with 4096-byte sectors."""

    def test_volumes_and_partitions_of_a_4kn_device(self):
        if shutil.which("losetup") is None or os.geteuid() != 0:
            self.skipTest("needs losetup as root")
        made = subprocess.run(["losetup", "--find", "--show", "--read-only", "--sector-size", "4096", disk("gpt-4k")],
                              capture_output=True, text=True)
        if made.returncode != 0:
            self.skipTest("no loop device: " + made.stderr.strip())
        device = made.stdout.strip()
        try:
            listed = json.loads(run("volumes", device, "--format", "json").stdout)
            self.assertEqual([(v["index"], v["start"], v["filesystem"]) for v in listed],
                             [(int(m["index"]), int(m["start"]), m["filesystem"]) for m in manifest("gpt-4k")])
            result, rows = scan(device, "--partition", "1")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(rows, scan(fixture("fat16-4k.img"))[1])
        finally:
            subprocess.run(["losetup", "--detach", device], check=False)


if __name__ == "__main__":
    TOVANE = os.path.abspath(sys.argv[1])
    FIXTURES = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v"])
