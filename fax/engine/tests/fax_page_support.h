// Test helpers for fax pages: bilevel pictures as bits (top row first, 1 = black), their PBM
// files, and turning them into and out of the holder's DIBs.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/testing/file_bytes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvia::faxengine::test {

struct Bilevel {
    int width{0};
    int height{0};
    std::vector<std::uint8_t> black; // one byte a dot, top row first
    bool operator==(const Bilevel&) const = default;
    bool at(int x, int y) const { return black[std::size_t(y) * width + x] != 0; }
};

// A page like a fax: text strokes, boxes, long runs, a black column at dot 0, noisy rows and
// blank rows, from a seed.
Bilevel faxLikePage(int width, int height, unsigned seed);

void writePbm(const std::filesystem::path& path, const Bilevel& page);
Bilevel readPbm(const std::filesystem::path& path);

// A 1-bit DIB of the page (white first unless blackFirst), made with CreateDIB.
BITMAPINFOHEADER* dibOf(const Bilevel& page, bool blackFirst = false);
// How a 1-bit DIB looks through its colour table.
Bilevel bilevelOf(const BITMAPINFOHEADER* dib);

// Appends the pages to a fax document as the engine stores it (200 dpi across, yResolution
// down), each with the document's private area; false when a page was not stored.
bool storeFaxPages(const std::filesystem::path& path, const std::vector<Bilevel>& pages,
                   const BYTE area[44], int yResolution);

// Runs an outside tool from an argument vector (no shell); its standard output goes to
// `output` when given. The exit code.
int run(const std::vector<std::string>& argv, const std::filesystem::path& output = {});
using orvia::testing::readBytes;
using orvia::testing::writeBytes;

} // namespace orvia::faxengine::test
