#!/usr/bin/env python3
"""Draws the language menu's flag icons: 18x13 pixels, 24-bit BMP.

Run from anywhere: writes <Name>.bmp beside this script. Magenta (255, 0, 255)
is the menu's transparent colour, so no design below uses it. Every flag gets
a one-pixel grey frame so white stripes still show on a white menu.
"""
import os
import struct

W, H = 18, 13
FRAME = (128, 128, 128)
WHITE = (255, 255, 255)
RED = (206, 17, 38)
BLUE = (0, 57, 166)
NAVY = (1, 33, 105)
BLACK = (0, 0, 0)
GOLD = (255, 206, 0)
YELLOW = (255, 222, 0)


def horizontal(stripes):
    """stripes: list of (colour, rows) from the top."""
    rows = []
    for colour, count in stripes:
        rows += [colour] * count
    return lambda x, y: rows[y]


def vertical(stripes):
    cols = []
    for colour, count in stripes:
        cols += [colour] * count
    return lambda x, y: cols[x]


def english(x, y):
    # A simple cross design: red cross edged in white on a dark blue field.
    in_col, in_row = 7 <= x <= 10, 4 <= y <= 8
    if (in_col and 8 <= x <= 9) or (in_row and 5 <= y <= 7):
        return RED
    return WHITE if in_col or in_row else NAVY


def chinese(x, y):
    # Red field, one large yellow star drawn as a small plus with a centre, upper left.
    star = {(4, 2), (3, 3), (4, 3), (5, 3), (4, 4), (2, 3), (6, 3), (3, 5), (5, 5)}
    small = {(8, 1), (9, 3), (9, 5), (8, 6)}
    return YELLOW if (x, y) in star or (x, y) in small else RED


def japanese(x, y):
    dx, dy = x - (W - 1) / 2, y - (H - 1) / 2
    return RED if dx * dx + dy * dy <= 3.4 * 3.4 else WHITE


FLAGS = {
    "English": english,
    "Chinese": chinese,
    "German": horizontal([(BLACK, 4), (RED, 5), (GOLD, 4)]),
    "French": vertical([(BLUE, 6), (WHITE, 6), (RED, 6)]),
    "Spanish": horizontal([(RED, 3), (YELLOW, 7), (RED, 3)]),
    "Russian": horizontal([(WHITE, 4), (BLUE, 5), (RED, 4)]),
    "Japanese": japanese,
}


def pixel(design, x, y):
    if x == 0 or y == 0 or x == W - 1 or y == H - 1:
        return FRAME
    return design(x, y)


def bmp_bytes(design):
    stride = (W * 3 + 3) & ~3
    body = bytearray()
    for y in range(H - 1, -1, -1):  # bottom row first
        row = bytearray()
        for x in range(W):
            r, g, b = pixel(design, x, y)
            assert (r, g, b) != (255, 0, 255), "magenta is the transparent colour"
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        body += row
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(body), 0, 0, header_size)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return file_header + info + bytes(body)


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, design in FLAGS.items():
        with open(os.path.join(folder, name + ".bmp"), "wb") as out:
            out.write(bmp_bytes(design))


if __name__ == "__main__":
    main()
