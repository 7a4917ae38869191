#!/usr/bin/env python3
"""Draws the Viewer's toolbar pictures and cursors beside this script:
- bitmaps 224/225 (main toolbar with the OCR button, normal and disabled), 226/227 (without it)
  and 222/223 (page toolbar): strips of 28 x 28 pictures, one per button in the order of the
  bar's buttons, 24-bit on magenta (the transparent colour);
- bitmap 149, the thumbnail list's placeholder (137 x 137: an empty page on the light grey
  that the list maps to its face colour while the page's picture is made);
- cursors 137 (the open hand over a page), 138 (the closing hand while dragging) and 168 (the
  selection cross).
The standard actions (open, save, print, zoom, help) follow the freedesktop icon theme's look.
Run it again after changing a drawing; the files it writes are what the build embeds."""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tools", "art"))

from orvart import (ALUMINIUM, BLUE, BROWN, DARK, GREEN, GREY, ORANGE, RED, SKY, YELLOW,  # noqa: E402
                    Canvas, bmp_bytes, cur_bytes, darker, lighter, mix, plain_sheet,
                    question_hook, sheet, two_colours, vgradient, write)

S = 28
MAGENTA = (255, 0, 255)
FACE = (239, 239, 239)  # the bar's face, which the pictures' soft edges blend into


def k(v):
    return v * S / 28.0


def page(c, x0, y0, x1, y1, lines=True):
    sheet(c, k(x0), k(y0), k(x1), k(y1), fold=k((x1 - x0) * 0.28))
    if lines:
        c.text_bars(k(x0 + 3), k(y0 + (x1 - x0) * 0.4 + 2), k(x1 - 3), k(y1 - 2), (186, 189, 182),
                    pitch=k(2.4), height=k(1.1))


def arrow(c, pts, width, colour, head):
    (tx, ty), (fx, fy) = pts[-1], pts[-2]
    dx, dy = tx - fx, ty - fy
    n = math.hypot(dx, dy) or 1
    end = (tx - dx / n * head * 0.8, ty - dy / n * head * 0.8)
    c.polyline([(k(x), k(y)) for x, y in pts[:-1]] + [(k(end[0]), k(end[1]))], k(width), colour)
    c.arrow_head((k(tx), k(ty)), (k(fx), k(fy)), k(head), colour)


def arc_arrow(c, cx, cy, r, start, end, colour, width=2.6):
    """An arrow along a circle from angle `start` to `end` (degrees, clockwise on screen)."""
    steps = max(6, int(abs(end - start) / 10))
    pts = []
    for i in range(steps + 1):
        a = math.radians(start + (end - start) * i / steps)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    arrow(c, pts, width, colour, 7)


def magnifier(c, sign):
    c.ring(k(11.5), k(11.5), k(8.5), k(2.2), DARK)
    c.disc(k(11.5), k(11.5), k(6.5), (186, 213, 240, 220))
    c.line(k(17.5), k(17.5), k(25), k(25), k(3.6), BROWN)
    c.rect(k(8), k(10.6), k(15), k(12.4), DARK)
    if sign > 0:
        c.rect(k(10.6), k(8), k(12.4), k(15), DARK)


# ---- the buttons ----

def scan(c):
    c.rect(k(8), k(3), k(20), k(13), GREY)
    c.rect(k(9), k(4), k(19), k(13), (255, 255, 255))
    c.rounded(k(2), k(11), k(26), k(24), k(2.5), darker(ALUMINIUM, 0.55))
    c.rounded(k(3), k(12), k(25), k(23), k(2), vgradient(k(12), k(23), (238, 238, 236), ALUMINIUM))
    c.rect(k(5), k(14), k(23), k(17.5), vgradient(k(14), k(17.5), lighter(SKY, 0.4), BLUE))
    c.rect(k(5), k(20), k(10), k(21.4), GREEN)


