// A small rendering driver for the engine's tests: a 1-bit page bitmap that hooks paths, lines
// and text (and keyed copies and gradients), looks at what it is handed (path runs, realized
// brushes, glyphs, the font's transform) and draws through the engine's own services; at the end of
// a page it writes the bitmap to the job as a PBM picture. What it saw is counted for the test to
// read.
#include "platform/ddi/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Gives the engine a table of entry points through which it sets up an 800 by 600 one-bit page and
// passes on drawing calls. Each hooked drawing entry adds to one global block of counters, then
// hands its arguments unchanged to the matching Eng function, which puts the pixels in the bitmap.
// The device entries share a Pdev: it must be created first, then given its HDEV, then its
// surface, and is torn down in the reverse order. SendPage finds the Pdev again through the
// surface and writes the finished bitmap to the printer.
constexpr LONG kWidth = 800;
constexpr LONG kHeight = 600;
constexpr ULONG kMagic = 0x56454344;

struct Pdev {
    ULONG magic{kMagic};
    HANDLE printer{nullptr};
    HDEV hdev{nullptr};
    HSURF surface{nullptr};
    HPALETTE palette{nullptr};
};

} // namespace

// What the driver saw, for the test.
struct VecdrvCounts {
    // The tests read this struct as a flat array of int, so the order of the fields is a contract:
    // strokes is index 0, enabled 12, textFonts 15, joins 19 to 21, caps 22 to 24 and miterTenths
    // 25. Add new fields at the end.
    int strokes, fills, strokeAndFills, lines, texts, realized, pathRuns, beziers, glyphImages,
        glyphOutlines, scaledFonts, clipsComplex;
    int enabled, disabled; // DrvEnableDriver and DrvDisableDriver calls
    int destroyedFonts;    // DrvDestroyFont calls
    int textFonts;         // engine fonts seen by DrvTextOut, each once
    int transparentBlts, gradientFills, gradientMeshes;
    // Geometric strokes by join (round, bevel, miter) and end (round, square, butt), and the
    // miter limit of the last mitered one, in tenths.
    int joins[3], caps[3], miterTenths;
};
// C linkage keeps the name unmangled for dlsym. Nothing here resets the counters, so a test that
// wants exact numbers compares before and after.
extern "C" ORVIA_EXPORT VecdrvCounts g_vecdrvCounts{};

namespace {

Pdev* pdevOf(SURFOBJ* so) {
    // A null surface, a null dhpdev and a wrong magic all come back as null.
    auto* p = so ? reinterpret_cast<Pdev*>(so->dhpdev) : nullptr;
    return p && p->magic == kMagic ? p : nullptr;
}

void walkPath(PATHOBJ* path) {
    PATHDATA pd{};
    PATHOBJ_vEnumStart(path);
    BOOL more;
    // PATHOBJ_bEnum returns FALSE together with the last run, so the run is counted before the
    // result is tested. Three runs answer TRUE, TRUE, FALSE and count as 3.
    do {
        more = PATHOBJ_bEnum(path, &pd);
        if (pd.count) {
            ++g_vecdrvCounts.pathRuns;
            if (pd.flags & PD_BEZIERS) {
                ++g_vecdrvCounts.beziers;
            }
        }
    } while (more);
}

void lookAtClip(CLIPOBJ* clip) {
    if (clip && clip->iDComplexity == DC_COMPLEX) {
        ++g_vecdrvCounts.clipsComplex;
    }
}

void realize(BRUSHOBJ* brush) {
    // 0xFFFFFFFF marks a brush that is not a solid colour. Asking for its realization is what
    // makes the engine call RealizeBrush below; the returned pointer is not needed, as the engine
    // does the painting.
    if (brush && brush->iSolidColor == 0xFFFFFFFF) {
        BRUSHOBJ_pvGetRbrush(brush);
    }
}

void lookAtLine(const LINEATTRS* line) {
    // Cosmetic lines have no joins or ends to count, and the bounds on both values keep them
    // inside the three-element arrays.
    if (!line || !(line->fl & LA_GEOMETRIC) || line->iJoin > 2 || line->iEndCap > 2) {
        return;
    }
    ++g_vecdrvCounts.joins[line->iJoin];
    ++g_vecdrvCounts.caps[line->iEndCap];
    if (line->iJoin == JOIN_MITER) {
        float limit;
        // The field is copied bit for bit into a float, without a numeric conversion.
        std::memcpy(&limit, &line->eMiterLimit, sizeof limit);
        // Rounds to the nearest tenth: a limit of 3.0 gives 30.5, cut to 30.
        g_vecdrvCounts.miterTenths = int(limit * 10 + 0.5f);
    }
}

BOOL StrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* brush,
                POINTL* org, LINEATTRS* line, MIX mix) {
    ++g_vecdrvCounts.strokes;
    lookAtLine(line);
    walkPath(path);
    lookAtClip(clip);
    return EngStrokePath(so, path, clip, xo, brush, org, line, mix);
}

