// Replay speed and peak memory: a 100-page job printed 2-up by the player from its recorded
// pages (50 sheets through the driver), next to the same 100 pages printed directly through a
// printer DC of the driver. Each route runs in a process of its own (this program started
// again), interleaved, several times (argument 1, default 3); the report gives the medians of
// input pages per second and of the route's largest resident set.
#include "driver/emfplay/player.h"
#include "driver/emfplay/tests/job_writer.h"

#include "platform/base/module.h"
#include "platform/base/profile.h"
#include "platform/base/sysroot.h"
#include "platform/gdi/gdi.h"
#include "platform/spool/job_log.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace emfplaytest;

namespace {

constexpr int kPages = 100;
constexpr int kDpi = 600;

fs::path binFolder() {
    // Goes up from the folder of the running program to its parent and from there into bin, so the
    // benchmark must stay in a folder beside bin.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

fs::path driverFolder() {
    return orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
}

// Fills the sysroot's driver folder and registers the driver before the printer that names it. The
// parent does this once; the route processes find the printer in the same sysroot.
void install() {
    const fs::path dir = driverFolder();
    fs::create_directories(dir);
    // Source name in bin, then name in the driver folder. One library gets another name there, and
    // replay() loads it by that second name.
    for (auto [from, to] : {std::pair{"librendercore64.so", "librendercore64.so"},
                            {"libdevmodefix64.so", "libdevmodefix.so"},
                            {"libbicodec.so", "libbicodec.so"},
                            {"libflipper.so", "libflipper.so"},
                            {"libtonemap.so", "libtonemap.so"}}) {
        std::error_code ec;
        // The error code keeps a failed link from throwing; nothing reports it here, so a library
        // that isn't there shows up only when a route runs.
        fs::create_symlink(binFolder() / from, dir / to, ec);
    }
    fs::copy_file(binFolder() / "mf4250.ndf", dir / "mf4250.ndf",
                  fs::copy_options::overwrite_existing);
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>("Orvia MF4250");
    d.pDriverPath = const_cast<LPSTR>("rendercore64.DLL");
    d.pDataFile = const_cast<LPSTR>("mf4250.ndf");
    d.pConfigFile = const_cast<LPSTR>("drventry64.DLL");
    d.pDefaultDataType = const_cast<LPSTR>("RAW");
    AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>("Office");
    i.pPortName = const_cast<LPSTR>("FILE:");
    i.pDriverName = d.pName;
    i.pDatatype = const_cast<LPSTR>("RAW");
    if (HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i))) {
        ClosePrinter(h);
    }
}

// A page with text-like bars and a box, in the page's device pixels.
std::vector<RECT> pageBoxes(int cx, int cy, int k) {
    std::vector<RECT> boxes;
    for (int line = 0; line < 40; ++line) {
        const int y = cy / 10 + line * cy * 2 / 100;
        boxes.push_back(
            RECT{cx / 10, y, cx / 10 + (cx * (50 + (line * 7 + k) % 30)) / 100, y + cy / 200});
    }
    boxes.push_back(RECT{cx / 10, cy * 9 / 10, cx * 9 / 10, cy * 9 / 10 + cy / 50});
    return boxes;
}

// Both routes start from these settings, so that they differ only in the way the pages reach the
// driver.
Devmode benchDevmode() {
    Devmode d = makeDevmode(kDpi);
    drv(d).priv.wGraphicsMode = 1;
    return d;
}

// Looks through the job log every 20 ms for at most ten minutes. The first entry with this name
// decides, so each run needs a document name of its own; main() puts the round's number in it.
bool waitPrinted(const std::string& doc) {
    const auto until = Clock::now() + std::chrono::minutes(10);
    while (Clock::now() < until) {
        for (const auto& e : orvia::spool::readJobLog()) {
            if (e.document == doc) {
                return e.outcome == "printed";
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// One route in this process; the seconds it took (the spooler's sending is not counted).
double direct(const fs::path& work, const std::string& doc) {
    Devmode d = benchDevmode();

    const std::string out = (work / (doc + ".prn")).string();
    // The clock covers creating and deleting the DC as well as the drawing. It is read again
    // before waitPrinted().
    const auto start = Clock::now();
    HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &drv(d).dm);
    DOCINFO di{sizeof(DOCINFO), doc.c_str(), out.c_str(), nullptr, 0};
    StartDoc(dc, &di);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // Without a pen the rectangles are pure fills, with no outline to draw.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const int cx = GetDeviceCaps(dc, HORZRES), cy = GetDeviceCaps(dc, VERTRES);
    for (int k = 1; k <= kPages; ++k) {
        StartPage(dc);
        for (const RECT& r : pageBoxes(cx, cy, k)) {
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
        }
        EndPage(dc);
    }
    // The DC's first pen and brush go back in before it is deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    EndDoc(dc);
    DeleteDC(dc);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    // A job that isn't logged as printed makes the whole measurement -1, which the parent takes as
    // a failed round.
    return waitPrinted(doc) ? s : -1;
}

// Writes the recorded job, names its output in the list file and then plays it. Everything up to
// the start of the clock is preparation and isn't measured.
double replay(const fs::path& work, const std::string& doc, DWORD job) {
    const std::string folder = work.string() + "/";
    Devmode d = benchDevmode();
    drv(d).priv.wLayout = 1;
    // Two pages on a side turn the 100 pages into 50 sides.
    drv(d).priv.wNupPages = 2;
    std::vector<JobPage> pages;
    for (int k = 1; k <= kPages; ++k) {
        pages.push_back(
            {k == 1 ? d : nullptr, {}, pageEmf(4800, 6800, kDpi, pageBoxes(4800, 6800, k))});
    }
    writeJob(folder, job, "Office", doc, pages);
    const std::string list = folder + "spool/OutFile.INI";
    char id[16];
    // The id is written as eight hexadecimal digits: round 0 has job 50001, which becomes
    // 0000C351.
    std::snprintf(id, sizeof id, "%08X", unsigned(job));
    WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "JobID_00000000", id, list.c_str());
    WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "Dest_00000000",
                              (work / (doc + ".prn")).string().c_str(), list.c_str());
    // A null value removes the key, so the list holds no source entry for this job.
    WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "Source_00000000", nullptr, list.c_str());
    // This is the name install() gave the library in the driver folder.
    HMODULE devmodefix = LoadLibrary((driverFolder() / "libdevmodefix.so").string().c_str());
    const std::vector<BYTE> model = readFile(driverFolder() / "mf4250.ndf");
    orvia::emfplay::JobRequest request{
        job, EMFJOB_FLAG_PRINT | EMFJOB_FLAG_DRIVERFILE | EMFJOB_FLAG_TOFILE, folder};
    const auto start = Clock::now();
    // Only 1 counts as success. The comparison comes first below, so a job that failed to play
    // isn't waited for.
    const int r = orvia::emfplay::playJob(devmodefix, model.data(), request);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    return r == 1 && waitPrinted(doc) ? s : -1;
}

