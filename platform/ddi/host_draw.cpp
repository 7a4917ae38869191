// Drawing calls that a driver takes itself: the engine builds the clip, brush, line attribute,
// font and string objects of one call from what the graphics layer hands over, and calls the
// driver's hooked entry (DrvStrokePath, DrvFillPath, DrvStrokeAndFillPath, DrvLineTo,
// DrvTextOut).
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"
#include "platform/ddi/font_objects.h"
#include "platform/ddi/host.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace orvia::ddi {

namespace {

// The drawing calls here share one path: check that the driver hooks the operation, reduce the
// clip to its non-empty rectangles, build the brushes, line, string or source bitmap as locals,
// then call the driver's function by its index. An empty clip counts as success without a driver
// call, while false reports that the drawing was not done. Between calls the host keeps only the
// last clip and a list of made fonts, which fontDeleted and destroyFonts trim. Colours cross over
// through deviceColor and colorOf, which readRow and writeRow use to reach the surface's pixels
// without the driver.
std::atomic<ULONG> g_clipUniq{1};

// The comparison goes in order, so the same area listed in another order counts as a different
// clip and gets a new unique value.
bool sameRects(const std::vector<RECTL>& a, const std::vector<RECTL>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RECTL& x, const RECTL& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    });
}

// The clip of one call; none when nothing of it is visible. The same rectangles as the last
// clip keep its unique value.
std::optional<EngClip> makeClip(SURFOBJ* so, const std::vector<RECTL>& rects, LastClip& last) {
    EngClip c;
    for (const RECTL& r : rects) {
        // Empty and inverted rectangles must go first, because the number of those left decides
        // the complexity below.
        if (r.left < r.right && r.top < r.bottom) {
            c.rects.push_back(r);
        }
    }
    if (c.rects.empty()) {
        return std::nullopt;
    }
    // The union starts from the first rectangle, not from zeros, which would pull the origin into
    // it: (10,10,20,20) and (30,5,40,15) give (10,5,40,20).
    RECTL b = c.rects[0];
    for (const RECTL& r : c.rects) {
        b = RECTL{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                  std::max(b.bottom, r.bottom)};
    }
    // Zero means that no clip has been numbered yet; the counter starts at 1. A driver may keep
    // what it worked out for a clip under iUniq, so changed rectangles must get a new number.
    if (last.uniq == 0 || !sameRects(c.rects, last.rects)) {
        last.rects = c.rects;
        last.uniq = g_clipUniq++;
    }
    c.co.iUniq = last.uniq;
    c.co.rclBounds = b;
    c.co.iFComplexity = FC_RECT;
    c.co.iMode = TC_RECTANGLES;
    // Several rectangles are complex even when together they cover the surface.
    if (c.rects.size() > 1) {
        c.co.iDComplexity = DC_COMPLEX;
    } else if (b.left <= 0 && b.top <= 0 && b.right >= so->sizlBitmap.cx &&
               b.bottom >= so->sizlBitmap.cy) {
        // Trivial tells the driver that it need not clip, so the one rectangle has to cover the
        // whole surface. On 800x600, (0,0,800,600) is trivial but (0,0,800,599) is DC_RECT.
        c.co.iDComplexity = DC_TRIVIAL;
    } else {
        c.co.iDComplexity = DC_RECT;
    }
    return c;
}

// Holds a brush for the length of one driver call. Only a pattern made for this brush is deleted
// with it; a hatch surface comes from hatchSurface with ownsPattern unset and is left alone. Pass
// it by reference, since a copy would delete the same pattern again.
struct Brush {
    EngBrush b;
    ~Brush() {
        if (b.ownsPattern && b.pattern) {
            EngDeleteSurface(b.pattern);
        }
    }
};