BOOL FillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix,
              FLONG options) {
    ++g_vecdrvCounts.fills;
    walkPath(path);
    lookAtClip(clip);
    realize(brush);
    return EngFillPath(so, path, clip, brush, org, mix, options);
}

BOOL StrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* stroke,
                       LINEATTRS* line, BRUSHOBJ* fill, POINTL* org, MIX mix, FLONG options) {
    ++g_vecdrvCounts.strokeAndFills;
    lookAtLine(line);
    walkPath(path);
    lookAtClip(clip);
    realize(fill);
    return EngStrokeAndFillPath(so, path, clip, xo, stroke, line, fill, org, mix, options);
}

BOOL LineTo(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
            RECTL* bounds, MIX mix) {
    ++g_vecdrvCounts.lines;
    return EngLineTo(so, clip, brush, x1, y1, x2, y2, bounds, mix);
}

// Holds the iUniq of each font already counted; it is not emptied while the library stays loaded.
std::vector<ULONG> g_textFonts;

BOOL TextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
             BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix) {
    ++g_vecdrvCounts.texts;
    if (std::find(g_textFonts.begin(), g_textFonts.end(), font->iUniq) == g_textFonts.end()) {
        g_textFonts.push_back(font->iUniq);
        ++g_vecdrvCounts.textFonts;
    }
    ULONG n = 0;
    GLYPHPOS* gp = nullptr;
    STROBJ_vEnumStart(str);
    STROBJ_bEnum(str, &n, &gp);
    for (ULONG i = 0; i < n; ++i) {
        void* data = nullptr;
        HGLYPH hg = gp[i].hg;
        // Glyphs are asked for one at a time, so a result of 1 means this glyph was delivered. The
        // image and the outline are separate requests and are counted apart.
        if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, &data) == 1) {
            ++g_vecdrvCounts.glyphImages;
        }
        if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, &data) == 1) {
            ++g_vecdrvCounts.glyphOutlines;
        }
    }
    FLOATOBJ_XFORM m{};
    // 0xFFFFFFFF is the failure result. For a 40 pixel em of 2048 units eM11 is about 0.0195,
    // hence the test for above zero. This counts calls, not distinct fonts.
    if (XFORMOBJ_iGetFloatObjXform(FONTOBJ_pxoGetXform(font), &m) != 0xFFFFFFFF && m.eM11 > 0) {
        ++g_vecdrvCounts.scaledFonts;
    }
    return EngTextOut(so, str, font, clip, extra, opaque, fore, back, org, mix);
}

BOOL TransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                    RECTL* srcRect, ULONG transparent, ULONG reserved) {
    ++g_vecdrvCounts.transparentBlts;
    return EngTransparentBlt(dst, src, clip, xlate, dstRect, srcRect, transparent, reserved);
}

