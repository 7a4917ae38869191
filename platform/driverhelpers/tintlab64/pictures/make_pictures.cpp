// Writes the colour adjustment dialog's two sample pictures into the given folder: tintlabc.BMP,
// hues from left to right fading to white at the top and black at the bottom, and tintlabg.BMP,
// a gray ramp from black to white with steps below it.
#include "platform/driverhelpers/tintlab64/sample_picture.h"

#include "platform/gdi/packed_dib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

using orvia::tintlab::SamplePicture;

// Draws two 192 by 128 pictures in memory and saves each as a BMP file. Both start from blank,
// which sets up the header and zeroed rows, and are filled pixel by pixel through put with channel
// values from 0 to 1. write turns the result into file bytes with bmpFileBytes, the counterpart of
// the reader the dialog uses. main takes the target folder as its one argument and returns 2 for
// wrong usage, 1 when a picture cannot be written and 0 otherwise.
constexpr int kWidth = 192, kHeight = 128;

SamplePicture blank() {
    SamplePicture p;
    p.header.biSize = sizeof p.header;
    p.header.biWidth = kWidth;
    p.header.biHeight = kHeight;
    p.header.biPlanes = 1;
    p.header.biBitCount = 24;
    p.header.biCompression = BI_RGB;
    // A row is 192 * 3 = 576 bytes, already a multiple of 4, so the buffer is 576 * 128 = 73728
    // bytes.
    p.bits.assign(orvia::gdi::DIBRowBytes(kWidth, 24) * kHeight, 0);
    return p;
}

// Takes y from the top, so y = 0 lands in the last stored row, at byte 127 * 576 = 73152.
void put(SamplePicture& p, int x, int y, double r, double g, double b) {
    // Rows run bottom-up; samples are blue, green, red.
    const std::size_t at =
        std::size_t(kHeight - 1 - y) * orvia::gdi::DIBRowBytes(kWidth, 24) + std::size_t(x) * 3;
    const auto level = [](double v) {
        // Clamped before the conversion, so a value slightly outside 0 to 1 cannot wrap round; 0.5
        // becomes 128.
        return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    p.bits[at] = level(b);
    p.bits[at + 1] = level(g);
    p.bits[at + 2] = level(r);
}

SamplePicture colourPicture() {
    SamplePicture p = blank();
    for (int y = 0; y < kHeight; ++y) {
        const double light = 1.0 - double(y) / (kHeight - 1); // 1 at the top, 0 at the bottom
        for (int x = 0; x < kWidth; ++x) {
            // The width is split into six hue sections of 32 pixels, with f running from 0 towards
            // 1 inside each. At x = 16, h is 0.5, giving full red with half green. The largest h
            // is about 5.97, so the default case is section 5.
            const double h = 6.0 * x / kWidth;
            const double f = h - std::floor(h);
            double rgb[3] = {};
            switch (int(h)) {
            case 0:
                rgb[0] = 1, rgb[1] = f;
                break;
            case 1:
                rgb[0] = 1 - f, rgb[1] = 1;
                break;
            case 2:
                rgb[1] = 1, rgb[2] = f;
                break;
            case 3:
                rgb[1] = 1 - f, rgb[2] = 1;
                break;
            case 4:
                rgb[0] = f, rgb[2] = 1;
                break;
            default:
                rgb[0] = 1, rgb[2] = 1 - f;
                break;
            }
            for (double& c : rgb) {
                // Above the middle each channel moves towards 1, below it towards 0: at light 0.75
                // a channel of 0 becomes 0.5, at light 0.25 a channel of 1 becomes 0.5.
                c = light > 0.5 ? c + (1 - c) * (light - 0.5) * 2 : c * light * 2;
            }
            put(p, x, y, rgb[0], rgb[1], rgb[2]);
        }
    }
    return p;
}

SamplePicture grayPicture() {
    SamplePicture p = blank();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The lower half uses integer division on purpose to get eight steps of 24 pixels: x =
            // 100 gives step 4, which is 4 / 7 or level 146.
            const double v =
                y < kHeight / 2 ? double(x) / (kWidth - 1) : double(x * 8 / kWidth) / 7;
            put(p, x, y, v, v, v);
        }
    }
    return p;
}

bool write(const std::string& path, const SamplePicture& p) {
    const auto bytes = orvia::tintlab::bmpFileBytes(p);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    if (!write(folder + "/tintlabc.BMP", colourPicture()) ||
        !write(folder + "/tintlabg.BMP", grayPicture())) {
        std::fprintf(stderr, "cannot write the pictures into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
