"""The suite's small drawing kit for its own pictures: shapes drawn with anti-aliased edges
(every pixel sampled 4 x 4 times) into an RGBA canvas, written as the files the resource
bundles carry: BMP (24, 8, 4 or 1 bits per pixel), ICO (several sizes and depths, with the
AND mask) and CUR (an icon with a hot spot).

The area scripts (draw_art.py beside each program's pictures) import it; what they write is
what the build embeds, so a changed drawing is run again by hand and the files committed.

The look follows the freedesktop icon theme: soft top-to-bottom gradients, a darker outline of
the same hue, a light inner highlight and rounded corners."""

import math
import struct

SS = 4  # samples per pixel along each axis


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def darker(c, f=0.6):
    return tuple(int(x * f) for x in c[:3])


def lighter(c, f=0.5):
    return tuple(int(x + (255 - x) * f) for x in c[:3])


class Canvas:
    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        base = fill + (255,) if fill and len(fill) == 3 else (fill or (0, 0, 0, 0))
        self.px = [[list(base) for _ in range(w)] for _ in range(h)]

    # ---- compositing ----

    def blend(self, x, y, color, cover):
        if cover <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        a = (color[3] if len(color) > 3 else 255) / 255.0 * min(1.0, cover)
        p = self.px[y][x]
        da = p[3] / 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        for i in range(3):
            p[i] = int(round((color[i] * a + p[i] * da * (1 - a)) / oa))
        p[3] = int(round(oa * 255))

    def shape(self, inside, box, paint):
        """Fills the points of `box` (x0, y0, x1, y1, floats) for which inside(x, y) holds;
        paint is a colour or a function of the point giving one."""
        x0, y0, x1, y1 = box
        step = 1.0 / SS
        for y in range(max(0, int(y0)), min(self.h, int(y1) + 1)):
            for x in range(max(0, int(x0)), min(self.w, int(x1) + 1)):
                hits = 0
                for sy in range(SS):
                    py = y + (sy + 0.5) * step
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) * step, py):
                            hits += 1
                if hits:
                    c = paint(x + 0.5, y + 0.5) if callable(paint) else paint
                    self.blend(x, y, c, hits / (SS * SS))

    # ---- shapes (coordinates in pixels, edges between pixels) ----

    def rect(self, x0, y0, x1, y1, paint):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), paint)

    def rounded(self, x0, y0, x1, y1, r, paint):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            dx = max(x0 + r - x, 0, x - (x1 - r))
            dy = max(y0 + r - y, 0, y - (y1 - r))
            return dx * dx + dy * dy <= r * r

        self.shape(inside, (x0, y0, x1, y1), paint)

    def ellipse(self, cx, cy, rx, ry, paint):
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                   (cx - rx, cy - ry, cx + rx, cy + ry), paint)

    def disc(self, cx, cy, r, paint):
        self.ellipse(cx, cy, r, r, paint)

    def ring(self, cx, cy, r, width, paint):
        inner = r - width
        self.shape(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r,
                   (cx - r, cy - r, cx + r, cy + r), paint)

    def polygon(self, points, paint):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            odd = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    odd = not odd
                j = i
            return odd

        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), paint)

    def line(self, x0, y0, x1, y1, width, paint):
        """A stroke with round ends."""
        r = width / 2.0
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
            ex, ey = x0 + t * dx - x, y0 + t * dy - y
            return ex * ex + ey * ey <= r * r

        self.shape(inside, (min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r),
                   paint)

    def polyline(self, points, width, paint):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], width, paint)

    def arrow_head(self, tip, towards, size, paint):
        """A filled triangle pointing at `tip`, coming from the direction of `towards`."""
        (tx, ty), (fx, fy) = tip, towards
        dx, dy = tx - fx, ty - fy
        n = (dx * dx + dy * dy) ** 0.5 or 1.0
        ux, uy = dx / n, dy / n
        bx, by = tx - ux * size, ty - uy * size
        self.polygon([(tx, ty), (bx - uy * size * 0.6, by + ux * size * 0.6),
                      (bx + uy * size * 0.6, by - ux * size * 0.6)], paint)

    def frame(self, x0, y0, x1, y1, width, paint):
        self.rect(x0, y0, x1, y0 + width, paint)
        self.rect(x0, y1 - width, x1, y1, paint)
        self.rect(x0, y0 + width, x0 + width, y1 - width, paint)
        self.rect(x1 - width, y0 + width, x1, y1 - width, paint)

    def text_bars(self, x0, y0, x1, y1, color, pitch=2.0, height=1.0):
        """Lines of text: thin bars, the last one shorter."""
        y = y0
        k = 0
        while y + height <= y1:
            right = x1 if k % 4 != 3 else x0 + (x1 - x0) * 0.6
            self.rect(x0, y, right, y + height, color)
            y += pitch
            k += 1


