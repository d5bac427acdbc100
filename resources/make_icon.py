#!/usr/bin/env python3
"""Draws Vendrel's 32 x 32 icon, a chip carrying the hex digits D5 (read: DS), and writes
vendrel.png (window icon), vendrel.ico (MAINICON, one 32-bit image with alpha) and
vendrel.svg (the same picture, scalable, for launchers: each pixel a square, edges kept crisp).
Standard library only: python3 resources/make_icon.py"""
import struct
import zlib
from pathlib import Path

SIZE = 32
CLEAR = (0, 0, 0, 0)
BODY = (38, 50, 72, 255)
EDGE = (20, 28, 42, 255)
PIN = (214, 176, 82, 255)
DIGIT = (120, 230, 160, 255)
NOTCH = (90, 106, 134, 255)

# 3 x 5 pixel glyphs for the two digits shown on the chip.
GLYPHS = {
    "D": ["110", "101", "101", "101", "110"],
    "5": ["111", "100", "111", "001", "111"],
}


def draw():
    px = [[CLEAR] * SIZE for _ in range(SIZE)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                px[y][x] = colour

    # Pins: four on each side.
    for i in range(4):
        c = 9 + i * 4
        rect(c, 2, c + 2, 6, PIN)
        rect(c, 26, c + 2, 30, PIN)
        rect(2, c, 6, c + 2, PIN)
        rect(26, c, 30, c + 2, PIN)
    rect(6, 6, 26, 26, EDGE)
    rect(7, 7, 25, 25, BODY)
    rect(8, 8, 10, 10, NOTCH)
    # Two glyphs doubled to 6 x 10, centred on the body.
    for index, ch in enumerate("D5"):
        left = 9 + index * 8
        for gy, row in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(row):
                if bit == "1":
                    rect(left + gx * 2, 11 + gy * 2, left + gx * 2 + 2, 13 + gy * 2, DIGIT)
    return px


def png(px):
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(px):
    # One DIB image: BITMAPINFOHEADER with doubled height, BGRA rows bottom-up,
    # then an all-clear AND mask (alpha carries the transparency).
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    mask = bytes(SIZE * 4)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    return directory + image


def svg(px):
    # One rectangle per run of equal pixels in a row; clear pixels are left out.
    rects = []
    for y, row in enumerate(px):
        x = 0
        while x < SIZE:
            colour = row[x]
            end = x
            while end < SIZE and row[end] == colour:
                end += 1
            if colour[3]:
                r, g, b, a = colour
                opacity = "" if a == 255 else ' fill-opacity="%.3f"' % (a / 255)
                rects.append('  <rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"%s/>'
                             % (x, y, end - x, r, g, b, opacity))
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d"'
            ' shape-rendering="crispEdges">\n' % (SIZE, SIZE, SIZE, SIZE)
            + "\n".join(rects) + "\n</svg>\n").encode("ascii")


if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    picture = draw()
    (here / "vendrel.png").write_bytes(png(picture))
    (here / "vendrel.ico").write_bytes(ico(picture))
    (here / "vendrel.svg").write_bytes(svg(picture))
