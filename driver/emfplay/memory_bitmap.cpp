// Source bitmaps of a turned page on a 1-bit printer drawn through a memory bitmap and copied to
// the page in strips (see record_filter.h).
//
// A record may claim a destination of any size, and one far larger than the page is cut by the
// page's clip anyway: the memory bitmap holds only the part of the destination's bitmap that the
// strips' blits copy onto pixels the page shows. Its coordinates stay those of the whole bitmap
// (the memory DC's window origin is the part's corner), so the picture is stretched into it and
// the strips are copied from it with the same calls as into and from the whole bitmap, and every
// pixel that reaches the page is the one the whole bitmap would give.
#include "driver/emfplay/record_filter.h"

#include "platform/emf/records.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace orvia::emfplay {

namespace {

using orvia::emf::readAt;

// The bitmap's header, colour table and rows all lie in the record, uncompressed, and the source
// rectangle lies in the bitmap: only then is it drawn by hand.
bool wholeBitmap(const BYTE* bmi, DWORD cbBmi, DWORD cbBits, LONG sx, LONG sy, LONG scx, LONG scy) {
    const auto size = readAt<DWORD>(bmi, 0), compression = readAt<DWORD>(bmi, 16),
               used = readAt<DWORD>(bmi, 32);
    const auto width = readAt<LONG>(bmi, 4), height = readAt<LONG>(bmi, 8);
    const auto planes = readAt<WORD>(bmi, 12), bits = readAt<WORD>(bmi, 14);
    if (size < 40 || size > cbBmi || planes != 1 || compression != 0 || width <= 0 || height == 0 ||
        height == LONG(0x80000000) ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        return false;
    }
    const std::uint64_t table = bits <= 8 ? 4ull * (used ? used : (1u << bits)) : 0;
    const std::uint64_t row = (std::uint64_t(width) * bits + 31) / 32 * 4;
    const std::uint64_t rows = std::uint64_t(std::labs(height));
    if (size + table > cbBmi || (bits <= 8 && used > (1u << bits)) || row * rows > cbBits) {
        return false;
    }
    return sx >= 0 && sy >= 0 && scx > 0 && scy > 0 && std::int64_t(sx) + scx <= width &&
           std::int64_t(sy) + scy <= std::int64_t(rows);
}

// What a transfer record says about its destination and its source bitmap.
struct Transfer {
    LONG x, y, cx, cy, sx, sy, scx, scy;
    DWORD offBmi, cbBmi, offBits, cbBits, usage, rop;
};

bool readTransfer(const ENHMETARECORD* r, Transfer& t) {
    const auto* b = reinterpret_cast<const BYTE*>(r);
    if (r->iType == 81) {
        if (r->nSize < 80) {
            return false;
        }
        t.x = readAt<LONG>(b, 24), t.y = readAt<LONG>(b, 28);
        t.sx = readAt<LONG>(b, 32), t.sy = readAt<LONG>(b, 36), t.scx = readAt<LONG>(b, 40),
        t.scy = readAt<LONG>(b, 44);
        t.offBmi = readAt<DWORD>(b, 48), t.cbBmi = readAt<DWORD>(b, 52),
        t.offBits = readAt<DWORD>(b, 56);
        t.cbBits = readAt<DWORD>(b, 60), t.usage = readAt<DWORD>(b, 64),
        t.rop = readAt<DWORD>(b, 68);
        t.cx = readAt<LONG>(b, 72), t.cy = readAt<LONG>(b, 76);
    } else {
        if (r->nSize < (r->iType == 77 ? 108u : 100u)) {
            return false;
        }
        t.x = readAt<LONG>(b, 24), t.y = readAt<LONG>(b, 28), t.cx = readAt<LONG>(b, 32),
        t.cy = readAt<LONG>(b, 36);
        t.rop = readAt<DWORD>(b, 40), t.sx = readAt<LONG>(b, 44), t.sy = readAt<LONG>(b, 48);
        t.usage = readAt<DWORD>(b, 80), t.offBmi = readAt<DWORD>(b, 84),
        t.cbBmi = readAt<DWORD>(b, 88);
        t.offBits = readAt<DWORD>(b, 92), t.cbBits = readAt<DWORD>(b, 96);
        t.scx = r->iType == 77 ? readAt<LONG>(b, 100) : t.cx;
        t.scy = r->iType == 77 ? readAt<LONG>(b, 104) : t.cy;
    }
    return t.cbBmi >= 40 && std::uint64_t(t.offBmi) + t.cbBmi <= r->nSize &&
           std::uint64_t(t.offBits) + t.cbBits <= r->nSize &&
           wholeBitmap(b + t.offBmi, t.cbBmi, t.cbBits, t.sx, t.sy, t.scx, t.scy);
}

// A rectangle of whole pixels, left and top inside, right and bottom outside; wide, as a record's
// sums may not fit an int.
struct Box {
    long long left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
    Box cut(const Box& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    Box join(const Box& o) const {
        if (empty()) {
            return o;
        }
        return o.empty() ? *this
                         : Box{std::min(left, o.left), std::min(top, o.top),
                               std::max(right, o.right), std::max(bottom, o.bottom)};
    }
};

// The device pixels the page shows: its clip box with the DC's mapping set aside for the moment.
Box shownOnDevice(HDC hdc) {
    const int saved = SaveDC(hdc);
    if (!saved) {
        return {0, 0, 0, 0};
    }
    ModifyWorldTransform(hdc, nullptr, MWT_IDENTITY);
    SetMapMode(hdc, MM_TEXT);
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    SetViewportOrgEx(hdc, 0, 0, nullptr);
    RECT box{};
    const int kind = GetClipBox(hdc, &box);
    RestoreDC(hdc, saved);
    if (kind == ERROR || kind == NULLREGION) {
        return {0, 0, 0, 0};
    }
    return {box.left, box.top, box.right, box.bottom};
}

int fit(long long v) {
    return int(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The part of the whole w x h bitmap that the strips copy onto shown pixels; false when no
// strip reaches a shown pixel. A strip's blit copies the source one device pixel to one, from
// the source's (0, srcY) to the device rectangle of the strip's destination: the shown part of
// that rectangle, moved to that origin, is what it reads. What it reads beyond the whole bitmap
// is the value 0 of an untouched pixel, which a memory bitmap of any part gives there too; so a
// strip that shows only such pixels still draws, from a part no shown pixel reads.
bool partShown(HDC hdc, const Transfer& t, long long w, long long h, Box& part) {
    const Box shown = shownOnDevice(hdc);
    const Box whole{0, 0, w, h};
    part = {0, 0, 0, 0};
    bool seenAny = false;
    if (shown.empty()) {
        return false;
    }
    for (const StripBlt& b : planStrips(t.x, t.y, t.cx, t.cy, t.rop)) {
        POINT p[2] = {{b.x, b.y}, {fit((long long)b.x + b.cx), fit((long long)b.y + b.cy)}};
        LPtoDP(hdc, p, 2);
        const Box device{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y),
                         std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)};
        const Box seen = device.cut(shown);
        if (seen.empty()) {
            continue;
        }
        seenAny = true;
        const long long dx = -device.left, dy = b.srcY - device.top;
        const Box read{seen.left + dx, seen.top + dy, seen.right + dx, seen.bottom + dy};
        part = part.join(read.cut(whole));
    }
    if (seenAny && part.empty()) {
        part = {0, 0, 1, 1};
    }
    return seenAny;
}

} // namespace

bool drawThroughMemoryBitmap(HDC hdc, const ENHMETARECORD* r) {
    Transfer t{};
    if (!readTransfer(r, t)) {
        return false;
    }
    const long long w = std::llabs(t.cx), h = std::llabs(t.cy);
    if (w == 0 || h == 0) {
        return true;
    }
    // A destination no bitmap could hold whole is drawn directly, as it always was when its
    // memory bitmap could not be made.
    if (w > gdi::kLargestBitmapSide || h > gdi::kLargestBitmapSide ||
        w * h > gdi::kLargestBitmapPixels) {
        return false;
    }
    Box part{};
    if (!partShown(hdc, t, w, h, part)) {
        return true; // nothing of it reaches the page
    }
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bmp =
        mem ? CreateCompatibleBitmap(hdc, int(part.right - part.left), int(part.bottom - part.top))
            : nullptr;
    if (!bmp) {
        if (mem) {
            DeleteDC(mem);
        }
        return false;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    SetWindowOrgEx(mem, int(part.left), int(part.top), nullptr);
    SetStretchBltMode(mem, HALFTONE);
    SetBrushOrgEx(mem, t.x, t.y, nullptr);
    const auto* base = reinterpret_cast<const BYTE*>(r);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(base + t.offBmi);
    StretchDIBits(mem, t.cx < 0 ? int(w) - 1 : 0, t.cy < 0 ? int(h) - 1 : 0, t.cx, t.cy, t.sx, t.sy,
                  t.scx, t.scy, base + t.offBits, info, t.usage, SRCCOPY);
    blitInStrips(hdc, t.x, t.y, t.cx, t.cy, mem, t.rop);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    return true;
}

} // namespace orvia::emfplay
