#!/usr/bin/env python3
"""The content search (--carve) driven as a user would, on images of real
files laid at chosen sectors (tests/fixtures/content_fixtures.py) with
their truth lists: every file comes back byte for byte, none is made up.

Usage: content_e2e_test.py TOVANE FIXTURE_DIR
"""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOVANE = None
FIXTURES = None
CONTENT = "<内容から検出>"
LOCALE = {"LC_ALL": "C.UTF-8", "LC_MESSAGES": "", "LANG": "", "TOVANE_LANG": "en"}


def run(*args):
    return subprocess.run([TOVANE, *args], capture_output=True, stdin=subprocess.DEVNULL, timeout=600,
                          env=dict(os.environ, **LOCALE))


def rows_of(image, *extra):
    result = run("scan", image, "--carve", "--format", "json", *extra)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout), result


def raw_truth():
    with open(os.path.join(FIXTURES, "content-raw.truth"), encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f]


def recovered(image, rows, *extra):
    """Recovers `rows` (numbers) of `image`; the SHA-256 of each by its row."""
    with tempfile.TemporaryDirectory(prefix="tovane-content-") as out:
        manifest = os.path.join(out, "manifest.tsv")
        result = run("recover", image, "--carve", "--to", os.path.join(out, "files"), "--rows",
                     ",".join(str(r) for r in rows), "--yes", "--manifest", manifest, *extra)
        assert result.returncode == 0, result.stderr
        sums = {}
        with open(manifest, encoding="utf-8") as m:
            next(m)
            for line in m:
                fields = line.rstrip("\n").split("\t")
                with open(fields[2], "rb") as f:
                    assert hashlib.sha256(f.read()).hexdigest() == fields[4]
                sums[int(fields[0])] = fields[4]
        return sums


