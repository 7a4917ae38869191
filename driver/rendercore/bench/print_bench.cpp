// Printing speed, peak memory and job size: a 20-page text document and a 5-page photo document
// (dithered to 1 bit) printed at 600 dpi by orvprint through a printer DC, the driver and the
// spooler to a FILE: port, next to two printing routes of Ghostscript for the same pages: its
// pbmraw device with jbigkit's pbmtojbg coding each page, and its pbmraw output piped into
// foo2zjs (a JBIG printer driver of its own). The text document is also printed on the device
// surface (--vector: drawing commands and a downloaded font instead of page images) and compared
// with the raster job and with Ghostscript's own vector output of the same pages (its pxlmono
// device). The routes run interleaved, several times (argument 1, default 5), on the same
// machine; the report gives medians of seconds per page, of the largest resident set of any
// process of the route, and bytes per page, and our time over each peer's as the smallest and
// the median ratio of the repetitions, with the load average before and after.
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
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The mixed document uses the text document's page count as well.
constexpr int kTextPages = 20;
constexpr int kPhotoPages = 5;
constexpr int kLinesPerPage = 60;
constexpr double kMiB = 1024.0 * 1024.0;

// Both folders are set at the start of main, before install() and the print routes build paths
// from them.
fs::path g_bin;
fs::path g_work;

// An exit code of -1 stands for a program that could not be started or waited for, or that was
// ended by a signal.
struct Run {
    int exitCode{-1};
    double peakBytes{0}; // the child's largest resident set
};

// Runs a program from an argument vector (no shell unless the vector names one) and waits.
Run run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which outlive the call. The cast is needed
    // because execv takes pointers to non-const characters.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        // _exit leaves without flushing the output buffers copied from the parent, which would
        // otherwise print their content twice. 127 is the shell's usual code for a program that
        // cannot be run.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return {};
    // Linux reports the resident set in units of 1024 bytes, hence the factor.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, double(usage.ru_maxrss) * 1024.0};
}

// Runs `from | to > output` (argument vectors, no shell) and waits for both; the larger peak.
Run pipeline(const std::vector<std::string>& from, const std::vector<std::string>& to,
             const fs::path& output) {
    auto argvOf = [](const std::vector<std::string>& v) {
        std::vector<char*> args;
        for (const auto& a : v)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        return args;
    };
    // Both argument lists are built before the forks, so the children only rearrange descriptors
    // and start their programs.
    std::vector<char*> first = argvOf(from), second = argvOf(to);
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // The close-on-exec flag keeps this descriptor out of the first program. The second one still
    // gets the file, since the copy that dup2 makes as its standard output does not carry the
    // flag.
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t a = fork();
    if (a == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execv(first[0], first.data());
        _exit(127);
    }
    pid_t b = fork();
    if (b == 0) {
        dup2(fds[0], 0);
        dup2(out, 1);
        close(fds[0]);
        close(fds[1]);
        execv(second[0], second.data());
        _exit(127);
    }
    // The parent must give up both pipe ends before it waits. While it held the write end, the
    // second program would never see the end of its input and the wait would not return.
    close(fds[0]);
    close(fds[1]);
    close(out);
    Run r{0, 0};
    // Both children are waited for even if the first failed, so none is left behind. The peak is
    // the larger of the two processes, not their sum.
    for (pid_t pid : {a, b}) {
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            r.exitCode = -1;
        }
        r.peakBytes = std::max(r.peakBytes, double(usage.ru_maxrss) * 1024.0);
    }
    return r;
}

void install() {
    fs::path dir = orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
    fs::create_directories(dir);
    for (auto [from, to] : {std::pair{"librendercore64.so", "librendercore64.so"},
                            {"libdevmodefix64.so", "libdevmodefix.so"},
                            {"libbicodec.so", "libbicodec.so"},
                            {"libflipper.so", "libflipper.so"},
                            {"libtonemap.so", "libtonemap.so"}}) {
        // The error code is ignored, so a link that already exists does not stop the setup.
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
    // The driver has to be registered before the printer below, which refers to it by name.
    AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>("Bench");
    i.pPortName = const_cast<LPSTR>("FILE:");
    i.pDriverName = const_cast<LPSTR>("Orvia MF4250");
    i.pDatatype = const_cast<LPSTR>("RAW");
    // Only the printer's existence matters here; orvprint opens it by its name, so the handle is
    // closed at once.
    ClosePrinter(AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i)));
}

