// A 65535 x 65535 one-bit page (a G4 TIFF of a few kilobytes) shown as the Viewer shows it: at
// Actual Size and at 400 % in an 800 x 1000 pane, and as a thumbnail. Each case runs in a child
// process whose peak resident memory is reported (peak_rss_kB); the target is under 200 MB.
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

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, std::uint16_t(v));
    put16(out, std::uint16_t(v >> 16));
}

// A white page, G4 coded: each row is one vertical code (a set bit) against the row above,
// then the end of the block.
const std::string& bigPage() {
    static std::string made;
    if (!made.empty()) {
        return made;
    }
    std::vector<std::uint8_t> data((kSide + 7) / 8, 0xFF);
    data.back() = std::uint8_t(0xFF << (8 - kSide % 8));
    for (std::uint8_t b : {0x00, 0x10, 0x01}) { // two EOL codes: 000000000001 000000000001
        data.push_back(b);
    }
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const std::uint32_t dataAt = 8;
    const std::uint32_t ifdAt = dataAt + std::uint32_t((data.size() + 1) & ~std::size_t(1));
    const std::uint32_t resolutionAt = ifdAt + 2 + 12 * 11 + 4;
    const Entry entries[] = {{256, 4, 1, kSide},
                             {257, 4, 1, kSide},
                             {258, 3, 1, 1},
                             {259, 3, 1, 4},
                             {262, 3, 1, 0},
                             {273, 4, 1, dataAt},
                             {278, 4, 1, kSide},
                             {279, 4, 1, std::uint32_t(data.size())},
                             {282, 5, 1, resolutionAt},
                             {283, 5, 1, resolutionAt},
                             {296, 3, 1, 2}};
    std::vector<std::uint8_t> file{'I', 'I', 42, 0};
    put32(file, ifdAt);
    file.insert(file.end(), data.begin(), data.end());
    file.resize(ifdAt, 0);
    put16(file, std::uint16_t(std::size(entries)));
    for (const Entry& e : entries) {
        put16(file, e.tag);
        put16(file, e.type);
        put32(file, e.count);
        put32(file, e.value);
    }
    put32(file, 0);
    put32(file, 600); // 600 dots per inch
    put32(file, 1);
    fs::path dir = fs::temp_directory_path() / ("viewerbig-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    made = (dir / "big.tif").string();
    std::ofstream(made, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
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