// Fills the brush in place. A solid one needs just its device colour; hatches and patterns get a
// surface and a two-entry table that turns the indexes 0 and 1 into device colours.
void makeBrush(const DriverHost& host, SURFOBJ* so, const BrushSpec& spec, Brush& out) {
    EngBrush& b = out.b;
    b.target = so;
    if (spec.style == BrushSpec::Style::Solid) {
        b.bo.iSolidColor = host.deviceColor(spec.color);
        return;
    }
    // All ones is the DDI's mark for a brush that is not solid, which sends the driver to the
    // pattern instead of a colour.
    b.bo.iSolidColor = 0xFFFFFFFF;
    if (spec.style == BrushSpec::Style::Hatch) {
        // The remainder keeps the index inside the hatch table: a style equal to HS_DDI_MAX
        // becomes 0.
        b.hatch = spec.hatch % HS_DDI_MAX;
        b.pattern = hatchSurface(b.hatch);
        // Index 0 is the background and index 1 the hatch lines' colour; the translation table
        // below keeps this order.
        b.colors[0] = host.deviceColor(spec.back);
        b.colors[1] = host.deviceColor(spec.color);
    } else if (spec.width > 0 && spec.height > 0 &&
               spec.pixels.size() >= std::size_t(spec.width) * std::size_t(spec.height)) {
        // A 1-bit pattern keeps its two indexes; a colour one holds the surface's colours.
        ULONG format = spec.mono || bitsPerPixel(so->iBitmapFormat) == 1 ? BMF_1BPP
                       : bitsPerPixel(so->iBitmapFormat) <= 8            ? BMF_8BPP
                                                                         : BMF_32BPP;
        // The format follows the target: 1 bit for mono patterns and 1-bit surfaces, 8 bits up to
        // 8 bits per pixel, 32 bits above. A 4-bit surface thus gets an 8-bit pattern, and a
        // 24-bit surface a 32-bit one.
        b.pattern = reinterpret_cast<HSURF>(
            EngCreateBitmap({spec.width, spec.height}, 0, format, BMF_TOPDOWN, nullptr));
        // Ownership is set before the lock, so the bitmap is freed even if locking gives null.
        b.ownsPattern = true;
        SURFOBJ* pat = EngLockSurface(b.pattern);
        if (spec.mono) {
            b.colors[0] = host.deviceColor(spec.monoColors[0]);
            b.colors[1] = host.deviceColor(spec.monoColors[1]);
        } else {
            // The pixels of a colour pattern are device values already, so the table maps 0 to 0
            // and 1 to 1 and changes nothing.
            b.colors[0] = 0;
            b.colors[1] = 1;
        }
        for (int y = 0; pat && y < spec.height; ++y) {
            for (int x = 0; x < spec.width; ++x) {
                ULONG v = spec.pixels[std::size_t(y) * std::size_t(spec.width) + std::size_t(x)];
                // A mono pixel is an index of which only the lowest bit counts; other pixels are
                // colours and are converted one by one.
                writePixel(pat, x, y, spec.mono ? (v & 1) : host.deviceColor(v));
            }
        }
    }
    b.xlateTable[0] = b.colors[0];
    b.xlateTable[1] = b.colors[1];
    b.xlate.flXlate = XO_TABLE;
    b.xlate.cEntries = 2;
    // This points into the brush object itself, so the object must stay where it is once filled.
    b.xlate.pulXlate = b.xlateTable;
}

// Line attributes carry floats as their raw 32 bits, not as rounded integers: 2.5f becomes
// 0x40200000.
LONG floatBits(float f) {
    return std::bit_cast<LONG>(f);
}

// The attributes point into the style vector beside them, so both must live, unmoved, until the
// driver returns.
struct Line {
    LINEATTRS la{};
    std::vector<FLOAT_LONG> style;
};

void makeLine(const PenSpec& pen, Line& out) {
    LINEATTRS& la = out.la;
    // The pen's width picks how the numbers are stored. Up to 1.0 the line is cosmetic, with an
    // integer width of 1 and dashes rounded to whole pixels, so 2.6 becomes 3. Above that it is
    // geometric, and width and dashes are float bits.
    bool geometric = pen.width > 1.0;
    la.fl = geometric ? LA_GEOMETRIC : 0;
    la.iJoin = pen.join;
    la.iEndCap = pen.cap;
    la.elWidth.l = geometric ? floatBits(float(pen.width)) : 1;
    la.eMiterLimit = ULONG(floatBits(pen.miterLimit));
    for (float d : pen.dashes) {
        out.style.push_back(FLOAT_LONG{geometric ? floatBits(d) : LONG(std::lround(d))});
    }
    if (!out.style.empty()) {
        la.fl |= LA_STYLED;
        la.cstyle = ULONG(out.style.size());
        // The pointer is taken after the last push_back, because growth of the vector would move
        // the entries.
        la.pstyle = out.style.data();
    }
}

} // namespace

SURFOBJ* DriverHost::surface() const {
    return EngLockSurface(m_surface);
}

