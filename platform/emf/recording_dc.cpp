// The recording DC: the graphics layer hands it every drawing call made on the DC; before each
// one the recorder writes the records that bring the picture's state (objects, colours, modes,
// transforms, clip, current position) to the DC's own, then the call's record.
#include "platform/emf/recorder.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>

namespace orvia::emf::recording {

namespace {

bool sameXform(const QTransform& a, const QTransform& b) {
    return a == b;
}

} // namespace

void Recorder::syncClip(DeviceContext& dc) {
    if (dc.st.clip == clip_) {
        return;
    }
    clip_ = dc.st.clip;
    if (!clip_) {
        writer_.record(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY});
        return;
    }
    std::vector<BYTE> body;
    std::vector<RECT> rects;
    for (const QRect& r : *clip_) {
        rects.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }
    QRect b = clip_->boundingRect();
    DWORD header[4] = {32, 1, DWORD(rects.size()), DWORD(rects.size() * 16)};
    RECT bounds{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    DWORD size = DWORD(32 + rects.size() * 16);
    append(body, size);
    append(body, DWORD(RGN_COPY));
    append(body, header);
    append(body, bounds);
    append(body, rects.data(), rects.size() * sizeof(RECT));
    writer_.record(EMR_EXTSELECTCLIPRGN, body);
}

void Recorder::sync(HDC, DeviceContext& dc, bool position) {
    DcState& r = state_.st;
    const DcState& s = dc.st;
    if (!stateWritten_) {
        // Readers start from their own defaults; the first drawing states every value once.
        r.textColor = ~s.textColor;
        r.bkColor = ~s.bkColor;
        r.bkMode = -1;
        r.rop2 = -1;
        r.stretchMode = -1;
        r.polyFillMode = -1;
        r.textAlign = ~s.textAlign;
        stateWritten_ = true;
    }
    if (s.mapMode != r.mapMode) {
        writer_.record(EMR_SETMAPMODE, {s.mapMode});
        r.mapMode = s.mapMode;
    }
    if (s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC) {
        if (s.windowExt.cx != r.windowExt.cx || s.windowExt.cy != r.windowExt.cy) {
            writer_.record(EMR_SETWINDOWEXTEX, {s.windowExt.cx, s.windowExt.cy});
            r.windowExt = s.windowExt;
        }
        if (s.viewportExt.cx != r.viewportExt.cx || s.viewportExt.cy != r.viewportExt.cy) {
            writer_.record(EMR_SETVIEWPORTEXTEX, {s.viewportExt.cx, s.viewportExt.cy});
            r.viewportExt = s.viewportExt;
        }
    }
    if (s.windowOrg.x != r.windowOrg.x || s.windowOrg.y != r.windowOrg.y) {
        writer_.record(EMR_SETWINDOWORGEX, {s.windowOrg.x, s.windowOrg.y});
        r.windowOrg = s.windowOrg;
    }
    if (s.viewportOrg.x != r.viewportOrg.x || s.viewportOrg.y != r.viewportOrg.y) {
        writer_.record(EMR_SETVIEWPORTORGEX, {s.viewportOrg.x, s.viewportOrg.y});
        r.viewportOrg = s.viewportOrg;
    }
    QTransform world = s.graphicsMode == GM_ADVANCED ? s.world : QTransform();
    if (!sameXform(world, state_.world)) {
        XFORM x{float(world.m11()), float(world.m12()), float(world.m21()),
                float(world.m22()), float(world.dx()),  float(world.dy())};
        writer_.record(EMR_SETWORLDTRANSFORM, x);
        state_.world = world;
    }
    auto setting = [&](auto& mine, auto theirs, DWORD type) {
        if (mine != theirs) {
            writer_.record(type, {std::int32_t(theirs)});
            mine = theirs;
        }
    };
    setting(r.textColor, s.textColor, EMR_SETTEXTCOLOR);
    setting(r.bkColor, s.bkColor, EMR_SETBKCOLOR);
    setting(r.bkMode, s.bkMode, EMR_SETBKMODE);
    setting(r.rop2, s.rop2, EMR_SETROP2);
    setting(r.stretchMode, s.stretchMode, EMR_SETSTRETCHBLTMODE);
    setting(r.polyFillMode, s.polyFillMode, EMR_SETPOLYFILLMODE);
    if (s.miterLimit != r.miterLimit) {
        // The record holds a whole number; readers take 10 until told otherwise.
        writer_.record(EMR_SETMITERLIMIT, {std::int32_t(s.miterLimit)});
        r.miterLimit = s.miterLimit;
    }
    setting(r.textAlign, s.textAlign, EMR_SETTEXTALIGN);
    if (s.brushOrg.x != r.brushOrg.x || s.brushOrg.y != r.brushOrg.y) {
        writer_.record(EMR_SETBRUSHORGEX, {s.brushOrg.x, s.brushOrg.y});
        r.brushOrg = s.brushOrg;
    }
    syncObjects(dc);
    syncClip(dc);
    if (position && (s.current.x != current_.x || s.current.y != current_.y)) {
        writer_.record(EMR_MOVETOEX, {s.current.x, s.current.y});
        current_ = s.current;
    }
}

void Recorder::touchLogical(DeviceContext& dc, QRectF logical) {
    QRect d = dc.pageTransform().mapRect(logical.normalized()).toAlignedRect();
    writer_.touch({d.left(), d.top(), d.right() + 1, d.bottom() + 1});
}

void Recorder::touchPoints(DeviceContext& dc, const POINT* pts, int n) {
    if (n <= 0) {
        return;
    }
    QPolygonF poly;
    for (int i = 0; i < n; ++i) {
        poly << QPointF(pts[i].x, pts[i].y);
    }
    touchLogical(dc, poly.boundingRect());
}

namespace {

RECT logicalBounds(const POINT* pts, int n) {
    RECT b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int i = 1; i < n; ++i) {
        b.left = std::min(b.left, pts[i].x);
        b.top = std::min(b.top, pts[i].y);
        b.right = std::max(b.right, pts[i].x);
        b.bottom = std::max(b.bottom, pts[i].y);
    }
    return b;
}

bool fits16(const POINT* pts, int n) {
    return std::all_of(pts, pts + n, [](const POINT& p) {
        return p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767;
    });
}

} // namespace

