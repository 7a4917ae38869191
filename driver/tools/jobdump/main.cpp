// jobdump: splits a printer job file into its parts: exit sequences, PJL lines, command records
// and pages, and writes every JBIG image of it as a BIE file (<prefix>-<page>-<n>.bie; rows sent
// uncompressed as <prefix>-<page>-<n>.raw), and lists the drawing tokens of device-surface pages
// (operator, attributes, size of embedded data) and the fonts the job downloaded, each
// TrueType font rebuilt as <prefix>-font-<n>.ttf.
#include "driver/tools/jobdump/font_rebuild.h"
#include "driver/tools/jobdump/job_reader.h"

#include "platform/base/usage.h"
#include <cstdio>
#include <fstream>
#include <iterator>

using namespace orvia::jobdump;

namespace {
constexpr const char* kUsage =
    "usage: jobdump JOBFILE [OUTPUT-PREFIX]\n"
    "Splits a printer job into its exit sequences, PJL lines, commands and pages, and writes\n"
    "every JBIG image of it as OUTPUT-PREFIX-<page>-<n>.bie.\n";
} // namespace

int main(int argc, char** argv) {
    // A status of 0 or more means the call was answered as a usage request and the program ends
    // with it; a negative one lets the work go on.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // Wrong arguments end with 2, while files that cannot be read or written and damaged streams
    // end with 1.
    if (argc < 2 || argc > 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "jobdump: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // An error in the stream is not reported until the end, so everything read before it is still
    // listed.
    JobStream js = readJobStream(bytes);
    std::printf("exit sequences: %d (first %s, last %s)\n", js.exitSequences,
                js.startsWithExit ? "yes" : "no", js.endsWithExit ? "yes" : "no");
    for (const auto& l : js.pjl) {
        std::printf("PJL: %s\n", l.c_str());
    }
    for (const auto& c : js.commands) {
        // These blocks carry picture data, which is reported with the pictures below.
        if (c.opcode == 'h') {
            continue;
        }
        std::printf("command %c:", c.opcode);
        for (auto v : c.params) {
            std::printf(" %u", v);
        }
        std::printf("\n");
    }
    for (const auto& e : js.escapes) {
        std::printf("escape: %s\n", e.c_str());
    }
    std::printf("pages: %d started, %d ended\n", js.pages, js.pagesEnded);
    // Counts through the whole job and does not restart on a page: two pages with one picture each
    // give <prefix>-1-0.bie and <prefix>-2-1.bie.
    int n = 0;
    for (const auto& p : js.pictures) {
        std::printf("page %d picture %d: %s, %u rows, %zu bytes\n", p.page, n,
                    p.raw ? "uncompressed" : "JBIG", p.rows, p.data.size());
        if (argc == 3) {
            std::string name = std::string(argv[2]) + "-" + std::to_string(p.page) + "-" +
                               std::to_string(n) + (p.raw ? ".raw" : ".bie");
            std::ofstream out(name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(p.data.data()), std::streamsize(p.data.size()));
            // Checked after the write, so this catches a file that could not be opened as well as
            // a write that failed at once.
            if (!out) {
                std::fprintf(stderr, "jobdump: cannot write %s\n", name.c_str());
                return 1;
            }
        }
        ++n;
    }
    for (const auto& op : js.ops) {
        std::printf("page %d %s", op.page, opName(op.code));
        for (const auto& a : op.attrs) {
            std::printf(" %u=", a.id);
            const auto& v = a.value;
            // Array values are shown by their length alone, in brackets; numbers are listed with
            // commas, as in 3=10,20.
            if (!v.array.empty()) {
                std::printf("[%zu]", v.array.size());
                continue;
            }
            for (std::size_t k = 0; k < v.numbers.size(); ++k) {
                std::printf(k ? ",%g" : "%g", v.numbers[k]);
            }
        }
        if (!op.data.empty()) {
            std::printf(" data %zu", op.data.size());
        }
        std::printf("\n");
    }
    std::string fontError;
    // Works on the operators read so far, even when the stream broke off with an error.
    auto fonts = downloadedFonts(js.ops, fontError);
    for (std::size_t k = 0; k < fonts.size(); ++k) {
        const auto& f = fonts[k];
        std::printf("font %zu \"%s\" (page %d): %s, %zu characters, removed %d times\n", k,
                    f.name.c_str(), f.page, f.outline ? "TrueType" : "bitmap", f.characters.size(),
                    f.removals);
        // Bitmap fonts have no sfnt and write no file. The number in the file name is the one
        // printed in the font's line, so numbers can be missing among the files.
        if (argc == 3 && !f.sfnt.empty()) {
            std::string name = std::string(argv[2]) + "-font-" + std::to_string(k) + ".ttf";
            std::ofstream out(name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(f.sfnt.data()), std::streamsize(f.sfnt.size()));
        }
    }
    // A font error is printed but leaves the exit status alone; only an error of the stream itself
    // makes it 1.
    if (!fontError.empty()) {
        std::printf("font error: %s\n", fontError.c_str());
    }
    if (js.imageOpen) {
        std::printf("stream ends inside an image\n");
    }
    if (!js.error.empty()) {
        std::printf("error: %s\n", js.error.c_str());
        return 1;
    }
    return 0;
}
