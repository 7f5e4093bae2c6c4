#!/usr/bin/python3
"""Reads the image map back from a screenshot of an HTML report.

map_colours.py SCREENSHOT.png COLOUR...: finds the strip (the first row in
which at least 900 pixels have one of the given #rrggbb colours), and prints
the colour runs along its middle row, one "COLOUR FIRST_X LAST_X" per line,
x counted from the strip's left edge.

map_colours.py SCREENSHOT.png --strip N COLOUR...: the same for the N-th
such strip from the top (0 is the first): a zoomed strip below the map, or
the partitions' band above it.

map_colours.py SCREENSHOT.png --count COLOUR...: prints "COLOUR N", the
number of pixels of each colour anywhere in the screenshot.

Only the standard library: PNG is inflated with zlib and unfiltered here.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG: " + path)
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour_type = header[:4]
    if depth != 8 or colour_type not in (2, 6):
        raise SystemExit("unexpected PNG kind: depth %d, colour type %d" % (depth, colour_type))
    step = 3 if colour_type == 2 else 4
    return width, height, step, unfilter(zlib.decompress(b"".join(chunks)), width, height, step)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, step):
    stride = width * step
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = prev[i], prev[i - step] if i >= step else 0
            add = (0, left, up, (left + up) // 2, paeth(left, up, corner))[kind]
            line[i] = (line[i] + add) & 0xFF
        rows.append(line)
        prev = line
    return rows


def count(rows, width, step, colours):
    for c in colours:
        want = bytes.fromhex(c.lstrip("#"))
        n = sum(1 for row in rows for x in range(width) if row[x * step:x * step + 3] == want)
        print(c, n)


def main():
    width, height, step, rows = read_png(sys.argv[1])
    if sys.argv[2:3] == ["--count"]:
        count(rows, width, step, sys.argv[3:])
        return
    args, strip = sys.argv[2:], 0
    if args[:1] == ["--strip"]:
        strip, args = int(args[1]), args[2:]
    wanted = {bytes.fromhex(c.lstrip("#")): c for c in args}

    def colour(row, x):
        return wanted.get(bytes(row[x * step:x * step + 3]))

    def in_strip(y):
        return sum(1 for x in range(width) if colour(rows[y], x)) >= 900

    y = 0
    for _ in range(strip + 1):
        while y < height and not in_strip(y):
            y += 1
        if y == height:
            raise SystemExit("no map strip %d found" % strip)
        top = y
        while y < height and in_strip(y):
            y += 1
    row = rows[(top + y) // 2]
    xs = [x for x in range(width) if colour(row, x)]
    left, runs = xs[0], []
    for x in xs:
        c = colour(row, x)
        if runs and runs[-1][0] == c and runs[-1][2] == x - left - 1:
            runs[-1][2] = x - left
        else:
            runs.append([c, x - left, x - left])
    for c, first, last in runs:
        print(c, first, last)


main()