void Recorder::polyRecord(DWORD type32, DWORD type16, const POINT* pts, int n) {
    std::vector<BYTE> body;
    append(body, logicalBounds(pts, n));
    append(body, DWORD(n));
    bool small = fits16(pts, n);
    for (int i = 0; i < n; ++i) {
        if (small) {
            std::int16_t xy[2] = {std::int16_t(pts[i].x), std::int16_t(pts[i].y)};
            append(body, xy);
        } else {
            append(body, pts[i]);
        }
    }
    writer_.record(small ? type16 : type32, body);
}

// GRADIENTFILL: the vertices, then the meshes (a triangle's three indexes, a rectangle's two).
void Recorder::gradientRecord(DeviceContext& dc, const RecordedCall& c) {
    const auto vertexCount = std::size_t(c.v[0]), meshCount = std::size_t(c.v[1]);
    const DWORD mode = DWORD(c.v[2]);
    const std::size_t meshSize = mode == GRADIENT_FILL_TRIANGLE ? 12 : 8;
    EmrGradientFill g{};
    g.vertices = DWORD(vertexCount);
    g.meshes = DWORD(meshCount);
    g.mode = mode;
    // The vertices' box, as the points of a polygon.
    QPolygonF corners;
    for (std::size_t i = 0; i < vertexCount; ++i) {
        corners << QPointF(c.vertices[i].x, c.vertices[i].y);
    }
    QRectF area = corners.boundingRect();
    g.bounds = {LONG(area.left()), LONG(area.top()), LONG(area.right()), LONG(area.bottom())};
    std::vector<BYTE> body;
    append(body, g);
    append(body, c.vertices, vertexCount * sizeof(TRIVERTEX));
    append(body, c.mesh, meshCount * meshSize);
    writer_.record(EMR_GRADIENTFILL, body);
    touchLogical(dc, area);
}