// The text files and the PostScript pages share this line, so the routes print the same words. It
// contains no parentheses or backslashes, which would need escaping in a PostScript string.
std::string line(int page, int n) {
    return "Page " + std::to_string(page + 1) + " line " + std::to_string(n + 1) +
           ": The quick brown fox jumps over the lazy dog 0123456789.";
}

// The end of orvprint does not yet mean that the job was sent, so the job log is polled for up to
// 300 seconds. The first entry with this document name decides, which is why every job needs a
// name of its own. The 5 ms pause limits how much the polling adds to the measured time.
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

// The values are totals for the whole document; the reports divide time and bytes by the number of
// pages.
struct Result {
    double seconds{0};
    double peakBytes{0};
    double bytes{0};
};

void fail(const std::string& what) {
    std::fprintf(stderr, "print_bench: %s\n", what.c_str());
    std::exit(1);
}

// orvprint prints the file (--text or --pbm) until the spooler has sent the job.
Result ours(const std::string& kind, const fs::path& input, const std::string& doc,
            bool vector = false) {
    fs::path out = g_work / (doc + ".prn");
    auto t0 = Clock::now();
    std::vector<std::string> argv{(g_bin / "orvprint").string(),
                                  "--printer",
                                  "Bench",
                                  "--" + kind,
                                  input.string(),
                                  "--document",
                                  doc,
                                  "--output",
                                  out.string(),
                                  "--resolution",
                                  "600"};
    if (vector) {
        argv.push_back("--vector");
    }
    // The clock runs from before the start of orvprint until the job log shows the job as printed,
    // so spooling is part of the measured time.
    Run r = run(argv);
    if (r.exitCode != 0 || !waitPrinted(doc))
        fail(doc + " did not print");
    Result res;
    res.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    res.peakBytes = r.peakBytes;
    res.bytes = double(fs::file_size(out));
    fs::remove(out);
    return res;
}

Result ghostscript(const fs::path& ps, const std::string& name, int pages) {
    auto t0 = Clock::now();
    // Ghostscript fills in the page number from 1, giving names such as text-07.pbm. The loops
    // below build the same names with the same two-digit format.
    std::string pattern = (g_work / (name + "-%02d.pbm")).string();
    Run gs = run({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pbmraw",
                  "-r600", "-sPAPERSIZE=a4", "-sOutputFile=" + pattern, ps.string()});
    if (gs.exitCode != 0)
        fail("gs failed");
    Result r;
    r.peakBytes = gs.peakBytes;
    for (int p = 1; p <= pages; ++p) {
        char n[16];
        std::snprintf(n, sizeof n, "-%02d", p);
        fs::path in = g_work / (name + n + ".pbm");
        fs::path out = g_work / (name + n + ".jbg");
        Run j = run({"/usr/bin/pbmtojbg", "-q", in.string(), out.string()});
        if (j.exitCode != 0)
            fail("pbmtojbg failed");
        // The programs run one after another, so memory is the largest single peak, while the
        // sizes of the coded pages add up.
        r.peakBytes = std::max(r.peakBytes, j.peakBytes);
        r.bytes += double(fs::file_size(out));
    }
    // The time is taken before the clean-up, so deleting the page files is not charged to this
    // route.
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (int p = 1; p <= pages; ++p) {
        char n[16];
        std::snprintf(n, sizeof n, "-%02d", p);
        std::error_code ec;
        fs::remove(g_work / (name + n + ".pbm"), ec);
        fs::remove(g_work / (name + n + ".jbg"), ec);
    }
    return r;
}

// Ghostscript's pages piped into foo2zjs, which codes them (JBIG) for its printers: A4 at 600 dpi.
Result ghostscriptFoo2zjs(const fs::path& ps, const std::string& name) {
    fs::path out = g_work / (name + ".zjs");
    auto t0 = Clock::now();
    // The bitmaps travel over standard output, so -q is needed to keep Ghostscript's messages out
    // of them. 4960 x 7016 is A4 at 600 dpi: 210 mm / 25.4 * 600 is about 4961 and 297 mm gives
    // about 7016.
    Run r = pipeline({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pbmraw",
                      "-r600", "-sPAPERSIZE=a4", "-sOutputFile=-", ps.string()},
                     {"/usr/bin/foo2zjs", "-r600x600", "-g4960x7016", "-p9"}, out);
    if (r.exitCode != 0)
        fail("gs | foo2zjs failed");
    Result res;
    res.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    res.peakBytes = r.peakBytes;
    res.bytes = double(fs::file_size(out));
    fs::remove(out);
    return res;
}

