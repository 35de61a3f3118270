#!/usr/bin/env python3
"""Draws the maker's 40 x 40 RGBA logo mark and writes it as a PNG.

The mark: a dark disc ringed in the accent colour, with a fainter inner ring
and four dots on it, where the order number sits in the middle. Run once;
the PNG beside this script is its output:

    python3 make_logo.py QRVPluginslogo40x40.png
"""
import math
import struct
import sys
import zlib

SIZE = 40
SUPERSAMPLING = 8
CENTRE = SIZE / 2.0

DISC = (0x1e, 0x3a, 0x40)
ACCENT = (0x00, 0xd6, 0xd6)
INNER = (0x2f, 0x7f, 0x86)


def shade(x, y):
    """Colour (r, g, b, a) of one sample point, or None outside the mark."""
    dx, dy = x - CENTRE, y - CENTRE
    r = math.hypot(dx, dy)
    if r > 19.5:
        return None
    if r > 17.0:
        return ACCENT
    for angle in (0.25, 0.75, 1.25, 1.75):
        px = CENTRE + 12.5 * math.cos(angle * math.pi)
        py = CENTRE + 12.5 * math.sin(angle * math.pi)
        if math.hypot(x - px, y - py) < 1.8:
            return ACCENT
    if 12.0 < r < 13.0:
        return INNER
    return DISC


def pixel(px, py):
    total = [0.0, 0.0, 0.0, 0.0]
    n = SUPERSAMPLING
    for sy in range(n):
        for sx in range(n):
            c = shade(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
            if c is not None:
                for i in range(3):
                    total[i] += c[i]
                total[3] += 1.0
    if total[3] == 0:
        return (0, 0, 0, 0)
    # Straight (not premultiplied) alpha, as PNG stores it.
    return tuple(int(round(total[i] / total[3])) for i in range(3)) + (int(round(255 * total[3] / (n * n))),)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(sys.argv[1], "wb") as f:
        f.write(png(SIZE, SIZE, rows))
