// The records played by the graphics layer's own functions on the target DC, so a played
// picture follows the same drawing rules as direct drawing.
#include "platform/emf/player.h"

#include "platform/emf/player_extra.h"
#include "platform/emf/player_raster.h"

#include "platform/gdi/internal.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvia::emf {

namespace {

// Plays metafile records one at a time as drawing calls on the target DC. playRecord picks the
// action by record type: short records are handled in place, and those with points, regions, text
// or bitmaps go to helpers that test lengths before they read. Mapping records do not set the DC's
// own map mode; they change pb.meta, and applyTransform folds the result into the DC's world
// transform. Created objects live in pb.objects under the index the record gives. Records must be
// played in order, because mapping, objects, saved states, the open path and the current position
// carry over from one to the next.
QTransform toQ(const XFORM& x) {
    return QTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
}

// World transforms are multiplied into the one kept in pb.meta, so a single NaN or infinity let in
// would spoil the records after it as well.
bool finite(const XFORM& x) {
    return std::isfinite(x.eM11) && std::isfinite(x.eM12) && std::isfinite(x.eM21) &&
           std::isfinite(x.eM22) && std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

// Builds the step from the picture's page units to pixels of the reference device. The result is
// computed from pb.meta on each call, so window and viewport records can arrive in any order.
// MM_TEXT falls to the default case and keeps a scale of 1, with only the origins applied.
QTransform metaPage(const Playback& pb) {
    const Playback::MetaState& m = pb.meta;
    double sx = 1, sy = 1;
    switch (m.mapMode) {
    // The metric and English modes have y pointing up, hence the negative sy. At 4 pixels per
    // millimetre one unit here is 0.4 pixels, so 100 units across make 40 pixels.
    case MM_LOMETRIC:
        sx = pb.refPxPerMmX / 10, sy = -pb.refPxPerMmY / 10;
        break;
    case MM_HIMETRIC:
        sx = pb.refPxPerMmX / 100, sy = -pb.refPxPerMmY / 100;
        break;
    // A hundredth of an inch is 0.254 mm; the next mode's thousandth is 0.0254 mm.
    case MM_LOENGLISH:
        sx = pb.refPxPerMmX * 0.254, sy = -pb.refPxPerMmY * 0.254;
        break;
    case MM_HIENGLISH:
        sx = pb.refPxPerMmX * 0.0254, sy = -pb.refPxPerMmY * 0.0254;
        break;
    case MM_TWIPS:
        sx = pb.refPxPerMmX * 25.4 / 1440, sy = -pb.refPxPerMmY * 25.4 / 1440;
        break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // A window extent of 0 gives a scale of 1 instead of a division by zero. A window of 1000
        // on a viewport of 500 gives 0.5.
        sx = m.windowExt.cx ? double(m.viewportExt.cx) / m.windowExt.cx : 1;
        sy = m.windowExt.cy ? double(m.viewportExt.cy) / m.windowExt.cy : 1;
        if (m.mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller scale, each keeping its sign.
            double s = std::min(std::abs(sx), std::abs(sy));
            // Scales of 2 and -0.5 become 0.5 and -0.5, so a flipped axis stays flipped.
            sx = std::copysign(s, sx), sy = std::copysign(s, sy);
        }
        break;
    default:
        break;
    }
    // The offsets make x come out as (x - windowOrg) * sx + viewportOrg. With a window origin of
    // 100, a viewport origin of 10 and a scale of 2, x = 150 gives 300 + 10 - 200 = 110.
    return QTransform(sx, 0, 0, sy, m.viewportOrg.x - m.windowOrg.x * sx,
                      m.viewportOrg.y - m.windowOrg.y * sy);
}

// Points of the poly records: 32-bit (POINTL) or 16-bit (POINTS) pairs.
bool readPoints(const RecordView& r, std::size_t offset, std::uint64_t count, bool small,
                std::vector<POINT>& out) {
    std::size_t item = small ? 4 : 8;
    // The count comes from the record, so it is tested against the record's length before the
    // vector is sized by it.
    if (!r.holds(offset, count, item)) {
        return false;
    }
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (small) {
            // Read as signed 16-bit values, so negative coordinates stay negative when widened.
            out[i] = {readAt<std::int16_t>(r.data(), offset + i * 4),
                      readAt<std::int16_t>(r.data(), offset + i * 4 + 2)};
        } else {
            out[i] = {readAt<LONG>(r.data(), offset + i * 8),
                      readAt<LONG>(r.data(), offset + i * 8 + 4)};
        }
    }
    return true;
}

// Gives the origin when the handle has no device context behind it, so callers need no test of
// their own.
POINT currentPoint(HDC hdc) {
    gdi::DeviceContext* dc = gdi::dcOf(hdc);
    return dc ? dc->st.current : POINT{0, 0};
}

bool pathOpen(HDC hdc) {
    gdi::DeviceContext* dc = gdi::dcOf(hdc);
    return dc && dc->pathOpen;
}

// Continues the current figure through `points` (the current position moves to the last).
void polylineTo(HDC hdc, const std::vector<POINT>& points) {
    if (points.empty()) {
        return;
    }
    // In an open path LineTo extends the figure being built, while Polyline would start a figure
    // of its own and break the one the record continues.
    if (pathOpen(hdc)) {
        for (const POINT& p : points) {
            LineTo(hdc, p.x, p.y);
        }
        return;
    }
    // Outside a path the current position and the points go out as one Polyline, so the pen sees a
    // single joined line and not separate segments.
    std::vector<POINT> all;
    all.reserve(points.size() + 1);
    all.push_back(currentPoint(hdc));
    all.insert(all.end(), points.begin(), points.end());
    Polyline(hdc, all.data(), int(all.size()));
    // Polyline neither uses nor moves the current position, so the move is made here for the next
    // record that continues from it.
    MoveToEx(hdc, points.back().x, points.back().y, nullptr);
}

// The count is at offset 24, behind the type, the size and a bounds rectangle that is not used;
// the points start at 28. A record too short for its count draws nothing.
void playPoly(Playback& pb, const RecordView& r, bool small) {
    HDC hdc = pb.hdc;
    if (!r.holds(24, 1, 4)) {
        return;
    }
    DWORD count = readAt<DWORD>(r.data(), 24);
    std::vector<POINT> pts;
    if (!readPoints(r, 28, count, small, pts)) {
        return;
    }
    DWORD type = r.type();
    if (small) {
        // The 16-bit types run in the same order as the 32-bit ones, so one fixed difference maps
        // them all: EMR_POLYGON16 is 86, and 86 - 83 gives EMR_POLYGON, 3. The switch then needs
        // one case per shape.
        type -= EMR_POLYBEZIER16 - EMR_POLYBEZIER;
    }
    switch (type) {
    case EMR_POLYBEZIER:
        // The layer's own curves, so a played picture draws what the calls drew.
        PolyBezier(hdc, pts.data(), DWORD(pts.size()));
        break;
    case EMR_POLYGON:
        Polygon(hdc, pts.data(), int(pts.size()));
        break;
    case EMR_POLYLINE:
        Polyline(hdc, pts.data(), int(pts.size()));
        break;
    case EMR_POLYBEZIERTO:
        PolyBezierTo(hdc, pts.data(), DWORD(pts.size()));
        break;
    case EMR_POLYLINETO:
        polylineTo(hdc, pts);
        break;
    default:
        break;
    }
}

// Points and then their types, one byte each.
void playPolyDraw(Playback& pb, const RecordView& r, bool small) {
    if (!r.holds(24, 1, 4)) {
        return;
    }
    const DWORD count = readAt<DWORD>(r.data(), 24);
    std::vector<POINT> pts;
    if (count == 0 || !readPoints(r, 28, count, small, pts)) {
        return;
    }
    // The type bytes follow the last point directly. Three 16-bit points put them at 28 + 12 = 40,
    // three 32-bit points at 28 + 24 = 52.
    const std::size_t types = 28 + std::size_t(count) * (small ? 4 : 8);
    if (!r.holds(types, count, 1)) {
        return;
    }
    PolyDraw(pb.hdc, pts.data(), r.data() + types, int(count));
}

// After the bounds come the number of figures, the total of points, one count per figure and then
// all the points in a row. The counts are checked as a whole before drawing, so a bad record draws
// none of its figures.
void playPolyPoly(Playback& pb, const RecordView& r, bool small) {
    if (!r.holds(24, 2, 4)) {
        return;
    }
    DWORD polys = readAt<DWORD>(r.data(), 24);
    DWORD total = readAt<DWORD>(r.data(), 28);
    if (!r.holds(32, polys, 4)) {
        return;
    }
    std::vector<INT> counts(polys);
    std::uint64_t sum = 0;
    for (DWORD i = 0; i < polys; ++i) {
        counts[i] = readAt<INT>(r.data(), 32 + std::size_t(i) * 4);
        // A negative count would turn into a huge value in the unsigned sum and would move the
        // start of the next figure backwards.
        if (counts[i] < 0) {
            return;
        }
        sum += std::uint64_t(counts[i]);
    }
    std::vector<POINT> pts;
    // Counts that add up to more than the total would make the drawing calls read past pts. A
    // smaller sum is accepted, and the points left over are not drawn. With two figures the points
    // start at 32 + 8 = 40.
    if (sum > total || !readPoints(r, 32 + std::size_t(polys) * 4, total, small, pts)) {
        return;
    }
    DWORD type = small ? r.type() - (EMR_POLYPOLYLINE16 - EMR_POLYPOLYLINE) : r.type();
    if (type == EMR_POLYPOLYGON) {
        // All the polygons go in one call, because the fill mode decides overlaps and holes across
        // the whole set.
        PolyPolygon(pb.hdc, pts.data(), counts.data(), int(polys));
        return;
    }
    std::size_t at = 0;
    for (INT n : counts) {
        // Counts of 3 and 2 draw from points 0 and 3; the sum test above keeps each start and
        // length inside pts.
        Polyline(pb.hdc, pts.data() + at, n);
        at += std::size_t(n);
    }
}

// Reads the rectangles of a region in reference pixels and maps them to target pixels. The result
// is a new region the caller must delete, or null when the data does not fit the record.
HRGN deviceRegionOf(Playback& pb, const RecordView& r, std::size_t offset, DWORD size) {
    // RGNDATAHEADER: size, type, count, region size, bounds; then the rectangles.
    if (size < 32 || !r.holds(offset, size, 1)) {
        return nullptr;
    }
    DWORD count = readAt<DWORD>(r.data(), offset + 8);
    // Dividing the space avoids an overflow that multiplying the count could cause. A size of 64
    // leaves (64 - 32) / 16 = 2 rectangles.
    if (count > (size - 32) / 16) {
        return nullptr;
    }
    QTransform t = pb.referenceToDevice();
    QRegion region;
    for (DWORD i = 0; i < count; ++i) {
        RECT rc = readAt<RECT>(r.data(), offset + 32 + std::size_t(i) * 16);
        // Rounds outwards to whole pixels, so neighbouring rectangles do not come apart when
        // scaled down. At a scale of 0.5 an edge pair of 1 and 4 becomes 0.5 and 2, and so 0 and
        // 2. Under a rotation this is the bounding box of the turned rectangle.
        QRect d = t.mapRect(QRectF(QPointF(rc.left, rc.top), QPointF(rc.right, rc.bottom)))
                      .toAlignedRect();
        region += d.normalized();
    }
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    if (auto* ro = gdi::objectAs<gdi::RegionObject>(h, gdi::Kind::Region)) {
        ro->region = region;
    }
    return h;
}

// Makes a fresh region from the playback's start clip, or null when there is none. The caller
// deletes it.
HRGN startClipRegion(const Playback& pb) {
    if (!pb.startClip) {
        return nullptr;
    }
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    if (auto* ro = gdi::objectAs<gdi::RegionObject>(h, gdi::Kind::Region)) {
        ro->region = *pb.startClip;
    }
    return h;
}

void playClipRegion(Playback& pb, const RecordView& r) {
    if (!r.holds(8, 2, 4)) {
        return;
    }
    DWORD size = readAt<DWORD>(r.data(), 8);
    int mode = readAt<INT>(r.data(), 12);
    HRGN start = startClipRegion(pb);
    // A copy without region data resets the clip. It goes back to the start clip, and only without
    // one does the null region remove clipping altogether.
    if (mode == RGN_COPY && size == 0) {
        SelectClipRgn(pb.hdc, start);
    } else if (HRGN rgn = deviceRegionOf(pb, r, 16, size)) {
        // RGN_COPY replaces the DC's clip, so the start clip has to be cut in here or the picture
        // would draw outside it.
        if (mode == RGN_COPY && start) {
            CombineRgn(rgn, rgn, start, RGN_AND);
        }
        ExtSelectClipRgn(pb.hdc, rgn, mode);
        DeleteObject(rgn);
    }
    if (start) {
        DeleteObject(start);
    }
}

// FILLRGN, PAINTRGN and INVERTRGN: the region is in pixels of the reference device, so it is
// mapped to the target's pixels and drawn with no world transform in between.
void playRegionFill(Playback& pb, const RecordView& r) {
    const bool frame = r.type() == EMR_FRAMERGN;
    bool withBrush = r.type() == EMR_FILLRGN || frame;
    // The region data follows the fixed fields: size only (28), size and brush index (32), or
    // size, brush index, width and height (40). The next test counts the same fields as 1, 2 or 4.
    std::size_t dataAt = frame ? 40 : withBrush ? 32 : 28;
    if (!r.holds(24, frame ? 4 : withBrush ? 2 : 1, 4)) {
        return;
    }
    // A frame's width and height are logical units: device pixels by the transform's scale.
    QTransform toDevice = pb.referenceToDevice();
    // The length of the transform's x row is the scale along x, also under a rotation. The result
    // is held at 1 or more, so a width of 1 at a scale of 0.25 does not round away to nothing.
    const int frameWidth =
        frame ? std::max(1, int(std::lround(readAt<LONG>(r.data(), 32) *
                                            std::hypot(toDevice.m11(), toDevice.m12()))))
              : 0;
    const int frameHeight =
        frame ? std::max(1, int(std::lround(readAt<LONG>(r.data(), 36) *
                                            std::hypot(toDevice.m21(), toDevice.m22()))))
              : 0;
    DWORD size = readAt<DWORD>(r.data(), 24);
    HGDIOBJ brush = nullptr;
    if (withBrush) {
        DWORD index = readAt<DWORD>(r.data(), 28);
        // The flag bit separates stock objects from the picture's own. Without it the value is an
        // index into pb.objects, where 0 is not a usable slot.
        if (index & STOCK_OBJECT_FLAG) {
            DWORD stock = index & ~STOCK_OBJECT_FLAG;
            brush = stock <= DC_PEN ? GetStockObject(int(stock)) : nullptr;
        } else if (HGDIOBJ* s =
                       index >= 1 && index < pb.objects.size() ? &pb.objects[index] : nullptr) {
            brush = *s;
        }
        // The slot may hold a pen or a font, so the type is tested before the handle is cast to
        // HBRUSH below.
        if (!brush || GetObjectType(brush) != OBJ_BRUSH) {
            return;
        }
    }
    HRGN region = deviceRegionOf(pb, r, dataAt, size);
    if (!region) {
        return;
    }
    XFORM identity{1, 0, 0, 1, 0, 0};
    // deviceRegionOf has already given target pixels; with the picture's transform still set they
    // would be mapped a second time.
    SetWorldTransform(pb.hdc, &identity);
    if (r.type() == EMR_INVERTRGN) {
        InvertRgn(pb.hdc, region);
    } else if (frame) {
        FrameRgn(pb.hdc, region, static_cast<HBRUSH>(brush), frameWidth, frameHeight);
    } else if (withBrush) {
        FillRgn(pb.hdc, region, static_cast<HBRUSH>(brush));
    } else {
        PaintRgn(pb.hdc, region);
    }
    // Puts the picture's transform back for the next record. The early returns above all come
    // before the identity is set, so they need no such step.
    pb.applyTransform();
    DeleteObject(region);
}

// Turns the record's string into UTF-8 for the layer's ExtTextOut, whichever of the three forms it
// is stored in: glyph indices, 16-bit units or single bytes. A string or an advance table reaching
// outside the record drops the whole text.
void playText(Playback& pb, const RecordView& r, bool wide) {
    EmrExtTextOut t;
    if (!r.fixed(t)) {
        return;
    }
    const EmrText& e = t.text;
    if (!r.holds(e.offString, e.chars, wide ? 2 : 1)) {
        return;
    }
    constexpr DWORD kGlyphIndex = 0x10, kPdy = 0x2000;
    QString text;
    if (wide && (e.options & kGlyphIndex)) {
        // Glyph indices of the selected font: drawn as the characters they stand for.
        std::vector<char16_t> glyphs(e.chars);
        if (!glyphs.empty()) {
            std::memcpy(glyphs.data(), r.at(e.offString), glyphs.size() * 2);
        }
        text = charactersOfGlyphs(pb.hdc, glyphs);
    } else if (wide) {
        std::vector<char16_t> units(e.chars);
        if (!units.empty()) {
            // Copied out, not read in place, because the string's offset comes from the record and
            // need not be aligned for 16-bit access.
            std::memcpy(units.data(), r.at(e.offString), units.size() * 2);
        }
        text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    } else {
        // Each byte stands for one character here, so the text has as many characters as the
        // record has advances.
        text = QString::fromLatin1(reinterpret_cast<const char*>(r.at(e.offString)),
                                   qsizetype(e.chars));
    }
    std::vector<INT> dx;
    if (e.offDx) {
        // With the pdy option each character has a pair of advances, x then y, and only the x is
        // kept. Three characters then need 6 entries, of which 0, 2 and 4 are read.
        std::uint64_t entries = std::uint64_t(e.chars) * ((e.options & kPdy) ? 2 : 1);
        if (!r.holds(e.offDx, entries, 4)) {
            return;
        }
        {
            dx.resize(e.chars);
            for (DWORD i = 0; i < e.chars; ++i) {
                dx[i] = readAt<INT>(r.data(), e.offDx + i * 4 * ((e.options & kPdy) ? 2 : 1));
            }
            // Characters outside the basic plane are two units in the record and in the
            // layer's text alike, so the advances stay in step.
        }
    }
    QByteArray utf8 = text.toUtf8();
    RECT rc = e.rect;
    // Only these two options go on. The glyph index flag in particular must not, since the text
    // has been turned into characters by now.
    UINT options = e.options & (ETO_OPAQUE | ETO_CLIPPED);
    // The length is in UTF-8 bytes, while dx has one entry for each unit of the record's string.
    // The rectangle is passed only when an option uses it.
    ExtTextOut(pb.hdc, e.reference.x, e.reference.y, options, options ? &rc : nullptr,
               utf8.constData(), UINT(utf8.size()), dx.empty() ? nullptr : dx.data());
}

// Points of the arc of the ellipse in `box` from the radial through `start` anticlockwise to
// the radial through `end`, both ends included; the whole ellipse when the two radials meet.
std::vector<POINT> arcPoints(const RECT& box, POINT start, POINT end) {
    // Doubles keep the sum of two large coordinates from overflowing.
    const double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
    const double a = std::abs(double(box.right) - box.left) / 2;
    const double b = std::abs(double(box.bottom) - box.top) / 2;
    // A box without width or height, or with a half axis above 2^27, gives no points. Callers must
    // handle the empty result.
    if (a < 0.5 || b < 0.5 || a > (1 << 27) || b > (1 << 27)) {
        return {};
    }
    // Dividing by the half axes turns the ellipse into a circle, and the minus makes angles run
    // anticlockwise although y grows downwards. For the box 0, 0, 200, 100 the point (200, 50) is
    // at 0 and (100, 0) at a quarter turn.
    auto angleOf = [&](POINT p) { return std::atan2(-(p.y - cy) / b, (p.x - cx) / a); };
    const double t0 = angleOf(start);
    double t1 = angleOf(end);
    // Makes the end lie after the start. Equal angles become a full turn, which is how the whole
    // ellipse comes about.
    if (t1 <= t0) {
        t1 += 2 * M_PI;
    }
    // About one step for every two units along the longer half axis, within 8 and 1440. A quarter
    // turn with a half axis of 100 takes 157 / 2, cut to 78 steps.
    const int steps = std::clamp(int((t1 - t0) * std::max(a, b) / 2), 8, 1440);
    std::vector<POINT> pts;
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + (t1 - t0) * i / steps;
        pts.push_back(POINT{LONG(std::lround(cx + a * std::cos(t))),
                            LONG(std::lround(cy - b * std::sin(t)))});
    }
    return pts;
}

