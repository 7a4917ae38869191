// Coding and decoding 20 A4 fax pages (standard 1728 × 1145 and fine 1728 × 2290) with the
// engine's page files, and the same work done by libtiff in the same run, for the ratio.
// libtiff is linked here only, as the peer; the product never links it.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax_page_support.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using orvia::faxengine::test::Bilevel;
using orvia::faxengine::test::dibOf;
using orvia::faxengine::test::faxLikePage;

constexpr int kPages = 20;
// A multiple of 8, so a row is exactly 1728 / 8 = 216 bytes. The packing and the scanline offsets
// below divide without rounding up and would lose the last dots of any other width.
constexpr int kWidth = 1728;

int heightOf(int fine) {
    return fine != 0 ? 2290 : 1145;
}

// Built on the first call for each resolution and kept for the whole run, so all benchmarks code
// the same dots. fine indexes a two-entry cache and must be 0 or 1.
const std::vector<Bilevel>& pages(int fine) {
    static std::vector<Bilevel> cache[2];
    if (cache[fine].empty())
        for (int i = 0; i < kPages; ++i)
            cache[fine].push_back(faxLikePage(kWidth, heightOf(fine), 100 + i));
    return cache[fine];
}

// Rows as libtiff takes them: MSB first, 1 = black (min-is-white).
const std::vector<std::vector<std::uint8_t>>& packedRows(int fine) {
    static std::vector<std::vector<std::uint8_t>> cache[2];
    if (cache[fine].empty())
        for (const Bilevel& page : pages(fine)) {
            // Starts all white; only black dots are set. The dot at x = 10 goes to byte 1 of its
            // row as 0x80 >> 2 = 0x20.
            std::vector<std::uint8_t> rows(std::size_t(kWidth / 8) * page.height, 0);
            for (int y = 0; y < page.height; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (page.at(x, y))
                        rows[std::size_t(y) * (kWidth / 8) + x / 8] |=
                            std::uint8_t(0x80 >> (x % 8));
            cache[fine].push_back(std::move(rows));
        }
    return cache[fine];
}

// The process id keeps two runs at the same time from writing over each other's files.
std::string scratch(const char* name) {
    return (std::filesystem::temp_directory_path() /
            ("faxbench-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

void writeWithLibtiff(const std::string& path, int fine, int compression, int fillOrder) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    const auto& rows = packedRows(fine);
    for (int p = 0; p < kPages; ++p) {
        // TIFFWriteDirectory starts a fresh directory with default fields, so every page has to
        // set all its tags again before its first row.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, heightOf(fine));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        // Concerns the coded bytes in the file only; the rows passed in stay MSB first whatever
        // the value.
        TIFFSetField(tif, TIFFTAG_FILLORDER, fillOrder);
        // The whole page is one strip, coded as a single run of data. Its rows must then be
        // written in order from the top.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, heightOf(fine));
        for (int y = 0; y < heightOf(fine); ++y)
            TIFFWriteScanline(tif, const_cast<std::uint8_t*>(rows[p].data()) + y * (kWidth / 8), y,
                              0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// The holder takes ownership of its page; each store gets its own copy.
BITMAPINFOHEADER* copyOf(const BITMAPINFOHEADER* dib) {
    // The block is sized for 1 bit per dot, and the copy overwrites header, colour table and rows
    // alike, so the source must be a 1-bit image too.
    BITMAPINFOHEADER* copy = orvia::faxengine::CreateDIB(dib->biWidth, dib->biHeight, 1);
    std::memcpy(copy, dib, orvia::faxengine::DIBTotalSize(dib));
    return copy;
}

void BM_EngineEncodeT6(benchmark::State& state) {
    const int fine = int(state.range(0));
    std::vector<BITMAPINFOHEADER*> dibs;
    for (const Bilevel& page : pages(fine))
        dibs.push_back(dibOf(page));
    const std::string path = scratch("engine.tif");
    for (auto _ : state) {
        // Each pass starts without the file of the pass before, so the 20 pages do not meet older
        // ones under the same path.
        std::remove(path.c_str());
        CFaxImage holder;
        for (BITMAPINFOHEADER* dib : dibs) {
            // The resolution doubles with the row count: 1145 / 98 and 2290 / 196 both give about
            // 11.7, so the page keeps its height. The copy is made inside the timed loop and
            // counts in the engine's time.
            holder.SetImage(copyOf(dib), 204, fine ? 196 : 98, 2);
            holder.StorePage(path.c_str());
        }
    }
    for (BITMAPINFOHEADER* dib : dibs)
        orvia::faxengine::FreeDIB(dib);
    std::remove(path.c_str());
}

void BM_LibtiffEncodeG4(benchmark::State& state) {
    const int fine = int(state.range(0));
    // Called only to fill the cache before the timing starts; otherwise the first pass would also
    // pay for drawing and packing the pages.
    packedRows(fine);
    const std::string path = scratch("libtiff.tif");
    for (auto _ : state)
        writeWithLibtiff(path, fine, COMPRESSION_CCITTFAX4, FILLORDER_LSB2MSB);
    std::remove(path.c_str());
}

// The input comes from libtiff here as well as in libtiffDecode, with the same settings, so the
// two decoders read equally coded pages and only the reading is timed.
void engineDecode(benchmark::State& state, int compression) {
    const int fine = int(state.range(0));
    const std::string path = scratch("decode-engine.tif");
    writeWithLibtiff(path, fine, compression, FILLORDER_LSB2MSB);
    for (auto _ : state) {
        CFaxImage holder;
        for (int p = 1; p <= kPages; ++p)
            if (holder.LoadPage(path.c_str(), p) != 0)
                state.SkipWithError("page not read");
    }
    std::remove(path.c_str());
}

void libtiffDecode(benchmark::State& state, int compression) {
    const int fine = int(state.range(0));
    const std::string path = scratch("decode-libtiff.tif");
    writeWithLibtiff(path, fine, compression, FILLORDER_LSB2MSB);
    // One row buffer serves every row of every page; the decoded dots are overwritten and not
    // kept.
    std::vector<std::uint8_t> row(kWidth / 8);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        // TIFFOpen has already read the first directory, so the rows come before the first
        // TIFFReadDirectory, which returns 0 after the last page.
        do {
            for (int y = 0; y < heightOf(fine); ++y)
                TIFFReadScanline(tif, row.data(), y, 0);
        } while (TIFFReadDirectory(tif));
        TIFFClose(tif);
    }
    std::remove(path.c_str());
}

void BM_EngineDecodeT6(benchmark::State& state) {
    engineDecode(state, COMPRESSION_CCITTFAX4);
}
void BM_LibtiffDecodeG4(benchmark::State& state) {
    libtiffDecode(state, COMPRESSION_CCITTFAX4);
}
// No Group 3 options are set when the file is written, so its rows are coded one-dimensionally,
// each without reference to the row above.
void BM_EngineDecodeT4(benchmark::State& state) {
    engineDecode(state, COMPRESSION_CCITTFAX3);
}
void BM_LibtiffDecodeG3(benchmark::State& state) {
    libtiffDecode(state, COMPRESSION_CCITTFAX3);
}

// 0: standard resolution, 1: fine.
BENCHMARK(BM_EngineEncodeT6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffEncodeG4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDecodeT6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffDecodeG4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDecodeT4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffDecodeG3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