FLONG DriverHost::drawingHooks() const {
    // A banding surface reports no hooks, which makes the drawing calls below return false before
    // they reach the driver.
    if (!m_surface || surfaceOf(m_surface)->banding) {
        return 0;
    }
    const std::pair<FLONG, ULONG> entries[] = {
        {HOOK_STROKEPATH, INDEX_DrvStrokePath},
        {HOOK_FILLPATH, INDEX_DrvFillPath},
        {HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath},
        {HOOK_LINETO, INDEX_DrvLineTo},
        {HOOK_TEXTOUT, INDEX_DrvTextOut},
        {HOOK_BITBLT, INDEX_DrvBitBlt},
        {HOOK_STRETCHBLT, INDEX_DrvStretchBlt},
        {HOOK_TRANSPARENTBLT, INDEX_DrvTransparentBlt},
        {HOOK_GRADIENTFILL, INDEX_DrvGradientFill},
    };
    FLONG hooks = surfaceOf(m_surface)->hooks, out = 0;
    for (auto [bit, index] : entries) {
        // A bit counts only if the surface carries the hook and the driver supplies the function,
        // so a reported bit means that its entry can be called.
        if ((hooks & bit) && fn(index)) {
            out |= bit;
        }
    }
    return out;
}

// Turns a COLORREF (0x00BBGGRR) into the surface's pixel value: the nearest entry's index for an
// indexed palette, the same 24 bits for a PAL_RGB one, and otherwise red and blue swapped, so that
// 0x000000FF becomes 0x00FF0000.
ULONG DriverHost::deviceColor(COLORREF c) const {
    BYTE r = BYTE(c), g = BYTE(c >> 8), b = BYTE(c >> 16);
    const auto* pal = reinterpret_cast<const EngPalette*>(m_devInfo.hpalDefault);
    if (pal && (pal->mode & PAL_INDEXED) && !pal->colors.empty()) {
        ULONG best = 0;
        long bestDist = std::numeric_limits<long>::max();
        for (std::size_t i = 0; i < pal->colors.size(); ++i) {
            ULONG p = pal->colors[i];
            long dr = long((p >> 16) & 0xFF) - r, dg = long((p >> 8) & 0xFF) - g,
                 db = long(p & 0xFF) - b;
            long d = dr * dr + dg * dg + db * db;
            // The strict comparison lets the lowest index win among equal distances, so duplicate
            // palette entries give a stable result.
            if (d < bestDist) {
                bestDist = d;
                best = ULONG(i);
            }
        }
        return best;
    }
    if (pal && (pal->mode & PAL_RGB)) {
        return c & 0xFFFFFF;
    }
    return ULONG(r) << 16 | ULONG(g) << 8 | b;
}

