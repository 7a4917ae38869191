// Recording a 20-page document as metafile pages against printing it directly: a printer DC of
// the suite's driver on a FILE: port, each page with 40 lines of text, a frame and a diagonal,
// printed once with the job recorded (the pages handed to a player that only takes them) and
// once on the direct road (the device surface's drawing commands). Reports the time per
// document and the bytes per page each road writes (page files against the device stream).
#include "driver/include/drvdevmode.h"
#include "driver/include/emfjob.h"
#include "driver/rendercore/tests/devmode_fixture.h"
#include "platform/base/sysroot.h"
#include "platform/gdi/gdi.h"
#include "platform/spool/job_log.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"
#include "tools/install/suite_install.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 20;

using rendertest::Devmode;

// The device surface's road (the job recorded or not) at 600 dpi.
Devmode devmode(bool record) {
    Devmode d = rendertest::rasterDevmode(600);
    d.priv.wGraphicsMode = 0;
    d.priv.dwJobFlags = record ? DRVJOB_RECORD_EMF : 0;
    return d;
}

fs::path g_out;
int g_doc = 0;

bool waitLogged(const std::string& doc) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& e : orvia::spool::readJobLog()) {
            if (e.document == doc) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Prints the document; the bytes the road wrote.
std::uintmax_t printDocument(bool record) {
    Devmode d = devmode(record);
    HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &d.pub);
    const std::string doc = "bench-" + std::to_string(++g_doc);
    const std::string out = (g_out / (doc + ".prn")).string();
    DOCINFO di{sizeof(DOCINFO), doc.c_str(), out.c_str(), nullptr, 0};
    StartDoc(dc, &di);
    for (int page = 0; page < kPages; ++page) {
        StartPage(dc);
        Rectangle(dc, 200, 200, 4500, 6500);
        MoveToEx(dc, 200, 200, nullptr);
        LineTo(dc, 4500, 6500);
        for (int line = 0; line < 40; ++line) {
            char text[96];
            std::snprintf(text, sizeof text, "Page %d, line %d: the quick brown fox jumps", page,
                          line);
            TextOut(dc, 400, 400 + line * 140, text, int(std::strlen(text)));
        }
        EndPage(dc);
    }
    EndDoc(dc);
    DeleteDC(dc);
    std::uintmax_t bytes = 0;
    std::error_code ec;
    if (record) {
        const fs::path root = orvia::base::userProfileDirectory() / "AppData" / "LocalLow";
        for (auto it = fs::recursive_directory_iterator(root, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file() && it->path().extension() == ".DAT") {
                bytes += it->file_size();
            }
        }
        fs::remove_all(root, ec);
    } else {
        waitLogged(doc);
        bytes = fs::file_size(out, ec);
        fs::remove(out, ec);
    }
    return bytes;
}

void BM_Document(benchmark::State& state) {
    const bool record = state.range(0) != 0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        bytes = printDocument(record);
    }
    state.counters["bytes_per_page"] = double(bytes) / kPages;
    state.SetLabel(record ? "recorded as metafile pages" : "printed directly");
}
BENCHMARK(BM_Document)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // The benchmark lies in bench/ beside the build's bin/ folder.
    if (const char* bin = std::getenv("ORVIA_BIN"); !bin || !*bin) {
        const fs::path self = fs::read_symlink("/proc/self/exe");
        setenv("ORVIA_BIN", (self.parent_path().parent_path() / "bin").c_str(), 1);
    }
    orvia::testing::useFreshSysroot();
    std::string problem;
    const fs::path bin = orvia::testing::binDirectory();
    if (!orvia::install::installPrinterDriver(bin, "Orvia MF4250", "mf4250", &problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    const fs::path driver = orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
    // The installed player gives way to one that only takes the pages.
    fs::copy_file(bin / "libemf_test_player.so", driver / "libemfplay64.so",
                  fs::copy_options::overwrite_existing);
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>("Office");
    i.pPortName = const_cast<LPSTR>("FILE:");
    i.pDriverName = const_cast<LPSTR>("Orvia MF4250");
    i.pDatatype = const_cast<LPSTR>("RAW");
    ClosePrinter(AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i)));
    g_out = orvia::testing::makeTempDirectory("recordbench");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    orvia::spool::stopSpooler();
    return 0;
}