// Ghostscript's vector output of the pages: drawing commands with its own font handling.
Result ghostscriptVector(const fs::path& ps, const std::string& name) {
    fs::path out = g_work / (name + ".pxl");
    auto t0 = Clock::now();
    // The resolution and the paper size equal those of the bitmap routes, so the sizes and times
    // can be compared.
    Run gs = run({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pxlmono",
                  "-r600", "-sPAPERSIZE=a4", "-sOutputFile=" + out.string(), ps.string()});
    if (gs.exitCode != 0)
        fail("gs pxlmono failed");
    Result r;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.peakBytes = gs.peakBytes;
    r.bytes = double(fs::file_size(out));
    fs::remove(out);
    return r;
}

// Takes a copy, because sorting the caller's series would break the pairing by repetition that
// timeRatios depends on. With an even count the two middle values are averaged: 1, 2, 4, 9 gives
// 3. The list must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The three lists grow together, so one index means the same repetition in each of them and across
// the series of different routes.
struct Series {
    std::vector<double> seconds, peak, bytes;
    void add(const Result& r) {
        seconds.push_back(r.seconds);
        peak.push_back(r.peakBytes);
        bytes.push_back(r.bytes);
    }
};

// Our time over the peer's, repetition by repetition (the runs were interleaved): the smallest
// and the median ratio.
std::pair<double, double> timeRatios(const Series& us, const Series& peer) {
    // With our times 10 and 12 against 5 and 8 the ratios are 2.0 and 1.5, so the result is 1.5
    // and 1.75. At least one repetition is needed, which main ensures.
    std::vector<double> r;
    for (std::size_t i = 0; i < us.seconds.size() && i < peer.seconds.size(); ++i)
        r.push_back(us.seconds[i] / peer.seconds[i]);
    return {*std::min_element(r.begin(), r.end()), median(r)};
}

void report(const char* what, int pages, const Series& us, const Series& jbig,
            const Series& foo2zjs) {
    std::printf("%-6s %2d pages  ours %6.3f s/page %6.1f MiB peak %9.0f bytes/page\n", what, pages,
                median(us.seconds) / pages, median(us.peak) / kMiB, median(us.bytes) / pages);
    const std::pair<const char*, const Series*> peers[] = {{"gs+pbmtojbg", &jbig},
                                                           {"gs|foo2zjs", &foo2zjs}};
    for (const auto& [name, peer] : peers) {
        // The time figures come from ratios of paired runs and can differ from the quotient of the
        // printed medians; the memory figure is simply such a quotient.
        const auto [least, middle] = timeRatios(us, *peer);
        std::printf("       %-11s %6.3f s/page %6.1f MiB peak %9.0f bytes/page   ours/peer: time "
                    "%.2f min %.2f median, memory %.2f\n",
                    name, median(peer->seconds) / pages, median(peer->peak) / kMiB,
                    median(peer->bytes) / pages, least, middle,
                    median(us.peak) / median(peer->peak));
    }
}

void reportVector(int pages, const Series& vec, const Series& raster, const Series& peer) {
    // Here the ratios are quotients of the medians. A value below 1 means that the vector job is
    // faster or smaller than what it is compared with.
    double v = median(vec.seconds) / pages, r = median(raster.seconds) / pages,
           g = median(peer.seconds) / pages;
    double vb = median(vec.bytes) / pages, rb = median(raster.bytes) / pages,
           gb = median(peer.bytes) / pages;
    std::printf("vector %2d pages  ours %6.3f s/page %9.0f bytes/page   raster %6.3f s/page %9.0f "
                "bytes/page   gs pxlmono %6.3f s/page %9.0f bytes/page   vector/raster time %.2f "
                "bytes %.2f   vector/gs time %.2f bytes %.2f\n",
                pages, v, vb, r, rb, g, gb, v / r, vb / rb, v / g, vb / gb);
}

