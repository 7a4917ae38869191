// A 1-bit A4 page at 300 dpi (2480 x 3508, text-like strokes) stretched by StretchDIBits into a
// 24-bit window-sized surface (827 x 1169, a third of the page), sampled and averaged.
// imagemagick_resize.sh times ImageMagick on the same page and size.
#include "platform/gdi/gdi.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kW = 2480, kH = 3508, kOutW = 827, kOutH = 1169;

std::vector<BYTE> page() {
    int stride = ((kW + 31) / 32) * 4;
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 8 + size_t(stride) * kH);
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), kW, kH, 1, 1, BI_RGB, 0, 11811, 11811, 2, 0};
    std::memcpy(dib.data(), &h, sizeof h);
    BYTE table[8] = {255, 255, 255, 0, 0, 0, 0, 0};
    std::memcpy(dib.data() + sizeof h, table, 8);
    BYTE* bits = dib.data() + sizeof h + 8;
    for (int y = 300; y < 3200; y += 80) { // lines of "text": 40 rows of strokes every 80
        for (int r = 0; r < 40; ++r) {
            BYTE* row = bits + size_t(kH - 1 - (y + r)) * stride;
            for (int x = 250; x < 2230; ++x) {
                if ((x / 3 + r) % 7 < 3) {
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
                }
            }
        }
    }
    return dib;
}

void stretch(benchmark::State& state, int mode) {
    std::vector<BYTE> dib = page();
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kOutW, kOutH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, target);
    SetStretchBltMode(dc, mode);
    for (auto _ : state) {
        StretchDIBits(dc, 0, 0, kOutW, kOutH, 0, 0, kW, kH,
                      dib.data() + sizeof(BITMAPINFOHEADER) + 8,
                      reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
        benchmark::DoNotOptimize(bits);
    }
    DeleteDC(dc);
    DeleteObject(target);
}

void BM_StretchColorOnColor(benchmark::State& state) {
    stretch(state, COLORONCOLOR);
}
void BM_StretchHalftone(benchmark::State& state) {
    stretch(state, HALFTONE);
}
BENCHMARK(BM_StretchColorOnColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchHalftone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