// ANGLEARC: a line from the current position to the start of the arc, then the arc.
void playAngleArc(Playback& pb, const RecordView& r) {
    // The five values are the centre's x and y, the radius, and the start and sweep angles in
    // degrees, the last two stored as floats.
    if (!r.holds(8, 5, 4)) {
        return;
    }
    const LONG x = readAt<LONG>(r.data(), 8), y = readAt<LONG>(r.data(), 12);
    const double radius = std::min<double>(readAt<DWORD>(r.data(), 16), 1 << 27);
    const double start = readAt<float>(r.data(), 20), sweep = readAt<float>(r.data(), 24);
    // Angles that are not finite would make the conversion of the step count to int undefined, and
    // a sweep of more than ten turns is refused.
    if (!std::isfinite(start) || !std::isfinite(sweep) || std::abs(sweep) > 3600) {
        return;
    }
    const int steps = std::clamp(int(std::abs(sweep) * M_PI / 180 * radius / 2), 8, 1440);
    std::vector<POINT> pts;
    for (int i = 0; i <= steps; ++i) {
        // The sweep keeps its sign, so a negative one runs clockwise; only the step count uses its
        // absolute value.
        const double t = (start + sweep * i / steps) * M_PI / 180;
        pts.push_back(POINT{LONG(std::lround(x + radius * std::cos(t))),
                            LONG(std::lround(y - radius * std::sin(t)))});
    }
    polylineTo(pb.hdc, pts);
}