void Recorder::textRecord(DeviceContext& dc, const RecordedCall& c) {
    QString text = QString::fromUtf8(c.text, qsizetype(c.textLength));
    UINT options = UINT(c.v[2]) & (ETO_OPAQUE | ETO_CLIPPED);
    EmrExtTextOut t{};
    t.bounds = {0, 0, -1, -1};
    t.graphicsMode = DWORD(dc.st.graphicsMode);
    t.exScale = t.eyScale = 1.0f;
    t.text.reference = {c.v[0], c.v[1]};
    t.text.chars = DWORD(text.size());
    t.text.offString = 8 + sizeof(EmrExtTextOut);
    t.text.options = options;
    t.text.rect = options && c.rect ? *c.rect : RECT{0, 0, -1, -1};
    std::size_t stringBytes = std::size_t(text.size()) * 2;
    std::size_t dxAt = (t.text.offString + stringBytes + 3) / 4 * 4;
    t.text.offDx = c.dx ? DWORD(dxAt) : 0;
    std::vector<BYTE> body;
    append(body, t);
    append(body, text.utf16(), stringBytes);
    if (c.dx) {
        body.resize(dxAt - 8, 0);
        append(body, c.dx, std::size_t(text.size()) * 4);
    }
    writer_.record(EMR_EXTTEXTOUTW, body);
    // The text's extent on the reference device, for the picture's bounds.
    QRectF area(c.v[0], c.v[1], 1, 1);
    if (auto* f = gdi::objectAs<gdi::FontObject>(dc.st.font, gdi::Kind::Font)) {
        double hgt = std::abs(f->logFont.lfHeight) ? std::abs(f->logFont.lfHeight) : 16;
        double width = c.dx ? 0 : hgt * text.size();
        if (c.dx) {
            for (int i = 0; i < text.size(); ++i) {
                width += std::abs(c.dx[i]);
            }
        }
        area = QRectF(c.v[0] - width, c.v[1] - hgt * 1.5, width * 2, hgt * 3);
    }
    if (options && c.rect) {
        area |= QRectF(QPointF(c.rect->left, c.rect->top), QPointF(c.rect->right, c.rect->bottom));
    }
    touchLogical(dc, area);
}

