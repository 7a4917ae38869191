// A 1,000-page fax TIFF in the full-page view's path: the time to the first fitted page (page
// count, first page loaded, fitted) and to turn through every page, against libtiff's tiffinfo
// listing (-c) and reading (-D) the same file in the same run. Peak memory of a child that turns
// through 100 and 1,000 pages shows whether it grows with the page count.
#include "VIEWER/Viewer/view_geometry.h"
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/tests/image_oracle.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvia::pictlib::test::run;

// An A4 fine fax page, G4 coded, repeated `pages` times.
const std::string& faxFile(int pages) {
    static std::map<int, std::string> made;
    auto it = made.find(pages);
    if (it != made.end())
        return it->second;
    fs::path dir = fs::temp_directory_path() / ("viewerbench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path pbm = dir / "page.pbm", one = dir / "page.tif";
    orvia::pictlib::test::Picture picture = orvia::pictlib::test::blockPicture(1728, 2290, 2);
    orvia::pictlib::test::writePpm(dir / "page.ppm", picture);
    run({"ppmtopgm", (dir / "page.ppm").string()}, dir / "page.pgm");
    run({"pgmtopbm", "-threshold", (dir / "page.pgm").string()}, pbm);
    run({"pnmtotiff", "-g4", "-xresolution", "204", "-yresolution", "196", pbm.string()}, one);
    std::vector<std::string> join{"tiffcp"};
    for (int i = 0; i < pages; ++i)
        join.push_back(one.string());
    fs::path out = dir / ("fax" + std::to_string(pages) + ".tif");
    join.push_back(out.string());
    run(join);
    return made[pages] = out.string();
}

// What the view does for one page: load it and fit it into an 800 x 1000 pane.
bool showPage(CDIB& image, const std::string& file, int page) {
    if (!image.LoadDIBObject(file.c_str(), page))
        return false;
    CRect pane(0, 0, 800, 1000);
    return image.FitWidth(pane) != 0;
}

void ViewerFirstPage(benchmark::State& state) {
    const std::string& file = faxFile(1000);
    for (auto _ : state) {
        CDIB image;
        benchmark::DoNotOptimize(image.GetTotalPage(file.c_str()));
        if (!showPage(image, file, 1))
            state.SkipWithError("first page");
    }
}
BENCHMARK(ViewerFirstPage)->Unit(benchmark::kMillisecond);

void TiffinfoList(benchmark::State& state) {
    const std::string& file = faxFile(1000);
    for (auto _ : state)
        run({"tiffinfo", "-c", file.c_str()}, "/dev/null");
}
BENCHMARK(TiffinfoList)->Unit(benchmark::kMillisecond);

void ViewerTurnThroughAll(benchmark::State& state) {
    const std::string& file = faxFile(1000);
    for (auto _ : state) {
        CDIB image;
        for (int page = 1; page <= 1000; ++page)
            if (!showPage(image, file, page)) {
                state.SkipWithError("page");
                break;
            }
    }
}
BENCHMARK(ViewerTurnThroughAll)->Unit(benchmark::kMillisecond)->Iterations(1);

void TiffinfoReadAll(benchmark::State& state) {
    const std::string& file = faxFile(1000);
    for (auto _ : state)
        run({"tiffinfo", "-D", file.c_str()}, "/dev/null");
}
BENCHMARK(TiffinfoReadAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak resident memory (kB) of a child that opens the file and turns through all its pages.
void PeakMemory(benchmark::State& state) {
    const int pages = int(state.range(0));
    const std::string& file = faxFile(pages);
    long peak = 0;
    for (auto _ : state) {
        pid_t child = ::fork();
        if (child == 0) {
            CDIB image;
            image.GetTotalPage(file.c_str());
            for (int page = 1; page <= pages; ++page)
                showPage(image, file, page);
            ::_exit(0);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        peak = usage.ru_maxrss;
    }
    state.counters["peak_rss_kB"] = double(peak);
}
BENCHMARK(PeakMemory)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
