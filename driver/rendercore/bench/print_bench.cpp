// Printing speed and job size: a 20-page text document and a 5-page photo document (dithered to
// 1 bit) printed at 600 dpi through a printer DC, the driver and the spooler to a FILE: port,
// next to Ghostscript rendering the same pages to pbmraw and jbigkit's pbmtojbg coding them.
// Prints pages per second and bytes per page of both routes and their ratio.
#include "driver/tools/orvprint/print_job.h"
#include "platform/base/sysroot.h"
#include "platform/spool/job_log.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kTextPages = 20;
constexpr int kPhotoPages = 5;
constexpr int kLinesPerPage = 60;

fs::path g_bin;
fs::path g_work;

struct Run {
    int exitCode{-1};
    std::string output;
};

// Runs a program from an argument vector (no shell unless the vector names one) and waits.
Run run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return {};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
}

void install() {
    fs::path dir = orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
    fs::create_directories(dir);
    for (auto [from, to] : {std::pair{"librendercore64.so", "librendercore64.so"},
                            {"libdevmodefix64.so", "libdevmodefix.so"},
                            {"libbicodec.so", "libbicodec.so"},
                            {"libflipper.so", "libflipper.so"},
                            {"libtonemap.so", "libtonemap.so"}}) {
        std::error_code ec;
        fs::create_symlink(g_bin / from, dir / to, ec);
    }
    fs::copy_file(g_bin / "mf4250.ndf", dir / "mf4250.ndf", fs::copy_options::overwrite_existing);
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>("Orvia MF4250");
    d.pDriverPath = const_cast<LPSTR>("rendercore64.DLL");
    d.pDataFile = const_cast<LPSTR>("mf4250.ndf");
    d.pDefaultDataType = const_cast<LPSTR>("RAW");
    AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>("Bench");
    i.pPortName = const_cast<LPSTR>("FILE:");
    i.pDriverName = const_cast<LPSTR>("Orvia MF4250");
    i.pDatatype = const_cast<LPSTR>("RAW");
    ClosePrinter(AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i)));
}

std::string line(int page, int n) {
    return "Page " + std::to_string(page + 1) + " line " + std::to_string(n + 1) +
           ": The quick brown fox jumps over the lazy dog 0123456789.";
}

