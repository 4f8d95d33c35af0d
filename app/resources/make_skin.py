#!/usr/bin/env python3
"""Draws the main window's skin picture (skin.png) and the list icons, each
also at twice the size (NAME@2x.png) for screens scaled to 150 % and more.

The skin is cut into nine slices by the window: 40x40 top corners, a title
band 40 rows high, 20-pixel borders left, right and bottom. Only the standard
library is used, so the pictures can be redrawn anywhere.
"""
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    path.write_bytes(png)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


TITLE_TOP = (47, 96, 160)
TITLE_BOTTOM = (24, 58, 110)
BODY_TOP = (236, 241, 247)
BODY_BOTTOM = (224, 232, 241)
BORDER = (20, 48, 92)
FOOT = (206, 216, 230)


def skin(width=120, height=100, scale=1):
    """The skin in logical pixels; at scale 2 each logical pixel is drawn as
    2x2, the lines keep their logical width and the gradients get finer."""

    def pixel(px, py):
        x, y = px // scale, py // scale
        fy = (py + 0.5) / scale - 0.5  # gradients follow the finer rows
        edge = x == 0 or y == 0 or x == width - 1 or y == height - 1
        if edge:
            return BORDER + (255,)
        if y == 39:
            # The line under the title band ends the top slice, which the
            # window never stretches upright: it stays one line at any height.
            return (16, 40, 80, 255)
        if y < 39:
            c = mix(TITLE_TOP, TITLE_BOTTOM, max(0.0, min(1.0, fy / 39)))
            if y == 1:  # a light line under the top border, like glass
                c = mix(c, (255, 255, 255), 0.35)
            return c + (255,)
        if y >= height - 20:
            c = mix(FOOT, BODY_BOTTOM, max(0.0, min(1.0, (fy - (height - 20)) / 19)))
            if y == height - 20:
                c = (190, 202, 220)
            return c + (255,)
        c = mix(BODY_TOP, BODY_BOTTOM, max(0.0, min(1.0, (fy - 41) / (height - 62))))
        if x == 1 or x == width - 2:
            c = mix(c, BORDER, 0.25)
        return c + (255,)

    name = "skin.png" if scale == 1 else "skin@%dx.png" % scale
    write_png(HERE / name, width * scale, height * scale, pixel)


def icon(name, draw):
    write_png(HERE / name, 16, 16, draw)
    # Twice the size: each pixel of the design as 2x2, averaged from four
    # samples inside it so that round shapes get smoother edges.
    def fine(px, py):
        samples = [draw_at(draw, (px + dx) / 2, (py + dy) / 2) for dx in (0.25, 0.75) for dy in (0.25, 0.75)]
        alpha = sum(p[3] for p in samples)
        if alpha == 0:
            return (0, 0, 0, 0)
        return tuple(round(sum(p[i] * p[3] for p in samples) / alpha) for i in range(3)) + (round(alpha / 4),)

    write_png(HERE / name.replace(".png", "@2x.png"), 32, 32, fine)


def draw_at(draw, x, y):
    """The design's pixel at a point: whole pixels keep their colour, the
    round shapes (which take fractions) are measured at the point itself."""
    return draw(x, y) if getattr(draw, "smooth", False) else draw(int(x), int(y))


def in_rect(x, y, l, t, r, b):
    return l <= x <= r and t <= y <= b


def film(x, y):  # 0: video, a film strip
    if not in_rect(x, y, 1, 2, 14, 13):
        return (0, 0, 0, 0)
    if x in (1, 14) or y in (2, 13):
        return (30, 60, 110, 255)
    if x in (2, 3, 12, 13):
        return (255, 255, 255, 255) if y % 3 == 0 else (40, 70, 120, 255)
    return mix((90, 150, 220), (40, 90, 170), (y - 3) / 9) + (255,)


def note(x, y):  # 1: audio, a note
    head = (x - 8) ** 2 + (y - 12) ** 2 <= 5
    x, y = int(x), int(y)
    stem = x == 10 and 2 <= y <= 11
    flag = in_rect(x, y, 10, 2, 13, 3) or (x == 13 and 3 <= y <= 5)
    return (170, 90, 20, 255) if stem or flag or head else (0, 0, 0, 0)


note.smooth = True


def picture(x, y):  # 2: still picture
    if not in_rect(x, y, 1, 2, 14, 13):
        return (0, 0, 0, 0)
    if x in (1, 14) or y in (2, 13):
        return (60, 110, 60, 255)
    if y >= 9 - abs(x - 6) // 2 and y >= 8:
        return (70, 150, 70, 255)
    if (x - 11) ** 2 + (y - 5) ** 2 <= 2:
        return (240, 200, 40, 255)
    return (190, 225, 250, 255)


def unknown(x, y):  # 3: other or unusable
    if not in_rect(x, y, 2, 1, 13, 14):
        return (0, 0, 0, 0)
    if x in (2, 13) or y in (1, 14):
        return (120, 120, 120, 255)
    cross = abs((x - 2) - (y - 1) * 11 / 13) < 1.0 or abs((x - 2) - (14 - y) * 11 / 13) < 1.0
    if cross and in_rect(x, y, 4, 3, 11, 12):
        return (200, 40, 40, 255)
    return (245, 245, 245, 255)


if __name__ == "__main__":
    skin()
    skin(scale=2)
    icon("task_video.png", film)
    icon("task_audio.png", note)
    icon("task_picture.png", picture)
    icon("task_other.png", unknown)