def vgradient(y0, y1, top, bottom):
    def paint(x, y):
        t = 0.0 if y1 == y0 else max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return mix(top, bottom, t) + (255,)

    return paint


# ---- the freedesktop-like building blocks ----


def sheet(c, x0, y0, x1, y1, fold=None, paper=(255, 255, 255), edge=(136, 138, 133)):
    """A sheet of paper: light gradient, grey outline, optionally a folded top-right corner."""
    w = x1 - x0
    f = fold if fold is not None else max(0, w * 0.22)
    pts = [(x0, y0), (x1 - f, y0), (x1, y0 + f), (x1, y1), (x0, y1)]
    c.polygon(pts, edge)
    inner = [(x0 + 1, y0 + 1), (x1 - f - 0.4, y0 + 1), (x1 - 1, y0 + f + 0.4), (x1 - 1, y1 - 1),
             (x0 + 1, y1 - 1)]
    c.polygon(inner, vgradient(y0, y1, paper, mix(paper, (220, 222, 218), 0.6)))
    if f > 0:
        c.polygon([(x1 - f, y0), (x1 - f, y0 + f), (x1, y0 + f)], (211, 215, 207))
        c.line(x1 - f, y0 + f, x1, y0 + f, 0.8, edge)
        c.line(x1 - f, y0, x1 - f, y0 + f, 0.8, edge)


def plain_sheet(c, x0, y0, x1, y1, paper=(255, 255, 255), edge=(136, 138, 133)):
    c.rect(x0, y0, x1, y1, edge)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, vgradient(y0, y1, paper, mix(paper, (222, 224, 220), 0.5)))


def question_hook(c, cx, cy, r, w, colour):
    """The hook of a question mark: the upper part of a ring of radius r and width w round
    (cx, cy), from the left round to below its centre."""

    def hook(x, y):
        d = math.hypot(x - cx, y - cy)
        if not (r - w / 2 <= d <= r + w / 2):
            return False
        a = math.degrees(math.atan2(y - cy, x - cx))
        return a <= 90 or a >= 165

    c.shape(hook, (cx - r - w, cy - r - w, cx + r + w, cy + r + w), colour)


def two_colours(c):
    """Hard edges for a picture of two colours (a 1-bit cursor): every pixel becomes opaque black
    or white by its brightness, or fully transparent."""
    for row in c.px:
        for p in row:
            if p[3] >= 128:
                v = 255 if sum(p[:3]) > 3 * 128 else 0
                p[0] = p[1] = p[2] = v
                p[3] = 255
            else:
                p[0] = p[1] = p[2] = p[3] = 0
    return c


BLUE = (52, 101, 164)
SKY = (114, 159, 207)
RED = (204, 0, 0)
ORANGE = (245, 121, 0)
YELLOW = (237, 212, 0)
GREEN = (78, 154, 6)
LIGHTGREEN = (138, 226, 52)
GREY = (136, 138, 133)
DARK = (46, 52, 54)
ALUMINIUM = (211, 215, 207)
PLUM = (117, 80, 123)
BROWN = (143, 89, 2)


# ---- file writers ----