// The slot of a record's object index, or null when the index is outside the table.
HGDIOBJ* slot(Playback& pb, DWORD index) {
    // Index 0 is left out because a metafile numbers its objects from 1 and keeps 0 for itself.
    return index >= 1 && index < pb.objects.size() ? &pb.objects[index] : nullptr;
}

// Takes ownership of the object: it ends up in the table or is deleted here. An object already in
// the slot is deleted first. A null object, from a failed creation, empties the slot, so later
// selects of that index do nothing.
void putObject(Playback& pb, DWORD index, HGDIOBJ object) {
    HGDIOBJ* s = slot(pb, index);
    if (!s) {
        if (object) {
            DeleteObject(object);
        }
        return;
    }
    if (*s) {
        DeleteObject(*s);
    }
    *s = object;
}

// Builds a brush from the bitmap in the record. The bitmap has to be repacked, because
// CreateDIBPatternBrushPt wants header, colour table and pixels in one block. Null comes back when
// the record or its bitmap does not hold up.
HGDIOBJ patternBrush(const RecordView& r, bool mono) {
    EmrPatternBrush b;
    Dib dib;
    if (!r.fixed(b)) {
        return nullptr;
    }
    UINT usage = mono ? DIB_RGB_COLORS : b.usage;
    if (mono) {
        // The pattern's 0 and 1 take the DC's text and background colours; its header may come
        // without a colour table.
        EmrDibRef ref = b.dib;
        if (!r.holds(ref.offBmi, ref.cbBmi, 1) || ref.cbBmi < sizeof(BITMAPINFOHEADER)) {
            return nullptr;
        }
        BITMAPINFOHEADER h;
        std::memcpy(&h, r.at(ref.offBmi), sizeof h);
        // Only a bitmap of one bit per pixel has just the two values a monochrome brush can stand
        // for.
        if (h.biBitCount != 1) {
            return nullptr;
        }
    }
    if (!readDib(r, b.dib, usage, dib)) {
        return nullptr;
    }
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(dib.info.data()) +
                                             sizeof(BITMAPINFOHEADER));
    if (mono) {
        table[0] = {0, 0, 0, 0};
        table[1] = {255, 255, 255, 0};
    }
    std::size_t tableBytes = 0;
    const BITMAPINFOHEADER& h = dib.bmi()->bmiHeader;
    if (h.biBitCount <= 8) {
        // A biClrUsed of 0 means the full table for the depth. Four bits per pixel give 16
        // entries, 64 bytes as colours or 32 as palette indices.
        tableBytes =
            (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) * (usage == DIB_PAL_COLORS ? 2 : 4);
    } else if (h.biCompression == BI_BITFIELDS) {
        // Three 32-bit channel masks stand where the colour table would be.
        tableBytes = 12;
    }
    // Words instead of bytes, so the header at the start is aligned; adding 3 rounds the length
    // up. A monochrome 8 by 8 pattern takes 40 + 8 + 32 = 80 bytes, or 20 words.
    std::vector<std::uint32_t> packed(
        (sizeof(BITMAPINFOHEADER) + tableBytes + dib.bits.size() + 3) / 4);
    auto* p = reinterpret_cast<BYTE*>(packed.data());
    std::memcpy(p, dib.info.data(), sizeof(BITMAPINFOHEADER) + tableBytes);
    if (!dib.bits.empty()) { // a pattern of no rows has no bits to copy
        std::memcpy(p + sizeof(BITMAPINFOHEADER) + tableBytes, dib.bits.data(), dib.bits.size());
    }
    return CreateDIBPatternBrushPt(packed.data(), usage);
}

