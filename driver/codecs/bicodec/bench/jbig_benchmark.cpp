// Speed and size of the JBIG encoder against jbigkit on A4 pages at 600 dpi (4960 x 7016),
// a text page and a halftoned picture page. Our encoder codes the page the way the driver does:
// images of 512 lines, two-line template, typical prediction. jbigkit codes the page as one image
// with the same options and 512-line stripes.
#include "driver/codecs/bicodec/jbig_codec_block.h"
#include "driver/codecs/bicodec/tests/jbig_test_support.h"

#include <benchmark/benchmark.h>
extern "C" {
#include <jbig.h>
}

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using orvia::bicodec::testing::BitImage;
using orvia::bicodec::testing::Pattern;

// Times two JBIG encoders on the same one-bit pages and reports the coded size beside the time.
// The pages are drawn once, on the first call of page(), and are then shared read-only by the
// benchmarks. encodeOurs cuts a page into separate images and adds up their lengths, while
// encodeJbigkit codes it whole and counts bytes through a callback. Both get the same template and
// stripe length from the registrations at the end, which keeps each pair comparable.
constexpr int kWidth = 4960;
constexpr int kHeight = 7016;

// A printed text page: 25 mm margins, 12-point lines (100 pixels apart), glyphs of
// 6-pixel strokes in 50-pixel cells, word gaps, short last lines of paragraphs.
BitImage textPage() {
    BitImage img(kWidth, kHeight);
    // The fixed seed draws the same page in every run, so the byte counts can be compared between
    // runs; adding or reordering rng() calls changes the page.
    std::mt19937 rng(11);
    auto fill = [&img](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                img.set(x, y, true);
    };
    const int margin = 600;
    // Tops run from 600 to 6300, which gives 58 text lines.
    for (int top = margin; top + 80 < kHeight - margin; top += 100) {
        // About one line in nine ends early, somewhere from 600 to 3599; below 650 no cell fits
        // and the line stays blank. A full line ends at 4360 and holds 75 cells.
        const int lineEnd =
            (rng() % 9 == 0) ? margin + static_cast<int>(rng() % 3000) : kWidth - margin;
        for (int left = margin; left + 50 <= lineEnd; left += 50) {
            if (rng() % 6 == 0)
                continue; // word gap
            // The low bits choose the strokes independently. Bit 64 only lengthens the right stem
            // upwards: it starts at top or top + 30 but ends at top + 70 either way.
            const unsigned g = static_cast<unsigned>(rng());
            if (g & 1)
                fill(left + 4, top + 10, 6, 60); // left stem
            if (g & 2)
                fill(left + 34, top + (g & 64 ? 0 : 30), 6, g & 64 ? 70 : 40); // right stem
            if (g & 4)
                fill(left + 4, top + 30, 36, 6); // x-height bar
            if (g & 8)
                fill(left + 4, top + 64, 36, 6); // base bar
            if (g & 16)
                for (int i = 0; i < 34; ++i)
                    fill(left + 4 + i, top + 30 + i, 6, 2); // diagonal
            // Without one of the first four strokes the cell would be empty or hold only a
            // diagonal, so it gets this stem.
            if ((g & 15) == 0)
                fill(left + 18, top + 30, 6, 40); // narrow glyph
        }
    }
    return img;
}

// A photograph as a printer page gets it: a smooth picture with detail and grain, error-diffused
// (Floyd-Steinberg) to one bit, so nearly every pixel is hard to predict.
BitImage photoPage() {
    BitImage img(kWidth, kHeight);
    std::mt19937 rng(3);
    // Pixel x keeps its error at index x + 1. The spare slot at each end takes what spills past
    // the page edges, so the loop needs no bounds checks.
    std::vector<float> error(static_cast<size_t>(kWidth) + 2, 0.0f), next(error.size(), 0.0f);
    for (int y = 0; y < kHeight; ++y) {
        std::fill(next.begin(), next.end(), 0.0f);
        for (int x = 0; x < kWidth; ++x) {
            const double tone = 128 + 90 * std::sin(x / 310.0) * std::cos(y / 270.0) +
                                30 * std::sin((x + y) / 37.0) + static_cast<int>(rng() % 17) - 8;
            const float v = static_cast<float>(tone) + error[static_cast<size_t>(x) + 1];
            const bool black = v < 128;
            // The error is what the printed dot misses of the wanted tone: v = 100 prints black
            // and passes on 100, as 43.75 to the right and 18.75, 31.25 and 6.25 to the row below.
            const float e = v - (black ? 0.0f : 255.0f);
            img.set(x, y, black);
            error[static_cast<size_t>(x) + 2] += e * 7 / 16;
            next[static_cast<size_t>(x)] += e * 3 / 16;
            next[static_cast<size_t>(x) + 1] += e * 5 / 16;
            next[static_cast<size_t>(x) + 2] += e / 16;
        }
        // The errors gathered for the row below become the current ones; the old row is cleared at
        // the top of the loop.
        std::swap(error, next);
    }
    return img;
}

enum class Page { Text, Halftone, Photo };

