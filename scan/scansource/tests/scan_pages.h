// The device pages the scan tests feed devsim, and the part of a page a frame cuts out.
#pragma once

#include "platform/base/types.h"
#include "platform/testing/pnm.h"

namespace orvia::scan::testing {

using orvia::testing::PnmImage;

// A page of the device: colour, grey or bilevel, with edges and gradients in every channel.
inline PnmImage sourcePage(int channels, int maxval, int width, int height, int seed) {
    PnmImage p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.maxval = maxval;
    p.samples.resize(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                int v =
                    (x * (c + 1) + y * (3 - c) + seed * 37 + ((x / 16 + y / 16) % 2) * 90) & 0xFF;
                p.samples[(size_t(y) * width + x) * channels + c] =
                    BYTE(maxval == 1 ? (v >= 128 ? 1 : 0) : v);
            }
        }
    }
    return p;
}

inline PnmImage crop(const PnmImage& in, int x0, int y0, int w, int h) {
    PnmImage out = in;
    out.width = w;
    out.height = h;
    out.samples.clear();
    for (int y = y0; y < y0 + h; ++y) {
        auto row = in.samples.begin() + (size_t(y) * in.width + x0) * in.channels;
        out.samples.insert(out.samples.end(), row, row + size_t(w) * in.channels);
    }
    return out;
}

} // namespace orvia::scan::testing
