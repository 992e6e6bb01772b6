#!/usr/bin/python3
"""The content search beside PhotoRec on the same images, in the same run.

  content_bench.py TOVANE WORKDIR [MIB]

Builds (once, in WORKDIR) two images of random bytes with real files laid at
sector starts, and a truth list of each file's SHA-256:
  dfrws2006.img  50 MB, the non-fragmented scenarios of the DFRWS 2006
                 carving challenge rebuilt with our own files: 1a HTML,
                 2a Word, 3a JPEG, 3b a big JPEG, 3c a JPEG after a sector
                 that starts with FF D8, 4a ZIP
  mixed.img      MIB MiB (default 1024) of photos, pictures, films, sound
                 and documents of every kind the fixtures make, each many
                 times over at random places with random gaps
Prints for each image and each carver: the files recovered byte-exact, the
truth files missed, the false files (recovered files that are no truth
file's bytes), the time; and for the mixed image the search's time beside
`dd bs=4M` over the same bytes (warm page cache). Judges nothing."""

import hashlib
import os
import random
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures"))
import content_fixtures  # noqa: E402

SECTOR = 512


def sha(data):
    return hashlib.sha256(data).hexdigest()


def build_dfrws(path, work):
    rng = random.Random(2006)
    files = dict(content_fixtures.make_files(work))
    image = bytearray(rng.randbytes(50_000_000 // SECTOR * SECTOR))
    subprocess.run(["convert", "-size", "3000x2250", "plasma:fractal", "-quality", "92", os.path.join(work, "big.jpg")],
                   check=True)
    scenarios = [("1a HTML", "page.html"), ("2a Word", "word.doc"), ("3a JPEG", "photo.jpg"),
                 ("3b big JPEG", "big.jpg"), ("3c JPEG after FF D8", "progressive.jpg"), ("4a ZIP", "archive.zip")]
    truth = []
    at = 2 << 20
    for label, name in scenarios:
        body = open(os.path.join(work, name), "rb").read()
        if label.startswith("3c"):
            # A sector that starts as a JPEG does, and is none.
            image[at:at + 4] = b"\xff\xd8\xff\xe0"
            at += SECTOR * 3
        image[at:at + len(body)] = body
        truth.append((label, at, len(body), sha(body)))
        at = (at + len(body) + rng.randint(200, 4000) * SECTOR) // SECTOR * SECTOR
    open(path, "wb").write(image)
    return truth


def build_mixed(path, work, mib):
    rng = random.Random(25)
    files = content_fixtures.make_files(work)
    # More photos of sizes a camera makes, and small pictures that are
    # thumbnails and icons (which the search leaves out by default).
    for k in range(12):
        w = rng.choice([1600, 2400, 3200])
        name = "camera%02d.jpg" % k
        subprocess.run(["convert", "-size", "%dx%d" % (w, w * 3 // 4), "plasma:fractal", "-quality", "90",
                        os.path.join(work, name)], check=True)
        files.append((name, "jpg"))
    bodies = [(name, open(os.path.join(work, name), "rb").read()) for name, _ in files]
    size = mib << 20
    out = open(path, "wb")
    truth = []
    at = 0
    while True:
        name, body = rng.choice(bodies)
        gap = rng.choice([rng.randint(1, 64), rng.randint(64, 4096)]) * SECTOR
        if at + gap + len(body) > size:
            break
        filler = rng.randbytes(gap) if rng.random() < 0.8 else bytes(gap)
        out.write(filler)
        at += gap
        out.write(body)
        truth.append((name, at, len(body), sha(body)))
        at += len(body)
        pad = (SECTOR - at % SECTOR) % SECTOR
        out.write(rng.randbytes(pad))
        at += pad
    out.write(rng.randbytes(size - at))
    out.close()
    return truth


def outputs(folder):
    """SHA-256 of every file a carver wrote below `folder`."""
    sums = []
    for root, _, names in os.walk(folder):
        for n in names:
            if n.endswith((".xml", ".tsv", ".log")):
                continue
            with open(os.path.join(root, n), "rb") as f:
                sums.append(sha(f.read()))
    return sums


def judge(truth, sums):
    wanted = {t[3] for t in truth}
    exact = sum(1 for t in truth if t[3] in set(sums))
    false = sum(1 for s in sums if s not in wanted)
    return exact, len(truth) - exact, false


def timed(*args, **kw):
    start = time.monotonic()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
    return time.monotonic() - start


def carve(tovane, image, work, truth, label):
    ours = os.path.join(work, "ours-" + label)
    theirs = os.path.abspath(os.path.join(work, "photorec-" + label))
    for d in (ours, theirs):
        shutil.rmtree(d, ignore_errors=True)
    # PhotoRec writes into THEIRS/out.1 and finds nothing it can write when
    # the folder above is not there.
    os.makedirs(theirs)
    env = dict(os.environ, TOVANE_LANG="en")
    search = min(timed(tovane, "scan", image, "--carve", "--format", "tsv", env=env) for _ in range(3))
    recover = timed(tovane, "recover", image, "--carve", "--all", "--yes", "--to", ours, env=env)
    # Its log goes where it runs: into its own folder, not the caller's.
    photorec = timed("photorec", "/log", "/d", os.path.join(theirs, "out"), "/cmd", os.path.abspath(image),
                     "partition_none,fileopt,everything,enable,search", cwd=theirs)
    o = judge(truth, outputs(ours))
    p = judge(truth, outputs(theirs))
    print("%-10s %-9s %6s %6s %6s %9s %9s" % ("image", "carver", "exact", "missed", "false", "search s", "total s"))
    print("%-10s %-9s %6d %6d %6d %9.2f %9.2f" % (label, "tovane", o[0], o[1], o[2], search, search + recover))
    print("%-10s %-9s %6d %6d %6d %9s %9.2f" % (label, "photorec", p[0], p[1], p[2], "-", photorec))
    return search


def main():
    tovane, work = sys.argv[1], sys.argv[2]
    mib = int(sys.argv[3]) if len(sys.argv) > 3 else 1024
    os.makedirs(work, exist_ok=True)
    files = os.path.join(work, "files")
    os.makedirs(files, exist_ok=True)
    dfrws = os.path.join(work, "dfrws2006.img")
    mixed = os.path.join(work, "mixed-%d.img" % mib)
    truths = {}
    for image, build in [(dfrws, lambda p: build_dfrws(p, files)), (mixed, lambda p: build_mixed(p, files, mib))]:
        listed = image + ".truth"
        if not os.path.exists(listed):
            truth = build(image)
            with open(listed, "w") as t:
                for row in truth:
                    t.write("%s\t%d\t%d\t%s\n" % row)
        with open(listed) as t:
            truths[image] = [(f[0], int(f[1]), int(f[2]), f[3]) for f in (line.rstrip("\n").split("\t") for line in t)]

    # DFRWS 2006: each scenario passes when its file comes back exact.
    carve(tovane, dfrws, work, truths[dfrws], "dfrws2006")
    ours = set(outputs(os.path.join(work, "ours-dfrws2006")))
    theirs = set(outputs(os.path.join(work, "photorec-dfrws2006")))
    for label, _, _, digest in truths[dfrws]:
        print("  %-22s tovane %-4s photorec %s" % (label, "pass" if digest in ours else "FAIL",
                                                   "pass" if digest in theirs else "FAIL"))
    print()
    search = carve(tovane, mixed, work, truths[mixed], "mixed")
    open(mixed, "rb").read(1)
    dd = min(timed("dd", "if=" + mixed, "of=/dev/null", "bs=4M") for _ in range(3))
    print("\nmixed: %d MiB, %d files; search %.2f s, dd bs=4M %.2f s: %.2fx dd's speed" %
          (mib, len(truths[mixed]), search, dd, dd / search if search else 0))


if __name__ == "__main__":
    main()