bool waitPrinted(const std::string& doc) {
    auto end = Clock::now() + 300s;
    while (Clock::now() < end) {
        for (const auto& e : orvia::spool::readJobLog())
            if (e.document == doc)
                return e.outcome == "printed";
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

struct Result {
    double seconds{0};
    double bytes{0};
};

Result ours(const std::string& doc,
            const std::function<int(const orvia::orvprint::Options&)>& run) {
    orvia::orvprint::Options o;
    o.printer = "Bench";
    o.document = doc;
    o.output = (g_work / (doc + ".prn")).string();
    o.resolution = 600;
    auto t0 = Clock::now();
    if (run(o) != 0 || !waitPrinted(doc)) {
        std::fprintf(stderr, "print_bench: %s did not print\n", doc.c_str());
        std::exit(1);
    }
    Result r;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.bytes = double(fs::file_size(o.output));
    return r;
}

Result ghostscript(const fs::path& ps, const std::string& name, int pages) {
    auto t0 = Clock::now();
    std::string pattern = (g_work / (name + "-%02d.pbm")).string();
    auto gs = run({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pbmraw",
                   "-r600", "-sPAPERSIZE=a4", "-sOutputFile=" + pattern, ps.string()});
    if (gs.exitCode != 0) {
        std::fprintf(stderr, "print_bench: gs failed: %s\n", gs.output.c_str());
        std::exit(1);
    }
    Result r;
    for (int p = 1; p <= pages; ++p) {
        char n[16];
        std::snprintf(n, sizeof n, "-%02d", p);
        fs::path in = g_work / (name + n + ".pbm");
        fs::path out = g_work / (name + n + ".jbg");
        auto j = run({"/usr/bin/pbmtojbg", "-q", in.string(), out.string()});
        if (j.exitCode != 0) {
            std::fprintf(stderr, "print_bench: pbmtojbg failed: %s\n", j.output.c_str());
            std::exit(1);
        }
        r.bytes += double(fs::file_size(out));
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

void report(const char* what, int pages, const Result& us, const Result& peer) {
    std::printf("%-6s %2d pages  ours %6.2f pages/s %9.0f bytes/page   gs+pbmtojbg %6.2f pages/s "
                "%9.0f bytes/page   speed ratio %.2f  size ratio %.2f\n",
                what, pages, pages / us.seconds, us.bytes / pages, pages / peer.seconds,
                peer.bytes / pages, (pages / us.seconds) / (pages / peer.seconds),
                us.bytes / peer.bytes);
}

} // namespace

int main(int, char** argv) {
    g_bin = fs::canonical(fs::path(argv[0])).parent_path().parent_path() / "bin";
    char tmpl[] = "/tmp/orvia-print-bench-XXXXXX";
    g_work = mkdtemp(tmpl);
    fs::create_directories(g_work / "sysroot");
    setenv("ORVIA_SYSROOT", (g_work / "sysroot").c_str(), 1);
    orvia::base::setSysroot(g_work / "sysroot");
    install();

    // Text: the same lines in Courier 10 point, 12 points apart, half an inch in.
    std::string text;
    std::ofstream ps(g_work / "text.ps");
    ps << "%!PS\n/Courier findfont 10 scalefont setfont\n";
    for (int p = 0; p < kTextPages; ++p) {
        for (int n = 0; n < kLinesPerPage; ++n) {
            text += line(p, n) + "\n";
            ps << "36 " << (842 - 36 - 10 - 12 * n) << " moveto (" << line(p, n) << ") show\n";
        }
        ps << "showpage\n";
    }
    ps.close();
    // Photo: a smooth picture with detail, Floyd-Steinberg dithered to 1 bit by netpbm.
    {
        const int w = 4700, h = 6700;
        std::ofstream pgm(g_work / "photo.pgm", std::ios::binary);
        pgm << "P5\n" << w << " " << h << "\n255\n";
        std::mt19937 rng(3);
        std::string row(std::size_t(w), '\0');
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double v = 128 + 90 * std::sin(x / 310.0) * std::cos(y / 270.0) +
                           30 * std::sin((x + y) / 37.0);
                row[std::size_t(x)] = char(std::clamp(int(v) + int(rng() % 17) - 8, 0, 255));
            }
            pgm.write(row.data(), w);
        }
    }
    auto dither = run({"/bin/sh", "-c", "pamditherbw -floyd \"$0\" | pamtopnm > \"$1\"",
                       (g_work / "photo.pgm").string(), (g_work / "photo1.pbm").string()});
    if (dither.exitCode != 0) {
        std::fprintf(stderr, "print_bench: pamditherbw failed\n");
        return 1;
    }
    {
        std::ifstream one(g_work / "photo1.pbm", std::ios::binary);
        std::string page((std::istreambuf_iterator<char>(one)), {});
        std::ofstream all(g_work / "photo.pbm", std::ios::binary);
        for (int p = 0; p < kPhotoPages; ++p)
            all << page;
    }
    auto toPs =
        run({"/bin/sh", "-c", "pnmtops -noturn -nocenter -imagewidth 7.83 -dpi 600 \"$0\" > \"$1\"",
             (g_work / "photo.pbm").string(), (g_work / "photo.ps").string()});
    if (toPs.exitCode != 0) {
        std::fprintf(stderr, "print_bench: pnmtops failed: %s\n", toPs.output.c_str());
        return 1;
    }

    Result usText = ours("text", [&](const orvia::orvprint::Options& o) {
        return orvia::orvprint::printText(o, text);
    });
    Result gsText = ghostscript(g_work / "text.ps", "text", kTextPages);
    std::string error;
    auto photos = orvia::orvprint::readPbm((g_work / "photo.pbm").string(), &error);
    if (photos.size() != kPhotoPages) {
        std::fprintf(stderr, "print_bench: photo pages: %s\n", error.c_str());
        return 1;
    }
    Result usPhoto = ours("photo", [&](const orvia::orvprint::Options& o) {
        return orvia::orvprint::printImages(o, photos);
    });
    Result gsPhoto = ghostscript(g_work / "photo.ps", "photo", kPhotoPages);
    report("text", kTextPages, usText, gsText);
    report("photo", kPhotoPages, usPhoto, gsPhoto);
    orvia::spool::stopSpooler();
    std::error_code ec;
    fs::remove_all(g_work, ec);
    return 0;
}
