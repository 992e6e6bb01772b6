#!/usr/bin/env python3
"""Draws Tovane's icon (icon resource 142) and writes it as tovane.ico.

A document sheet on a blue disc with a green arrow pointing up out of it:
a file brought back. Drawn per pixel with coverage sampling, so the output
depends on nothing but this script. Usage: make_icon.py OUT.ico
"""
import math
import struct
import sys

SIZES = (16, 32, 48)
SUB = 4  # samples per pixel side


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_arrow(x, y):
    # Unit square coordinates: shaft and head, pointing up, lower right.
    if 0.60 <= x <= 0.76 and 0.62 <= y <= 0.95:
        return True
    # head: triangle apex (0.68, 0.40), base y = 0.64 from x = 0.48 to 0.88
    if 0.40 <= y <= 0.64:
        half = (y - 0.40) / 0.24 * 0.20
        return abs(x - 0.68) <= half
    return False


def shade(x, y):
    """Colour (r, g, b, a) of the point (x, y) in the unit square."""
    if inside_arrow(x, y):
        return (40, 170, 60, 255)
    # the sheet; its top right corner is folded over
    if 0.26 <= x <= 0.62 and 0.14 <= y <= 0.80 and (x - 0.50) <= (y - 0.14):
        if (x - 0.50) > (y - 0.14) - 0.03:
            return (190, 200, 215, 255)
        if 0.31 <= x <= 0.55 and any(abs(y - ly) < 0.025 for ly in (0.36, 0.46, 0.56, 0.66)):
            return (120, 140, 170, 255)
        return (250, 250, 252, 255)
    d = math.hypot(x - 0.5, y - 0.5)
    if d <= 0.47:
        t = d / 0.47
        return (int(30 + 40 * t), int(90 + 50 * t), int(200 - 30 * t), 255)
    return (0, 0, 0, 0)


def render(size):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SUB):
                for sx in range(SUB):
                    c = shade((px + (sx + 0.5) / SUB) / size, (py + (sy + 0.5) / SUB) / size)
                    a = c[3]
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            n = SUB * SUB
            a = acc[3] / n
            if acc[3]:
                r, g, b = (acc[i] / acc[3] for i in range(3))
            else:
                r = g = b = 0
            row.append((int(r), int(g), int(b), int(round(a))))
        rows.append(row)
    return rows


def bmp_entry(size):
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "tovane.ico"
    images = [bmp_entry(s) for s in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        data += image
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