BOOL GradientFill(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG count,
                  void* mesh, ULONG meshCount, RECTL* bounds, POINTL* dither, ULONG mode) {
    ++g_vecdrvCounts.gradientFills;
    // Adds mesh elements, not calls: one call with two triangles adds 1 to gradientFills and 2
    // here.
    g_vecdrvCounts.gradientMeshes += int(meshCount);
    return EngGradientFill(dst, clip, xlate, vertices, count, mesh, meshCount, bounds, dither,
                           mode);
}

void DestroyFont(FONTOBJ*) {
    ++g_vecdrvCounts.destroyedFonts;
}

BOOL RealizeBrush(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ*, ULONG) {
    // The 16 bytes are never filled in or read by this driver; it is enough that the allocation
    // succeeds. A brush without a pattern is refused and not counted.
    if (!pattern || !BRUSHOBJ_pvAllocRbrush(brush, 16)) {
        return FALSE;
    }
    ++g_vecdrvCounts.realized;
    return TRUE;
}

DHPDEV EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG gdiSize, ULONG* gdi, ULONG devSize,
                  DEVINFO* dev, HDEV, LPWSTR, HANDLE printer) {
    // Checked before anything is allocated or cleared, since both structures are written in full
    // below.
    if (gdiSize < sizeof(GDIINFO) || devSize < sizeof(DEVINFO)) {
        return nullptr;
    }
    auto* p = new Pdev;
    p->printer = printer;
    auto* gi = reinterpret_cast<GDIINFO*>(gdi);
    std::memset(gi, 0, sizeof *gi);
    gi->ulVersion = 0x5000;
    gi->ulTechnology = 2; // raster printer
    gi->ulHorzRes = kWidth;
    gi->ulVertRes = kHeight;
    // A negative size is in micrometres instead of millimetres. At 300 dpi, 800 pixels give 800 *
    // 25400 / 300 = 67733 and 600 give 50800; multiplying first keeps the precision.
    gi->ulHorzSize = ULONG(-LONG(kWidth * 25400 / 300));
    gi->ulVertSize = ULONG(-LONG(kHeight * 25400 / 300));
    gi->cBitsPixel = 1;
    gi->cPlanes = 1;
    gi->ulNumColors = 2;
    gi->ulLogPixelsX = gi->ulLogPixelsY = 300;
    gi->ulAspectX = gi->ulAspectY = 300;
    // The diagonal of 300 by 300, about 424.26, cut to a whole number.
    gi->ulAspectXY = 424;
    gi->szlPhysSize = SIZEL{kWidth, kHeight};
    // Index 0 is black and 1 white; SendPage's inversion relies on this order.
    ULONG colors[2] = {0x000000, 0xFFFFFF};
    p->palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    std::memset(dev, 0, sizeof *dev);
    dev->hpalDefault = p->palette;
    return reinterpret_cast<DHPDEV>(p);
}

void CompletePDEV(DHPDEV pdev, HDEV hdev) {
    // EnableSurface needs this handle to associate the bitmap with the device.
    reinterpret_cast<Pdev*>(pdev)->hdev = hdev;
}

void DisablePDEV(DHPDEV pdev) {
    auto* p = reinterpret_cast<Pdev*>(pdev);
    // The palette handed out in DEVINFO still belongs to the Pdev and is released with it. The
    // surface is not touched here; DisableSurface deletes that.
    EngDeletePalette(p->palette);
    delete p;
}