HGDIOBJ extPen(const RecordView& r) {
    EmrExtCreatePen e;
    if (!r.fixed(e)) {
        return nullptr;
    }
    // The pen as written: style word, brush and the dash lengths that follow the fixed part.
    std::vector<DWORD> entries;
    const std::size_t at = 8 + sizeof e;
    // Dash lengths are read for the user style only, 16 at most, and only when the record holds
    // them all. Otherwise entries stays empty and the pen is requested without dashes.
    if ((e.style & PS_STYLE_MASK) == DWORD(PS_USERSTYLE) && e.numEntries > 0 &&
        e.numEntries <= 16 && r.holds(at, e.numEntries, 4)) {
        entries.resize(e.numEntries);
        std::memcpy(entries.data(), r.at(at), entries.size() * 4);
    }
    LOGBRUSH lb{e.brushStyle, e.color, e.hatch};
    if (HPEN pen = ExtCreatePen(e.style, e.width, &lb, DWORD(entries.size()),
                                entries.empty() ? nullptr : entries.data())) {
        return pen;
    }
    // A pen the layer cannot make as written (a patterned brush, a cosmetic pen of another
    // width): the plain pen of its line style, width and colour.
    constexpr DWORD kGeometric = 0x10000;
    int style = int(e.style & PS_STYLE_MASK);
    if (e.brushStyle == BS_NULL || style > PS_INSIDEFRAME) {
        style = style > PS_INSIDEFRAME ? PS_SOLID : PS_NULL;
    }
    // A cosmetic pen gets width 0, the thinnest line whatever the transform. A geometric width is
    // capped before the cast, so a huge value cannot turn negative.
    int width = (e.style & kGeometric) ? int(std::min<DWORD>(e.width, 0x7FFFFFF)) : 0;
    return CreatePen(style, width, e.color);
}