void printLoad(const char* when) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, and the lower limit of 1 then still leaves one
    // run to compute medians from.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // A benchmark at build/bench/print_bench looks for the programs in build/bin. canonical needs
    // an existing path, so the benchmark has to be started by its path and not by a bare name
    // found through PATH.
    g_bin = fs::canonical(fs::path(argv[0])).parent_path().parent_path() / "bin";
    char tmpl[] = "/tmp/orvia-print-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    g_work = mkdtemp(tmpl);
    fs::create_directories(g_work / "sysroot");
    // The environment variable passes the private root to the orvprint processes, and setSysroot
    // applies it to this process, which installs the printer and reads the job log. Both must come
    // before install().
    setenv("ORVIA_SYSROOT", (g_work / "sysroot").c_str(), 1);
    orvia::base::setSysroot(g_work / "sysroot");
    install();

    // Text: the same lines in Courier 10 point, 12 points apart, half an inch in.
    {
        std::ofstream text(g_work / "text.txt", std::ios::binary);
        std::ofstream ps(g_work / "text.ps");
        ps << "%!PS\n/Courier findfont 10 scalefont setfont\n";
        for (int p = 0; p < kTextPages; ++p) {
            for (int n = 0; n < kLinesPerPage; ++n) {
                text << line(p, n) << "\n";
                // PostScript counts upwards from the bottom of an 842-point page: the first
                // baseline lies at 842 - 36 - 10 = 796 and the sixtieth at 796 - 708 = 88.
                ps << "36 " << (842 - 36 - 10 - 12 * n) << " moveto (" << line(p, n) << ") show\n";
            }
            ps << "showpage\n";
        }
    }
    // Mixed: 30 lines of text, a grey picture stretched four times and shapes on each page, as
    // orvprint --mixed draws them, and the same page in PostScript for Ghostscript.
    {
        std::ofstream text(g_work / "mixed.txt", std::ios::binary);
        std::ofstream ps(g_work / "mixed.ps");
        ps << "%!PS\n/Courier findfont 10 scalefont setfont\n";
        // The picture comes from orvprint's own code, so both sides draw the same pixels.
        const std::vector<std::uint8_t> picture = orvia::orvprint::mixedImage();
        std::string hex;
        static const char* digits = "0123456789abcdef";
        // Each byte becomes two hex digits, high half first, so 167 is written as a7. A line break
        // after 40 bytes keeps the lines at 80 characters, and the decoding filter skips it.
        for (std::size_t i = 0; i < picture.size(); ++i) {
            hex.push_back(digits[picture[i] >> 4]);
            hex.push_back(digits[picture[i] & 15]);
            if (i % 40 == 39)
                hex.push_back('\n');
        }
        const int iw = orvia::orvprint::kMixedImageWidth, ih = orvia::orvprint::kMixedImageHeight;
        for (int p = 0; p < kTextPages; ++p) {
            for (int n = 0; n < 30; ++n) {
                text << line(p, n) << "\n";
                ps << "36 " << (842 - 36 - 10 - 12 * n) << " moveto (" << line(p, n) << ") show\n";
            }
            // The negative height in the image matrix puts the first row of the picture at the
            // top. The closing > ends the hex data, so that the interpreter goes on with grestore
            // instead of reading it as pixels.
            ps << "gsave 36 260 translate 240 168 scale " << iw << " " << ih << " 8 [" << iw
               << " 0 0 -" << ih << " 0 " << ih << "] currentfile /ASCIIHexDecode filter image\n"
               << hex << ">\ngrestore\n";
            ps << "0.72 setlinewidth 36 170 144 72 rectstroke\n"
               << "gsave 288 206 translate 2 1 scale newpath 0 0 36 0 360 arc closepath grestore "
                  "gsave 0.5 setgray fill grestore stroke\n"
               << "newpath";
            // Each step turns by 144 degrees, so joining the five points gives a star around (468,
            // 206). The first point is (468, 242) at the top, because the sine is subtracted to
            // suit an axis that points upwards.
            for (int k = 0; k < 5; ++k) {
                double a = -M_PI / 2 + k * 4 * M_PI / 5;
                ps << " " << 468 + 36 * std::cos(a) << " " << 206 - 36 * std::sin(a)
                   << (k ? " lineto" : " moveto");
            }
            ps << " closepath gsave 0.5 setgray fill grestore stroke\n";
            for (int k = 0; k < 10; ++k) {
                ps << "36 " << 152 - 3.6 * k << " moveto 540 " << 152 - 3.6 * k
                   << " lineto stroke\n";
            }
            ps << "showpage\n";
        }
    }
    // Photo: a smooth picture with detail, Floyd-Steinberg dithered to 1 bit by netpbm.
    {
        // At 600 dpi this is about 7.83 by 11.17 inches, and the width matches the one given to
        // pnmtops below, so no pixel needs noticeable scaling.
        const int w = 4700, h = 6700;
        std::ofstream pgm(g_work / "photo.pgm", std::ios::binary);
        pgm << "P5\n" << w << " " << h << "\n255\n";
        // The fixed seed gives the same noise in every run, so job sizes remain comparable.
        std::mt19937 rng(3);
        std::string row(std::size_t(w), '\0');
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double v = 128 + 90 * std::sin(x / 310.0) * std::cos(y / 270.0) +
                           30 * std::sin((x + y) / 37.0);
                // The waves reach from 8 to 248 and the noise adds -8 to 8, so the sum can touch
                // 256. Without the limit that value would wrap around to black.
                row[std::size_t(x)] = char(std::clamp(int(v) + int(rng() % 17) - 8, 0, 255));
            }
            pgm.write(row.data(), w);
        }
    }
    // The file names are passed as $0 and $1 after the script, so the shell never parses the paths
    // as commands. The seed makes the dithering repeatable.
    if (run({"/bin/sh", "-c", "pamditherbw -floyd -randomseed=1 \"$0\" | pamtopnm > \"$1\"",
             (g_work / "photo.pgm").string(), (g_work / "photo1.pbm").string()})
            .exitCode != 0)
        fail("pamditherbw failed");
    {
        // Several PBM images may follow one another in a file, so writing the same page five times
        // makes the five-page document.
        std::ifstream one(g_work / "photo1.pbm", std::ios::binary);
        std::string page((std::istreambuf_iterator<char>(one)), {});
        std::ofstream all(g_work / "photo.pbm", std::ios::binary);
        for (int p = 0; p < kPhotoPages; ++p)
            all << page;
    }
    if (run({"/bin/sh", "-c", "pnmtops -noturn -nocenter -imagewidth 7.83 -dpi 600 \"$0\" > \"$1\"",
             (g_work / "photo.pbm").string(), (g_work / "photo.ps").string()})
            .exitCode != 0)
        fail("pnmtops failed");
    std::error_code ec;
    // The gray picture takes over 31 million bytes and is not used again after the dithering.
    fs::remove(g_work / "photo.pgm", ec);

    // Checked before the first timed run, so a missing program does not end the benchmark after
    // some routes were already measured.
    if (access("/usr/bin/foo2zjs", X_OK) != 0)
        fail("foo2zjs is missing (Debian's printer-driver-foo2zjs)");
    printLoad("before");
    Series usText, gsText, zjsText, usPhoto, gsPhoto, zjsPhoto, usVector, gsVector, usMixed,
        usMixedVector, gsMixed, zjsMixed, gsMixedVector;
    // Each repetition runs every route once, so a slow phase of the machine affects them alike.
    // Our document names carry the repetition number for waitPrinted, while the peers can reuse
    // their names because their output files are deleted after each run.
    for (int r = 0; r < repetitions; ++r) {
        const std::string n = std::to_string(r);
        usText.add(ours("text", g_work / "text.txt", "text" + n));
        gsText.add(ghostscript(g_work / "text.ps", "text", kTextPages));
        zjsText.add(ghostscriptFoo2zjs(g_work / "text.ps", "text"));
        usVector.add(ours("text", g_work / "text.txt", "vector" + n, true));
        gsVector.add(ghostscriptVector(g_work / "text.ps", "vector"));
        usPhoto.add(ours("pbm", g_work / "photo.pbm", "photo" + n));
        gsPhoto.add(ghostscript(g_work / "photo.ps", "photo", kPhotoPages));
        zjsPhoto.add(ghostscriptFoo2zjs(g_work / "photo.ps", "photo"));
        usMixed.add(ours("mixed", g_work / "mixed.txt", "mixed" + n));
        usMixedVector.add(ours("mixed", g_work / "mixed.txt", "mixedvec" + n, true));
        gsMixed.add(ghostscript(g_work / "mixed.ps", "mixed", kTextPages));
        zjsMixed.add(ghostscriptFoo2zjs(g_work / "mixed.ps", "mixed"));
        gsMixedVector.add(ghostscriptVector(g_work / "mixed.ps", "mixedvec"));
    }
    printLoad("after");
    std::printf("medians of %d interleaved runs\n", repetitions);
    report("text", kTextPages, usText, gsText, zjsText);
    report("photo", kPhotoPages, usPhoto, gsPhoto, zjsPhoto);
    // The plain text series serves twice, as our result against the peers above and as the raster
    // side of this comparison.
    reportVector(kTextPages, usVector, usText, gsVector);
    report("mixed", kTextPages, usMixed, gsMixed, zjsMixed);
    std::printf("mixed (text, picture, shapes) on the device surface:\n");
    reportVector(kTextPages, usMixedVector, usMixed, gsMixedVector);
    // The spooler works with files below the working folder, so it is stopped before the folder is
    // removed.
    orvia::spool::stopSpooler();
    fs::remove_all(g_work, ec);
    return 0;
}