class WholeSource(unittest.TestCase):
    """A source without a file system: the whole of it is searched."""

    def test_every_kind_comes_back_exact_and_the_broken_one_is_said(self):
        rows, result = rows_of(os.path.join(FIXTURES, "content-raw.img"))
        self.assertIn("no file system that can be read: searching the whole SOURCE by content",
                      result.stderr.decode("utf-8"))
        by_offset = {r["key"]["offset"]: (n + 1, r) for n, r in enumerate(rows)}
        truth = raw_truth()
        whole = [t for t in truth if t[3] != "-"]
        sums = recovered(os.path.join(FIXTURES, "content-raw.img"), [n for n, _ in by_offset.values()])
        for name, offset, length, sha, kind in truth:
            with self.subTest(file=name):
                self.assertIn(int(offset), by_offset)
                number, row = by_offset.pop(int(offset))
                self.assertEqual(row["content"]["kind"], kind)
                self.assertEqual(row["folder"], "X:\\" + CONTENT + "\\" + kind)
                self.assertEqual(row["name"], "f%07d.%s" % (int(offset) // 512, kind))
                if sha == "-":
                    # Cut by other data: said to break, never passed off as whole.
                    self.assertTrue(row["type"].endswith("(途中で壊れています)"), row["type"])
                else:
                    self.assertEqual(row["size"], int(length))
                    self.assertEqual(sums[number], sha)
        self.assertEqual(by_offset, {}, "files no truth list has")
        self.assertGreaterEqual(len(whole), 38)

    def test_facts_the_content_holds(self):
        rows, _ = rows_of(os.path.join(FIXTURES, "content-raw.img"))
        named = {t[1]: t[0] for t in raw_truth()}
        facts = {named[str(r["key"]["offset"])]: r for r in rows}
        photo = facts["photo.jpg"]
        self.assertEqual((photo["content"]["width"], photo["content"]["height"]), (800, 600))
        self.assertEqual(photo["content"]["camera"], "Tovane Test Camera")
        self.assertEqual(photo["modified"], "2024-05-17T09:41:23+09:00")
        self.assertEqual(facts["film.mp4"]["content"]["duration_ms"], 2000)
        self.assertEqual((facts["film.mp4"]["content"]["width"], facts["film.mp4"]["content"]["height"]), (320, 240))
        self.assertEqual(facts["sound.flac"]["content"]["duration_ms"], 2000)
        self.assertEqual(facts["nikon.nef"]["content"]["camera"], "Test")
        # show tells the same in words
        number = next(n + 1 for n, r in enumerate(rows) if r is photo)
        shown = run("show", os.path.join(FIXTURES, "content-raw.img"), "--carve", "--rows", str(number))
        text = shown.stdout.decode("utf-8")
        self.assertIn("Camera: Tovane Test Camera", text)
        self.assertIn("Pixels: 800 x 600", text)
        self.assertIn("Lies at: byte %d, %d bytes" % (photo["key"]["offset"], photo["size"]), text)

    def test_small_pictures_are_left_out_as_asked(self):
        image = os.path.join(FIXTURES, "content-raw.img")
        every, _ = rows_of(image, "--min-pixels", "0")
        default, _ = rows_of(image)
        # The EXIF thumbnail inside the photo is never a file of its own.
        self.assertEqual(len(every), len(default))
        big, _ = rows_of(image, "--min-pixels", "750")
        kinds = {r["content"]["kind"] for r in big}
        self.assertIn("jpg", kinds)  # the 800 x 600 photo
        self.assertNotIn("png", kinds)  # 640 x 480
        self.assertIn("mp4", kinds)  # not a picture
        sized, _ = rows_of(image, "--min-size", "100K")
        self.assertTrue(all(r["size"] >= 100 * 1024 for r in sized))
        self.assertEqual(run("scan", image, "--carve", "--min-size", "lots").returncode, 2)

    def test_a_saved_search_is_taken_up_on_the_same_source_and_refused_on_another(self):
        image = os.path.join(FIXTURES, "content-raw.img")
        with tempfile.TemporaryDirectory(prefix="tovane-content-") as tmp:
            saved = os.path.join(tmp, "raw.tvscan")
            self.assertEqual(run("scan", image, "--carve", "--save", saved, "--format", "tsv").returncode, 0)
            rows, _ = rows_of(image)
            number = next(n + 1 for n, r in enumerate(rows) if r["content"]["kind"] == "docx")
            again = recovered(image, [number], "--scan", saved)
            now = recovered(image, [number])
            self.assertEqual(again, now)
            other = os.path.join(tmp, "other.img")
            shutil.copy(image, other)
            with open(other, "r+b") as f:
                f.write(b"changed")
            refused = run("recover", other, "--to", tmp, "--rows", "1", "--scan", saved)
            self.assertEqual(refused.returncode, 1)
            self.assertIn("not the one the list was saved from", refused.stderr.decode("utf-8"))


class NothingMadeUp(unittest.TestCase):
    def test_random_bytes_and_repeated_headers_give_no_file(self):
        for image in ["content-random.img", "content-headers.img"]:
            with self.subTest(image=image):
                rows, _ = rows_of(os.path.join(FIXTURES, image))
                self.assertEqual(rows, [])

    def test_without_carve_the_source_is_refused_with_a_word_of_the_search(self):
        result = run("scan", os.path.join(FIXTURES, "content-random.img"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode("utf-8"),
                         "tovane: error: not a volume or disk image: unknown file system\n"
                         "tovane: no file system can be read: only the content search (--carve) can look for files\n")


class FreeClusters(unittest.TestCase):
    """A FAT32 volume: only its free clusters are searched."""

    def test_deleted_files_are_found_and_the_kept_one_is_not(self):
        image = os.path.join(FIXTURES, "content-fat32.img")
        with open(os.path.join(FIXTURES, "content-fat32.truth"), encoding="utf-8") as f:
            truth = [line.rstrip("\n").split("\t") for line in f]
        rows, _ = rows_of(image)
        numbers = [n + 1 for n, r in enumerate(rows) if r["key"]["kind"] == "content"]
        self.assertTrue(all(rows[n - 1]["folder"].startswith("X:\\" + CONTENT) for n in numbers))
        sums = set(recovered(image, numbers).values())
        for name, sha, kind, fate in truth:
            with self.subTest(file=name):
                if fate == "deleted":
                    self.assertIn(sha, sums)
                else:
                    self.assertNotIn(sha, sums)
        # every row found by content is a whole file of the truth list
        self.assertEqual(len(numbers), len([t for t in truth if t[3] == "deleted"]))
        plain = run("scan", image, "--format", "tsv")
        self.assertIn("the content search (--carve) may find more files", plain.stderr.decode("utf-8"))
        self.assertNotIn(CONTENT, plain.stdout.decode("utf-8"))

    def test_wipe_zeroes_the_file_in_free_clusters_only(self):
        source = os.path.join(FIXTURES, "content-fat32.img")
        with tempfile.TemporaryDirectory(prefix="tovane-content-") as tmp:
            image = os.path.join(tmp, "wipe.img")
            shutil.copy(source, image)
            rows, _ = rows_of(image)
            number, row = next((n + 1, r) for n, r in enumerate(rows) if r["content"] and r["content"]["kind"] == "flac")
            before = subprocess.run(["fsck.fat", "-n", image], capture_output=True)
            result = run("wipe", image, "--carve", "--rows", str(number), "--yes")
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(image, "rb") as f:
                f.seek(row["key"]["offset"])
                self.assertEqual(f.read(row["size"]), bytes(row["size"]))
            after, _ = rows_of(image)
            self.assertNotIn("flac", [r["content"]["kind"] for r in after if r["content"]])
            # the file system is as sound as before, the kept file unchanged
            self.assertEqual(subprocess.run(["fsck.fat", "-n", image], capture_output=True).returncode,
                             before.returncode)
            kept = subprocess.run(["mtype", "-i", image, "::picture.png"], capture_output=True,
                                  env=dict(os.environ, MTOOLS_SKIP_CHECK="1")).stdout
            with open(os.path.join(FIXTURES, "content-fat32.truth"), encoding="utf-8") as f:
                sha = next(line.split("\t")[1] for line in f if line.startswith("picture.png"))
            self.assertEqual(hashlib.sha256(kept).hexdigest(), sha)


if __name__ == "__main__":
    TOVANE, FIXTURES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
