#!/usr/bin/env python3
"""Draws the system's standard icons that LoadIcon without a module and the message boxes show
(application, error, question, warning, information) as ICO files beside this script, each at
48, 32 and 16 pixels in 32-bit colour with transparency and at 32 pixels in 256 colours. Run it
again after changing a drawing; the files it writes are what the build embeds."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "art"))

from orvart import (BLUE, DARK, RED, Canvas, darker, ico_bytes, lighter, mix,  # noqa: E402
                    question_hook, vgradient, write)

YELLOW = (252, 233, 79)
AMBER = (196, 160, 0)
WHITE = (255, 255, 255)


def badge(c, colour):
    """A round badge: dark rim, a gradient from light to the colour, a soft highlight."""
    k = c.w / 32.0
    c.disc(16 * k, 16 * k, 15 * k, darker(colour, 0.7))
    c.disc(16 * k, 16 * k, 14 * k, vgradient(2 * k, 30 * k, lighter(colour, 0.35), colour))
    c.ellipse(16 * k, 10 * k, 10 * k, 6 * k, (255, 255, 255, 60))
    return k


def error(c):
    k = badge(c, RED)
    c.line(11 * k, 11 * k, 21 * k, 21 * k, 3.4 * k, WHITE)
    c.line(21 * k, 11 * k, 11 * k, 21 * k, 3.4 * k, WHITE)


def information(c):
    k = badge(c, BLUE)
    c.disc(16 * k, 9.5 * k, 2.2 * k, WHITE)
    c.rounded(14 * k, 13.5 * k, 18 * k, 24.5 * k, 1 * k, WHITE)
    c.rect(12.5 * k, 13.5 * k, 16 * k, 15.2 * k, WHITE)
    c.rect(12.5 * k, 23 * k, 19.5 * k, 24.8 * k, WHITE)


def question(c):
    k = badge(c, BLUE)
    # The hook: the upper part of a ring from the left round to below its centre.
    question_hook(c, 16 * k, 12.5 * k, 5.2 * k, 3.0 * k, WHITE)
    c.rect(14.5 * k, 17 * k, 17.5 * k, 20.5 * k, WHITE)
    c.disc(16 * k, 24 * k, 2 * k, WHITE)


def warning(c):
    k = c.w / 32.0
    outer = [(16 * k, 1.5 * k), (31 * k, 29 * k), (1 * k, 29 * k)]
    c.polygon(outer, darker(AMBER, 0.8))
    inner = [(16 * k, 4.2 * k), (28.6 * k, 27.6 * k), (3.4 * k, 27.6 * k)]
    c.polygon(inner, vgradient(4 * k, 28 * k, lighter(YELLOW, 0.4), mix(YELLOW, AMBER, 0.4)))
    c.polygon([(14.3 * k, 10 * k), (17.7 * k, 10 * k), (17 * k, 20.5 * k), (15 * k, 20.5 * k)], DARK)
    c.disc(16 * k, 24 * k, 1.9 * k, DARK)


def application(c):
    k = c.w / 32.0
    c.rounded(2 * k, 4 * k, 30 * k, 28 * k, 2.5 * k, darker((136, 138, 133), 0.8))
    c.rounded(3 * k, 5 * k, 29 * k, 27 * k, 2 * k, (238, 238, 236))
    c.rect(3 * k, 5 * k, 29 * k, 10 * k, vgradient(5 * k, 10 * k, (114, 159, 207), BLUE))
    c.rect(5 * k, 12 * k, 27 * k, 25 * k, WHITE)


ICONS = {"application": application, "error": error, "question": question, "warning": warning,
         "information": information}


def main():
    for name, draw in ICONS.items():
        images = []
        for size in (48, 32, 16):
            c = Canvas(size, size)
            draw(c)
            images.append((c, 32))
            if size == 32:
                images.append((c, 8))
        write(os.path.join(HERE, "idi_%s.ico" % name), ico_bytes(images))


if __name__ == "__main__":
    main()
