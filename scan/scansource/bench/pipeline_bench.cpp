// Line pipeline throughput on the pattern device: an A4 colour page at 600 dpi, scanned at
// 600 dpi (read and copy into DIB order) and at 300 dpi expanded to 600 (both resize stages).
// Lines per second is the figure; pipeline_vs_imagemagick.sh sets it beside ImageMagick.
#include "scan/scansource/pattern_if.h"
#include "scan/scansource/tests/quiet_image_host.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace orvia::scan;

namespace {

void scanA4(benchmark::State& state, const char* device) {
    setenv("ORVIA_SCAN_PATTERN", device, 1);
    orvia::scantest::QuietImageHost host;
    CTwImgIFPattern pattern(host, "bench", 0);
    TWIF_IMAGEPARAM& r = host.request;
    r.xRes = r.yRes = 600;
    r.frameRight = 8.2677164f;
    r.frameBottom = 11.692914f;
    r.imageWidth = DWORD(r.frameRight * 600 + 0.5f);
    r.imageLength = DWORD(r.frameBottom * 600 + 0.5f);
    r.pixelType = TWPT_RGB;
    r.bitsPerPixel = 24;
    r.bytesPerLine = DibRowBytes(r.imageWidth, 24);
    r.outputChannelOrder = 5;
    std::vector<BYTE> page(size_t(r.bytesPerLine) * r.imageLength);
    for (auto _ : state) {
        pattern.PrepareScan(r, 1, FALSE);
        pattern.StartScan(FALSE);
        for (DWORD y = 0; y < r.imageLength; ++y) {
            if (pattern.ReadLine(page.data() + size_t(r.imageLength - 1 - y) * r.bytesPerLine)) {
                state.SkipWithError("a line failed");
                break;
            }
        }
        pattern.EndScan();
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * r.imageLength);
    state.counters["stages"] = pattern.GetStageCount();
}

void BM_A4Colour600(benchmark::State& state) {
    scanA4(state, "dpi=600");
}
void BM_A4Colour300To600(benchmark::State& state) {
    scanA4(state, "dpi=300");
}

BENCHMARK(BM_A4Colour600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_A4Colour300To600)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