BOOL Recorder::record(HDC hdc, const RecordedCall& c) {
    DeviceContext* dc = gdi::dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    const int* v = c.v.data();
    switch (c.op) {
    case RecordedOp::LineTo:
        sync(hdc, *dc, true);
        writer_.record(EMR_LINETO, {v[0], v[1]});
        touchLogical(*dc, QRectF(QPointF(current_.x, current_.y), QPointF(v[0], v[1])));
        dc->st.current = current_ = {v[0], v[1]};
        return TRUE;
    case RecordedOp::Polyline:
    case RecordedOp::Polygon:
        if (!c.points || c.pointCount < 2) {
            return FALSE;
        }
        sync(hdc, *dc, false);
        polyRecord(c.op == RecordedOp::Polyline ? EMR_POLYLINE : EMR_POLYGON,
                   c.op == RecordedOp::Polyline ? EMR_POLYLINE16 : EMR_POLYGON16, c.points,
                   c.pointCount);
        touchPoints(*dc, c.points, c.pointCount);
        return TRUE;
    case RecordedOp::PolyBezier:
    case RecordedOp::PolyBezierTo: {
        // A start point (PolyBezier only), then three points a curve.
        const bool to = c.op == RecordedOp::PolyBezierTo;
        const int n = c.pointCount;
        if (!c.points || n < (to ? 3 : 4) || (n - (to ? 0 : 1)) % 3 != 0) {
            return FALSE;
        }
        sync(hdc, *dc, to);
        polyRecord(to ? EMR_POLYBEZIERTO : EMR_POLYBEZIER,
                   to ? EMR_POLYBEZIERTO16 : EMR_POLYBEZIER16, c.points, n);
        // A curve stays inside the hull of its points.
        touchPoints(*dc, c.points, n);
        if (to) {
            touchPoints(*dc, &current_, 1);
            dc->st.current = current_ = c.points[n - 1];
        }
        return TRUE;
    }
    case RecordedOp::PolyDraw: {
        const auto* types = static_cast<const BYTE*>(c.bits);
        const int n = c.pointCount;
        if (!c.points || !types || n <= 0) {
            return FALSE;
        }
        sync(hdc, *dc, true);
        const bool small = fits16(c.points, n);
        std::vector<BYTE> body;
        append(body, logicalBounds(c.points, n));
        append(body, DWORD(n));
        for (int i = 0; i < n; ++i) {
            if (small) {
                std::int16_t xy[2] = {std::int16_t(c.points[i].x), std::int16_t(c.points[i].y)};
                append(body, xy);
            } else {
                append(body, c.points[i]);
            }
        }
        append(body, types, std::size_t(n));
        pad4(body);
        writer_.record(small ? EMR_POLYDRAW16 : EMR_POLYDRAW, body);
        touchPoints(*dc, c.points, n);
        touchPoints(*dc, &current_, 1);
        dc->st.current = current_ = c.points[n - 1];
        return TRUE;
    }
    case RecordedOp::PolyPolygon: {
        if (!c.points || !c.counts || v[0] <= 0) {
            return FALSE;
        }
        std::int64_t total = 0;
        for (int i = 0; i < v[0]; ++i) {
            if (c.counts[i] < 0) {
                return FALSE;
            }
            total += c.counts[i];
        }
        sync(hdc, *dc, false);
        int n = int(total);
        bool small = fits16(c.points, n);
        std::vector<BYTE> body;
        append(body, logicalBounds(c.points, std::max(n, 1)));
        append(body, DWORD(v[0]));
        append(body, DWORD(n));
        append(body, c.counts, std::size_t(v[0]) * 4);
        for (int i = 0; i < n; ++i) {
            if (small) {
                std::int16_t xy[2] = {std::int16_t(c.points[i].x), std::int16_t(c.points[i].y)};
                append(body, xy);
            } else {
                append(body, c.points[i]);
            }
        }
        writer_.record(small ? EMR_POLYPOLYGON16 : EMR_POLYPOLYGON, body);
        touchPoints(*dc, c.points, n);
        return TRUE;
    }
    case RecordedOp::Rectangle:
    case RecordedOp::Ellipse:
    case RecordedOp::RoundRect:
    case RecordedOp::Arc:
    case RecordedOp::Pie: {
        sync(hdc, *dc, false);
        static const std::map<RecordedOp, std::pair<DWORD, int>> kinds{
            {RecordedOp::Rectangle, {EMR_RECTANGLE, 4}},
            {RecordedOp::Ellipse, {EMR_ELLIPSE, 4}},
            {RecordedOp::RoundRect, {EMR_ROUNDRECT, 6}},
            {RecordedOp::Arc, {EMR_ARC, 8}},
            {RecordedOp::Pie, {EMR_PIE, 8}}};
        auto [type, count] = kinds.at(c.op);
        std::vector<BYTE> body;
        append(body, v, std::size_t(count) * 4);
        writer_.record(type, body);
        touchLogical(*dc, QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])));
        return TRUE;
    }
    case RecordedOp::SetPixel:
        sync(hdc, *dc, false);
        writer_.record(EMR_SETPIXELV, {v[0], v[1], v[2]});
        touchLogical(*dc, QRectF(v[0], v[1], 1, 1));
        return TRUE;
    case RecordedOp::FillRect: {
        if (!c.rect) {
            return FALSE;
        }
        HGDIOBJ brush = c.object;
        if (reinterpret_cast<std::uintptr_t>(brush) <= 31) {
            brush = GetSysColorBrush(int(reinterpret_cast<std::uintptr_t>(brush)) - 1);
        }
        sync(hdc, *dc, false);
        DWORD previous = state_.brush;
        selectIndex(indexFor(brush, *dc), state_.brush);
        int w = c.rect->right - c.rect->left, h = c.rect->bottom - c.rect->top;
        constexpr int kPatCopy = 0x00F00021;
        sourceRecord(*dc, {.op = RecordedOp::StretchBlt,
                           .v = {c.rect->left, c.rect->top, w, h, 0, 0, w, h, kPatCopy}});
        selectIndex(previous, state_.brush);
        return TRUE;
    }
    case RecordedOp::PatBlt: {
        sync(hdc, *dc, false);
        RecordedCall blt{.op = RecordedOp::StretchBlt,
                         .v = {v[0], v[1], v[2], v[3], 0, 0, v[2], v[3], v[4]}};
        return sourceRecord(*dc, blt) ? TRUE : FALSE;
    }
    case RecordedOp::StretchBlt:
        sync(hdc, *dc, false);
        return sourceRecord(*dc, c) ? TRUE : FALSE;
    case RecordedOp::DeleteObject: {
        // An object this picture created: its deletion is recorded and its index freed.
        auto it = objects_.find(c.object);
        if (it != objects_.end()) {
            const DWORD index = it->second.index;
            writer_.record(EMR_DELETEOBJECT, {std::int32_t(index)});
            freeIndices_.push_back(index);
            objects_.erase(it);
            // The picture's DC may still hold it: the next object of that index is selected
            // again.
            for (DWORD* selected : {&state_.pen, &state_.brush, &state_.font}) {
                if (*selected == index) {
                    *selected = 0;
                }
            }
        }
        return TRUE;
    }
    case RecordedOp::TransparentBlt:
        sync(hdc, *dc, false);
        return transparentRecord(*dc, c) ? TRUE : FALSE;
    case RecordedOp::GradientFill:
        if (!c.vertices || !c.mesh) {
            return FALSE;
        }
        sync(hdc, *dc, false);
        gradientRecord(*dc, c);
        return TRUE;
    case RecordedOp::MaskBlt:
        sync(hdc, *dc, false);
        return maskRecord(*dc, c) ? TRUE : FALSE;
    case RecordedOp::StretchDIBits:
    case RecordedOp::SetDIBitsToDevice:
        if (!c.info || !c.bits) {
            return FALSE;
        }
        sync(hdc, *dc, false);
        bitsRecord(*dc, c);
        return TRUE;
    case RecordedOp::ExtTextOut:
        if (!c.text && c.textLength) {
            return FALSE;
        }
        sync(hdc, *dc, (dc->st.textAlign & TA_UPDATECP) != 0);
        textRecord(*dc, c);
        return TRUE;
    case RecordedOp::BeginPath:
        sync(hdc, *dc, true);
        writer_.record(EMR_BEGINPATH, {});
        return TRUE;
    case RecordedOp::EndPath:
        writer_.record(EMR_ENDPATH, {});
        return TRUE;
    case RecordedOp::CloseFigure:
        writer_.record(EMR_CLOSEFIGURE, {});
        return TRUE;
    case RecordedOp::AbortPath:
        writer_.record(EMR_ABORTPATH, {});
        return TRUE;
    case RecordedOp::StrokePath:
    case RecordedOp::FillPath:
    case RecordedOp::StrokeAndFillPath: {
        sync(hdc, *dc, false);
        RECT b = writer_.bounds();
        DWORD type = c.op == RecordedOp::StrokePath ? EMR_STROKEPATH
                     : c.op == RecordedOp::FillPath ? EMR_FILLPATH
                                                    : EMR_STROKEANDFILLPATH;
        writer_.record(type, b);
        return TRUE;
    }
    case RecordedOp::SelectClipPath:
        writer_.record(EMR_SELECTCLIPPATH, {v[0]});
        return TRUE;
    default:
        return FALSE;
    }
}

