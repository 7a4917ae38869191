// Loads and stores an A4 page at 300 dpi (2480 x 3508) in each format through CDIB: a colour
// page of 24 bits, and a bilevel page of 1 bit for the formats that fax pages travel in; and a
// plain read of the 24-bit BMP file, the floor for loading it.
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/packed_dib.h"
#include "platform/mfc/file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace orvia::pictlib;
namespace fs = std::filesystem;

constexpr LONG kWidth = 2480;
constexpr LONG kHeight = 3508;

fs::path workFolder() {
    // Made once, on the first call; the process id keeps runs at the same time out of each other's
    // files.
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("pictlib-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A page that compresses like a scanned one: smooth colour areas, text-like strokes, margins.
BITMAPINFOHEADER* makePage(int bits) {
    // The caller frees the block with FreeDIBBlock.
    BITMAPINFOHEADER* dib = NewPackedDIB(kWidth, kHeight, bits, 0);
    BYTE* rows = DIBBitsAddress(dib);
    // DIB rows are padded to 4 bytes: 1-bit rows take 312 bytes for 310 of pixels, while 24-bit
    // rows come to 7440 with no padding.
    const std::uint64_t stride = DIBRowBytes(kWidth, bits);
    // Index 0 is white, and the loop below sets bits for ink only, so the paper relies on rows
    // that start as zeros.
    if (bits == 1) {
        DIBColorTable(dib)[0] = {255, 255, 255, 0};
        DIBColorTable(dib)[1] = {0, 0, 0, 0};
    }
    // DIB rows run bottom up, so y counts from the bottom edge and the coloured area lies at the
    // lower right.
    for (LONG y = 0; y < kHeight; ++y) {
        BYTE* row = rows + stride * y;
        // Bands of 40 rows, every other one text: the first is 320 to 359, as 320 / 40 = 8 is
        // even.
        bool textLine = (y / 40) % 2 == 0 && y > 300 && y < kHeight - 300;
        for (LONG x = 0; x < kWidth; ++x) {
            // The first test draws slanted blocks 7 wide and 5 high, the second scatters single
            // dots. At x 252, y 320 the first gives 36 + 64 = 100, a multiple of 5, so ink.
            bool ink = textLine && x > 250 && x < kWidth - 250 &&
                       ((x / 7 + y / 5) % 5 == 0 || (x * 13 + y) % 29 == 0);
            if (bits == 1) {
                if (ink)
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
            } else {
                BYTE* p = row + 3 * x;
                if (ink) {
                    p[0] = p[1] = p[2] = 20;
                } else if (y < 800 && x > 1200) {
                    // Blue, green, red. The divisors keep the ramps within a byte: x / 10 reaches
                    // 247, y / 4 reaches 199.
                    p[0] = BYTE(x / 10), p[1] = BYTE(y / 4), p[2] = BYTE((x + y) / 20);
                } else {
                    p[0] = p[1] = p[2] = 250;
                }
            }
        }
    }
    return dib;
}

struct Format {
    const char* extension;
    BOOL (CDIB::*store)(LPCSTR);
};

// pageArguments names these by index, so a change of order or number must be made there too.
const Format kFormats[] = {
    {"bmp", &CDIB::StoreBMPFile},
    {"pcx", &CDIB::StorePCXFile},
    {"dcx", &CDIB::StoreDCXFile},
    {"jpg", &CDIB::StoreJPEGFile},
};

// The page is freed as soon as it is handed over, so this relies on the image keeping no pointer
// to it.
void holdPage(CDIB& image, int bits) {
    BITMAPINFOHEADER* page = makePage(bits);
    RESOLUTION resolution{300, 300, 2};
    image.SetDIBObject(page, resolution);
    FreeDIBBlock(page);
}

void BM_Store(benchmark::State& state) {
    const Format& format = kFormats[state.range(0)];
    const int bits = static_cast<int>(state.range(1));
    CDIB image;
    holdPage(image, bits);
    fs::path path = workFolder() / (std::string("store.") + format.extension);
    // The page is built before the loop and not timed; removing the old file is part of every
    // round.
    for (auto _ : state) {
        fs::remove(path); // DCX appends; every round writes a one-page file
        if (!(image.*format.store)(path.c_str()))
            state.SkipWithError("store failed");
    }
    state.SetLabel(std::string(format.extension) + " " + std::to_string(bits) + "-bit");
}

void BM_Load(benchmark::State& state) {
    const Format& format = kFormats[state.range(0)];
    const int bits = static_cast<int>(state.range(1));
    // The depth is part of the name, so the 1-bit and 24-bit runs of a format do not share a file.
    fs::path path = workFolder() / (std::string("load.") + format.extension + std::to_string(bits));
    {
        CDIB image;
        holdPage(image, bits);
        // The library may call this function several times to settle the number of rounds, and DCX
        // would append a page each time.
        fs::remove(path);
        (image.*format.store)(path.c_str());
    }
    // One image takes all the loads, so later rounds also include replacing the page it holds.
    CDIB image;
    for (auto _ : state) {
        if (!image.LoadDIBObject(path.c_str(), 1))
            state.SkipWithError("load failed");
    }
    state.SetLabel(std::string(format.extension) + " " + std::to_string(bits) + "-bit");
}

// A plain read of the 24-bit BMP file into memory: the floor for loading it.
void BM_ReadBmpFile(benchmark::State& state) {
    fs::path path = workFolder() / "read.bmp";
    {
        CDIB image;
        holdPage(image, 24);
        fs::remove(path);
        image.StoreBMPFile(path.c_str());
    }
    for (auto _ : state) {
        CFile file;
        if (!file.Open(path.c_str(), CFile::modeRead)) {
            // SkipWithError does not leave the loop by itself; without the break the unopened file
            // would be read.
            state.SkipWithError("open failed");
            break;
        }
        const auto length = static_cast<UINT>(file.GetLength());
        // A plain new leaves the bytes unset, so no clearing of some 26 MB is counted in the
        // floor.
        std::unique_ptr<BYTE[]> bytes(new BYTE[length]);
        if (file.Read(bytes.get(), length) != length)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.get());
    }
    state.SetLabel("bmp 24-bit");
}

// Pairs of format index and depth, read back as range(0) and range(1). Index 3, jpg, runs at 24
// bits only.
void pageArguments(benchmark::internal::Benchmark* b) {
    for (int format = 0; format < 4; ++format)
        b->Args({format, 24});
    b->Args({0, 1});
    b->Args({1, 1});
    b->Args({2, 1});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Load)->Apply(pageArguments);
BENCHMARK(BM_ReadBmpFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store)->Apply(pageArguments);

} // namespace

BENCHMARK_MAIN();