// The miter limit's field: writers put either a whole number or the bits of a float; no whole
// limit reaches the bits of 1.0.
float miterLimitOf(DWORD v) {
    constexpr DWORD kFloatOne = 0x3F800000;
    // A stored 10 is taken as 10.0, and the bits 0x41200000 are also read as 10.0.
    return v >= kFloatOne ? std::bit_cast<float>(v) : float(v);
}

HGDIOBJ font(const RecordView& r) {
    // The font description starts at 12, after the type, the size and the object index.
    if (r.size() < 12 + sizeof(LogFontW)) {
        return nullptr;
    }
    LogFontW w = readAt<LogFontW>(r.data(), 12);
    LOGFONT lf{};
    lf.lfHeight = w.height;
    lf.lfWidth = w.width;
    lf.lfEscapement = w.escapement;
    lf.lfOrientation = w.orientation;
    lf.lfWeight = w.weight;
    lf.lfItalic = w.italic;
    lf.lfUnderline = w.underline;
    lf.lfStrikeOut = w.strikeOut;
    lf.lfCharSet = w.charSet;
    lf.lfOutPrecision = w.outPrecision;
    lf.lfClipPrecision = w.clipPrecision;
    lf.lfQuality = w.quality;
    lf.lfPitchAndFamily = w.pitchAndFamily;
    std::size_t n = 0;
    // A name that fills all 32 units has no terminator, so the length is bounded as well.
    while (n < 32 && w.faceName[n]) {
        ++n;
    }
    QByteArray face = QString::fromUtf16(w.faceName, qsizetype(n)).toUtf8();
    // Cut to the field, never inside a character.
    std::size_t len = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    // UTF-8 can need more bytes than the name had units. Eleven characters of three bytes make 33;
    // the limit of 31 falls inside the last one, and stepping back to its first byte at 30 keeps
    // ten whole characters. lf was zeroed, so the name stays terminated.
    while (len > 0 && len < std::size_t(face.size()) && (BYTE(face[len]) & 0xC0) == 0x80) {
        --len;
    }
    std::memcpy(lf.lfFaceName, face.constData(), len);
    return CreateFontIndirect(&lf);
}