// The way back from deviceColor. It is exact for 24-bit colours without an indexed palette; with
// one, it gives the palette's entry, which may differ from the colour first asked for.
COLORREF DriverHost::colorOf(ULONG v) const {
    const auto* pal = reinterpret_cast<const EngPalette*>(m_devInfo.hpalDefault);
    if (pal && (pal->mode & PAL_INDEXED) && !pal->colors.empty()) {
        // An index past the end takes the last entry: with 16 colours, 20 reads entry 15.
        ULONG p = pal->colors[std::min<std::size_t>(v, pal->colors.size() - 1)];
        return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
    }
    if (pal && (pal->mode & PAL_RGB)) {
        return v & 0xFFFFFF;
    }
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

bool DriverHost::drawPath(PATHOBJ* path, const std::vector<RECTL>& clipRects, const PenSpec* pen,
                          const BrushSpec* fill, POINTL brushOrigin, MIX mix, FLONG fillMode) {
    FLONG hooks = drawingHooks();
    SURFOBJ* so = surface();
    if (!path || !so || (!pen && !fill)) {
        return false;
    }
    bool both = pen && fill;
    // When both parts are wanted, the driver needs the combined hook or both single ones. This is
    // settled before anything is drawn, so a fill is not made when the outline has no hook to
    // follow it.
    if ((pen && !(hooks & (HOOK_STROKEPATH | HOOK_STROKEANDFILLPATH))) ||
        (fill && !(hooks & (HOOK_FILLPATH | HOOK_STROKEANDFILLPATH))) ||
        (both && !(hooks & HOOK_STROKEANDFILLPATH) &&
         (hooks & (HOOK_STROKEPATH | HOOK_FILLPATH)) != (HOOK_STROKEPATH | HOOK_FILLPATH))) {
        return false;
    }
    auto clip = makeClip(so, clipRects, m_lastClip);
    if (!clip) {
        return true; // nothing of it is visible
    }
    Brush strokeBrush, fillBrush;
    Line line;
    if (pen) {
        BrushSpec solid;
        solid.color = pen->color;
        makeBrush(*this, so, solid, strokeBrush);
        makeLine(*pen, line);
    }
    if (fill) {
        makeBrush(*this, so, *fill, fillBrush);
    }
    EngXform identity;
    // The pen's width and dashes are passed on in device units, so the driver gets a transform
    // that leaves them unchanged.
    identity.m = FLOATOBJ_XFORM{1, 0, 0, 1, 0, 0};
    // Rewinds the path so that the driver's enumeration begins at the first record, wherever an
    // earlier reader stopped.
    PATHOBJ_vEnumStart(path);
    if (both && (hooks & HOOK_STROKEANDFILLPATH)) {
        auto f = entryAs<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
        return f(so, path, &clip->co, &identity.xo, &strokeBrush.b.bo, &line.la, &fillBrush.b.bo,
                 &brushOrigin, mix, fillMode) != FALSE;
    }
    // The fill comes first so that the outline lies on top of it.
    if (fill) {
        auto f = entryAs<PFN_DrvFillPath>(INDEX_DrvFillPath);
        // A failed fill ends the call before the outline is attempted, and the caller sees one
        // failure for the whole shape.
        if (!f(so, path, &clip->co, &fillBrush.b.bo, &brushOrigin, mix, fillMode)) {
            return false;
        }
        // The fill may have read the path to its end; without another rewind the stroke could find
        // no records left.
        PATHOBJ_vEnumStart(path);
    }
    if (pen) {
        auto f = entryAs<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
        return f(so, path, &clip->co, &identity.xo, &strokeBrush.b.bo, &brushOrigin, &line.la,
                 mix) != FALSE;
    }
    return true;
}

bool DriverHost::lineTo(POINTL from, POINTL to, const std::vector<RECTL>& clipRects, COLORREF color,
                        MIX mix) {
    SURFOBJ* so = surface();
    if (!so || !(drawingHooks() & HOOK_LINETO)) {
        return false;
    }
    auto clip = makeClip(so, clipRects, m_lastClip);
    if (!clip) {
        return true;
    }
    Brush brush;
    BrushSpec solid;
    solid.color = color;
    makeBrush(*this, so, solid, brush);
    // Right and bottom are exclusive, hence the added 1. A line from (10,5) to (3,5) gives
    // (3,5,11,6); without it a horizontal or vertical line would have empty bounds.
    RECTL bounds{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                 std::max(from.y, to.y) + 1};
    auto f = entryAs<PFN_DrvLineTo>(INDEX_DrvLineTo);
    return f(so, &clip->co, &brush.b.bo, from.x, from.y, to.x, to.y, &bounds, mix) != FALSE;
}

// The driver hears of the font while its FONTOBJ still exists, so it can drop what it attached;
// only then is the font deleted. Clearing the pointer makes a second call harmless.
void DriverHost::destroyFont(CachedFont& c) {
    if (!c.font) {
        return;
    }
    if (auto f = entryAs<PFN_DrvDestroyFont>(INDEX_DrvDestroyFont)) {
        f(&c.font->fo);
    }
    deleteFont(c.font);
    c.font = nullptr;
}

void DriverHost::destroyFonts() {
    for (auto& c : m_fonts) {
        destroyFont(*c);
    }
    m_fonts.clear();
}

void DriverHost::fontDeleted(const void* owner) {
    // Its fonts stay for a while without an owner (a document often makes the same font again
    // for each page); beyond a few, the oldest such fonts go.
    constexpr std::size_t kKeptOrphans = 16;
    // Counts fonts orphaned by earlier calls as well as by this one, since the limit is on all of
    // them together.
    std::size_t orphans = 0;
    for (auto& c : m_fonts) {
        if (c->owner == owner) {
            c->owner = nullptr;
        }
        orphans += c->owner == nullptr;
    }
    // textOut appends new fonts, so walking from the front meets the oldest first. With 18 orphans
    // the first two go, and fonts that have an owner are stepped over.
    for (auto it = m_fonts.begin(); it != m_fonts.end() && orphans > kKeptOrphans;) {
        if ((*it)->owner == nullptr) {
            destroyFont(**it);
            it = m_fonts.erase(it);
            --orphans;
        } else {
            ++it;
        }
    }
}

bool DriverHost::textOut(const TextSpec& t, MIX mix) {
    SURFOBJ* so = surface();
    if (!so || !(drawingHooks() & HOOK_TEXTOUT)) {
        return false;
    }
    auto clip = makeClip(so, t.clip, m_lastClip);
    if (!clip) {
        return true;
    }
    // The font of the object at this size and turn, kept from earlier calls or made now.
    CachedFont* cached = nullptr;
    for (auto& c : m_fonts) {
        // A font is reused only if file, face, size, turn and simulations are all exactly equal.
        // It must also belong to the same owner or to none, so one object does not take another's
        // font.
        if ((c->owner == t.fontOwner || !c->owner) && c->file == t.fontFile &&
            c->faceIndex == t.faceIndex && c->emPixels == t.emPixels && c->angle == t.angle &&
            c->simulations == t.simulations) {
            cached = c.get();
            cached->owner = t.fontOwner; // a font left by a deleted object is taken up again
            break;
        }
    }
    if (!cached) {
        constexpr std::size_t kKeptFonts = 64;
        // Room is made before the new font is added, which holds the list at 64. The front entry
        // is the one made earliest, not the one unused for longest, and it goes even if it has an
        // owner.
        if (m_fonts.size() >= kKeptFonts) {
            destroyFont(*m_fonts.front());
            m_fonts.erase(m_fonts.begin());
        }
        auto c = std::make_unique<CachedFont>();
        c->owner = t.fontOwner;
        c->file = t.fontFile;
        c->faceIndex = t.faceIndex;
        c->emPixels = t.emPixels;
        c->angle = t.angle;
        c->simulations = t.simulations;
        c->font = createFont(t.fontFile, t.faceIndex, t.emPixels, t.angle, t.simulations,
                             m_gdiInfo.ulLogPixelsX);
        // The entry is not in the list yet, so a failed font leaves nothing behind to be matched
        // later.
        if (!c->font) {
            return false; // the graphics layer draws it with its own fonts
        }
        m_fonts.push_back(std::move(c));
        cached = m_fonts.back().get();
    }
    EngFont* font = cached->font;
    // Glyphs from the face's character map; each advances by its own width or the caller's.
    std::vector<HGLYPH> glyphs;
    std::vector<POINTL> positions;
    double x = t.origin.x, y = t.origin.y;
    double c = std::cos(t.angle), s = std::sin(t.angle);
    // Ready-made glyphs are taken only with exactly one position each; otherwise the text and the
    // face's character map are used.
    if (!t.glyphs.empty() && t.glyphs.size() == t.positions.size()) {
        glyphs.assign(t.glyphs.begin(), t.glyphs.end());
        positions = t.positions;
    }
    for (std::size_t i = 0; glyphs.empty() && i < t.text.size(); ++i) {
        HGLYPH g = glyphForChar(*font, t.text[i]);
        glyphs.push_back(g);
        positions.push_back(POINTL{LONG(std::lround(x)), LONG(std::lround(y))});
        double adv = 0;
        if (i < t.advances.size()) {
            adv = t.advances[i];
        } else if (EngFont::Glyph* gd = glyphOf(*font, g, false)) {
            // The glyph's advance is a vector in sixteenths of a pixel, already turned with the
            // font. Its length is the distance along the baseline: (48,64) gives 80 / 16 = 5
            // pixels.
            adv = std::hypot(gd->data.ptqD.x, gd->data.ptqD.y) / 16.0;
        }
        x += adv * c;
        // Device y grows downwards, so a positive angle moves the text up: at a quarter turn, an
        // advance of 10 lowers y by 10.
        y -= adv * s;
    }
    RECTL background = t.opaque ? t.opaqueRect : RECTL{0, 0, 0, 0};
    // The deleter frees the string on each way out, but not before the driver call below has
    // returned.
    std::unique_ptr<EngString, void (*)(EngString*)> str(
        createString(font, glyphs, positions, t.text, background), deleteString);
    if (!str) {
        return false;
    }
    Brush fore, back;
    BrushSpec solid;
    solid.color = t.color;
    makeBrush(*this, so, solid, fore);
    // One spec can serve both brushes because makeBrush turns its colour into a device value at
    // once and keeps no reference to it.
    solid.color = t.back;
    makeBrush(*this, so, solid, back);
    RECTL opaque = t.opaqueRect;
    POINTL origin{0, 0};
    auto f = entryAs<PFN_DrvTextOut>(INDEX_DrvTextOut);
    // A null opaque rectangle tells the driver to leave the background as it is and draw only the
    // glyphs.
    return f(so, &str->so, &font->fo, &clip->co, nullptr, t.opaque ? &opaque : nullptr, &fore.b.bo,
             &back.b.bo, &origin, mix) != FALSE;
}

namespace {

// Colours as a 32-bit engine bitmap of red, green and blue: what a driver reads without a
// translation.
HSURF colourBitmap(LONG width, LONG height, const std::vector<COLORREF>& colours) {
    // A list with too few colours gives no bitmap, so the loops cannot read past its end. The
    // product is taken in size_t so that large sizes do not overflow LONG.
    if (width <= 0 || height <= 0 || colours.size() < std::size_t(width) * std::size_t(height)) {
        return nullptr;
    }
    auto h = reinterpret_cast<HSURF>(
        EngCreateBitmap({width, height}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(h);
    for (LONG y = 0; so && y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            COLORREF c = colours[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            // Swaps red and blue: 0x00332211 is stored as 0x00112233.
            writePixel(so, x, y, ULONG(c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
        }
    }
    return h;
}

// Deletes the temporary source on each way out of a call, including the early ones; a null handle
// is skipped.
struct OwnedSurface {
    HSURF h{nullptr};
    ~OwnedSurface() {
        if (h) {
            EngDeleteSurface(h);
        }
    }
};

} // namespace

bool DriverHost::bitBlt(const RECTL& dst, const std::vector<COLORREF>* source,
                        const std::vector<RECTL>& clipRects, const BrushSpec& brushSpec,
                        POINTL brushOrigin, ROP4 rop4) {
    SURFOBJ* so = surface();
    if (!so || !(drawingHooks() & HOOK_BITBLT)) {
        return false;
    }
    auto clip = makeClip(so, clipRects, m_lastClip);
    if (!clip) {
        return true;
    }
    OwnedSurface src;
    if (source) {
        // The source has exactly the target's size, so nothing is scaled and the source origin
        // (0,0) falls on the target's top left corner.
        src.h = colourBitmap(dst.right - dst.left, dst.bottom - dst.top, *source);
        if (!src.h) {
            return false;
        }
    }
    Brush brush;
    makeBrush(*this, so, brushSpec, brush);
    // The driver takes plain pointers, so it gets copies, and the caller's const rectangle stays
    // unchanged whatever the driver writes.
    RECTL d = dst;
    POINTL origin{0, 0};
    auto f = entryAs<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    return f(so, src.h ? EngLockSurface(src.h) : nullptr, nullptr, &clip->co, nullptr, &d, &origin,
             nullptr, &brush.b.bo, &brushOrigin, rop4) != FALSE;
}

namespace {

// A call with a source of its own size (width x height colours): f gets the clip and the source
// as an engine bitmap. Nothing visible is done without the driver.
template <class F>
bool withOwnSizeSource(SURFOBJ* so, LONG width, LONG height, const std::vector<COLORREF>& source,
                       const std::vector<RECTL>& clipRects, LastClip& last, F f) {
    auto clip = makeClip(so, clipRects, last);
    if (!clip) {
        return true;
    }
    OwnedSurface src;
    src.h = colourBitmap(width, height, source);
    if (!src.h) {
        return false;
    }
    RECTL s{0, 0, width, height};
    // The source is deleted as soon as this returns, so f must be finished with the surface by
    // then and must not keep it.
    return f(&clip->co, EngLockSurface(src.h), &s);
}

} // namespace

bool DriverHost::stretchBlt(const RECTL& dst, LONG width, LONG height,
                            const std::vector<COLORREF>& source,
                            const std::vector<RECTL>& clipRects) {
    SURFOBJ* so = surface();
    if (!so || !(drawingHooks() & HOOK_STRETCHBLT)) {
        return false;
    }
    auto f = entryAs<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
    return withOwnSizeSource(so, width, height, source, clipRects, m_lastClip,
                             [&](CLIPOBJ* clip, SURFOBJ* src, RECTL* s) {
                                 RECTL d = dst;
                                 POINTL origin{0, 0};
                                 // No colour translation is passed, as the source bitmap already
                                 // holds red, green and blue in the order colourBitmap writes. The
                                 // whole source, from (0,0) to its width and height, is stretched
                                 // over the target.
                                 return f(so, src, nullptr, clip, nullptr, nullptr, &origin, &d, s,
                                          nullptr, 3 /* COLORONCOLOR */) != FALSE;
                             });
}

bool DriverHost::transparentBlt(const RECTL& dst, LONG width, LONG height,
                                const std::vector<COLORREF>& source, COLORREF transparent,
                                const std::vector<RECTL>& clipRects) {
    SURFOBJ* so = surface();
    if (!so || !(drawingHooks() & HOOK_TRANSPARENTBLT)) {
        return false;
    }
    // The key in the source bitmap's own format (0x00RRGGBB).
    const ULONG key =
        ULONG(transparent & 0xFF) << 16 | (transparent & 0xFF00) | ((transparent >> 16) & 0xFF);
    auto f = entryAs<PFN_DrvTransparentBlt>(INDEX_DrvTransparentBlt);
    return withOwnSizeSource(so, width, height, source, clipRects, m_lastClip,
                             [&](CLIPOBJ* clip, SURFOBJ* src, RECTL* s) {
                                 RECTL d = dst;
                                 // The key has had the same byte swap as the source pixels;
                                 // otherwise it would not match them. COLORREF 0x000000FF, for
                                 // instance, is looked for as 0x00FF0000.
                                 return f(so, src, clip, nullptr, &d, s, key, 0) != FALSE;
                             });
}

bool DriverHost::gradientFill(const std::vector<TRIVERTEX>& vertices, const void* mesh,
                              ULONG meshCount, ULONG mode, const RECTL& bounds,
                              const std::vector<RECTL>& clipRects) {
    SURFOBJ* so = surface();
    if (!so || !(drawingHooks() & HOOK_GRADIENTFILL) || vertices.empty()) {
        return false;
    }
    auto clip = makeClip(so, clipRects, m_lastClip);
    if (!clip) {
        return true;
    }
    std::vector<TRIVERTEX> v = vertices; // the driver's parameters are not const
    // The mode sets the size of a mesh element: three indexes for a triangle, two for a rectangle.
    // Two elements take 24 or 16 bytes, and any mode but the triangle one is read as rectangles.
    std::vector<BYTE> m(std::size_t(meshCount) * (mode == GRADIENT_FILL_TRIANGLE
                                                      ? sizeof(GRADIENT_TRIANGLE)
                                                      : sizeof(GRADIENT_RECT)));
    // With a count of zero, mesh is not touched and may be null.
    if (!m.empty()) {
        std::memcpy(m.data(), mesh, m.size());
    }
    RECTL b = bounds;
    POINTL dither{0, 0};
    auto f = entryAs<PFN_DrvGradientFill>(INDEX_DrvGradientFill);
    return f(so, &clip->co, nullptr, v.data(), ULONG(v.size()), m.data(), meshCount, &b, &dither,
             mode) != FALSE;
}

void DriverHost::readRow(LONG y, LONG x, LONG count, COLORREF* out) const {
    SURFOBJ* so = surface();
    ULONG lastV = 0xFFFFFFFF;
    COLORREF lastC = 0;
    for (LONG i = 0; i < count; ++i) {
        ULONG v = readPixel(so, x + i, y);
        // Neighbouring pixels are often equal, so a value is converted again only when it differs
        // from the one before.
        if (v != lastV) {
            lastV = v;
            lastC = colorOf(v);
        }
        out[i] = lastC;
    }
}

void DriverHost::writeRow(LONG y, LONG x, LONG count, const COLORREF* in) {
    SURFOBJ* so = surface();
    // An ordinary COLORREF has a zero top byte, so this start value differs from it and the first
    // pixel gets converted.
    COLORREF lastC = 0xFFFFFFFF;
    ULONG lastV = 0;
    for (LONG i = 0; i < count; ++i) {
        // Repeated colours reuse the last result, which matters most with an indexed palette,
        // where each conversion searches all entries.
        if (in[i] != lastC) {
            lastC = in[i];
            lastV = deviceColor(lastC);
        }
        writePixel(so, x + i, y, lastV);
    }
}

} // namespace orvia::ddi
