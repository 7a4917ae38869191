// orviacups: the CUPS backend of the suite's queues (device URI orvia:/<printer>?sysroot=...).
//
//     orviacups                                    lists the scheme for lpinfo
//     orviacups job user title copies options [file]
//
// The job's document (the file, else standard input) must be a PDF; it is drawn page by page
// through the suite's printer named by DEVICE_URI, in the sysroot the URI names, and the backend
// waits for the suite's spooler to finish that job. SIGTERM (a cancelled CUPS job) deletes it.
#include "platform/base/sysroot.h"
#include "setup/cupsbackend/device_uri.h"
#include "setup/cupsbackend/job_follow.h"
#include "setup/cupsbackend/pdf_pages.h"

#include <QGuiApplication>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace {

// Exit codes CUPS reads from a backend.
constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;
constexpr int kBackendCancel = 5;

std::atomic<bool> g_cancelled{false};

void onTerm(int) {
    g_cancelled = true;
}

void say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// Standard input into a private temporary file.
std::string spoolStdin() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orviacups-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        return {};
    }
    char buffer[65536];
    ssize_t n;
    while ((n = read(0, buffer, sizeof buffer)) > 0) {
        if (write(fd, buffer, size_t(n)) != n) {
            close(fd);
            unlink(pattern.c_str());
            return {};
        }
    }
    close(fd);
    return pattern;
}

int usage(bool asked) {
    std::fprintf(
        asked ? stdout : stderr,
        "usage: orviacups job-id user title copies options [file]\n"
        "The CUPS backend of the suite's queues (device URI orvia:/PRINTER?sysroot=DIR):\n"
        "draws the job's PDF through the suite's printer and waits for its spooler's job.\n"
        "Without arguments it names its scheme for lpinfo.\n");
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        return usage(true);
    }
    if (argc == 2 && std::string(argv[1]).rfind("--", 0) == 0) {
        return usage(false);
    }
    if (argc == 1) {
        std::printf("direct orvia \"Unknown\" \"Printers of the Orvia suite\"\n");
        return kBackendOk;
    }
    if (argc < 6 || argc > 7) {
        usage(false);
        return kBackendFailed;
    }
    const char* uri = std::getenv("DEVICE_URI");
    auto queue = orvia::cupsbackend::parseDeviceUri(uri ? uri : "");
    if (!queue) {
        say("ERROR: The device URI does not name a printer of the suite");
        return kBackendFailed;
    }
    setenv("ORVIA_SYSROOT", queue->sysroot.c_str(), 1);
    orvia::base::setSysroot(queue->sysroot);
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::signal(SIGTERM, onTerm);
    std::signal(SIGPIPE, SIG_IGN);

    std::string document = argc == 7 ? argv[6] : spoolStdin();
    bool temporary = argc != 7;
    if (document.empty()) {
        say("ERROR: The job's document could not be read");
        return kBackendFailed;
    }
    struct Cleanup {
        std::string path;
        bool remove;
        ~Cleanup() {
            if (remove) {
                unlink(path.c_str());
            }
        }
    } cleanup{document, temporary};
    if (!orvia::cupsbackend::looksLikePdf(document)) {
        say("ERROR: The queue takes PDF documents only");
        return kBackendFailed;
    }
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    say("STATE: +connecting-to-device");
    auto cancelled = [] { return g_cancelled.load(); };
    auto printed = orvia::cupsbackend::printPdf(document, queue->printer, argv[3],
                                                std::atoi(argv[4]), cancelled);
    if (!printed.error.empty()) {
        say("ERROR: " + printed.error);
        return g_cancelled ? kBackendCancel : kBackendFailed;
    }
    say("STATE: -connecting-to-device");
    say("INFO: Sent " + std::to_string(printed.pages) + " pages to the suite's spooler");
    auto outcome = orvia::cupsbackend::followJob(queue->printer, printed.job, say, cancelled);
    switch (outcome.end) {
    case orvia::cupsbackend::JobEnd::Printed:
        say("INFO: Printed");
        return kBackendOk;
    case orvia::cupsbackend::JobEnd::Cancelled:
        return kBackendCancel;
    default:
        say("ERROR: " + outcome.detail);
        return kBackendFailed;
    }
}
