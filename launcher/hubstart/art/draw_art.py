#!/usr/bin/env python3
"""Draws the launcher's bitmaps (skin strips, buttons, classic images, menu images, splash and
About backgrounds) as 8-bit BMP files beside this script. Run it again after changing a
drawing; the files it writes are what the build embeds.

Every picture is made of a few flat shapes so that it has far fewer than 256 colours: the
palette is the picture's own colours, in order of first use."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

SKY = (151, 192, 236)  # item rows and buttons in skin mode
SKY_TAB = (182, 211, 241)  # device select and back buttons
NAVY = (5, 5, 113)
WHITE = (255, 255, 255)
MAGENTA = (255, 0, 255)  # transparent in classic images
MENU_MASK = (255, 48, 192)  # transparent in menu images


class Picture:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0 + 1, c)
        self.rect(x0, y1 - 1, x1, y1, c)
        self.rect(x0, y0, x0 + 1, y1, c)
        self.rect(x1 - 1, y0, x1, y1, c)

    def rounded(self, x0, y0, x1, y1, c, r=3):
        for y in range(y0, y1):
            for x in range(x0, x1):
                dx = max(x0 + r - x, 0, x - (x1 - 1 - r))
                dy = max(y0 + r - y, 0, y - (y1 - 1 - r))
                if dx * dx + dy * dy <= r * r and 0 <= x < self.w and 0 <= y < self.h:
                    self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x < self.w and 0 <= y < self.h:
                    self.px[y][x] = c

    def bands(self, top, bottom, c0, c1, steps=8):
        """Vertical gradient in a few flat bands."""
        h = bottom - top
        for i in range(steps):
            t = i / max(1, steps - 1)
            c = tuple(int(a + (b - a) * t) for a, b in zip(c0, c1))
            self.rect(0, top + h * i // steps, self.w, top + h * (i + 1) // steps, c)

    def save(self, name):
        colours = []
        index = {}
        for row in self.px:
            for c in row:
                if c not in index:
                    index[c] = len(colours)
                    colours.append(c)
        assert len(colours) <= 256, name
        stride = (self.w + 3) & ~3
        bits = bytearray()
        for row in reversed(self.px):  # bottom-up
            line = bytes(index[c] for c in row)
            bits += line + bytes(stride - self.w)
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
        header = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 8, 0, len(bits), 2835, 2835,
                             len(colours), 0)
        offset = 14 + len(header) + len(palette)
        file_header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(file_header + header + palette + bits)


def shade(c, d):
    return tuple(max(0, min(255, v + d)) for v in c)


# Pictograms on a w x h field: lists of rectangles (x0, y0, x1, y1) in a 16 x 16 grid.
GLYPHS = {
    "scan": [(2, 5, 14, 12), (3, 3, 13, 5), (4, 8, 12, 9)],
    "fax": [(3, 2, 11, 7), (2, 7, 14, 14), (4, 9, 6, 11), (7, 9, 9, 11), (10, 9, 12, 11)],
    "remote": [(5, 1, 11, 15), (6, 3, 10, 6), (6, 8, 7, 9), (9, 8, 10, 9), (6, 11, 7, 12),
               (9, 11, 10, 12)],
    "utilities": [(2, 2, 7, 7), (9, 2, 14, 7), (2, 9, 7, 14), (9, 9, 14, 14)],
    "settings": [(7, 1, 9, 15), (1, 7, 15, 9), (4, 4, 12, 12)],
    "folder": [(2, 4, 7, 6), (2, 6, 14, 13)],
    "menu": [(3, 4, 13, 6), (3, 7, 13, 9), (3, 10, 13, 12)],
    "minimize": [(3, 11, 13, 13)],
    "restore": [(3, 3, 13, 13)],
    "tray": [(3, 9, 13, 13), (7, 3, 9, 9)],
    "close": [(3 + i, 3 + i, 5 + i, 5 + i) for i in range(9)] + [(11 - i, 3 + i, 13 - i, 5 + i)
                                                                 for i in range(9)],
    "help": [(5, 2, 11, 4), (10, 4, 12, 8), (7, 7, 10, 9), (7, 9, 9, 11), (7, 12, 9, 14)],
    "tips": [(6, 2, 10, 10), (5, 10, 11, 12), (6, 13, 10, 14)],
    "about": [(7, 2, 9, 4), (7, 6, 9, 14), (6, 6, 7, 7), (6, 13, 10, 14)],
    "device": [(2, 6, 14, 12), (4, 2, 12, 6), (4, 12, 12, 15)],
    "back": [(2, 7, 14, 9)] + [(2 + i, 7 - i, 4 + i, 9 + i) for i in range(5)],
    "program": [(2, 2, 14, 14)],
}


def glyph(p, name, x, y, size, c):
    s = size / 16.0
    for x0, y0, x1, y1 in GLYPHS[name]:
        p.rect(x + int(x0 * s), y + int(y0 * s), x + max(int(x1 * s), int(x0 * s) + 1),
               y + max(int(y1 * s), int(y0 * s) + 1), c)


def button(w, h, name, face, ground, state):
    """A skin button: a rounded face on the row colour. state 0 normal, 1 focus, 2 pressed."""
    p = Picture(w, h, ground)
    body = {0: face, 1: shade(face, 40), 2: shade(face, -40)}[state]
    p.rounded(0, 0, w, h, shade(body, -60), 4)
    p.rounded(1, 1, w - 1, h - 1, body, 3)
    p.rect(3, 2, w - 3, 3, shade(body, 50))
    size = min(w, h) - 8
    off = 1 if state == 2 else 0
    glyph(p, name, (min(w, h) - size) // 2 + off, (h - size) // 2 + off, size, WHITE)
    return p


def main():
    W = 322
    # Strips: title (active / inactive), header, row, bottom.
    for ids, c0, c1 in (((473, 474, 295), (20, 60, 150), (70, 120, 200)),
                        ((300, 308, 307), (90, 100, 130), (140, 150, 175))):
        p = Picture(W, 26, c0)
        p.bands(0, 26, c0, c1)
        p.rect(0, 25, W, 26, shade(c0, -20))
        p.save("strip%d.bmp" % ids[0])  # the other languages' ids share it
    p = Picture(W, 28, SKY)
    p.bands(0, 28, (120, 165, 220), SKY, 6)
    p.save("strip470.bmp")
    p = Picture(W, 36, SKY)
    p.rect(8, 35, W - 8, 36, shade(SKY, -25))
    p.save("strip471.bmp")
    p = Picture(W, 36, SKY)
    p.bands(0, 36, SKY, (110, 150, 205), 6)
    p.save("strip472.bmp")

    # Item buttons (63 x 31) and the scan folder child (26 x 26): normal, focus (+50), pressed
    # (+100).
    items = {151: ("scan", (40, 110, 190)), 153: ("fax", (30, 140, 110)),
             152: ("remote", (150, 90, 40)), 154: ("utilities", (110, 70, 160)),
             156: ("settings", (90, 100, 120))}
    for base, (name, face) in items.items():
        for state in range(3):
            button(63, 31, name, face, SKY, state).save("button%d.bmp" % (base + 50 * state))
    for state in range(3):
        button(26, 26, "folder", (200, 150, 40), SKY, state).save("button%d.bmp" % (165 + 50 * state))

    # System buttons: title-bar ones 16 x 16 on the title colour, the others 26 x 26.
    title = (20, 60, 150)
    system = {161: ("menu", 26, title), 162: ("minimize", 16, title), 160: ("restore", 16, title),
              159: ("tray", 16, title), 158: ("close", 16, title),
              168: ("device", 26, SKY_TAB), 164: ("back", 26, SKY_TAB),
              163: ("tips", 26, (151, 191, 236)), 167: ("about", 26, (151, 191, 236)),
              157: ("help", 26, (151, 191, 236))}
    for base, (name, size, ground) in system.items():
        face = (200, 60, 50) if name == "close" else (60, 90, 170)
        for state in range(3):
            button(size, size, name, face, ground, state).save("button%d.bmp" % (base + 50 * state))
    p = Picture(26, 26, SKY)
    p.rounded(0, 0, 26, 26, (110, 70, 160), 5)
    glyph(p, "utilities", 5, 5, 16, WHITE)
    p.save("button286.bmp")

    # Classic images on magenta: items 59 x 27, children and system buttons 22 x 22.
    classic = {303: ("scan", 59, 27), 306: ("fax", 59, 27), 309: ("remote", 59, 27),
               305: ("utilities", 59, 27), 304: ("settings", 59, 27), 313: ("folder", 22, 22),
               315: ("device", 22, 22), 312: ("back", 22, 22), 310: ("utilities", 22, 22),
               316: ("tips", 22, 22), 317: ("about", 22, 22), 314: ("help", 22, 22)}
    for i, (name, w, h) in classic.items():
        p = Picture(w, h, MAGENTA)
        size = min(w, h) - 4
        glyph(p, name, 2, (h - size) // 2, size, (0, 0, 128))
        p.save("classic%d.bmp" % i)

    # Menu images and icons (16 x 16 on the menu mask colour).
    menus = {170: "device", 358: "help", 359: "tips", 360: "about", 292: "settings",
             293: "remote", 294: "fax", 295: "scan", 297: "folder", 298: "utilities",
             299: "close", 120: "program"}
    for i, name in menus.items():
        p = Picture(16, 16, MENU_MASK)
        glyph(p, name, 0, 0, 16, (20, 60, 150) if name != "close" else (200, 60, 50))
        p.save("menu%d.bmp" % i)
    # A program's icon (utilities page) and the frame drawn over a focused one.
    p = Picture(33, 33, SKY)
    p.rounded(1, 1, 32, 32, (60, 90, 170), 5)
    p.rect(6, 8, 27, 25, WHITE)
    p.rect(6, 8, 27, 11, (20, 60, 150))
    p.save("icon289.bmp")
    p = Picture(34, 34, MAGENTA)
    p.frame(0, 0, 34, 34, (255, 255, 128))
    p.frame(1, 1, 33, 33, (255, 255, 128))
    p.save("icon287.bmp")

    # Splash (306 x 266) and About (306 x 326): the texts are drawn by the program.
    for i, h in ((143, 266), (144, 326)):
        p = Picture(306, h, NAVY)
        p.bands(0, 200, (30, 70, 160), NAVY, 10)
        p.disc(153, 95, 52, (90, 140, 220))
        p.disc(153, 95, 40, (30, 70, 160))
        p.rect(123, 90, 183, 100, WHITE)
        p.rect(148, 65, 158, 125, WHITE)
        p.rect(20, 200, 286, 202, (90, 140, 220))
        p.save("splash%d.bmp" % i)


if __name__ == "__main__":
    main()