std::vector<BYTE> Recorder::finish() {
    if (!frame_) {
        // The frame of what was drawn, in 0.01 mm of the reference device.
        RECT b = writer_.drew() ? writer_.bounds() : RECT{0, 0, 0, 0};
        double fx = um_.cx / 10.0 / std::max<LONG>(device_.cx, 1);
        double fy = um_.cy / 10.0 / std::max<LONG>(device_.cy, 1);
        writer_.setFrame({LONG(std::floor(b.left * fx)), LONG(std::floor(b.top * fy)),
                          LONG(std::ceil((b.right + 1) * fx)),
                          LONG(std::ceil((b.bottom + 1) * fy))});
    }
    return writer_.finish();
}

namespace {

// Two strings, each with its terminating zero, and a second zero at the end.
template <class Char, class ToUtf16>
std::u16string descriptionOf(const Char* text, ToUtf16 toUtf16) {
    if (!text) {
        return {};
    }
    std::u16string out;
    const Char* p = text;
    for (int part = 0; part < 2; ++part) {
        std::basic_string_view<Char> s(p);
        out += toUtf16(s);
        out.push_back(u'\0');
        p += s.size() + 1;
        if (s.empty()) {
            break;
        }
    }
    out.push_back(u'\0');
    return out;
}

HDC createRecording(HDC reference, LPCSTR fileName, const RECT* frame, std::u16string description) {
    HDC ref = reference;
    HDC screen = nullptr;
    if (!ref) {
        ref = screen = GetDC(nullptr);
    }
    if (!gdi::dcOf(ref)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    int dpiX = GetDeviceCaps(ref, LOGPIXELSX), dpiY = GetDeviceCaps(ref, LOGPIXELSY);
    SIZE device{GetDeviceCaps(ref, HORZRES), GetDeviceCaps(ref, VERTRES)};
    if (screen) {
        ReleaseDC(nullptr, screen);
    }
    dpiX = dpiX > 0 ? dpiX : 96;
    dpiY = dpiY > 0 ? dpiY : 96;
    if (device.cx <= 0 || device.cy <= 0) {
        // A reference without a page size (the screen of a program without a display):
        // an A4 page at its resolution.
        device = {LONG(std::lround(210 / 25.4 * dpiX)), LONG(std::lround(297 / 25.4 * dpiY))};
    }
    SIZE um{LONG(std::int64_t(device.cx) * 25400 / dpiX),
            LONG(std::int64_t(device.cy) * 25400 / dpiY)};
    SIZE mm{(um.cx + 500) / 1000, (um.cy + 500) / 1000};
    if (fileName) {
        // The file is made now, so a name that cannot be written fails here, not at the close.
        std::ofstream probe(fileName, std::ios::binary | std::ios::trunc);
        if (!probe) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return nullptr;
        }
    }
    std::optional<RECT> fr;
    if (frame && frame->right > frame->left && frame->bottom > frame->top) {
        fr = *frame;
    }
    auto recorder = std::make_unique<Recorder>(device, mm, um, fr, std::move(description),
                                               fileName ? fileName : "");
    return gdi::createRecordingDc(std::move(recorder), device, dpiX, dpiY);
}

} // namespace

} // namespace orvia::emf::recording

using namespace orvia::emf;
using namespace orvia::emf::recording;

HDC CreateEnhMetaFile(HDC reference, LPCSTR fileName, const RECT* frame, LPCSTR description) {
    return createRecording(reference, fileName, frame,
                           descriptionOf(description, [](std::string_view s) {
                               QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
                               return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()),
                                                     std::size_t(q.size()));
                           }));
}

HDC CreateEnhMetaFileW(HDC reference, LPCSTR fileName, const RECT* frame, LPCWSTR description) {
    return createRecording(
        reference, fileName, frame,
        descriptionOf(description, [](std::u16string_view s) { return std::u16string(s); }));
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
    auto* recorder = dynamic_cast<Recorder*>(orvia::gdi::recorderOf(hdc));
    if (!recorder) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::vector<BYTE> bytes = recorder->finish();
    std::string name = recorder->fileName();
    DeleteDC(hdc);
    if (!name.empty()) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) {
            SetLastError(ERROR_WRITE_FAULT);
            return nullptr;
        }
    }
    return addMetafile(std::move(bytes));
}