// The vertices follow the fixed part and the meshes follow the vertices. Both blocks are tested
// against the record before memory is set aside for them.
void playGradient(Playback& pb, const RecordView& r) {
    EmrGradientFill g;
    if (!r.fixed(g) || g.mode > 2 || !r.holds(8 + sizeof g, g.vertices, sizeof(TriVertex))) {
        return;
    }
    std::size_t meshAt = 8 + sizeof g + std::size_t(g.vertices) * sizeof(TriVertex);
    // Mode 2 draws triangles of three vertex indices, 12 bytes each; modes 0 and 1 draw rectangles
    // given by two corners, 8 bytes.
    std::size_t meshSize = g.mode == 2 ? 12 : 8;
    if (!r.holds(meshAt, g.meshes, meshSize)) {
        return;
    }
    std::vector<TRIVERTEX> vertices(g.vertices);
    for (DWORD i = 0; i < g.vertices; ++i) {
        TriVertex v =
            readAt<TriVertex>(r.data(), 8 + sizeof g + std::size_t(i) * sizeof(TriVertex));
        vertices[i] = {v.x, v.y, v.red, v.green, v.blue, v.alpha};
    }
    // Meshes naming a vertex the record does not hold are left out.
    std::vector<ULONG> mesh;
    const std::size_t per = g.mode == 2 ? 3 : 2;
    for (DWORD m = 0; m < g.meshes; ++m) {
        std::size_t at = meshAt + std::size_t(m) * meshSize;
        ULONG idx[3] = {};
        bool inside = true;
        for (std::size_t k = 0; k < per; ++k) {
            idx[k] = readAt<DWORD>(r.data(), at + 4 * k);
            // One bad index drops the whole mesh: with 4 vertices the triangle 0, 1, 4 is left
            // out, since 4 would read past the array.
            inside = inside && idx[k] < g.vertices;
        }
        if (inside) {
            mesh.insert(mesh.end(), idx, idx + per);
        }
    }
    if (!vertices.empty() && !mesh.empty()) {
        // The number of meshes is worked out from the indices kept, because the record's own
        // number may be larger by now.
        GradientFill(pb.hdc, vertices.data(), ULONG(vertices.size()), mesh.data(),
                     ULONG(mesh.size() / per), g.mode);
    }
}

template <class T> bool fields(const RecordView& r, T& out) {
    return r.fixed(out);
}

} // namespace

// Rebuilds the DC's whole transform from pb.meta, so it must run after each change to the mapping.
// Nothing is added to what the DC had before, and calling it again does no harm.
void Playback::applyTransform() const {
    if (!hdc) {
        return;
    }
    // SetWorldTransform has an effect only in the advanced graphics mode.
    SetGraphicsMode(hdc, GM_ADVANCED);
    // QTransform applies the left factor first: the picture's world transform, its page mapping,
    // the fit of the frame to the target, and last the world transform of the target itself.
    QTransform t = meta.world * metaPage(*this) * frameToTarget * targetWorld;
    XFORM x{float(t.m11()), float(t.m12()), float(t.m21()),
            float(t.m22()), float(t.dx()),  float(t.dy())};
    SetWorldTransform(hdc, &x);
}

