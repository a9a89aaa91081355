#!/usr/bin/env python3
"""Renders an XPM icon as a PNG of a given size, for the icon theme.

  xpm_to_png.py ICON.xpm SIZE OUT.png

The XPM is the one picture of the icon; the PNGs are made from it at build
time. A size that is a whole multiple of the XPM's keeps every pixel a sharp
square; any other size gives each output pixel the average of the XPM pixels
it covers, weighted by area (alpha-premultiplied, so that the transparent
background does not darken the edges). Only the standard library is used, and
the output holds no time stamp: the same input gives the same bytes.
"""

import re
import struct
import sys
import zlib
from fractions import Fraction


def read_xpm(path):
    """Returns (width, height, rows of (r, g, b, a) tuples)."""
    with open(path, encoding="ascii") as f:
        text = f.read()
    # The strings of the C array, in order; comments hold no quotes.
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', re.sub(r"/\*.*?\*/", "", text,
                                                          flags=re.S))
    width, height, colours, per_pixel = (int(v) for v in strings[0].split()[:4])
    palette = {}
    for line in strings[1:1 + colours]:
        key, words = line[:per_pixel], line[per_pixel:].split()
        value = words[words.index("c") + 1]
        if value.lower() == "none":
            palette[key] = (0, 0, 0, 0)
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            palette[key] = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5)) + (255,)
        else:
            sys.exit(f"{path}: colour {value!r} is not #RRGGBB or None")
    rows = []
    for line in strings[1 + colours:1 + colours + height]:
        if len(line) != width * per_pixel:
            sys.exit(f"{path}: a row is not {width} pixels wide")
        rows.append([palette[line[i:i + per_pixel]]
                     for i in range(0, len(line), per_pixel)])
    if len(rows) != height:
        sys.exit(f"{path}: fewer than {height} rows")
    return width, height, rows


def coverage(out_index, scale, source_size):
    """The source indices that output pixel out_index covers, with the length
    of each overlap (in source pixels; exact fractions)."""
    start, end = out_index / scale, (out_index + 1) / scale
    spans = []
    i = int(start)
    while i < source_size and i < end:
        overlap = min(end, i + 1) - max(start, i)
        if overlap > 0:
            spans.append((i, overlap))
        i += 1
    return spans


def scale_icon(width, height, rows, size):
    """Returns size rows of size (r, g, b, a) tuples."""
    sx, sy = Fraction(size, width), Fraction(size, height)
    out = []
    for y in range(size):
        ys = coverage(y, sy, height)
        line = []
        for x in range(size):
            xs = coverage(x, sx, width)
            area = Fraction(0)
            r = g = b = a = Fraction(0)
            for yi, yw in ys:
                for xi, xw in xs:
                    w = yw * xw
                    pr, pg, pb, pa = rows[yi][xi]
                    r += w * pr * pa
                    g += w * pg * pa
                    b += w * pb * pa
                    a += w * pa
                    area += w
            if a == 0:
                line.append((0, 0, 0, 0))
            else:
                line.append(tuple(round(c / a) for c in (r, g, b)) +
                            (round(a / area),))
        out.append(line)
    return out


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel)
                   for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # RGBA
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: xpm_to_png.py ICON.xpm SIZE OUT.png")
    width, height, rows = read_xpm(sys.argv[1])
    size = int(sys.argv[2])
    write_png(sys.argv[3], scale_icon(width, height, rows, size))


if __name__ == "__main__":
    main()
