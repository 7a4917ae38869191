// The recorder's text: the font's transform split into rotation, x scale and mirroring, the
// logical font, and the text as extended-text records written at (0, 0) under a viewport origin
// at each run's first glyph and the world transform that turns and scales it.
#include "driver/rendercore/emf_job.h"
#include "driver/rendercore/emf_record.h"
#include "driver/rendercore/emf_writer.h"
#include "driver/rendercore/truetype.h"
#include "driver/rendercore/vector.h"

#include "platform/base/text.h"
#include "platform/ddi/engine.h"

#include <array>
#include <cmath>
#include <cstring>

namespace orvia::rendercore::emf {

namespace {

// Turns one text call from the print engine into metafile records. recordTextOut reads the font's
// transform, decomposeFontTransform takes it apart, and buildTextTransform joins the parts into a
// world transform, while the font object carries the height. For each batch of glyph positions
// recordTextRun moves the viewport origin, writes the text, and puts origin and transform back.
// The drawing state lives in p.emf.w, so objects are created, selected, replaced by the earlier
// ones and then deleted, in that order.
const std::array<float, 91>& sineTable() {
    static const std::array<float, 91> t = [] {
        std::array<float, 91> v{};
        for (int k = 0; k <= 90; ++k) {
            v[std::size_t(k)] =
                float(std::round(std::sin(k * 3.14159265358979323846 / 180.0) * 10000.0) / 10000.0);
        }
        return v;
    }();
    return t;
}

// fmod keeps the sign, so -30 needs the added turn to become 330. An infinite or NaN angle counts
// as 0, which keeps the later table index defined.
float wrapDegrees(float a) {
    if (!std::isfinite(a)) {
        return 0;
    }
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// Sine of an angle in [0, 90] from the table, linear between whole degrees.
float quadrantSine(float a) {
    const auto& t = sineTable();
    int k = int(a);
    // At 90 there is no next entry to interpolate towards. Below it, 30.5 gives 0.5 + (0.515 -
    // 0.5) * 0.5 = 0.5075.
    if (k >= 90) {
        return t[90];
    }
    const float f = a - float(k);
    return t[std::size_t(k)] + (t[std::size_t(k) + 1] - t[std::size_t(k)]) * f;
}

// Direction of a vector in degrees, growing from the x axis towards the y axis. The arcsine gives
// the angle within a quadrant and the signs pick the quadrant: (-1, 1) gives 180 - 45 = 135. A
// zero x is answered without dividing, so (0, 0) yields 270, not NaN.
double directionAngle(double x, double y) {
    const double len = std::sqrt(x * x + y * y);
    double a = x == 0 ? 90.0 : y == 0 ? 0.0 : std::asin(std::fabs(y) / len) * 57.29577957855229;
    if (x > 0 && y >= 0) {
        return a;
    }
    if (x <= 0 && y > 0) {
        return 180 - a;
    }
    if (x < 0 && y <= 0) {
        return 180 + a;
    }
    return a == 0 ? 0 : 360 - a;
}

// Product for row vectors: the result applies a first and then b, so the arguments cannot be
// swapped.
FLOATOBJ_XFORM combine(const FLOATOBJ_XFORM& a, const FLOATOBJ_XFORM& b) {
    return {a.eM11 * b.eM11 + a.eM12 * b.eM21,       a.eM11 * b.eM12 + a.eM12 * b.eM22,
            a.eM21 * b.eM11 + a.eM22 * b.eM21,       a.eM21 * b.eM12 + a.eM22 * b.eM22,
            a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

DWORD createRecordedFont(PDEV& p, FONTOBJ* font, XFORMOBJ* xo, const IFIMETRICS& ifi) {
    FLOATOBJ_XFORM m{1, 0, 0, 1, 0, 0};
    XFORMOBJ_iGetFloatObjXform(xo, &m);
    const double em = ifi.fwdUnitsPerEm;
    BYTE lf[92] = {};
    auto put32 = [&](int at, std::int32_t v) { std::memcpy(lf + at, &v, 4); };
    // The height is the length of the transform's second row times the em size; GDI reads a
    // negative value as character height. With 2048 units per em and a scale of 0.05 it is -102.
    // The width at offset 4 stays zero, because the x scale goes into the world transform.
    put32(0, -integerHypot(LONG(std::lround(m.eM21 * em)), LONG(std::lround(m.eM22 * em))));
    LONG weight = ifi.usWinWeight;
    if (font->flFontType & FO_SIM_BOLD) {
        weight = simulatedBoldWeight(weight);
    }
    put32(16, weight);
    lf[20] = (font->flFontType & FO_SIM_ITALIC) ? 1 : BYTE(ifi.fsSelection & 1);
    lf[23] = pickFontCharset(font, ifi);
    lf[24] = (font->flFontType & FO_TYPE_DEVICE)     ? 5
             : (font->flFontType & FO_TYPE_TRUETYPE) ? 4
             : (font->flFontType & FO_TYPE_RASTER)   ? 6
                                                     : 0;
    lf[27] = ifi.jWinPitchAndFamily;
    std::u16string face = base::utf8ToUtf16(
        std::string(ifi.familyName, strnlen(ifi.familyName, sizeof ifi.familyName)));
    // The name field holds 32 units; stopping at 31 leaves a zero from the cleared buffer as
    // terminator.
    face.resize(std::min<std::size_t>(face.size(), 31));
    std::memcpy(lf + 28, face.data(), face.size() * 2);
    return createFont(p, std::span<const BYTE, 92>(lf, 92));
}

void recordTextRun(PDEV& p, FONTOBJ* font, STROBJ* str, const TextDecomposition& d,
                   const FLOATOBJ_XFORM& textXform, std::u16string chars, const GLYPHPOS* pos,
                   DWORD options, const IFIMETRICS& ifi) {
    const std::size_t n = chars.size();
    // Text with a right-to-left character is turned into glyph indices, since a player given
    // characters could reorder and shape them again, although the positions already belong to
    // laid-out glyphs.
    if (!(options & 0x10) && n && pos &&
        std::any_of(chars.begin(), chars.end(), [](char16_t c) { return rightToLeft(c); })) {
        TrueTypeFile ttf;
        ULONG size = 0;
        const void* file = FONTOBJ_pvTrueTypeFontFile(font, &size);
        bool have = false;
        if (file && size) {
            std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(file), size);
            unsigned face = TrueTypeFile::isCollection(bytes)
                                ? TrueTypeFile::selectCollectionFace(bytes, ifi.panose, font->iFace)
                                : 0;
            have = ttf.open(bytes, face);
        }
        for (std::size_t i = 0; i < n; ++i) {
            unsigned g = pos[i].hg & 0xFFFF;
            // For glyph 0 the character is looked up in the font file's own map; if that finds
            // nothing either, 0 stays.
            if (!g && have) {
                g = ttf.cmapLookup(chars[i]).value_or(0);
            }
            chars[i] = char16_t(g);
        }
        options |= 0x10;
    }
    if (n == 0 || !pos) {
        return;
    }
    const POINTL keptOrigin = setViewportOrg(p, pos[0].ptl.x, pos[0].ptl.y);
    const FLOATOBJ_XFORM keptXform = p.emf.w.xform;
    LONG stepX = 0, stepY = 0;
    const bool fixedPitch = str->ulCharInc != 0;
    // With a fixed increment, positions are computed from the first glyph instead of read one by
    // one: an increment of 50 in reversed horizontal text puts glyph 2 at x - 100.
    if (fixedPitch) {
        stepX = (str->flAccel & SO_HORIZONTAL) ? LONG(str->ulCharInc) : 0;
        stepY = (str->flAccel & 0x4) ? LONG(str->ulCharInc) : 0;
        if (str->flAccel & 0x8) {
            stepX = -stepX;
            stepY = -stepY;
        }
    }
    // In this mode each glyph gets its own record and viewport origin, so its place does not
    // depend on spacing.
    const bool perGlyph = n > 1 && ((str->flAccel & 0x200) || onlyArabicCharSets(ifi));
    const std::size_t runLength = perGlyph ? 1 : n;
    for (std::size_t start = 0; start < n; start += runLength) {
        auto at = [&](std::size_t i) {
            return fixedPitch
                       ? POINTL{pos[0].ptl.x + LONG(i) * stepX, pos[0].ptl.y + LONG(i) * stepY}
                       : pos[i].ptl;
        };
        if (start > 0) {
            const POINTL o = at(start);
            setViewportOrg(p, o.x, o.y);
        }
        setWorldTransform(p, textXform);
        std::span<const char16_t> run(chars.data() + start, runLength);
        const POINTL first = at(start);
        bool offLine = false;
        for (std::size_t i = start; i < start + runLength; ++i) {
            const POINTL q = at(i);
            offLine = offLine || q.x < first.x || q.y != first.y;
        }
        // Spacing is stored as a length without direction, so it cannot describe a default-placed
        // horizontal run that goes left of its first glyph or leaves the line. Such a run is
        // written without spacing.
        if ((str->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && (str->flAccel & SO_HORIZONTAL) &&
            offLine) {
            extTextOut(p, 0, 0, options, run, nullptr);
        } else {
            // The x scale is divided out because the world transform multiplies it back: 30 pixels
            // at scale 1.5 are stored as 20. Taking the length makes this work for turned text
            // too. The last glyph has no neighbour and keeps 0.
            std::vector<LONG> spacing(runLength, 0);
            for (std::size_t i = 0; i + 1 < runLength; ++i) {
                const POINTL a = at(start + i), b = at(start + i + 1);
                const LONG len = integerHypot(b.x - a.x, b.y - a.y);
                spacing[i] = LONG(len / (d.xScale ? d.xScale : 1.0f) + 0.5f);
            }
            extTextOut(p, 0, 0, options, run, &spacing);
        }
        setWorldTransform(p, keptXform);
    }
    setViewportOrg(p, keptOrigin.x, keptOrigin.y);
}

} // namespace

// Both ends of a range count. The gap from 0x0660 to 0x0669 leaves out the Arabic-Indic digits,
// which run left to right.
bool rightToLeft(char16_t c) {
    static const std::pair<char16_t, char16_t> ranges[] = {
        {0x0600, 0x065F}, {0x066A, 0x06FF}, {0x0750, 0x077F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF},
        {0x0590, 0x05FF}, {0xFB00, 0xFB4F}, {0x0700, 0x074F}, {0x0780, 0x07BF}};
    for (auto [lo, hi] : ranges) {
        if (c >= lo && c <= hi) {
            return true;
        }
    }
    return false;
}

LONG simulatedBoldWeight(LONG weight) {
    return weight < 600 ? 600 : weight < 700 ? 700 : weight < 800 ? 800 : 900;
}

float sinDeg(float a) {
    a = wrapDegrees(a);
    if (a <= 90) {
        return quadrantSine(a);
    }
    if (a <= 180) {
        return quadrantSine(180 - a);
    }
    if (a <= 270) {
        return -quadrantSine(a - 180);
    }
    return -quadrantSine(360 - a);
}

// The sine of the complement gives the size and the quadrant gives the sign: 120 leads to
// sin(-30), size 0.5, result -0.5.
float cosDeg(float a) {
    a = wrapDegrees(a);
    const float v = std::fabs(sinDeg(90 - a));
    return (a >= 90 && a < 270) ? -v : v;
}

TextDecomposition decomposeFontTransform(const FLOATOBJ_XFORM& xf) {
    // The factor 10000 keeps four decimals through the integer lengths and cancels out in the
    // ratio below.
    const double x1 = double(xf.eM11) * 10000, y1 = double(xf.eM12) * 10000;
    const double x2 = double(xf.eM21) * 10000, y2 = double(xf.eM22) * 10000;
    double lx = integerHypot(LONG(std::lround(x1)), LONG(std::lround(y1)));
    double ly = integerHypot(LONG(std::lround(x2)), LONG(std::lround(y2)));
    double ax = directionAngle(x1, y1);
    const double ay = directionAngle(x2, y2);
    double diff = ay - ax;
    if (diff < 0) {
        diff += 360;
    }
    TextDecomposition d;
    if (std::fabs(diff - 90) > 0.1) {
        // A second axis more than 180 degrees past the first means a flipped font. For (1, 0, 0,
        // -1) the axes lie at 0 and 270, so the mirror is set, ax becomes 180 and 90 degrees
        // remain between them.
        if (diff - 180 > 0.1) {
            ax = 180 - ax;
            if (ax < 0) {
                ax += 360;
            }
            d.mirror = -1;
            diff -= 180;
        }
        // For skewed axes only the part of the second at right angles to the first counts as
        // height: at 60 degrees it shrinks to 0.866 of its length. A zero sine is passed over to
        // keep the height usable.
        if (diff > 0.1 && sinDeg(float(diff)) != 0) {
            ly *= sinDeg(float(diff));
        }
    }
    double rotation = ax != 0 ? 360 - ax : 0;
    if (d.mirror == -1 && rotation != 0) {
        rotation = 360 - rotation;
    }
    d.rotation = float(rotation);
    // The font object already holds the height, so only the ratio is needed: 1.5 wide by 1 high
    // gives 1.5. A zero height gives 1 instead of a division by zero.
    d.xScale = (lx == ly || ly == 0) ? 1.0f : float(lx / ly);
    return d;
}

// Scales along the text's own x axis, then turns, then mirrors the page's x axis. Scaling after
// the turn would stretch rotated text along the page. There is no translation, as the viewport
// origin places the text.
FLOATOBJ_XFORM buildTextTransform(const TextDecomposition& d) {
    const float c = cosDeg(d.rotation), s = sinDeg(d.rotation);
    const FLOATOBJ_XFORM scale{d.xScale, 0, 0, 1, 0, 0};
    const FLOATOBJ_XFORM turn{c, -s, s, c, 0, 0};
    const FLOATOBJ_XFORM mirror{float(d.mirror), 0, 0, 1, 0, 0};
    return combine(combine(scale, turn), mirror);
}

BOOL recordTextOut(PDEV& p, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                   BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, MIX mix) {
    KeepLastError keep;
    (void)mix;
    if (!p.emf.bPageFileOpen) {
        return TRUE;
    }
    XFORMOBJ* xo = font ? FONTOBJ_pxoGetXform(font) : nullptr;
    const IFIMETRICS* ifi = font ? FONTOBJ_pifi(font) : nullptr;
    if (!xo || !ifi || !str) {
        return FALSE;
    }
    FLOATOBJ_XFORM fx{1, 0, 0, 1, 0, 0};
    XFORMOBJ_iGetFloatObjXform(xo, &fx);
    const TextDecomposition d = decomposeFontTransform(fx);
    const FLOATOBJ_XFORM textXform = buildTextTransform(d);
    if (p.flQualityFeatures & 0x20) {
        captureFontFile(p, font);
    }
    // Each return below this point has to put the old mode back, since later text records would
    // otherwise carry this one.
    const DWORD oldMode = setTextGraphicsMode(p, 2);
    const DWORD fontIndex = createRecordedFont(p, font, xo, *ifi);
    if (!fontIndex) {
        setTextGraphicsMode(p, oldMode);
        return TRUE;
    }
    selectRecordedClip(p, clip);
    if (opaque && opaqueBrush) {
        setBkMode(p, 2);
        recordPatternBox(p, *opaque, opaqueBrush, clip);
    }
    const DWORD oldFont = selectObject(p, fontIndex, KIND_FONT);
    setBkMode(p, 1);
    const DWORD colour = fore ? fore->iSolidColor : 0;
    setTextColor(p, colour);
    setTextAlign(p, 24);
    DWORD options = 0;
    DWORD pen = 0, brush = 0, oldPen = 0, oldBrush = 0, oldRop = 0;
    bool ropChanged = false;
    // The engine hands the string's characters with its glyphs: they are written as text, and
    // glyph indices only where the characters are missing.
    const char16_t* text = reinterpret_cast<const char16_t*>(str->pwszOrg);
    if ((str->flAccel & SO_GLYPHINDEX_TEXTOUT) && !(font->flFontType & FO_TYPE_DEVICE) && !text) {
        options |= 0x10;
        if (ifi->flInfo & FM_INFO_RETURNS_OUTLINES) {
            const DWORD c = colour == 0xFFFFFFFF ? 0 : colour;
            if (ifi->flInfo & 0x10000) {
                pen = createPen(p, 0, 1, c);
                brush = createBrush(p, 1, 0, 0);
            } else {
                setPolyFillMode(p, 2);
                brush = createBrush(p, 0, c, 0);
                pen = createPen(p, 5, 1, 0);
            }
            oldPen = selectObject(p, pen, KIND_PEN);
            oldBrush = selectObject(p, brush, KIND_BRUSH);
            oldRop = setRop2(p, 13);
            ropChanged = true;
        }
    }
    // Positions restart with each batch but the characters do not, so first is the batch's offset
    // in the whole string. Characters past the glyph count become spaces.
    auto charsOf = [&](const GLYPHPOS* pos, ULONG first, ULONG count) {
        std::u16string chars;
        for (ULONG i = 0; i < count; ++i) {
            chars.push_back(text ? (first + i < str->cGlyphs ? text[first + i] : u' ')
                                 : char16_t(pos[i].hg & 0xFFFF));
        }
        return chars;
    };
    if (str->pgp) {
        std::u16string chars = charsOf(str->pgp, 0, str->cGlyphs);
        recordTextRun(p, font, str, d, textXform, chars, str->pgp, options, *ifi);
    } else {
        STROBJ_vEnumStart(str);
        ULONG count = 0, done = 0;
        GLYPHPOS* pos = nullptr;
        BOOL more = TRUE;
        while (more) {
            // The last batch can arrive together with FALSE, so it is written before the loop
            // tests the result.
            more = STROBJ_bEnum(str, &count, &pos);
            if (!pos || count == 0) {
                break;
            }
            std::u16string chars = charsOf(pos, done, count);
            recordTextRun(p, font, str, d, textXform, chars, pos, options, *ifi);
            done += count;
        }
    }
    // The earlier font is selected again before this one is deleted; the freed index can then
    // serve the next text call.
    selectObject(p, oldFont, KIND_FONT);
    deleteObject(p, fontIndex);
    if (pen || brush) {
        selectObject(p, oldBrush, KIND_BRUSH);
        selectObject(p, oldPen, KIND_PEN);
        deleteObject(p, brush);
        deleteObject(p, pen);
    }
    if (ropChanged) {
        setRop2(p, oldRop);
    }
    if (extra) {
        setBkMode(p, 2);
        // A rectangle with all four sides zero ends the list.
        for (const RECTL* r = extra; r->left || r->top || r->right || r->bottom; ++r) {
            recordPatternBox(p, *r, fore, clip);
        }
    }
    setTextGraphicsMode(p, oldMode);
    return TRUE;
}

} // namespace orvia::rendercore::emf