HSURF EnableSurface(DHPDEV pdev) {
    auto* p = reinterpret_cast<Pdev*>(pdev);
    p->surface = reinterpret_cast<HSURF>(
        EngCreateBitmap({kWidth, kHeight}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    // These flags decide which drawing calls come to the driver. A new drawing entry needs its
    // flag here as well as its row in g_table.
    EngAssociateSurface(p->surface, p->hdev,
                        HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_LINETO |
                            HOOK_TEXTOUT | HOOK_TRANSPARENTBLT | HOOK_GRADIENTFILL);
    return p->surface;
}

void DisableSurface(DHPDEV pdev) {
    auto* p = reinterpret_cast<Pdev*>(pdev);
    EngDeleteSurface(p->surface);
    p->surface = nullptr;
}

BOOL StartDoc(SURFOBJ*, LPWSTR, DWORD) {
    return TRUE;
}
BOOL StartPage(SURFOBJ*) {
    return TRUE;
}
BOOL EndDoc(SURFOBJ*, FLONG) {
    return TRUE;
}

// The page as a PBM picture: a set bit there is black, index 0 of the palette.
BOOL SendPage(SURFOBJ* so) {
    Pdev* p = pdevOf(so);
    if (!p) {
        return FALSE;
    }
    char head[64];
    int n = std::snprintf(head, sizeof head, "P4\n%ld %ld\n", long(kWidth), long(kHeight));
    DWORD written = 0;
    EngWritePrinter(p->printer, head, DWORD(n), &written);
    // Rounded up to whole bytes: (800 + 7) / 8 = 100.
    std::vector<BYTE> row(std::size_t(kWidth + 7) / 8);
    for (LONG y = 0; y < kHeight; ++y) {
        // Steps by lDelta, the bitmap's own distance between rows, rather than by the packed row
        // size.
        const BYTE* in = static_cast<const BYTE*>(so->pvScan0) + std::ptrdiff_t(y) * so->lDelta;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // White paper is 0xFF in the bitmap and must be 0x00 in the picture.
            row[i] = BYTE(~in[i]);
        }
        EngWritePrinter(p->printer, row.data(), DWORD(row.size()), &written);
    }
    return TRUE;
}

// The common pointer type hides each signature, so an entry's parameters must match its index by
// hand.
template <class F> PFN pfn(F f) {
    return asPfn(f);
}

DRVFN g_table[] = {
    {INDEX_DrvEnablePDEV, pfn(&EnablePDEV)},
    {INDEX_DrvCompletePDEV, pfn(&CompletePDEV)},
    {INDEX_DrvDisablePDEV, pfn(&DisablePDEV)},
    {INDEX_DrvEnableSurface, pfn(&EnableSurface)},
    {INDEX_DrvDisableSurface, pfn(&DisableSurface)},
    {INDEX_DrvStartDoc, pfn(&StartDoc)},
    {INDEX_DrvStartPage, pfn(&StartPage)},
    {INDEX_DrvSendPage, pfn(&SendPage)},
    {INDEX_DrvEndDoc, pfn(&EndDoc)},
    {INDEX_DrvStrokePath, pfn(&StrokePath)},
    {INDEX_DrvFillPath, pfn(&FillPath)},
    {INDEX_DrvStrokeAndFillPath, pfn(&StrokeAndFillPath)},
    {INDEX_DrvLineTo, pfn(&LineTo)},
    {INDEX_DrvTextOut, pfn(&TextOut)},
    {INDEX_DrvRealizeBrush, pfn(&RealizeBrush)},
    {INDEX_DrvDestroyFont, pfn(&DestroyFont)},
    {INDEX_DrvTransparentBlt, pfn(&TransparentBlt)},
    {INDEX_DrvGradientFill, pfn(&GradientFill)},
};

} // namespace

extern "C" ORVIA_EXPORT BOOL DrvEnableDriver(ULONG, ULONG size, DRVENABLEDATA* data) {
    if (!data || size < sizeof(DRVENABLEDATA)) {
        return FALSE;
    }
    ++g_vecdrvCounts.enabled;
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    // The engine learns the table's length from here, so added rows are counted by themselves.
    data->c = sizeof g_table / sizeof g_table[0];
    data->pdrvfn = g_table;
    return TRUE;
}

extern "C" ORVIA_EXPORT void DrvDisableDriver() {
    ++g_vecdrvCounts.disabled;
}
