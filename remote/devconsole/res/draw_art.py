#!/usr/bin/env python3
"""Draws the Register dialog's arrow picture (bitmap 151: a blue arrow pointing from the entry
fields to the key they are registered on) beside this script, on the dialog's face colour. Run
it again after changing the drawing; the file it writes is what the build embeds."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "art"))

from orvart import BLUE, Canvas, bmp_bytes, darker, lighter, vgradient, write  # noqa: E402

FACE = (239, 239, 239)


def arrow():
    c = Canvas(18, 14, FACE)
    body = [(1, 5), (10, 5), (10, 1.5), (17, 7), (10, 12.5), (10, 9), (1, 9)]
    c.polygon(body, darker(BLUE, 0.75))
    inner = [(2, 6), (11, 6), (11, 3.8), (15.5, 7), (11, 10.2), (11, 8), (2, 8)]
    c.polygon(inner, vgradient(2, 12, lighter(BLUE, 0.45), BLUE))
    return c


def main():
    write(os.path.join(HERE, "bitmap151.bmp"), bmp_bytes(arrow(), bits=8, background=FACE))


if __name__ == "__main__":
    main()
