#!/usr/bin/env python3
"""Draws the small pictures of the performance and lighting pages into
program/res: the twelve lighting-mode pictures (light/mode_N.png), the check
box marks (check_off.png, check_on.png) and the slider track and fill
(slider_track.png, slider_fill.png).

Pure Python (zlib only), so it runs anywhere: each picture is drawn at 4x as
coverage by point sampling, then averaged down. Rerun it after changing a
picture and commit the PNGs:  scripts/make_page_images.py program/res
"""

import colorsys
import math
import os
import struct
import sys
import zlib

SCALE = 4


def png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0..255."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


class Canvas:
    """A 4x canvas of premultiplied float RGBA; shapes are drawn by testing
    each sample point, the colour may depend on the point."""

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * (width * SCALE) for _ in range(height * SCALE)]

    def paint(self, inside, colour):
        for sy in range(self.h * SCALE):
            y = (sy + 0.5) / SCALE
            row = self.px[sy]
            for sx in range(self.w * SCALE):
                x = (sx + 0.5) / SCALE
                if not inside(x, y):
                    continue
                c = colour(x, y) if callable(colour) else colour
                r, g, b, a = c if len(c) == 4 else (*c, 1.0)
                pr, pg, pb, pa = row[sx]
                row[sx] = (r * a + pr * (1 - a), g * a + pg * (1 - a), b * a + pb * (1 - a),
                           a + pa * (1 - a))

    def save(self, path):
        rows = []
        n = SCALE * SCALE
        for y in range(self.h):
            out = []
            for x in range(self.w):
                r = g = b = a = 0.0
                for sy in range(y * SCALE, (y + 1) * SCALE):
                    for sx in range(x * SCALE, (x + 1) * SCALE):
                        pr, pg, pb, pa = self.px[sy][sx]
                        r += pr
                        g += pg
                        b += pb
                        a += pa
                r, g, b, a = r / n, g / n, b / n, a / n
                if a > 0:
                    r, g, b = r / a, g / a, b / a
                out.append(tuple(int(round(max(0.0, min(1.0, v)) * 255)) for v in (r, g, b, a)))
            rows.append(out)
        png(path, self.w, self.h, rows)


