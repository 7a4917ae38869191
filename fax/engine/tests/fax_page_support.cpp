// Fax page pictures for the tests.
#include "fax_page_support.h"

#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "platform/testing/pnm.h"
#include "platform/testing/run_tool.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace orvia::faxengine::test {

// Makes repeatable bilevel pages and carries them between three forms: one byte a dot in Bilevel,
// raw PBM files for outside tools, and the DIBs that CFaxImage holds. dibOf and storeFaxPages lead
// from a picture to a stored fax document; bilevelOf leads back from a DIB, so that a test can
// compare dots with ==. The functions share no state, and the same size and seed give the same
// page.
Bilevel faxLikePage(int width, int height, unsigned seed) {
    Bilevel page{width, height, std::vector<std::uint8_t>(std::size_t(width) * height, 0)};
    std::mt19937 random(seed);
    // The right and bottom ends are exclusive and the rectangle is clipped to the page, so the
    // calls below may run over an edge or come out empty on a small page.
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                page.black[std::size_t(y) * width + x] = 1;
    };
    // Text-like strokes in lines.
    for (int line = 8; line + 12 < height * 2 / 3; line += 16)
        for (int x = 10; x + 8 < width - 10; x += 7 + int(random() % 5)) {
            if (random() % 6 == 0)
                continue;
            // One draw at a time: the order of a call's arguments is the compiler's choice.
            const int right = x + 1 + int(random() % 3);
            const int top = line + int(random() % 3);
            fill(x, top, right, line + 10);
            if (random() % 2 != 0)
                fill(x, line + 4, x + 6, line + 5 + int(random() % 2));
        }
    // A frame, a column at dot 0 and a row wider than 2560 dots where the page allows.
    fill(0, 0, 2, height);
    fill(width / 4, height * 2 / 3, width / 4 + 3, height - 2);
    fill(width / 3, height * 2 / 3 + 4, width - 1, height * 2 / 3 + 6);
    // The noisy rows end above height - 4, so they never overwrite this solid row at height - 3.
    fill(0, height - 3, width, height - 2);
    // Noisy rows: changes on almost every dot, the costliest rows to code.
    for (int y = height * 2 / 3 + 10; y < std::min(height - 4, height * 2 / 3 + 14); ++y)
        for (int x = 0; x < width; ++x)
            page.black[std::size_t(y) * width + x] = std::uint8_t(random() & 1);
    return page;
}

void writePbm(const std::filesystem::path& path, const Bilevel& page) {
    orvia::testing::writePnm(path, {page.width, page.height, 1, 1, page.black});
}

Bilevel readPbm(const std::filesystem::path& path) {
    const orvia::testing::PnmImage image = orvia::testing::readPnm(path);
    // Only samples of 0 and 1 can go into Bilevel unchanged, with 1 as black in both.
    if (image.maxval != 1)
        throw std::runtime_error("not a raw PBM: " + path.string());
    return {image.width, image.height, image.samples};
}

BITMAPINFOHEADER* dibOf(const Bilevel& page, bool blackFirst) {
    BITMAPINFOHEADER* dib = CreateDIB(page.width, page.height, 1);
    DIBColorTable(dib)[0] = blackFirst ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0};
    DIBColorTable(dib)[1] = blackFirst ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
    for (int y = 0; y < page.height; ++y) {
        BYTE* row = DIBRowFromTop(dib, y);
        // A set bit picks colour 1, which is black when white comes first and white when black
        // does, hence the comparison with blackFirst. Bits are only set here, never cleared, so
        // the rows must start zeroed. Dot 10 goes to byte 1 under mask 0x20.
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y) != blackFirst)
                row[x / 8] = BYTE(row[x / 8] | (0x80 >> (x % 8)));
    }
    return dib;
}

bool storeFaxPages(const std::filesystem::path& path, const std::vector<Bilevel>& pages,
                   const BYTE area[44], int yResolution) {
    for (const Bilevel& page : pages) {
        CFaxImage holder;
        holder.SetDocument(const_cast<BYTE*>(area), 44);
        holder.SetImage(dibOf(page), 200, yResolution, 2);
        // The first failure ends the run; pages stored before it are not taken back.
        if (!holder.StorePage(path.c_str()))
            return false;
    }
    return true;
}

Bilevel bilevelOf(const BITMAPINFOHEADER* dib) {
    Bilevel page{dib->biWidth, dib->biHeight,
                 std::vector<std::uint8_t>(std::size_t(dib->biWidth) * dib->biHeight)};
    const RGBQUAD* table = DIBColorTable(dib);
    auto* writable = const_cast<BITMAPINFOHEADER*>(dib);
    for (int y = 0; y < page.height; ++y) {
        const BYTE* row = DIBRowFromTop(writable, y);
        for (int x = 0; x < page.width; ++x) {
            RGBQUAD c{};
            switch (dib->biBitCount) {
            case 1:
                c = table[(row[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                // The high half of a byte is the left dot of its pair: dots 4 and 5 share byte 2.
                c = table[(row[x / 2] >> (x % 2 != 0 ? 0 : 4)) & 15];
                break;
            case 8:
                c = table[row[x]];
                break;
            default:
                // Any other depth is read as 24-bit, three bytes a dot in the order blue, green,
                // red.
                c = RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
                break;
            }
            // 384 is three times 128, so a grey of 127 (sum 381) counts as black and one of 128 as
            // white.
            page.black[std::size_t(y) * page.width + x] = c.rgbRed + c.rgbGreen + c.rgbBlue < 384;
        }
    }
    return page;
}

int run(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    orvia::testing::ToolFiles files;
    files.output = output;
    return orvia::testing::runTool(argv, files);
}

} // namespace orvia::faxengine::test