struct Result {
    // Stays at -1 when the child leaves no result, which main() counts as failed.
    double seconds{-1};
    double peakMiB{0};
};

// Starts this program again for one route, waits for it and reads its time from a small file. The
// exit status isn't looked at; the time alone tells success from failure.
Result child(const std::string& route, int round) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string r = std::to_string(round);
    // The parent's process id, the route and the round together keep the files of different runs
    // apart.
    const fs::path secondsFile =
        fs::temp_directory_path() / ("emfplay-bench-" + std::to_string(getpid()) + "-" + route + r);
    pid_t pid = fork();
    if (pid == 0) {
        const char* argv[] = {self.c_str(), "--route",           route.c_str(),
                              r.c_str(),    secondsFile.c_str(), nullptr};
        execv(argv[0], const_cast<char**>(argv));
        // Reached only if execv failed. _exit ends the copy without running the parent's exit
        // handlers or flushing its buffers a second time.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // Gives the resource use of this one child, where getrusage would mix the children of all
    // rounds.
    wait4(pid, &status, 0, &usage);
    Result out;
    std::ifstream f(secondsFile);
    f >> out.seconds;
    fs::remove(secondsFile);
    // Linux counts ru_maxrss in KiB, so dividing by 1024 gives MiB.
    out.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return out;
}

// Sorts its own copy. With an even count the upper of the two middle values is taken: of four
// values, the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // The call made by child(): program name, --route, the route, the round and the result file
    // are five arguments. Any other call runs the whole benchmark.
    if (argc == 5 && std::string(argv[1]) == "--route") {
        const std::string route = argv[2];
        const int round = std::atoi(argv[3]);
        const fs::path work = orvia::base::sysroot() / ("work-" + route + std::to_string(round));
        fs::create_directories(work);
        const double s = route == "direct"
                             ? direct(work, "direct" + std::to_string(round))
                             : replay(work, "replay" + std::to_string(round), DWORD(50001 + round));
        // Written for a failure as well, so the parent can show the -1 in its message.
        std::ofstream(argv[4]) << s;
        return s < 0 ? 1 : 0;
    }
    // At least one round: text that is no number gives 0 from atoi and is raised to 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char tmpl[] = "/tmp/emfplay-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        return 1;
    }
    // Both settings are needed: the variable is inherited by the route processes, which don't call
    // setSysroot themselves, and the call below serves this process. It comes before install(),
    // which writes into the folder.
    setenv("ORVIA_SYSROOT", tmpl, 1);
    orvia::base::setSysroot(tmpl);
    install();
    std::vector<double> directRate, replayRate, directPeak, replayPeak;
    for (int i = 0; i < rounds; ++i) {
        const Result d = child("direct", i);
        const Result r = child("replay", i);
        // A round counts only if both routes worked, so the medians compare the same rounds and
        // the four lists stay equally long.
        if (d.seconds <= 0 || r.seconds <= 0) {
            std::fprintf(stderr, "round %d failed (direct %.2f s, replay %.2f s)\n", i, d.seconds,
                         r.seconds);
            continue;
        }
        directRate.push_back(kPages / d.seconds);
        replayRate.push_back(kPages / r.seconds);
        directPeak.push_back(d.peakMiB);
        replayPeak.push_back(r.peakMiB);
    }
    // Comes before the folder is removed, so that the spooler isn't still working in it.
    orvia::spool::stopSpooler();
    std::printf("%d pages at %d dpi, %zu rounds (medians)\n", kPages, kDpi, directRate.size());
    std::printf("direct, 1 page per sheet:  %7.2f pages/s  peak %7.1f MiB\n", median(directRate),
                median(directPeak));
    std::printf("replayed 2-up (50 sheets): %7.2f pages/s  peak %7.1f MiB\n", median(replayRate),
                median(replayPeak));
    // With no good round the medians are 0 and the ratios would divide by 0.
    if (!directRate.empty()) {
        std::printf("replay / direct: speed %.2f, peak memory %.2f\n",
                    median(replayRate) / median(directRate),
                    median(replayPeak) / median(directPeak));
    }
    fs::remove_all(tmpl);
    return directRate.empty() ? 1 : 0;
}