def open_folder(c):
    c.polygon([(k(2), k(6)), (k(10), k(6)), (k(12), k(8)), (k(24), k(8)), (k(24), k(23)), (k(2), k(23))],
              darker(BROWN, 0.9))
    c.polygon([(k(3), k(7)), (k(9.6), k(7)), (k(11.6), k(9)), (k(23), k(9)), (k(23), k(22)), (k(3), k(22))],
              (233, 185, 110))
    plain_sheet(c, k(6), k(10), k(20), k(18))
    c.polygon([(k(5), k(13)), (k(27), k(13)), (k(24), k(23)), (k(2), k(23))], darker(BROWN, 0.9))
    c.polygon([(k(5.6), k(14)), (k(25.6), k(14)), (k(23.2), k(22)), (k(3.2), k(22))],
              vgradient(k(14), k(22), (252, 233, 130), (233, 185, 110)))


def print_(c):
    plain_sheet(c, k(8), k(3), k(20), k(12))
    c.rounded(k(2), k(10), k(26), k(21), k(2), darker(GREY, 0.6))
    c.rounded(k(3), k(11), k(25), k(20), k(1.5), vgradient(k(11), k(20), (238, 238, 236), (186, 189, 182)))
    c.disc(k(21.5), k(14), k(1.1), GREEN)
    plain_sheet(c, k(7), k(17), k(21), k(26))
    c.text_bars(k(9), k(20), k(19), k(25), (136, 138, 133), pitch=k(2.2), height=k(1))


def save(c):
    c.rounded(k(3), k(3), k(25), k(25), k(1.8), darker(BLUE, 0.6))
    c.rounded(k(4), k(4), k(24), k(24), k(1.3), vgradient(k(4), k(24), lighter(BLUE, 0.35), BLUE))
    c.rect(k(7), k(4), k(21), k(12), (255, 255, 255))
    c.rect(k(17), k(5), k(19.5), k(11), darker(BLUE, 0.7))
    c.rect(k(7), k(15), k(21), k(24), (238, 238, 236))
    c.text_bars(k(9), k(17), k(19), k(23), (186, 189, 182), pitch=k(2.2), height=k(1))


def pointer(c):
    pts = [(7, 3), (7, 22), (11.5, 17.5), (15, 25), (18, 23.6), (14.6, 16.5), (21, 16.5)]
    c.polygon([(k(x), k(y)) for x, y in pts], (0, 0, 0))
    inner = [(8.3, 6), (8.3, 19), (11.8, 15.4), (15.6, 23), (16.4, 22.6), (12.8, 15.1), (17.6, 15.1)]
    c.polygon([(k(x), k(y)) for x, y in inner], (255, 255, 255))


def rect_select(c):
    page(c, 3, 3, 23, 25, lines=True)
    for i in range(8):
        x = 7 + i * 2.4
        c.rect(k(x), k(8), k(x + 1.4), k(9), DARK)
        c.rect(k(x), k(19), k(x + 1.4), k(20), DARK)
    for i in range(5):
        y = 8 + i * 2.4
        c.rect(k(7), k(y), k(8), k(y + 1.4), DARK)
        c.rect(k(25), k(y), k(26), k(y + 1.4), DARK)
    c.rect(k(8), k(9), k(25), k(19), (114, 159, 207, 90))


def ocr(c):
    page(c, 2, 2, 18, 24, lines=False)
    # A large "T" read off the page, turned into lines of text on the right.
    c.rect(k(5), k(8), k(14), k(10), DARK)
    c.rect(k(8.5), k(8), k(10.5), k(19), DARK)
    arrow(c, [(14, 14), (21, 14)], 1.8, GREEN, 4)
    plain_sheet(c, k(19), k(8), k(27), k(26))
    c.text_bars(k(20.5), k(11), k(25.5), k(25), DARK, pitch=k(2.4), height=k(1.1))


def fit_window(c):
    c.rect(k(2), k(2), k(26), k(26), GREY)
    c.rect(k(3), k(3), k(25), k(25), (255, 255, 255))
    c.rect(k(8), k(8), k(20), k(20), vgradient(k(8), k(20), SKY, BLUE))
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        arrow(c, [(14 + sx * 3, 14 + sy * 3), (14 + sx * 9.5, 14 + sy * 9.5)], 1.6, GREEN, 4)


def fit_height(c):
    page(c, 8, 2, 20, 26, lines=True)
    arrow(c, [(24, 13), (24, 3)], 1.6, GREEN, 4.2)
    arrow(c, [(24, 15), (24, 25)], 1.6, GREEN, 4.2)


