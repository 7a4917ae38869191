#!/usr/bin/env python3
"""Draws the icons and the hand cursor of the driver's resource module as ICO and CUR files
beside this script (iconNNNN.ico, cursorNNNN.cur, NNNN the resource id). Run it again after
changing a drawing; the files it writes are what the build embeds.

Each icon holds its standard size (32 x 32; the layout buttons' 48 x 48) in 32-bit colour with
transparency and in 256 colours (the halftone pictures in 16), and a 16 x 16 picture."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "art"))

from orvart import (ALUMINIUM, BLUE, BROWN, DARK, GREEN, GREY, LIGHTGREEN, ORANGE, PLUM, RED,  # noqa: E402
                    SKY, YELLOW, Canvas, cur_bytes, darker, ico_bytes, lighter, mix, plain_sheet,
                    sheet, two_colours, vgradient, write)

# ---- pieces, drawn on a unit square scaled to the icon's size ----


class Pen:
    """Draws on a canvas in units of 1/32 of its size, so one drawing serves every size."""

    def __init__(self, c):
        self.c = c
        self.k = c.w / 32.0

    def __getattr__(self, name):
        return getattr(self.c, name)

    def s(self, v):
        return v * self.k


def page(p, x0, y0, x1, y1, fold=True, lines=True, paper=(255, 255, 255)):
    k = p.k
    f = (x1 - x0) * 0.25 * k if fold else 0
    sheet(p.c, x0 * k, y0 * k, x1 * k, y1 * k, fold=f, paper=paper)
    if lines and (y1 - y0) > 8:
        p.c.text_bars((x0 + 2.5) * k, (y0 + (x1 - x0) * 0.35 + 2) * k, (x1 - 2.5) * k,
                      (y1 - 2) * k, (186, 189, 182), pitch=2.4 * k, height=max(1.0, 1.1 * k))


def landscape_or_portrait(portrait):
    return (7, 3, 25, 29) if portrait else (2, 7, 30, 25)


def mini_pages(p, box, cols, rows, first=BLUE, gap=1.0):
    """A sheet divided into cols x rows small pages, the first one coloured."""
    x0, y0, x1, y1 = box
    k = p.k
    plain_sheet(p.c, x0 * k, y0 * k, x1 * k, y1 * k)
    cw = (x1 - x0 - 2 - gap * (cols - 1)) / cols
    ch = (y1 - y0 - 2 - gap * (rows - 1)) / rows
    for r in range(rows):
        for col in range(cols):
            l = x0 + 1 + col * (cw + gap)
            t = y0 + 1 + r * (ch + gap)
            tint = first if (r, col) == (0, 0) else SKY
            p.c.rect(l * k, t * k, (l + cw) * k, (t + ch) * k, darker(tint, 0.8))
            p.c.rect((l + 0.6) * k, (t + 0.6) * k, (l + cw - 0.6) * k, (t + ch - 0.6) * k,
                     vgradient(t * k, (t + ch) * k, lighter(tint, 0.55), tint))
    return cw, ch


def arrow(p, points, width=1.6, color=RED, head=3.2):
    k = p.k
    pts = [(x * k, y * k) for x, y in points]
    tip, before = pts[-1], pts[-2]
    # The shaft stops short of the tip so the head's point stays sharp.
    dx, dy = tip[0] - before[0], tip[1] - before[1]
    n = (dx * dx + dy * dy) ** 0.5 or 1
    end = (tip[0] - dx / n * head * k * 0.8, tip[1] - dy / n * head * k * 0.8)
    p.c.polyline(pts[:-1] + [end], width * k, color)
    p.c.arrow_head(tip, before, head * k, color)


def new(size):
    return Pen(Canvas(size, size))


# ---- the families ----


def layout_none(p):
    page(p, 8, 3, 26, 29)


def layout_nup(p):
    mini_pages(p, (6, 4, 26, 28), 2, 2)


def layout_booklet(p):
    # An open booklet: two pages meeting at the fold, the right one turned a little.
    k = p.k
    p.c.polygon([(3 * k, 8 * k), (16 * k, 10 * k), (16 * k, 28 * k), (3 * k, 26 * k)], GREY)
    p.c.polygon([(4 * k, 9.2 * k), (15.2 * k, 11 * k), (15.2 * k, 26.8 * k), (4 * k, 25 * k)],
                vgradient(9 * k, 27 * k, (255, 255, 255), (230, 232, 228)))
    p.c.polygon([(29 * k, 8 * k), (16 * k, 10 * k), (16 * k, 28 * k), (29 * k, 26 * k)], GREY)
    p.c.polygon([(28 * k, 9.2 * k), (16.8 * k, 11 * k), (16.8 * k, 26.8 * k), (28 * k, 25 * k)],
                vgradient(9 * k, 27 * k, (255, 255, 255), (222, 224, 220)))
    for i in range(4):
        y = 14 + i * 3
        p.c.line(6 * k, y * k, 13.5 * k, (y + 1.2) * k, 1.0 * k, (186, 189, 182))
        p.c.line(18.5 * k, (y + 1.2) * k, 26 * k, y * k, 1.0 * k, (186, 189, 182))
    p.c.rect(15.4 * k, 10 * k, 16.6 * k, 28 * k, darker(BLUE, 0.9))


def layout_fit(p):
    page(p, 5, 3, 27, 29, fold=False, lines=False)
    k = p.k
    p.c.rect(11 * k, 11 * k, 21 * k, 21 * k, vgradient(11 * k, 21 * k, lighter(SKY, 0.3), BLUE))
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        cx, cy = 16 + sx * 5, 16 + sy * 5
        arrow(p, [(cx, cy), (16 + sx * 9.5, 16 + sy * 11)], width=1.5, color=GREEN, head=3.0)


def layout_zoom(p):
    page(p, 3, 3, 23, 29)
    k = p.k
    p.c.ring(19 * k, 17 * k, 8 * k, 2.2 * k, DARK)
    p.c.disc(19 * k, 17 * k, 6 * k, (186, 213, 240, 200))
    p.c.ellipse(17.5 * k, 15 * k, 2.5 * k, 1.6 * k, (255, 255, 255, 200))
    p.c.line(24.5 * k, 22.5 * k, 29 * k, 27.5 * k, 3.2 * k, BROWN)


def layout_poster(p):
    # Four sheets holding one picture, with a small gap between them.
    k = p.k
    for r in range(2):
        for c in range(2):
            l, t = 3 + c * 13.5, 4 + r * 12.5
            plain_sheet(p.c, l * k, t * k, (l + 12.5) * k, (t + 11.5) * k)
    p.c.disc(16.5 * k, 16 * k, 7 * k, ORANGE)
    p.c.disc(16.5 * k, 16 * k, 4.5 * k, YELLOW)
    for r in range(2):
        for c in range(2):
            l, t = 3 + c * 13.5, 4 + r * 12.5
            p.c.frame(l * k, t * k, (l + 12.5) * k, (t + 11.5) * k, max(1.0, k), GREY)
    p.c.rect(15.5 * k, 3 * k, 16.5 * k, 29 * k, (255, 255, 255, 255))
    p.c.rect(2 * k, 15.5 * k, 30 * k, 16.5 * k, (255, 255, 255, 255))


LAYOUTS = {2200: layout_none, 2201: layout_nup, 2202: layout_booklet, 2203: layout_fit,
           2204: layout_zoom, 2205: layout_poster}

# Pages per sheet: the sheet is landscape when the pages are portrait for 2, 6 and 8 per sheet.
NUP = {
    2210: (2, 1, False), 2211: (1, 2, True), 2212: (2, 2, True), 2213: (3, 2, False),
    2214: (2, 3, True), 2216: (4, 2, False), 2217: (2, 4, True), 2215: (3, 3, True),
    2218: (4, 4, True),
}


def nup(cols, rows, portrait):
    def draw(p):
        mini_pages(p, landscape_or_portrait(portrait), cols, rows,
                   gap=1.0 if cols * rows < 9 else 0.8)

    return draw


def order_path(cols, rows, order):
    """Cells in the order a page order fills them: 0 right then down, 3 left then down,
    1 down then right, 2 down then left."""
    cells = []
    if order in (0, 3):
        for r in range(rows):
            cs = range(cols) if order == 0 else range(cols - 1, -1, -1)
            cells += [(c, r) for c in cs]
    else:
        cs = range(cols) if order == 1 else range(cols - 1, -1, -1)
        for c in cs:
            cells += [(c, r) for r in range(rows)]
    return cells


def order_icon(cols, rows, portrait, order):
    def draw(p):
        box = landscape_or_portrait(portrait)
        x0, y0 = box[0], box[1]
        cw, ch = mini_pages(p, box, cols, rows, first=SKY)
        cells = order_path(cols, rows, order)
        centre = [(x0 + 1 + c * (cw + 1) + cw / 2, y0 + 1 + r * (ch + 1) + ch / 2)
                  for c, r in cells]
        # The first page of the order is the dark one.
        c0, r0 = cells[0]
        l, t = x0 + 1 + c0 * (cw + 1), y0 + 1 + r0 * (ch + 1)
        p.c.rect(l * p.k, t * p.k, (l + cw) * p.k, (t + ch) * p.k, BLUE)
        arrow(p, centre, width=1.4 if len(cells) < 9 else 1.1, head=2.6 if len(cells) < 9 else 2.2)

    return draw


ORDERS = {}
# Two per sheet: portrait pages side by side (left to right, right to left), landscape pages
# one above the other (up to down, down to up).
ORDERS[2273] = order_icon(2, 1, False, 0)
ORDERS[2274] = order_icon(2, 1, False, 3)
ORDERS[2275] = order_icon(1, 2, True, 1)
for base, (cols, rows, portrait) in zip(range(2277, 2297, 4),
                                        ((2, 2, True), (3, 2, False), (4, 2, False), (3, 3, True),
                                         (4, 4, True))):
    for offset, order in enumerate((3, 0, 2, 1)):
        ORDERS[base + offset] = order_icon(cols, rows, portrait, order)
# Down to up: the lower page first.


def _two_reverse(p):
    box = landscape_or_portrait(True)
    cw, ch = mini_pages(p, box, 1, 2, first=SKY)
    x0, y0 = box[0], box[1]
    p.c.rect((x0 + 1) * p.k, (y0 + 2 + ch) * p.k, (x0 + 1 + cw) * p.k, (y0 + 2 + 2 * ch) * p.k, BLUE)
    cx = x0 + 1 + cw / 2
    arrow(p, [(cx, y0 + 2 + ch * 1.5), (cx, y0 + 1 + ch * 0.5)])


ORDERS[2276] = _two_reverse


def booklet(right):
    def draw(p):
        layout_booklet(p)
        k = p.k
        # The binding edge: a row of stitches on the bound side.
        x = 27.5 if right else 4.5
        for i in range(5):
            y = 11.5 + i * 3.2
            p.c.rect((x - 0.8) * k, y * k, (x + 0.8) * k, (y + 1.8) * k, RED)

    return draw


def anchor(position):
    col, row = position % 3, position // 3

    def draw(p):
        page(p, 5, 3, 27, 29, fold=False, lines=False)
        k = p.k
        for c in range(3):
            for r in range(3):
                l, t = 7.5 + c * 6, 5.5 + r * 8
                p.c.rect(l * k, t * k, (l + 5) * k, (t + 5) * k, ALUMINIUM)
        l, t = 7.5 + col * 6, 5.5 + row * 8
        p.c.rect((l - 1) * k, (t - 1) * k, (l + 6) * k, (t + 6) * k, darker(BLUE, 0.8))
        p.c.rect(l * k, t * k, (l + 5) * k, (t + 5) * k, vgradient(t * k, (t + 5) * k, SKY, BLUE))

    return draw


def poster(cols, rows, portrait):
    def draw(p):
        k = p.k
        x0, y0, x1, y1 = landscape_or_portrait(portrait)
        cw, ch = (x1 - x0) / cols, (y1 - y0) / rows
        for r in range(rows):
            for c in range(cols):
                plain_sheet(p.c, (x0 + c * cw) * k, (y0 + r * ch) * k, (x0 + (c + 1) * cw) * k,
                            (y0 + (r + 1) * ch) * k)
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        rad = min(x1 - x0, y1 - y0) * 0.36
        p.c.disc(cx * k, cy * k, rad * k, (245, 121, 0, 230))
        p.c.disc(cx * k, cy * k, rad * 0.6 * k, (237, 212, 0, 230))
        for r in range(1, rows):
            p.c.rect(x0 * k, (y0 + r * ch - 0.4) * k, x1 * k, (y0 + r * ch + 0.4) * k, GREY)
        for c in range(1, cols):
            p.c.rect((x0 + c * cw - 0.4) * k, y0 * k, (x0 + c * cw + 0.4) * k, y1 * k, GREY)

    return draw


def cover(back):
    def draw(p):
        k = p.k
        colours = [(255, 255, 255)] * 3
        colours[2 if not back else 0] = lighter(BLUE, 0.2)
        # Three sheets, the front one last; the coloured one is the front or the back cover.
        for i, colour in enumerate(colours):
            o = (2 - i) * 3
            page(p, 5 + o, 2 + o * 0.0 + (2 - i) * 0, 21 + o, 27 - (2 - i) * 0, fold=False,
                 lines=(i == 2 and back), paper=colour)
        if not back:
            p.c.rect(8 * k, 8 * k, 18 * k, 10 * k, (255, 255, 255, 220))
            p.c.rect(8 * k, 12 * k, 15 * k, 13.5 * k, (255, 255, 255, 200))

    return draw


def duplex_binding(portrait, duplex, margin):
    """Binding pictures: a sheet, a second sheet behind it for two-sided printing, the binding
    edge marked (long edge, short edge) and a gutter when the margin is on."""
    def draw(p):
        k = p.k
        box = (9, 3, 25, 26) if portrait else (3, 7, 27, 24)
        x0, y0, x1, y1 = box
        two_sided = duplex in (2, 3)  # 1 is one-sided
        if two_sided:
            page(p, x0 + 3, y0 + 3, x1 + 3, y1 + 3, fold=False, lines=False, paper=ALUMINIUM)
        page(p, x0, y0, x1, y1, fold=False)
        if two_sided:
            long_edge = duplex == 2
            vertical = long_edge == portrait  # the bound edge is the sheet's left side
            colour = GREEN
            if vertical:
                p.c.rect((x0 - 1.5) * k, (y0 + 2) * k, (x0 + 0.5) * k, (y1 - 2) * k, colour)
            else:
                p.c.rect((x0 + 2) * k, (y0 - 1.5) * k, (x1 - 2) * k, (y0 + 0.5) * k, colour)
            if margin:
                if vertical:
                    p.c.rect((x0 + 1) * k, (y0 + 1) * k, (x0 + 4) * k, (y1 - 1) * k, (252, 233, 79, 200))
                else:
                    p.c.rect((x0 + 1) * k, (y0 + 1) * k, (x1 - 1) * k, (y0 + 4) * k, (252, 233, 79, 200))

    return draw


def sort_icon(value):
    """0 none, 1 sort, 2 rotate, 3 rotate sort, 4 shift, 5 shift sort."""
    def draw(p):
        k = p.k
        collated = value % 2 == 1
        numbers = (1, 2, 1, 2) if collated else (1, 1, 2, 2)
        for i, n in enumerate(numbers):
            dx = 0
            rotated = value in (2, 3) and i % 2 == 1
            shifted = value in (4, 5) and i % 2 == 1
            dx = 4 if shifted else 0
            x0, y0 = 4 + i * 3.5 + dx, 3 + i * 3.5
            if rotated:
                page(p, x0, y0 + 3, x0 + 19, y0 + 16, fold=False, lines=False)
            else:
                page(p, x0, y0, x0 + 15, y0 + 19, fold=False, lines=False)
            tint = BLUE if n == 1 else ORANGE
            p.c.rect((x0 + 3) * k, (y0 + 4) * k, (x0 + 8) * k, (y0 + 9) * k, tint)

    return draw


def job_type(kind):
    """1 check then print, 2 mailbox, 3 secure mailbox, 4 memory print, 5 confidential."""
    def draw(p):
        k = p.k
        page(p, 4, 3, 20, 24)
        if kind == 1:
            p.c.polyline([(16 * k, 22 * k), (20 * k, 27 * k), (29 * k, 14 * k)], 3 * k, GREEN)
        elif kind in (2, 3):
            p.c.rounded(13 * k, 15 * k, 30 * k, 29 * k, 2 * k, darker(SKY, 0.7))
            p.c.rounded(14 * k, 16 * k, 29 * k, 28 * k, 1.5 * k, vgradient(16 * k, 28 * k, lighter(SKY, 0.5), SKY))
            p.c.rect(17 * k, 19 * k, 26 * k, 21 * k, darker(SKY, 0.6))
        if kind in (3, 5):
            p.c.ring(23 * k, 15 * k, 3.6 * k, 1.4 * k, GREY)
            p.c.rounded(18 * k, 16 * k, 28 * k, 25 * k, 1.5 * k, vgradient(16 * k, 25 * k, YELLOW, BROWN))
            p.c.disc(23 * k, 20 * k, 1.4 * k, DARK)
        if kind == 4:
            p.c.rect(14 * k, 17 * k, 30 * k, 27 * k, GREEN)
            p.c.rect(15 * k, 18 * k, 29 * k, 26 * k, vgradient(18 * k, 26 * k, LIGHTGREEN, GREEN))
            for i in range(4):
                p.c.rect((16 + i * 3.5) * k, 27 * k, (17.5 + i * 3.5) * k, 29.5 * k, BROWN)

    return draw


def quality(level):
    def draw(p):
        k = p.k
        page(p, 6, 3, 26, 29, lines=False)
        dots = (3, 5, 8)[level]
        step = 14.0 / dots
        for r in range(dots):
            for c in range(dots):
                p.c.disc((9 + step / 2 + c * step) * k, (11 + step / 2 + r * step) * k,
                         step * 0.38 * k, DARK)

    return draw


def halftone(style):
    """Pattern pictures: dots (coarse, fine), lines, a gradation, error diffusion, a resolution
    pattern, as their names in the Quality page give them."""
    def draw(p):
        k = p.k
        p.c.rounded(3 * k, 3 * k, 29 * k, 29 * k, 3 * k, DARK)
        p.c.rounded(4 * k, 4 * k, 28 * k, 28 * k, 2.5 * k, (255, 255, 255))
        for y in range(5, 27):
            for x in range(5, 27):
                t = (x - 5) / 22.0
                on = False
                if style == "dots":
                    on = ((x % 4 - 1.5) ** 2 + (y % 4 - 1.5) ** 2) < 4 * t
                elif style == "fine":
                    on = ((x % 2) + (y % 2)) < 3 * t
                elif style == "lines":
                    on = (y % 3) < 3 * t
                elif style == "diffusion":
                    on = ((x * 7 + y * 13) % 10) < 10 * t
                elif style == "gradation":
                    p.c.rect(x * k, y * k, (x + 1) * k, (y + 1) * k, mix((255, 255, 255), DARK, t))
                    continue
                else:  # resolution
                    on = ((x // 2 + y // 2) % 2 == 0) if x < 16 else (x + y) % 2 == 0
                if on:
                    p.c.rect(x * k, y * k, (x + 1) * k, (y + 1) * k, DARK)

    return draw


HALFTONES = {2155: "dots", 2156: "fine", 2157: "resolution", 2172: "lines", 2173: "gradation",
             2174: "diffusion"}


def colour_mode(mode, toner_save):
    """mode 1 greyscale, 2 colour, 3 photo colour; toner save draws them paler with a leaf."""
    def draw(p):
        k = p.k
        page(p, 5, 3, 27, 29, lines=False)
        if mode == 1:
            tints = [(46, 52, 54), (136, 138, 133), (186, 189, 182)]
        else:
            tints = [(0, 160, 220), (220, 0, 140), YELLOW]
        for i, t in enumerate(tints):
            if toner_save:
                t = lighter(t, 0.45)
            cx = 12 + (i % 2) * 7 + (i // 2) * 3.5
            cy = 13 + (i // 2) * 6
            p.c.disc(cx * k, cy * k, 5 * k, t + (200,))
        if mode == 3:
            p.c.polygon([(8 * k, 27 * k), (14 * k, 20 * k), (18 * k, 24 * k), (21 * k, 21 * k),
                         (25 * k, 27 * k)], GREEN)
        if toner_save:
            p.c.ellipse(24 * k, 24 * k, 5 * k, 3 * k, GREEN)
            p.c.line(20 * k, 26 * k, 28 * k, 22 * k, 0.8 * k, darker(GREEN))

    return draw


def graphics_mode(raster):
    def draw(p):
        k = p.k
        page(p, 5, 3, 27, 29, lines=False)
        if raster:
            for y in range(10, 26, 2):
                for x in range(9, 24, 2):
                    if (x - 16) ** 2 + (y - 18) ** 2 < 42:
                        p.c.rect(x * k, y * k, (x + 1.6) * k, (y + 1.6) * k, BLUE)
        else:
            p.c.polyline([(9 * k, 24 * k), (14 * k, 12 * k), (19 * k, 20 * k), (24 * k, 10 * k)],
                         1.6 * k, BLUE)
            for x, y in ((9, 24), (14, 12), (19, 20), (24, 10)):
                p.c.rect((x - 1.5) * k, (y - 1.5) * k, (x + 1.5) * k, (y + 1.5) * k, RED)

    return draw


def overlay(using):
    """2170 print with an overlay, 2171 make an overlay file."""
    def draw(p):
        k = p.k
        page(p, 9, 7, 27, 29, fold=False)
        page(p, 4, 3, 22, 25, fold=False, lines=False, paper=(255, 255, 255))
        p.c.rect(6 * k, 5 * k, 20 * k, 9 * k, (114, 159, 207, 200))
        if not using:
            p.c.rounded(18 * k, 18 * k, 30 * k, 30 * k, 2 * k, darker(BLUE, 0.8))
            p.c.rect(20 * k, 20 * k, 28 * k, 24 * k, (255, 255, 255))
            p.c.rect(21 * k, 25 * k, 27 * k, 29 * k, ALUMINIUM)

    return draw


def watermark(kind):
    """2180 the Move to center button, 2181 a watermark is printed."""
    def draw(p):
        k = p.k
        if kind == 0:
            p.c.rect(15 * k, 3 * k, 17 * k, 29 * k, GREY)
            p.c.rect(3 * k, 15 * k, 29 * k, 17 * k, GREY)
            for tip, start in (((13, 16), (4, 16)), ((19, 16), (28, 16)), ((16, 13), (16, 4)),
                               ((16, 19), (16, 28))):
                arrow(p, [start, tip], width=1.6, color=BLUE, head=3.5)
            p.c.disc(16 * k, 16 * k, 2.5 * k, RED)
        else:
            page(p, 6, 3, 26, 29)
            p.c.line(9 * k, 24 * k, 23 * k, 8 * k, 3.4 * k, (173, 127, 168, 170))

    return draw


def fit_keep(keep):
    """Fit to output paper: 2250 keeping the proportions, 2251 stretched."""
    def draw(p):
        k = p.k
        page(p, 4, 3, 28, 29, fold=False, lines=False)
        if keep:
            p.c.rect(8 * k, 10 * k, 24 * k, 22 * k, vgradient(10 * k, 22 * k, SKY, BLUE))
        else:
            p.c.rect(6 * k, 5 * k, 26 * k, 27 * k, vgradient(5 * k, 27 * k, SKY, BLUE))
        arrow(p, [(12, 16), (6.5, 16)], color=GREEN, head=2.6)
        arrow(p, [(20, 16), (25.5, 16)], color=GREEN, head=2.6)

    return draw


def reverse_order(p):
    for i in range(3):
        page(p, 4 + i * 4, 3 + i * 4, 19 + i * 4, 22 + i * 4, fold=False, lines=False)
    k = p.k
    for i, n in enumerate((3, 2, 1)):
        x0, y0 = 4 + i * 4, 3 + i * 4
        for d in range(n):
            p.c.rect((x0 + 3 + d * 3) * k, (y0 + 3) * k, (x0 + 5 + d * 3) * k, (y0 + 8) * k, BLUE)
    arrow(p, [(28, 27), (28, 8)], color=RED, head=3.2)


def black_text(p):
    k = p.k
    page(p, 5, 3, 27, 29, lines=False)
    for i in range(5):
        p.c.rect(9 * k, (11 + i * 3) * k, 23 * k, (12.4 + i * 3) * k, (0, 0, 0))
    p.c.disc(21 * k, 24 * k, 3 * k, (204, 0, 0, 160))


def staple(position):
    """0 left 1, 1 left 2, 2 right 1, 3 right 2, 4 top 1, 5 top 2, 6 saddle (landscape),
    7 saddle (portrait)."""
    def draw(p):
        k = p.k
        if position >= 6:
            portrait = position == 7
            layout_booklet(p) if not portrait else page(p, 8, 3, 24, 29, fold=False)
            if portrait:
                p.c.rect(15.4 * k, 3 * k, 16.6 * k, 29 * k, ALUMINIUM)
                for y in (9, 21):
                    p.c.rect(15 * k, y * k, 17 * k, (y + 4) * k, DARK)
            else:
                for y in (13, 21):
                    p.c.rect(15 * k, y * k, 17 * k, (y + 4) * k, DARK)
            return
        page(p, 7, 3, 25, 29, fold=False)

        def mark(x, y, across, slant=False):
            if slant:
                p.c.line(x * k, (y + 4) * k, (x + 4) * k, y * k, 1.6 * k, DARK)
            elif across:
                p.c.rect(x * k, y * k, (x + 5) * k, (y + 1.6) * k, DARK)
            else:
                p.c.rect(x * k, y * k, (x + 1.6) * k, (y + 5) * k, DARK)

        if position == 0:
            mark(9, 5, False, slant=True)
        elif position == 1:
            mark(9, 8, False), mark(9, 19, False)
        elif position == 2:
            mark(19, 5, False, slant=True)
        elif position == 3:
            mark(21.4, 8, False), mark(21.4, 19, False)
        elif position == 4:
            mark(13.5, 5, True)
        else:
            mark(9.5, 5, True), mark(17.5, 5, True)

    return draw


def punch(edge, holes):
    """edge 0 none, 1 top, 2 left, 3 right."""
    def draw(p):
        k = p.k
        page(p, 7, 3, 25, 29, fold=False)
        if edge == 0:
            return
        for i in range(holes):
            t = (i + 1) / (holes + 1)
            if edge == 1:
                x, y = 7 + 18 * t, 6
            else:
                x, y = (10 if edge == 2 else 22), 3 + 26 * t
            p.c.disc(x * k, y * k, 1.5 * k, DARK)

    return draw


def output_tray(kind):
    """0 automatic, 1 inner tray, 2 outer tray, 3 finisher, 4 bin 1, 5 bin 2."""
    def draw(p):
        k = p.k
        # The device: a grey box with its output tray.
        p.c.rounded(4 * k, 12 * k, 28 * k, 28 * k, 2 * k, darker(ALUMINIUM, 0.6))
        p.c.rounded(5 * k, 13 * k, 27 * k, 27 * k, 1.5 * k, vgradient(13 * k, 27 * k, (238, 238, 236), ALUMINIUM))
        if kind == 0:
            arrow(p, [(8, 8), (22, 8)], color=GREEN, head=3.4)
            arrow(p, [(24, 6), (24, 11)], color=GREEN, head=2.6)
        elif kind == 1:
            p.c.rect(8 * k, 17 * k, 24 * k, 19 * k, DARK)
            page(p, 10, 12, 22, 18, fold=False, lines=False)
        elif kind == 2:
            p.c.polygon([(27 * k, 16 * k), (31 * k, 14 * k), (31 * k, 16 * k), (27 * k, 18 * k)], DARK)
            page(p, 26, 8, 31, 15, fold=False, lines=False)
        elif kind == 3:
            p.c.rect(20 * k, 6 * k, 30 * k, 28 * k, darker(ALUMINIUM, 0.6))
            p.c.rect(21 * k, 7 * k, 29 * k, 27 * k, GREY)
            for y in (11, 17, 23):
                p.c.rect(21 * k, y * k, 31 * k, (y + 1) * k, DARK)
        else:
            bin_row = 0 if kind == 4 else 1
            for i in range(2):
                y = 15 + i * 6
                p.c.rect(8 * k, y * k, 24 * k, (y + 1.5) * k, BLUE if i == bin_row else GREY)
            page(p, 11, 9 + bin_row * 6, 21, 15 + bin_row * 6, fold=False, lines=False)

    return draw


# Job type icons 2130.. in the order the preview names them: mailbox, secure mailbox, check then
# print, memory print, confidential print.
FAMILIES = {}
FAMILIES.update(LAYOUTS)
FAMILIES.update({i: nup(*v) for i, v in NUP.items()})
FAMILIES.update(ORDERS)
FAMILIES.update({2230: booklet(False), 2231: booklet(True)})
FAMILIES.update({2240 + i: anchor(i) for i in range(9)})
FAMILIES.update({2261: poster(1, 2, True), 2262: poster(2, 1, False), 2263: poster(2, 2, True),
                 2264: poster(3, 3, True), 2265: poster(4, 4, True)})
FAMILIES.update({2190: cover(False), 2191: cover(True)})
FAMILIES.update({2100 + v: sort_icon(v) for v in range(6)})
FAMILIES.update({2110: duplex_binding(True, 1, False), 2111: duplex_binding(True, 2, False),
                 2112: duplex_binding(True, 3, False), 2113: duplex_binding(False, 1, False),
                 2114: duplex_binding(False, 2, False), 2115: duplex_binding(False, 3, False),
                 2116: duplex_binding(True, 2, True), 2117: duplex_binding(True, 3, True),
                 2118: duplex_binding(False, 3, True), 2119: duplex_binding(False, 2, True)})
FAMILIES.update({2130: job_type(2), 2131: job_type(3), 2132: job_type(1), 2133: job_type(4),
                 2134: job_type(5)})
FAMILIES.update({2150: quality(0), 2151: quality(1), 2152: quality(2)})
FAMILIES.update({i: halftone(s) for i, s in HALFTONES.items()})
FAMILIES.update({2160: colour_mode(2, False), 2161: colour_mode(3, False),
                 2162: colour_mode(1, False), 2163: colour_mode(2, True),
                 2164: colour_mode(3, True), 2165: colour_mode(1, True)})
FAMILIES.update({2166: graphics_mode(False), 2167: graphics_mode(True)})
FAMILIES.update({2170: overlay(True), 2171: overlay(False)})
FAMILIES.update({2180: watermark(0), 2181: watermark(1)})
FAMILIES.update({2250: fit_keep(True), 2251: fit_keep(False)})
FAMILIES.update({2270: reverse_order, 2271: black_text})
FAMILIES.update({2300 + i: staple(i) for i in range(8)})
FAMILIES.update({2320: punch(0, 0)})
for holes in (2, 3, 4):
    FAMILIES[2324 + holes - 2] = punch(1, holes)
    FAMILIES[2321 + holes - 2] = punch(2, holes)
    FAMILIES[2327 + holes - 2] = punch(3, holes)
FAMILIES.update({2340: output_tray(0), 2341: output_tray(1), 2342: output_tray(2),
                 2343: output_tray(3), 2344: output_tray(4), 2345: output_tray(5)})


def icon_file(icon_id, draw):
    large = 2200 <= icon_id <= 2205
    main = 48 if large else 32
    depth = 4 if icon_id in HALFTONES else 8
    images = []
    for size in ((48, 32, 16) if large else (32, 16)):
        p = new(size)
        draw(p)
        images.append((p.c, 32))
        if size == main:
            images.append((p.c, depth))
    return ico_bytes(images)


def hand_cursor():
    """The pointing hand: white with a black outline, its hot spot at the finger's tip."""
    c = Canvas(32, 32)
    outline, fill = (0, 0, 0), (255, 255, 255)
    shapes = [
        ("rounded", (10, 1, 15, 18, 2.5)),  # the index finger
        ("rounded", (14, 8, 19, 19, 2.5)),
        ("rounded", (18, 9, 23, 20, 2.5)),
        ("rounded", (22, 11, 27, 21, 2.5)),
        ("rounded", (10, 15, 27, 28, 4)),  # the palm
        ("polygon", [(11, 24), (5, 17), (7, 15), (11, 18)]),  # the thumb
    ]
    for grow, colour in ((1.0, outline), (0.0, fill)):
        for kind, a in shapes:
            if kind == "rounded":
                x0, y0, x1, y1, r = a
                c.rounded(x0 - grow, y0 - grow, x1 + grow, y1 + grow, r + grow, colour)
            else:
                if grow:
                    c.polyline(a + [a[0]], 2.0, colour)
                    c.polygon(a, colour)
                else:
                    c.polygon([(x + 0.0, y + 0.0) for x, y in a], colour)
    # Hard edges: a cursor of two colours has no half-covered pixels.
    return cur_bytes(two_colours(c), (12, 0), bits=1)


def main():
    for icon_id, draw in sorted(FAMILIES.items()):
        write(os.path.join(HERE, "icon%d.ico" % icon_id), icon_file(icon_id, draw))
    write(os.path.join(HERE, "cursor2000.cur"), hand_cursor())


if __name__ == "__main__":
    main()
