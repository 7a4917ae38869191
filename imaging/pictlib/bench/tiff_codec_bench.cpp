// Encodes and decodes 20 A4 pages at 200 and 400 dpi as multi-page TIFF files, in MMR
// (bilevel pages) and LZW (8-bit gray pages), through CDIB and, in the same run, through
// libtiff writing and reading the same pages the same way (one strip a page), for a ratio.
// The files live in the temporary folder; libtiff is linked here only, never in the product.
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/packed_dib.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace orvia::pictlib;
namespace fs = std::filesystem;

// One round of any benchmark here handles this many pages, so the times reported are for the whole
// file, not for a page.
constexpr int kPages = 20;

struct PageSize {
    LONG width;
    LONG height;
};
// The cast drops any fraction. makePage and the libtiff writer both take their size from here, so
// rows and tags agree for the same dpi.
PageSize a4(int dpi) {
    return {LONG(8.27 * dpi), LONG(11.69 * dpi)};
}

fs::path workFile(const std::string& name) {
    // The folder is made once, on the first call, and named by process id so that parallel runs
    // stay apart.
    static fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("pictlib-tiffbench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir / name;
}

// A page that codes like a scanned letter: lines of text-like strokes between margins, and for
// gray pages a shaded picture in one corner.
BITMAPINFOHEADER* makePage(int dpi, int bits) {
    const PageSize size = a4(dpi);
    BITMAPINFOHEADER* dib = NewPackedDIB(size.width, size.height, bits, 0);
    RGBQUAD* table = DIBColorTable(dib);
    // The tables let the pixel bytes go to libtiff as they are: index 0 is white for min-is-white,
    // and each gray index equals its gray level for min-is-black.
    if (bits == 1) {
        table[0] = {255, 255, 255, 0};
        table[1] = {0, 0, 0, 0};
    } else {
        for (int i = 0; i < 256; ++i)
            table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    }
    const std::uint64_t stride = DIBRowBytes(size.width, bits);
    // Strokes, bands and margins are multiples of this, so 400 dpi shows the same layout as 200
    // dpi at twice the size. It is a divisor below, so dpi must be at least 100.
    const int scale = dpi / 100;
    for (LONG y = 0; y < size.height; ++y) {
        // Here y counts from the top of the page, while the DIB stores the bottom row first: y 0
        // goes to the last row of the block.
        BYTE* row = DIBBitsAddress(dib) + stride * (size.height - 1 - y);
        const bool textLine =
            (y / (12 * scale)) % 2 == 0 && y > 100 * scale && y < size.height - 100 * scale;
        for (LONG x = 0; x < size.width; ++x) {
            // At 200 dpi the scale is 2, so x 180, y 201 gives 45 + 100 = 145, a multiple of 5,
            // and is ink; the second test adds scattered dots.
            const bool ink = textLine && x > 80 * scale && x < size.width - 80 * scale &&
                             ((x / (2 * scale) + y / scale) % 5 == 0 ||
                              ((x / scale) * 13 + y / scale) % 29 == 0);
            if (bits == 1) {
                if (ink)
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
            } else if (ink) {
                row[x] = 30;
            } else if (y < 250 * scale && x > size.width / 2) {
                // A diagonal ramp, one level for every 4 * scale steps. The cast wraps past 255:
                // at 200 dpi, x + y = 2048 gives 256 and starts again at 0.
                row[x] = BYTE((x + y) / (4 * scale));
            } else {
                row[x] = 245;
            }
        }
    }
    return dib;
}

// ---- ours ----

void BM_OursEncode(benchmark::State& state) {
    const int dpi = int(state.range(0)), bits = int(state.range(1));
    BITMAPINFOHEADER* page = makePage(dpi, bits);
    CDIB image;
    RESOLUTION resolution{dpi, dpi, 2};
    image.SetDIBObject(page, resolution);
    FreeDIBBlock(page);
    image.SetDIBCompressMode(1);
    const fs::path path = workFile("ours.tif");
    for (auto _ : state) {
        // Each store adds a page to the file, so without the removal every round would leave it 20
        // pages longer and spoil the size per page.
        fs::remove(path);
        for (int i = 0; i < kPages; ++i)
            if (!image.StoreDIBObject(path.c_str()))
                state.SkipWithError("store failed");
    }
    // Taken from the file of the last round, with its headers and directories counted in.
    state.counters["bytes/page"] = double(fs::file_size(path)) / kPages;
    state.SetLabel(std::string(bits == 1 ? "MMR" : "LZW") + " " + std::to_string(dpi) +
                   " dpi, 20 pages");
}

void BM_OursDecode(benchmark::State& state) {
    const int dpi = int(state.range(0)), bits = int(state.range(1));
    // Depth and resolution are in the name, so each pair of arguments reads a file of its own.
    const fs::path path =
        workFile("ours-read" + std::to_string(dpi) + "-" + std::to_string(bits) + ".tif");
    {
        BITMAPINFOHEADER* page = makePage(dpi, bits);
        CDIB image;
        RESOLUTION resolution{dpi, dpi, 2};
        image.SetDIBObject(page, resolution);
        FreeDIBBlock(page);
        // The function can be called more than once for the same arguments while the library
        // settles the number of rounds; the file must not collect pages from earlier calls.
        fs::remove(path);
        for (int i = 0; i < kPages; ++i)
            image.StoreDIBObject(path.c_str());
    }
    CDIB image;
    for (auto _ : state)
        for (int i = 1; i <= kPages; ++i)
            if (!image.LoadDIBObject(path.c_str(), i))
                state.SkipWithError("load failed");
    state.SetLabel(std::string(bits == 1 ? "MMR" : "LZW") + " " + std::to_string(dpi) +
                   " dpi, 20 pages");
}

// ---- libtiff, the same pages the same way ----

// The page's rows top first, as TIFF stores them.
std::vector<BYTE> topDownRows(const BITMAPINFOHEADER* dib, std::size_t& rowBytes) {
    const int bits = dib->biBitCount;
    // TIFF rows end at the next whole byte, without the DIB's padding to 4: a width of 1654 takes
    // 207 bytes at 1 bit, against a stride of 208. The caller gets this length back through
    // rowBytes.
    rowBytes = (std::size_t(dib->biWidth) * bits + 7) / 8;
    const std::uint64_t stride = DIBRowBytes(dib->biWidth, bits);
    std::vector<BYTE> rows(rowBytes * dib->biHeight);
    // Turns the rows over and drops the padding; the last row of the block becomes row 0.
    for (LONG y = 0; y < dib->biHeight; ++y)
        std::memcpy(&rows[rowBytes * y], DIBBitsAddress(dib) + stride * (dib->biHeight - 1 - y),
                    rowBytes);
    return rows;
}

void writeWithLibtiff(const fs::path& path, const std::vector<BYTE>& rows, const PageSize& size,
                      int bits, int dpi) {
    // Mode "w" empties an existing file, so no removal is needed before a round.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    for (int i = 0; i < kPages; ++i) {
        // The tags are set anew for each page, because TIFFWriteDirectory starts the next one from
        // defaults.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                     bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
        // With the whole height in one strip, the single strip 0 written below carries the full
        // page.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(size.height));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpi));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // The cast only meets libtiff's non-const parameter. The same rows serve all the pages, so
        // they have to come through unchanged.
        TIFFWriteEncodedStrip(tif, 0, const_cast<BYTE*>(rows.data()), tmsize_t(rows.size()));
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

void BM_LibtiffEncode(benchmark::State& state) {
    const int dpi = int(state.range(0)), bits = int(state.range(1));
    BITMAPINFOHEADER* page = makePage(dpi, bits);
    std::size_t rowBytes = 0;
    // The rows are turned over before the loop, which leaves opening, coding, writing and closing
    // as the timed work.
    std::vector<BYTE> rows = topDownRows(page, rowBytes);
    FreeDIBBlock(page);
    const fs::path path = workFile("libtiff.tif");
    for (auto _ : state)
        writeWithLibtiff(path, rows, a4(dpi), bits, dpi);
    state.counters["bytes/page"] = double(fs::file_size(path)) / kPages;
    state.SetLabel(std::string(bits == 1 ? "G4" : "LZW") + " " + std::to_string(dpi) +
                   " dpi, 20 pages");
}

void BM_LibtiffDecode(benchmark::State& state) {
    const int dpi = int(state.range(0)), bits = int(state.range(1));
    const fs::path path = workFile("libtiff-read.tif");
    BITMAPINFOHEADER* page = makePage(dpi, bits);
    std::size_t rowBytes = 0;
    std::vector<BYTE> rows = topDownRows(page, rowBytes);
    FreeDIBBlock(page);
    // The name is shared by all arguments, so the file is written afresh here before it is read.
    writeWithLibtiff(path, rows, a4(dpi), bits, dpi);
    // One buffer of a full page is reused, so its allocation is not timed.
    std::vector<BYTE> out(rows.size());
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        for (int i = 0; i < kPages; ++i) {
            // Selects the page by its directory, from 0; its only strip is then strip 0.
            TIFFSetDirectory(tif, tdir_t(i));
            if (TIFFReadEncodedStrip(tif, 0, out.data(), tmsize_t(out.size())) < 0)
                state.SkipWithError("libtiff read failed");
        }
        TIFFClose(tif);
    }
    state.SetLabel(std::string(bits == 1 ? "G4" : "LZW") + " " + std::to_string(dpi) +
                   " dpi, 20 pages");
}

// Four runs: 200 and 400 dpi, each at 1 bit and at 8. The depth also picks the coding, fax for 1
// and LZW for 8.
void pages(benchmark::internal::Benchmark* b) {
    for (int dpi : {200, 400})
        for (int bits : {1, 8})
            b->Args({dpi, bits});
    b->Unit(benchmark::kMillisecond);
}

// The library runs these in order of registration, so each CDIB benchmark is followed by its
// libtiff counterpart.
BENCHMARK(BM_OursEncode)->Apply(pages);
BENCHMARK(BM_LibtiffEncode)->Apply(pages);
BENCHMARK(BM_OursDecode)->Apply(pages);
BENCHMARK(BM_LibtiffDecode)->Apply(pages);

} // namespace

BENCHMARK_MAIN();