def _palette_of(canvas, bits):
    """A palette of at most 2**bits colours for the opaque pixels (their own colours when few
    enough, else a fixed cube) and the index of each pixel."""
    limit = 1 << bits
    colours = []
    seen = {}
    for row in canvas.px:
        for p in row:
            key = tuple(p[:3]) if p[3] >= 128 else None
            if key is not None and key not in seen:
                seen[key] = len(colours)
                colours.append(key)
    if len(colours) > limit:
        if bits == 8:
            colours = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
            colours += [(v, v, v) for v in range(8, 248, 6)][: 256 - len(colours)]
        elif bits == 4:
            colours = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128),
                       (128, 0, 128), (0, 128, 128), (192, 192, 192), (128, 128, 128),
                       (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
                       (0, 255, 255), (255, 255, 255)]
        else:
            colours = [(0, 0, 0), (255, 255, 255)]
        cache = {}

        def nearest(p):
            key = tuple(p[:3])
            if key not in cache:
                cache[key] = min(range(len(colours)), key=lambda i: sum(
                    (a - b) ** 2 for a, b in zip(colours[i], key)))
            return cache[key]
    else:
        def nearest(p):
            return seen[tuple(p[:3])]
    if not colours:
        colours = [(0, 0, 0)]
    index = [[nearest(p) if p[3] >= 128 else 0 for p in row] for row in canvas.px]
    return colours + [(0, 0, 0)] * (limit - len(colours)), index


def _packed_row(values, bits):
    """Values of `bits` bits each, packed from the high bits of each byte, padded to 4 bytes."""
    out = bytearray()
    acc, n = 0, 0
    for v in values:
        acc = (acc << bits) | v
        n += bits
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    out += b"\0" * ((4 - len(out) % 4) % 4)
    return bytes(out)


def _rows_of(canvas, bits, background=None):
    """The DIB rows, bottom-up, padded to 4 bytes; and the palette (empty above 8 bits)."""
    w, h = canvas.w, canvas.h
    rows = []
    palette = []
    if bits in (24, 32):
        for y in range(h - 1, -1, -1):
            out = bytearray()
            for p in canvas.px[y]:
                r, g, b, a = p
                if bits == 24:
                    if background is not None and a < 255:
                        t = a / 255.0
                        r, g, b = mix(background, (r, g, b), t)
                    out += bytes((b, g, r))
                else:
                    out += bytes((b, g, r, a))
            out += b"\0" * ((4 - len(out) % 4) % 4)
            rows.append(bytes(out))
        return rows, palette
    flat = canvas
    if background is not None:
        flat = Canvas(w, h, background)
        for y in range(h):
            for x in range(w):
                flat.blend(x, y, canvas.px[y][x], 1.0)
    palette, index = _palette_of(flat, bits)
    for y in range(h - 1, -1, -1):
        rows.append(_packed_row(index[y], bits))
    return rows, palette


def _mask_rows(canvas):
    """The AND mask, bottom-up: 1 where the picture is transparent."""
    rows = []
    for y in range(canvas.h - 1, -1, -1):
        rows.append(_packed_row([1 if p[3] < 128 else 0 for p in canvas.px[y]], 1))
    return rows


def _info_header(w, h, bits, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, image_size, 2835, 2835, colours, 0)


def bmp_bytes(canvas, bits=24, background=(255, 255, 255)):
    rows, palette = _rows_of(canvas, bits, background)
    image = b"".join(rows)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    return (b"BM" + struct.pack("<IHHI", offset + len(image), 0, 0, offset) +
            _info_header(canvas.w, canvas.h, bits, len(image), len(palette)) + table + image)


def _icon_image(canvas, bits):
    rows, palette = _rows_of(canvas, bits)
    mask = _mask_rows(canvas)
    image = b"".join(rows) + b"".join(mask)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    # The height counts the colour rows and the mask rows together.
    return _info_header(canvas.w, canvas.h * 2, bits, len(image), 0) + table + image, len(palette)


def _directory(kind, images, hotspot=None):
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for canvas, bits in images:
        blob, colours = _icon_image(canvas, bits)
        planes, count = (1, bits) if kind == 1 else hotspot
        out += struct.pack("<BBBBHHII", canvas.w % 256, canvas.h % 256,
                           colours if colours < 256 else 0, 0, planes, count, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    return out + b"".join(blobs)


def ico_bytes(images):
    """images: (canvas, bits) pairs, largest first."""
    return _directory(1, images)


def cur_bytes(canvas, hotspot, bits=1):
    return _directory(2, [(canvas, bits)], hotspot)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
