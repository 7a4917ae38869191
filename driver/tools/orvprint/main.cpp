// orvprint: prints a PBM file (one page per image), a text file or a test page through a
// printer of the sysroot, with devmode settings from the command line.
#include "driver/tools/orvprint/print_job.h"

#include "platform/window/application.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using namespace orvia::orvprint;

namespace {

// The usage on standard output for --help (exit 0), on standard error for a wrong call (2).
int usage(bool asked = false) {
    std::fprintf(
        asked ? stdout : stderr,
        "usage: orvprint --printer NAME (--pbm FILE | --text FILE | --mixed FILE | --test-page)\n"
        "  [--output FILE] [--document NAME] [--landscape] [--copies N] [--collate]\n"
        "  [--paper ID] [--quality 1-4] [--resolution DPI] [--duplex 1-3] [--vector]\n"
        "  [--pages-per-sheet 2|4|6|8|9|16 | --booklet | --poster 2|3|4] [--reverse]\n"
        "  [--watermark TEXT] [--overlay NAME | --make-overlay NAME] [--toner-save]\n"
        "  [--job-name TEXT] [--user-name TEXT] [--department ID]\n"
        "--booklet prints two pages a side in booklet order on both sides of the sheets\n"
        "(turned on the short edge); --poster N enlarges each page over N x N sheets;\n"
        "--watermark draws TEXT across the middle of every page; --make-overlay saves the\n"
        "first page as the overlay NAME and prints nothing; --overlay draws the overlay\n"
        "NAME behind every page.\n"
        "Without --output the job goes to the printer's port; orvprint waits until the\n"
        "device has it and says when the device does not answer (the job is then held).\n");
    return asked ? 0 : 2;
}

// The pages-per-sheet counts the player lays out.
bool pagesPerSheet(const std::string& text, int& n) {
    for (int allowed : {1, 2, 4, 6, 8, 9, 16}) {
        if (text == std::to_string(allowed)) {
            n = allowed;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // A program without windows: the driver's messages (a missing driver file, a failed job) go
    // to the error stream instead of waiting in a box nobody may see. The toolkit's application
    // is made only if the page needs it (fonts), and then draws offscreen.
    orvia::window::setWithoutWindows(true);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Options o;
    std::string pbm, text, mixed;
    bool testPage = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            return usage(true);
        } else if (a == "--test-page") {
            testPage = true;
        } else if (a == "--landscape") {
            o.orientation = 2;
        } else if (a == "--collate") {
            o.collate = true;
        } else if (a == "--vector") {
            o.raster = false;
        } else if (a == "--toner-save") {
            o.tonerSave = true;
        } else if (a == "--reverse") {
            o.reverse = true;
        } else if (a == "--booklet") {
            o.booklet = true;
        } else if (!(v = value())) {
            return usage();
        } else if (a == "--printer") {
            o.printer = v;
        } else if (a == "--pbm") {
            pbm = v;
        } else if (a == "--text") {
            text = v;
        } else if (a == "--mixed") {
            mixed = v;
        } else if (a == "--output") {
            o.output = v;
        } else if (a == "--document") {
            o.document = v;
        } else if (a == "--copies") {
            o.copies = std::atoi(v);
        } else if (a == "--paper") {
            o.paper = std::atoi(v);
        } else if (a == "--quality") {
            o.quality = std::atoi(v);
        } else if (a == "--resolution") {
            o.resolution = std::atoi(v);
        } else if (a == "--duplex") {
            o.duplex = std::atoi(v);
        } else if (a == "--pages-per-sheet") {
            if (!pagesPerSheet(v, o.pagesPerSheet)) {
                return usage();
            }
        } else if (a == "--poster") {
            const std::string n = v;
            if (n != "2" && n != "3" && n != "4") {
                return usage();
            }
            o.poster = std::atoi(v);
        } else if ((a == "--watermark" || a == "--overlay" || a == "--make-overlay") && !*v) {
            return usage(); // an empty text or name would choose nothing
        } else if (a == "--watermark") {
            o.watermark = v;
        } else if (a == "--overlay") {
            o.overlay = v;
        } else if (a == "--make-overlay") {
            o.makeOverlay = v;
        } else if (a == "--job-name") {
            o.jobName = v;
        } else if (a == "--user-name") {
            o.userName = v;
        } else if (a == "--department") {
            o.department = v;
        } else {
            return usage();
        }
    }
    if (o.printer.empty() || (pbm.empty() + text.empty() + mixed.empty() + !testPage) != 3) {
        return usage();
    }
    // One layout, and an overlay is either made or printed.
    if ((o.pagesPerSheet > 1) + o.booklet + (o.poster > 1) > 1 ||
        (!o.overlay.empty() && !o.makeOverlay.empty())) {
        return usage();
    }
    if (!pbm.empty()) {
        // The whole file is checked before the job starts; then each page is read as it prints.
        std::string error;
        int pages = countPbmPages(pbm, &error);
        if (pages == 0) {
            std::fprintf(stderr, "orvprint: %s: %s\n", pbm.c_str(), error.c_str());
            return 1;
        }
        PbmReader reader(pbm);
        ImageSource source;
        source.begin = [&](int, int& width, int& height) {
            return reader.header(width, height, &error);
        };
        source.rows = [&](std::uint8_t* out, std::size_t stride, int count) {
            return reader.rows(out, stride, count, &error);
        };
        return printImages(o, pages, source);
    }
    if (!text.empty()) {
        std::ifstream in(text, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "orvprint: cannot read %s\n", text.c_str());
            return 1;
        }
        return printText(o, std::string((std::istreambuf_iterator<char>(in)), {}));
    }
    if (!mixed.empty()) {
        std::ifstream in(mixed, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "orvprint: cannot read %s\n", mixed.c_str());
            return 1;
        }
        return printMixed(o, std::string((std::istreambuf_iterator<char>(in)), {}));
    }
    return printTestPage(o);
}