// A record too short for its values is passed over and the picture goes on with the next. Without
// a target DC nothing is played, and the mapping state is not followed either.
void playRecord(Playback& pb, const RecordView& r) {
    HDC hdc = pb.hdc;
    if (!hdc) {
        return;
    }
    const BYTE* d = r.data();
    // Does no bounds check of its own; each use has to be covered by has or by a helper's test.
    // For has(2) the record must be at least 16 bytes long.
    auto arg = [&](std::size_t i) { return readAt<INT>(d, 8 + i * 4); };
    // The number of 32-bit arguments a record needs after type and size.
    auto has = [&](std::size_t n) { return r.size() >= 8 + n * 4; };
    switch (r.type()) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
        playPoly(pb, r, false);
        break;
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        playPoly(pb, r, true);
        break;
    case EMR_POLYDRAW:
        playPolyDraw(pb, r, false);
        break;
    case EMR_POLYDRAW16:
        playPolyDraw(pb, r, true);
        break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
        playPolyPoly(pb, r, false);
        break;
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        playPolyPoly(pb, r, true);
        break;
    case EMR_SETWINDOWEXTEX:
        if (has(2)) {
            // The extents are stored in any map mode, but metaPage uses them only in the isotropic
            // and anisotropic ones.
            pb.meta.windowExt = {arg(0), arg(1)};
            pb.applyTransform();
        }
        break;
    case EMR_SETWINDOWORGEX:
        if (has(2)) {
            pb.meta.windowOrg = {arg(0), arg(1)};
            pb.applyTransform();
        }
        break;
    case EMR_SETVIEWPORTEXTEX:
        if (has(2)) {
            pb.meta.viewportExt = {arg(0), arg(1)};
            pb.applyTransform();
        }
        break;
    case EMR_SETVIEWPORTORGEX:
        if (has(2)) {
            pb.meta.viewportOrg = {arg(0), arg(1)};
            pb.applyTransform();
        }
        break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
        // The values are the x numerator and divisor, then the same for y. A divisor of 0 leaves
        // the extent as it was.
        if (has(4) && arg(1) && arg(3)) {
            SIZE& e = r.type() == EMR_SCALEVIEWPORTEXTEX ? pb.meta.viewportExt : pb.meta.windowExt;
            // The product is formed in 64 bits before dividing: an extent of 300 scaled by 2 / 3
            // goes through 600 to 200. Multiplying first also keeps the fraction from being cut to
            // 0.
            e = {LONG(std::int64_t(e.cx) * arg(0) / arg(1)),
                 LONG(std::int64_t(e.cy) * arg(2) / arg(3))};
            pb.applyTransform();
        }
        break;
    case EMR_SETMAPMODE:
        if (has(1) && arg(0) >= MM_TEXT && arg(0) <= MM_ANISOTROPIC) {
            pb.meta.mapMode = arg(0);
            pb.applyTransform();
        }
        break;
    case EMR_SETWORLDTRANSFORM:
        if (has(6)) {
            XFORM x = readAt<XFORM>(d, 8);
            if (finite(x)) {
                pb.meta.world = toQ(x);
                pb.applyTransform();
            }
        }
        break;
    case EMR_MODIFYWORLDTRANSFORM:
        if (has(7)) {
            XFORM x = readAt<XFORM>(d, 8);
            DWORD mode = readAt<DWORD>(d, 32);
            if (!finite(x)) {
                break;
            }
            if (mode == MWT_IDENTITY) {
                pb.meta.world = QTransform();
            } else if (mode == MWT_LEFTMULTIPLY) {
                // A left multiply puts the new matrix before the current one, so it acts on the
                // picture's coordinates first; a right multiply acts on the result. Swapping the
                // two would change pictures that mix scaling and moving.
                pb.meta.world = toQ(x) * pb.meta.world;
            } else if (mode == MWT_RIGHTMULTIPLY) {
                pb.meta.world = pb.meta.world * toQ(x);
            }
            pb.applyTransform();
        }
        break;
    case EMR_SETBRUSHORGEX:
        if (has(2)) {
            SetBrushOrgEx(hdc, arg(0), arg(1), nullptr);
        }
        break;
    case EMR_SETPIXELV:
        if (has(3)) {
            SetPixel(hdc, arg(0), arg(1), COLORREF(arg(2)));
        }
        break;
    case EMR_SETBKMODE:
        if (has(1)) {
            SetBkMode(hdc, arg(0));
        }
        break;
    case EMR_SETPOLYFILLMODE:
        if (has(1)) {
            SetPolyFillMode(hdc, arg(0));
        }
        break;
    case EMR_SETMITERLIMIT:
        if (has(1)) {
            SetMiterLimit(hdc, miterLimitOf(DWORD(arg(0))), nullptr);
        }
        break;
    case EMR_SETROP2:
        if (has(1)) {
            SetROP2(hdc, arg(0));
        }
        break;
    case EMR_SETSTRETCHBLTMODE:
        if (has(1)) {
            SetStretchBltMode(hdc, arg(0));
        }
        break;
    case EMR_SETTEXTALIGN:
        if (has(1)) {
            SetTextAlign(hdc, UINT(arg(0)));
        }
        break;
    case EMR_SETTEXTCOLOR:
        if (has(1)) {
            SetTextColor(hdc, COLORREF(arg(0)));
        }
        break;
    case EMR_SETBKCOLOR:
        if (has(1)) {
            SetBkColor(hdc, COLORREF(arg(0)));
        }
        break;
    case EMR_MOVETOEX:
        if (has(2)) {
            MoveToEx(hdc, arg(0), arg(1), nullptr);
        }
        break;
    case EMR_LINETO:
        if (has(2)) {
            LineTo(hdc, arg(0), arg(1));
        }
        break;
    case EMR_EXCLUDECLIPRECT:
        if (has(4)) {
            ExcludeClipRect(hdc, arg(0), arg(1), arg(2), arg(3));
        }
        break;
    case EMR_INTERSECTCLIPRECT:
        if (has(4)) {
            IntersectClipRect(hdc, arg(0), arg(1), arg(2), arg(3));
        }
        break;
    case EMR_SAVEDC:
        // The DC saves its own state, but the picture's mapping is only in pb.meta. The two stacks
        // have to grow and shrink together for EMR_RESTOREDC to find matching levels.
        SaveDC(hdc);
        pb.saved.push_back(pb.meta);
        break;
    case EMR_RESTOREDC:
        // Only levels the picture saved itself: a record never reaches the caller's states.
        if (has(1) && arg(0) < 0 && std::uint64_t(-std::int64_t(arg(0))) <= pb.saved.size()) {
            // With 3 saved states and an argument of -2, saved[1] comes back and one state stays.
            // Negating in 64 bits also works for the lowest int.
            std::size_t back = std::size_t(-std::int64_t(arg(0)));
            RestoreDC(hdc, arg(0));
            pb.meta = pb.saved[pb.saved.size() - back];
            pb.saved.resize(pb.saved.size() - back);
            // The restored DC transform is replaced by one worked out from the restored mapping,
            // so the two agree.
            pb.applyTransform();
        }
        break;
    case EMR_SELECTOBJECT:
        if (has(1)) {
            DWORD index = DWORD(arg(0));
            if (index & STOCK_OBJECT_FLAG) {
                DWORD stock = index & ~STOCK_OBJECT_FLAG;
                if (stock <= DC_PEN) {
                    SelectObject(hdc, GetStockObject(int(stock)));
                }
            } else if (HGDIOBJ* s = slot(pb, index); s && *s) {
                // An index that is out of range or whose slot is empty leaves the current object
                // selected.
                SelectObject(hdc, *s);
            }
        }
        break;
    case EMR_DELETEOBJECT:
        if (has(1)) {
            if (HGDIOBJ* s = slot(pb, DWORD(arg(0))); s && *s) {
                // The slot is emptied with the deletion, so a later select or create at this index
                // does not touch the old handle.
                DeleteObject(*s);
                *s = nullptr;
            }
        }
        break;
    case EMR_CREATEPEN: {
        EmrCreatePen p;
        if (fields(r, p)) {
            putObject(pb, p.index, CreatePenIndirect(&p.pen));
        }
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        EmrCreateBrush b;
        if (fields(r, b)) {
            LOGBRUSH lb{b.style, b.color, b.hatch};
            // Pattern brushes come as their own records; a pattern style here has no bits.
            if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED) {
                lb.lbStyle = BS_SOLID;
            }
            putObject(pb, b.index, CreateBrushIndirect(&lb));
        }
        break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
        if (has(1)) {
            // The index is the first value in these creation records. When the object cannot be
            // made, putObject still clears the slot, so an older object is not drawn with by
            // mistake.
            putObject(pb, DWORD(arg(0)), patternBrush(r, r.type() == EMR_CREATEMONOBRUSH));
        }
        break;
    case EMR_EXTCREATEPEN:
        if (has(1)) {
            putObject(pb, DWORD(arg(0)), extPen(r));
        }
        break;
    case EMR_EXTCREATEFONTINDIRECTW:
        if (has(1)) {
            putObject(pb, DWORD(arg(0)), font(r));
        }
        break;
    case EMR_ELLIPSE:
        if (has(4)) {
            Ellipse(hdc, arg(0), arg(1), arg(2), arg(3));
        }
        break;
    case EMR_RECTANGLE:
        if (has(4)) {
            Rectangle(hdc, arg(0), arg(1), arg(2), arg(3));
        }
        break;
    case EMR_ROUNDRECT:
        if (has(6)) {
            RoundRect(hdc, arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
        }
        break;
    case EMR_ARC:
        if (has(8)) {
            Arc(hdc, arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7));
        }
        break;
    case EMR_PIE:
        if (has(8)) {
            Pie(hdc, arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7));
        }
        break;
    case EMR_CHORD:
    case EMR_ARCTO:
        if (has(8)) {
            // The first four values are the ellipse's box, the next two pairs the points whose
            // radials bound the arc.
            std::vector<POINT> pts = arcPoints(RECT{arg(0), arg(1), arg(2), arg(3)},
                                               POINT{arg(4), arg(5)}, POINT{arg(6), arg(7)});
            if (pts.empty()) {
                break;
            }
            if (r.type() == EMR_CHORD) {
                Polygon(hdc, pts.data(), int(pts.size())); // the chord closes the figure
            } else {
                polylineTo(hdc, pts); // from the current position to the arc, along it
            }
        }
        break;
    case EMR_ANGLEARC:
        playAngleArc(pb, r);
        break;
    case EMR_MASKBLT:
        playMaskBlt(pb, r);
        break;
    case EMR_PLGBLT:
        playPlgBlt(pb, r);
        break;
    case EMR_BEGINPATH:
        // The path is built in the DC, not in pb. Between this record and EMR_ENDPATH, polylineTo
        // finds it open and adds lines to the figure.
        BeginPath(hdc);
        break;
    case EMR_ENDPATH:
        EndPath(hdc);
        break;
    case EMR_CLOSEFIGURE:
        CloseFigure(hdc);
        break;
    case EMR_FILLPATH:
        FillPath(hdc);
        break;
    case EMR_STROKEANDFILLPATH:
        StrokeAndFillPath(hdc);
        break;
    case EMR_STROKEPATH:
        StrokePath(hdc);
        break;
    case EMR_ABORTPATH:
        AbortPath(hdc);
        break;
    case EMR_SELECTCLIPPATH:
        if (has(1)) {
            SelectClipPath(hdc, arg(0));
        }
        break;
    case EMR_EXTSELECTCLIPRGN:
        playClipRegion(pb, r);
        break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
        playBlt(pb, r);
        break;
    case EMR_STRETCHDIBITS:
        playStretchDib(pb, r);
        break;
    case EMR_SETDIBITSTODEVICE:
        playSetDibits(pb, r);
        break;
    case EMR_TRANSPARENTBLT: {
        EmrTransparentBlt t;
        Dib dib;
        // Draws only when the fixed part and the bitmap have both been read; otherwise dib would
        // have nothing to give.
        if (r.fixed(t) && readDib(r, t.dib, t.usageSrc, dib)) {
            playTransparentBlt(hdc, t, dib.bmi(), dib.bits.data());
        }
        break;
    }
    case EMR_GRADIENTFILL:
        playGradient(pb, r);
        break;
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_PAINTRGN:
    case EMR_INVERTRGN:
        playRegionFill(pb, r);
        break;
    case EMR_OFFSETCLIPRGN:
        if (has(2)) {
            offsetClip(hdc, arg(0), arg(1));
        }
        break;
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA:
        // The two text records share one layout, and the flag only tells how the string is stored.
        playText(pb, r, r.type() == EMR_EXTTEXTOUTW);
        break;
    default:
        // The header, the end record, comments and settings the layer has no use for.
        break;
    }
}

} // namespace orvia::emf