// The first call builds all three pages, whichever is asked for, so callers must make it before
// their timed loop.
const BitImage& page(Page which) {
    static const BitImage text = textPage();
    static const BitImage halftone =
        orvia::bicodec::testing::makeImage(Pattern::Halftone, kWidth, kHeight, 3);
    static const BitImage photo = photoPage();
    return which == Page::Text ? text : which == Page::Photo ? photo : halftone;
}

// Returns the coded bytes of all images of the page, or 0 as soon as one fails.
size_t encodeOurs(const BitImage& image, int templateLines, int imageLines, int l0) {
    const size_t lineBytes = static_cast<size_t>(image.stride);
    // No callback is set, so each image must fit in `out` whole. It has room for 1024 uncompressed
    // lines and 4096 bytes more, while the images here have at most 1022 lines.
    std::vector<BYTE> out(lineBytes * 1024 + 4096), work1(lineBytes), work2(lineBytes),
        stats(kJbigStatisticsBytes);
    size_t total = 0;
    int done = 0;
    while (done < image.height) {
        // The last image takes what is left: 7016 lines in steps of 512 leave 360 for the
        // fourteenth when the others are coded in full.
        const int rows = std::min(imageLines, image.height - done);
        // A zeroed block means state kJbigStart and empty encoder state, so each pass begins a new
        // image.
        JbigCodecBlock block{};
        block.options = 1;
        block.output = out.data();
        block.outputSize = static_cast<DWORD>(out.size());
        block.input = image.bits.data() + static_cast<size_t>(done) * lineBytes;
        // The encoder steps (inputWidth + 7) / 8 bytes per line, which must equal the image's
        // stride.
        block.inputWidth = static_cast<WORD>(image.width);
        block.inputRows = static_cast<WORD>(rows);
        block.width = static_cast<WORD>(image.width);
        block.height = static_cast<DWORD>(rows);
        block.work1 = work1.data();
        block.work2 = work2.data();
        block.work3 = stats.data();
        block.template_ = static_cast<BYTE>(templateLines);
        block.tpbon = 1;
        block.l0 = static_cast<DWORD>(l0);
        if (CMPJDLL(&block) != kJbigComplete)
            return 0;
        total += block.outputLength;
        // An image may end before its last row, so the next one starts at the first line not
        // coded. Stepping at least 1 keeps the loop from hanging on a count of 0.
        done += block.rowsCoded > 0 ? static_cast<int>(block.rowsCoded) : 1;
    }
    return total;
}

// jbigkit hands over its output in pieces; the data is dropped and only the lengths are added to
// the size_t behind `file`.
void countBytes(unsigned char*, size_t len, void* file) {
    *static_cast<size_t*>(file) += len;
}

size_t encodeJbigkit(const BitImage& image, int templateLines, int l0) {
    size_t total = 0;
    unsigned char* plane = const_cast<unsigned char*>(image.bits.data());
    jbg_enc_state s;
    jbg_enc_init(&s, static_cast<unsigned long>(image.width),
                 static_cast<unsigned long>(image.height), 1, &plane, countBytes, &total);
    // Zero differential layers code the page at full resolution only, as our encoder does.
    jbg_enc_layers(&s, 0);
    // The two zeros at the end keep the adaptive pixel in place, matching the mx of 0 in
    // encodeOurs.
    jbg_enc_options(&s, 0, JBG_TPBON | (templateLines == 2 ? JBG_LRLTWO : 0),
                    static_cast<unsigned long>(l0), 0, 0);
    jbg_enc_out(&s);
    jbg_enc_free(&s);
    return total;
}

void BM_Ours(benchmark::State& state, Page pattern, int templateLines, int imageLines, int l0) {
    const BitImage& image = page(pattern);
    size_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = encodeOurs(image, templateLines, imageLines, l0));
    state.counters["bytes"] = static_cast<double>(bytes);
    // One iteration codes one page, so the item rate reads as pages per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_Jbigkit(benchmark::State& state, Page pattern, int templateLines, int l0) {
    const BitImage& image = page(pattern);
    size_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = encodeJbigkit(image, templateLines, l0));
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations());
}

// The numbers are template lines, lines per image and lines per stripe; here each image is a
// single stripe.
BENCHMARK_CAPTURE(BM_Ours, text_two_line, Page::Text, 2, 512, 512)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jbigkit, text_two_line, Page::Text, 2, 512)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, halftone_two_line, Page::Halftone, 2, 512, 512)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jbigkit, halftone_two_line, Page::Halftone, 2, 512)
    ->Unit(benchmark::kMillisecond);
// Images of 1022 lines, the most the line records cover, have seven stripes of 128 lines and a
// last one of 126.
BENCHMARK_CAPTURE(BM_Ours, text_three_line, Page::Text, 3, 1022, 128)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jbigkit, text_three_line, Page::Text, 3, 128)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, halftone_three_line, Page::Halftone, 3, 1022, 128)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jbigkit, halftone_three_line, Page::Halftone, 3, 128)
    ->Unit(benchmark::kMillisecond);
// The photograph coded as the driver codes a page (three-line template, 512-line images).
BENCHMARK_CAPTURE(BM_Ours, photo_three_line, Page::Photo, 3, 512, 128)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jbigkit, photo_three_line, Page::Photo, 3, 128)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
