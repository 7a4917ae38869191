// A 65535 x 65535 one-bit page (a G4 TIFF of a few kilobytes) shown as the Viewer shows it: at
// Actual Size and at 400 % in an 800 x 1000 pane, and as a thumbnail. Each case runs in a child
// process whose peak resident memory is reported (peak_rss_kB); the target is under 200 MB.
#include "VIEWER/Viewer/tests/white_page_tiff.h"
#include "imaging/pictlib/dib.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/dc.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSide = 65535;

const std::string& bigPage() {
    static std::string made;
    if (made.empty()) {
        fs::path dir = fs::temp_directory_path() / ("viewerbig-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        made = (dir / "big.tif").string();
        orvia::viewertest::writeWhiteG4Page(made, kSide, 600);
    }
    return made;
}

enum class Show { ActualSize, Zoom400, Thumbnail };

// What the page view (or the thumbnail view) does with the page; false when a step failed.
bool show(Show how) {
    CDIB image;
    if (!image.LoadDIBObject(bigPage().c_str(), 1)) {
        return false;
    }
    const CSize size = image.GetDIBSize();
    HBITMAP pane = CreateBitmap(800, 1000, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, pane);
    bool ok = true;
    if (how == Show::Thumbnail) {
        image.SetZoomMode(3);
        CRect fit(0, 0, 96, 96);
        ok = image.FitWindow(fit) != 0;
    } else {
        const LONG scale = how == Show::Zoom400 ? 4 : 1;
        CSize shown(size.cx * scale, size.cy * scale);
        ok = image.SetZoom(shown) != 0;
    }
    if (ok) {
        CDC* cdc = CDC::FromHandle(dc);
        // The middle of the page in the pane.
        CPoint at(400 - image.GetShowDIBSize().cx / 2, 500 - image.GetShowDIBSize().cy / 2);
        image.ShowDIB(cdc, at);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(pane);
    return ok;
}

void BigPagePeakMemory(benchmark::State& state) {
    const Show how = Show(state.range(0));
    bigPage();
    long peak = 0;
    int status = 0;
    for (auto _ : state) {
        pid_t child = ::fork();
        if (child == 0) {
            ::_exit(show(how) ? 0 : 1);
        }
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        peak = usage.ru_maxrss;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("the page was not shown");
    }
    state.counters["peak_rss_kB"] = double(peak);
}
BENCHMARK(BigPagePeakMemory)
    ->ArgName("actual0_400pct1_thumb2")
    ->Arg(int(Show::ActualSize))
    ->Arg(int(Show::Zoom400))
    ->Arg(int(Show::Thumbnail))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