def fit_width(c):
    c.rect(k(2), k(6), k(26), k(22), GREY)
    c.rect(k(3), k(7), k(25), k(21), (255, 255, 255))
    c.text_bars(k(5), k(9), k(23), k(20), (186, 189, 182), pitch=k(2.4), height=k(1.1))
    arrow(c, [(12, 14), (3.5, 14)], 1.6, GREEN, 4.2)
    arrow(c, [(16, 14), (24.5, 14)], 1.6, GREEN, 4.2)


def actual_size(c):
    page(c, 4, 2, 24, 26, lines=False)
    # "1:1" drawn as strokes.
    for x0 in (8, 17):
        c.rect(k(x0 + 1), k(8), k(x0 + 3), k(20), BLUE)
        c.polygon([(k(x0 + 1), k(8)), (k(x0 + 3), k(8)), (k(x0 - 0.5), k(11)), (k(x0 - 0.5), k(9.8))], BLUE)
    c.rect(k(13.2), k(11), k(15), k(12.8), BLUE)
    c.rect(k(13.2), k(16), k(15), k(17.8), BLUE)


def thumbnails(c):
    for r in range(2):
        for col in range(2):
            x, y = 3 + col * 12, 3 + r * 12
            plain_sheet(c, k(x), k(y), k(x + 10), k(y + 10))
            c.rect(k(x + 2), k(y + 2), k(x + 8), k(y + 5), SKY if (r, col) != (0, 0) else BLUE)


def blank(c):
    pass


def rotate_ccw(c):
    page(c, 9, 8, 19, 22, lines=True)
    arc_arrow(c, 14, 15, 10, 10, -185, BLUE)


def rotate_half(c):
    page(c, 9, 8, 19, 22, lines=True)
    arc_arrow(c, 14, 15, 10, 120, 120 + 300, BLUE)


def rotate_cw(c):
    page(c, 9, 8, 19, 22, lines=True)
    arc_arrow(c, 14, 15, 10, 170, 365, BLUE)


def help_(c):
    c.disc(k(14), k(14), k(13), darker(BLUE, 0.7))
    c.disc(k(14), k(14), k(12), vgradient(k(2), k(26), lighter(BLUE, 0.35), BLUE))
    question_hook(c, k(14), k(11), k(4.6), k(2.8), (255, 255, 255))
    c.rect(k(12.6), k(15), k(15.4), k(18), (255, 255, 255))
    c.disc(k(14), k(21.2), k(1.8), (255, 255, 255))


def nav(c, kind):
    """Page movement: first (|<), previous (<), next (>), last (>|)."""
    pts = {"first": [(19, 6), (19, 22), (9, 14)], "previous": [(18, 6), (18, 22), (8, 14)],
           "next": [(10, 6), (10, 22), (20, 14)], "last": [(9, 6), (9, 22), (19, 14)]}[kind]
    c.polygon([(k(x), k(y)) for x, y in pts], darker(GREEN, 0.8))
    inner = [(x + (0.9 if x < 14 else -1.3), y + (1.6 if y < 14 else -1.6 if y > 14 else 0))
             for x, y in pts]
    c.polygon([(k(x), k(y)) for x, y in inner], vgradient(k(6), k(22), (138, 226, 52), GREEN))
    if kind == "first":
        c.rect(k(6), k(6), k(8.6), k(22), darker(GREEN, 0.8))
    if kind == "last":
        c.rect(k(19.4), k(6), k(22), k(22), darker(GREEN, 0.8))


def turn_manual(c):
    page(c, 3, 2, 19, 23, lines=True)
    # A pointing finger turning the page's corner.
    c.rounded(k(15), k(14), k(26), k(24), k(3), darker((233, 185, 110), 0.7))
    c.rounded(k(16), k(15), k(25), k(23), k(2.5), (252, 213, 160))
    c.rounded(k(12), k(15.5), k(20), k(18.5), k(1.5), darker((233, 185, 110), 0.7))
    c.rounded(k(12.8), k(16.2), k(19.5), k(17.8), k(0.8), (252, 213, 160))


def turn_automatic(c):
    page(c, 3, 2, 19, 23, lines=True)
    c.disc(k(20), k(19), k(7), darker(BLUE, 0.7))
    c.disc(k(20), k(19), k(6), (255, 255, 255))
    c.line(k(20), k(19), k(20), k(14.5), k(1.4), DARK)
    c.line(k(20), k(19), k(23.5), k(20.5), k(1.4), DARK)
    c.disc(k(20), k(19), k(1), RED)


