// Memory DCs, pictures recorded through the layer, and pixel comparisons for the tests.
#pragma once

#include "platform/emf/emf.h"

#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace emftest {

struct MemDc {
    HDC dc{};
    HBITMAP bmp{};
    int width;
    int height;
    MemDc(int w, int h);
    ~MemDc();
    MemDc(const MemDc&) = delete;
    MemDc& operator=(const MemDc&) = delete;
    QImage image() const; // RGB32 copy of the pixels
};

using Drawing = std::function<void(HDC)>;

// Records `draw` through a recording DC whose reference is a w x h memory DC at 96 dpi, with the
// frame covering that whole device, so playing it onto a w x h rectangle maps pixel to pixel
// (when w and h are multiples of 48, the frame in 0.01 mm is exact).
HENHMETAFILE record(int w, int h, const Drawing& draw, LPCSTR description = nullptr);

// Pixels whose colours differ by more than `level` in any channel.
int differingPixels(const QImage& a, const QImage& b, int level);

// Pixels of `a` for which no pixel of `b` within one pixel has a colour within `level` in every
// channel: a comparison that forgives edges one pixel apart and smoothed edge pixels.
int unmatchedPixels(const QImage& a, const QImage& b, int level);

std::vector<BYTE> bitsOf(HENHMETAFILE emf);

// The records of a metafile: {type, offset}.
struct RecordAt {
    DWORD type;
    std::size_t offset;
    DWORD size;
};
std::vector<RecordAt> recordsOf(const std::vector<BYTE>& bytes);

// Runs a program; its exit code (-1 when it could not run).
int run(const std::vector<std::string>& argv);

} // namespace emftest
