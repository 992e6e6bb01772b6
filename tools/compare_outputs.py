#!/usr/bin/env python3
"""compare_outputs.py BEFORE_DIR AFTER_DIR

Holds two folders written by tools/scan_outputs.sh against each other: the
rows of every scan (tsv and json, normal and --deep) and every file that
recover --all wrote (its source, size, SHA-256 and state in the manifest).
What a change to the way outputs are written may alter is read the same way
on both sides before comparing: tsv sizes with or without padding, json sizes
as padded text or as numbers (and null for a folder), fields a side added,
manifest outputs below their temporary folder. Prints every difference and
exits 1 when there is one; stderr texts (*.err) are not compared.
"""
import json
import os
import re
import sys


def tsv_rows(path):
    rows = []
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for n, line in enumerate(f):
            cells = line.rstrip("\n").split("\t")
            if n > 0 and len(cells) > 4:
                cells[4] = cells[4].strip()
            rows.append(cells)
    return rows


JSON_KEYS = ["row", "name", "folder", "type", "size", "date", "attributes", "key1", "key2", "key3", "state",
             "overwritten_bytes", "sequence_skipped", "ran_off_end"]


def json_rows(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    if not text.strip():
        return []
    rows = []
    for row in json.loads(text):
        kept = {k: row.get(k) for k in JSON_KEYS}
        size = kept["size"]
        if isinstance(size, str):
            size = int(size) if size.strip() else None
        kept["size"] = size
        rows.append(kept)
    return rows


def manifest_rows(path):
    rows = []
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for n, line in enumerate(f):
            cells = line.rstrip("\n").split("\t")
            if n == 0 or len(cells) < 7:
                continue
            # The output below the run's own temporary folder.
            cells[2] = re.sub(r"^.*?/[^/]+\.(normal|deep)/", "", cells[2])
            rows.append(tuple(cells[:7]))
    return sorted(rows)


def main():
    before, after = sys.argv[1], sys.argv[2]
    differences = 0
    names = sorted(set(os.listdir(before)) | set(os.listdir(after)))
    for name in names:
        if name.endswith(".err"):
            continue
        a, b = os.path.join(before, name), os.path.join(after, name)
        if not os.path.exists(a) or not os.path.exists(b):
            print(f"only in {'after' if os.path.exists(b) else 'before'}: {name}")
            differences += 1
            continue
        if name.endswith(".manifest.tsv"):
            left, right = manifest_rows(a), manifest_rows(b)
        elif name.endswith(".json"):
            left, right = json_rows(a), json_rows(b)
        else:
            left, right = tsv_rows(a), tsv_rows(b)
            # Columns a side added at the end (the deletion time) are
            # compared only where the other side has them too.
            if left and right and len(right[0]) > len(left[0]):
                right = [cells[:len(left[0])] for cells in right]
            elif left and right and len(left[0]) > len(right[0]):
                left = [cells[:len(right[0])] for cells in left]
        if left == right:
            continue
        differences += 1
        print(f"== {name}: {len(left)} rows before, {len(right)} after")
        shown = 0
        for x, y in zip(left, right):
            if x != y and shown < 5:
                print(f"  before: {x}\n  after:  {y}")
                shown += 1
        for extra in left[len(right):][:3]:
            print(f"  only before: {extra}")
        for extra in right[len(left):][:3]:
            print(f"  only after:  {extra}")
    print(f"{len(names)} files, {differences} with differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
