#pragma once
// A memory DC holding a white 32-bit top-down picture whose pixels the tests read straight from
// its memory, so a check sees what was stored, not what the DC's mapping would give back.
#include "platform/gdi/gdi.h"

#include <cstddef>
#include <cstdint>

namespace gditest {

struct DibCanvas {
    HDC dc{};
    HBITMAP bmp{};
    HGDIOBJ old{};
    const std::uint32_t* px{};
    int width{0};
    DibCanvas(int w, int h) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        px = static_cast<const std::uint32_t*>(bits);
        width = w;
        old = SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~DibCanvas() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;
    COLORREF at(int x, int y) const {
        const std::uint32_t v = px[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
};

} // namespace gditest
