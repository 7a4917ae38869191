// Writing scanned pages into one PDF, one page per image at 72 / resolution points a pixel. The
// pages are the TIFF files (sorted by name) of the folder in ORVIA_PDF_PAGES; pdf_vs_peers.sh
// makes them and times the peers on the same pages.
#include "platform/pdf/pdflib.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> pages() {
    std::vector<fs::path> files;
    const char* dir = std::getenv("ORVIA_PDF_PAGES");
    if (dir)
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".tif")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

void PdfFromG4Pages(benchmark::State& state) {
    auto files = pages();
    if (files.empty()) {
        state.SkipWithError("ORVIA_PDF_PAGES names no folder of .tif pages");
        return;
    }
    fs::path out = fs::temp_directory_path() / "pdf_pages_bench.pdf";
    for (auto _ : state) {
        PDF* p = PDF_new();
        PDF_open_file(p, out.c_str());
        for (auto& f : files) {
            int image = PDF_open_image_file(p, "tiff", f.c_str(), "", 0);
            float sx = 72 / PDF_get_value(p, "resx", image),
                  sy = 72 / PDF_get_value(p, "resy", image);
            PDF_begin_page(p, PDF_get_value(p, "imagewidth", image) * sx,
                           PDF_get_value(p, "imageheight", image) * sy);
            PDF_scale(p, sx, sy);
            PDF_place_image(p, image, 0, 0, 1);
            PDF_close_image(p, image);
            PDF_end_page(p);
        }
        if (PDF_close(p) != 1)
            state.SkipWithError("writing failed");
        PDF_delete(p);
    }
    state.counters["pages"] = static_cast<double>(files.size());
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
    fs::remove(out);
}
BENCHMARK(PdfFromG4Pages)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
