#!/usr/bin/env python3
"""Draws the scanner source's pictures beside this script: the scan-mode pictures 3010 to 3013
(one sample page, a photograph above lines of text, as each mode scans it: black and white,
halftone, grey, colour) and the module's icon 129 (a flatbed scanner with a page). Run it again
after changing a drawing; the files it writes are what the build embeds."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "art"))

from orvart import (ALUMINIUM, BLUE, DARK, GREEN, GREY, SKY, Canvas, bmp_bytes, darker,  # noqa: E402
                    ico_bytes, lighter, vgradient, write)

W, H = 64, 76  # the picture frame of the source dialog, 42 x 50 dialog units, is about this


def sample():
    """The sample page in colour: sky, sun, hills and a house, then lines of text."""
    c = Canvas(W, H, (255, 255, 255))
    c.rect(4, 4, W - 4, 44, vgradient(4, 44, (114, 159, 207), (220, 235, 250)))
    c.disc(48, 14, 6, (252, 233, 79))
    c.ellipse(18, 48, 30, 12, (115, 210, 22))
    c.ellipse(50, 50, 26, 12, (78, 154, 6))
    c.rect(4, 44, W - 4, 46, (78, 154, 6))
    c.rect(14, 26, 30, 40, (233, 185, 110))
    c.polygon([(11, 27), (22, 17), (33, 27)], (204, 0, 0))
    c.rect(19, 32, 24, 40, (143, 89, 2))
    c.rect(25.5, 29, 28.5, 32, (114, 159, 207))
    c.frame(4, 4, W - 4, 46, 1, GREY)
    y = 51
    for k in range(6):
        right = W - 5 if k % 3 != 2 else W - 22
        c.rect(5, y, right, y + 2, (46, 52, 54))
        y += 4
    return c


def grey_value(p):
    return (p[0] * 30 + p[1] * 59 + p[2] * 11) // 100


def as_grey(src):
    c = Canvas(W, H)
    for y in range(H):
        for x in range(W):
            v = grey_value(src.px[y][x])
            c.px[y][x] = [v, v, v, 255]
    return c


def as_threshold(src):
    c = Canvas(W, H)
    for y in range(H):
        for x in range(W):
            v = 0 if grey_value(src.px[y][x]) < 128 else 255
            c.px[y][x] = [v, v, v, 255]
    return c


def as_diffusion(src):
    """Floyd-Steinberg error diffusion, as a halftone scan spreads the greys into dots."""
    values = [[float(grey_value(src.px[y][x])) for x in range(W)] for y in range(H)]
    c = Canvas(W, H)
    for y in range(H):
        for x in range(W):
            old = values[y][x]
            new = 0.0 if old < 128 else 255.0
            err = old - new
            if x + 1 < W:
                values[y][x + 1] += err * 7 / 16
            if y + 1 < H:
                if x > 0:
                    values[y + 1][x - 1] += err * 3 / 16
                values[y + 1][x] += err * 5 / 16
                if x + 1 < W:
                    values[y + 1][x + 1] += err * 1 / 16
            v = int(new)
            c.px[y][x] = [v, v, v, 255]
    return c


def scanner_icon(size):
    c = Canvas(size, size)
    k = size / 32.0
    # A page half inserted under the lid, then the scanner body with its glass and light.
    c.rect(9 * k, 3 * k, 23 * k, 16 * k, GREY)
    c.rect(10 * k, 4 * k, 22 * k, 16 * k, (255, 255, 255))
    for i in range(3):
        c.rect(12 * k, (7 + i * 2.5) * k, 20 * k, (8 + i * 2.5) * k, (186, 189, 182))
    c.rounded(2 * k, 14 * k, 30 * k, 28 * k, 2.5 * k, darker(ALUMINIUM, 0.55))
    c.rounded(3 * k, 15 * k, 29 * k, 27 * k, 2 * k, vgradient(15 * k, 27 * k, (238, 238, 236), ALUMINIUM))
    c.rect(5 * k, 17 * k, 27 * k, 21 * k, vgradient(17 * k, 21 * k, lighter(SKY, 0.4), BLUE))
    c.rect(6 * k, 23.5 * k, 12 * k, 25 * k, GREEN)
    c.disc(25 * k, 24.2 * k, 1.2 * k, DARK)
    return c


def main():
    page = sample()
    write(os.path.join(HERE, "bitmap3010.bmp"), bmp_bytes(as_threshold(page), bits=1))
    write(os.path.join(HERE, "bitmap3011.bmp"), bmp_bytes(as_diffusion(page), bits=1))
    write(os.path.join(HERE, "bitmap3012.bmp"), bmp_bytes(as_grey(page), bits=8))
    write(os.path.join(HERE, "bitmap3013.bmp"), bmp_bytes(page, bits=24))
    images = []
    for size in (48, 32, 16):
        c = scanner_icon(size)
        images.append((c, 32))
        if size == 32:
            images.append((c, 8))
    write(os.path.join(HERE, "icon129.ico"), ico_bytes(images))


if __name__ == "__main__":
    main()