def go_to_page(c):
    page(c, 9, 2, 25, 26, lines=True)
    arrow(c, [(2, 14), (13, 14)], 2.4, ORANGE, 5)


MAIN_WITH_OCR = [scan, open_folder, print_, save, pointer, rect_select, ocr, fit_window,
                 fit_height, fit_width, actual_size, thumbnails, blank, blank, lambda c: magnifier(c, 1),
                 lambda c: magnifier(c, -1), rotate_ccw, rotate_half, rotate_cw, help_]
MAIN_WITHOUT_OCR = [d for d in MAIN_WITH_OCR if d is not ocr]
PAGE = [lambda c: nav(c, "first"), lambda c: nav(c, "previous"), lambda c: nav(c, "next"),
        lambda c: nav(c, "last"), turn_manual, turn_automatic, go_to_page]


def disabled(c):
    """The disabled look: the picture in light greys, a little transparent."""
    out = Canvas(c.w, c.h)
    for y in range(c.h):
        for x in range(c.w):
            r, g, b, a = c.px[y][x]
            v = (r * 30 + g * 59 + b * 11) // 100
            v = int(v + (255 - v) * 0.45)
            out.px[y][x] = [v, v, v, int(a * 0.8)]
    return out


def strip(drawings, grey):
    c = Canvas(S * len(drawings), S)
    for i, draw in enumerate(drawings):
        p = Canvas(S, S)
        draw(p)
        if grey:
            p = disabled(p)
        for y in range(S):
            for x in range(S):
                r, g, b, a = p.px[y][x]
                if a < 96:
                    c.px[y][i * S + x] = list(MAGENTA) + [255]
                else:
                    # Soft edges blend into the bar's face, never into the magenta.
                    c.px[y][i * S + x] = list(mix(FACE, (r, g, b), a / 255.0)) + [255]
    return c


def hand_cursor(closed):
    c = Canvas(32, 32)
    fingers = [(9, 5), (13, 3), (17, 3), (21, 5)]
    outline, fill = (0, 0, 0), (255, 255, 255)
    for grow, colour in ((1.0, outline), (0.0, fill)):
        for x, top in fingers:
            t = top + (6 if closed else 0)
            c.rounded(x - grow, t - grow, x + 4 + grow, 19 + grow, 2 + grow, colour)
        c.rounded(8 - grow, 13 - grow, 26 + grow, 27 + grow, 4 + grow, colour)
        c.polygon([(9 - grow, 22), (3 - grow * 1.4, 15), (6, 13 - grow), (10, 17 - grow)], colour)
    return c, (16, 14)


def cross_cursor():
    c = Canvas(32, 32)
    for grow, colour in ((1.0, (255, 255, 255)), (0.0, (0, 0, 0))):
        c.rect(15 - grow, 2 - grow, 17 + grow, 30 + grow, colour)
        c.rect(2 - grow, 15 - grow, 30 + grow, 17 + grow, colour)
    return c, (16, 16)


def placeholder():
    ground = (192, 192, 192)  # mapped to the face colour when loaded with the system colours
    c = Canvas(137, 137, ground)
    plain_sheet(c, 30, 12, 107, 125, paper=(248, 248, 248), edge=(128, 128, 128))
    c.text_bars(40, 30, 97, 112, (208, 208, 208), pitch=6, height=2.5)
    return c


def main():
    write(os.path.join(HERE, "bitmap149.bmp"), bmp_bytes(placeholder(), bits=8))
    for ident, drawings in ((224, MAIN_WITH_OCR), (226, MAIN_WITHOUT_OCR), (222, PAGE)):
        write(os.path.join(HERE, "bitmap%d.bmp" % ident), bmp_bytes(strip(drawings, False), bits=24))
        write(os.path.join(HERE, "bitmap%d.bmp" % (ident + 1)),
              bmp_bytes(strip(drawings, True), bits=24))
    for ident, (c, hot) in ((137, hand_cursor(False)), (138, hand_cursor(True)), (168, cross_cursor())):
        write(os.path.join(HERE, "cursor%d.cur" % ident), cur_bytes(two_colours(c), hot, bits=1))


if __name__ == "__main__":
    main()