def rounded(x0, y0, x1, y1, radius):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, radius, width):
    return lambda x, y: (radius - width) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def segment(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def curve(f, x0, x1, width):
    """The graph y = f(x) for x0..x1, as a stroke."""
    def inside(x, y):
        if x < x0 - width or x > x1 + width:
            return False
        best = min((x - sx) ** 2 + (y - f(sx)) ** 2
                   for sx in (x0 + (x1 - x0) * i / 60 for i in range(61)))
        return best <= (width / 2) ** 2
    return inside


def hue(h, v=1.0):
    return colorsys.hsv_to_rgb(h % 1.0, 0.85, v)


ACCENT = (0x3C / 255, 0x7E / 255, 0xDB / 255)
LIGHT = (0.55, 0.75, 1.0)
DIM = (0.33, 0.35, 0.40)
WHITE = (0.92, 0.93, 0.95)

W, H = 44, 26
BAR = (4, 9, 40, 17)  # the lit strip most pictures show


def strip(c, colour, radius=4):
    x0, y0, x1, y1 = BAR
    c.paint(rounded(x0, y0, x1, y1, radius), colour)


def mode_off(c):
    strip(c, DIM + (0.55,))
    c.paint(segment(14, 21, 30, 5, 2.2), (0.62, 0.64, 0.68))


def mode_static(c):
    strip(c, ACCENT)
    c.paint(rounded(6, 10.5, 38, 12.5, 1), LIGHT + (0.55,))


def mode_breathing(c):
    c.paint(lambda x, y: 4 <= x <= 40 and y >= 22 - 16 * math.exp(-((x - 22) / 7) ** 2) and y <= 22,
            lambda x, y: ACCENT + (0.25 + 0.75 * math.exp(-((x - 22) / 7) ** 2),))
    c.paint(curve(lambda x: 22 - 16 * math.exp(-((x - 22) / 7) ** 2), 4, 40, 1.6), LIGHT)


def mode_spectrum(c):
    def colour(x, y):
        return hue(math.atan2(y - 13, x - 22) / (2 * math.pi))
    c.paint(ring(22, 13, 10, 4.2), colour)
    c.paint(circle(22, 13, 3), WHITE + (0.85,))


def mode_rainbow(c):
    strip(c, lambda x, y: hue((x - 4) / 40))


def mode_reactive(c):
    c.paint(circle(22, 13, 4), ACCENT)
    for i in range(8):
        a = i * math.pi / 4
        c.paint(segment(22 + 7 * math.cos(a), 13 + 7 * math.sin(a), 22 + 11 * math.cos(a),
                        13 + 11 * math.sin(a), 1.8), LIGHT)


def mode_comet(c):
    x0, y0, x1, y1 = BAR
    c.paint(rounded(x0, y0, x1, y1, 4), DIM + (0.35,))
    c.paint(rounded(x0, y0, x1, y1, 4),
            lambda x, y: ACCENT + (max(0.0, (x - 8) / 26) ** 1.6,))
    c.paint(circle(36, 13, 5), LIGHT)


def mode_marquee(c):
    x0, y0, x1, y1 = BAR
    c.paint(rounded(x0, y0, x1, y1, 4), DIM + (0.35,))
    for left in (6, 20, 34):
        c.paint(rounded(left, y0 + 1.5, left + 6, y1 - 1.5, 1.5), ACCENT)


def mode_flash(c):
    c.paint(rounded(4, 8, 16, 18, 3), ACCENT)
    c.paint(rounded(16 + 1, 8, 27, 18, 3), DIM + (0.45,))
    c.paint(rounded(28, 8, 40, 18, 3), ACCENT)
    c.paint(segment(10, 3, 10, 6, 1.5), LIGHT)
    c.paint(segment(34, 3, 34, 6, 1.5), LIGHT)


def mode_neon(c):
    x0, y0, x1, y1 = BAR
    c.paint(rounded(x0 - 3, y0 - 4, x1 + 3, y1 + 4, 8), ACCENT + (0.22,))
    c.paint(rounded(x0 - 1.5, y0 - 2, x1 + 1.5, y1 + 2, 6), ACCENT + (0.35,))
    c.paint(rounded(x0, y0, x1, y1, 4), LIGHT)


def mode_wave(c):
    c.paint(curve(lambda x: 13 + 6 * math.sin((x - 4) / 36 * 2 * math.pi), 4, 40, 3.2),
            lambda x, y: hue((x - 4) / 40))


def mode_dpi_colour(c):
    for i, colour in enumerate(((0.95, 0.26, 0.26), (0.30, 0.85, 0.35), (0.25, 0.50, 1.0),
                                (0.98, 0.85, 0.25))):
        c.paint(circle(8 + i * 9.3, 13, 3.6), colour)


MODES = [mode_off, mode_static, mode_breathing, mode_spectrum, mode_rainbow, mode_reactive,
         mode_comet, mode_marquee, mode_flash, mode_neon, mode_wave, mode_dpi_colour]


def check(on):
    c = Canvas(16, 16)
    if on:
        c.paint(rounded(1, 1, 15, 15, 3), ACCENT)
        c.paint(segment(4.5, 8.2, 7, 11, 1.9), (1, 1, 1))
        c.paint(segment(7, 11, 11.8, 5, 1.9), (1, 1, 1))
    else:
        c.paint(rounded(1, 1, 15, 15, 3), (0.55, 0.57, 0.62))
        c.paint(rounded(2.3, 2.3, 13.7, 13.7, 2), (0.16, 0.17, 0.20))
    return c


def slider_band(colour):
    """A 4-pixel band across the middle of an 18-pixel slider, stretched
    sideways by the skin (corner 3,0,3,0)."""
    c = Canvas(12, 18)
    c.paint(rounded(0, 7, 12, 11, 2), colour)
    return c


def main():
    res = sys.argv[1] if len(sys.argv) > 1 else "program/res"
    os.makedirs(os.path.join(res, "light"), exist_ok=True)
    for i, draw in enumerate(MODES, start=1):
        c = Canvas(W, H)
        draw(c)
        c.save(os.path.join(res, "light", "mode_%d.png" % i))
    check(False).save(os.path.join(res, "check_off.png"))
    check(True).save(os.path.join(res, "check_on.png"))
    slider_band((0.23, 0.24, 0.28)).save(os.path.join(res, "slider_track.png"))
    slider_band(ACCENT).save(os.path.join(res, "slider_fill.png"))


if __name__ == "__main__":
    main()
