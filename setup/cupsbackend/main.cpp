// orviacups: the suite's backend program of its CUPS queues (device URI
// orvia:/<printer>?sysroot=...), run as the sysroot's owner by the backend the CUPS server
// starts (orviacups-backend, gate/), with the backend's arguments and environment.
//
//     orviacups job user title copies options [file]
//
// The job's document (the file, else standard input) must be a PDF; it is drawn page by page
// through the suite's printer named by DEVICE_URI, in the sysroot the URI names, and the backend
// waits for the suite's spooler to finish that job. SIGTERM (a cancelled CUPS job) deletes it.
#include "platform/base/sysroot.h"
#include "setup/cupsbackend/backend_start.h"
#include "setup/cupsbackend/job_follow.h"
#include "setup/cupsbackend/pdf_pages.h"

#include <QGuiApplication>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cups/backend.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_cancelled{false};

void onTerm(int) {
    g_cancelled = true;
}

using orvia::cupsbackend::say;

// The job's document (the file, else standard input) copied into a private temporary file.
std::string spoolDocument(const char* file) {
    int in = file ? open(file, O_RDONLY | O_CLOEXEC) : 0;
    if (in < 0) {
        return {};
    }
    std::string pattern;
    int fd = -1;
    const char* tmpdir = std::getenv("TMPDIR");
    for (const char* dir : {tmpdir, static_cast<const char*>("/tmp")}) {
        if (dir && *dir) {
            pattern = std::string(dir) + "/orviacups-XXXXXX";
            if ((fd = mkstemp(pattern.data())) >= 0) {
                break;
            }
        }
    }
    bool ok = fd >= 0;
    char buffer[65536];
    ssize_t n;
    while (ok && (n = read(in, buffer, sizeof buffer)) > 0) {
        ok = write(fd, buffer, size_t(n)) == n;
    }
    if (file) {
        close(in);
    }
    if (fd >= 0) {
        close(fd);
    }
    if (!ok && fd >= 0) {
        unlink(pattern.c_str());
    }
    return ok ? pattern : std::string();
}

std::string accountName(uid_t uid) {
    struct passwd* pw = getpwuid(uid);
    return pw ? pw->pw_name : std::to_string(uid);
}

int usage(bool asked) {
    std::fprintf(
        asked ? stdout : stderr,
        "usage: orviacups job-id user title copies options [file]\n"
        "The backend program of the suite's CUPS queues (device URI orvia:/PRINTER?sysroot=DIR),\n"
        "run as the owner of DIR by the backend the CUPS server starts: draws the job's PDF\n"
        "through the suite's printer and waits for its spooler's job.\n");
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto queue = orvia::cupsbackend::jobQueue(argc, argv, &usage, exitCode);
    if (!queue) {
        return exitCode;
    }
    // Only the sysroot's owner works in it: a backend started as anybody else (root included)
    // would write into another account's folder, or find nothing there.
    struct stat root {};
    if (stat(queue->sysroot.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) {
        say("ERROR: The printer's sysroot is missing");
        return CUPS_BACKEND_STOP;
    }
    if (root.st_uid != geteuid()) {
        say("ERROR: The backend runs as " + accountName(geteuid()) + ", not as " +
            accountName(root.st_uid) + ", the owner of the printer's sysroot");
        return CUPS_BACKEND_STOP;
    }
    std::string document = spoolDocument(argc == 7 ? argv[6] : nullptr);
    if (document.empty()) {
        say("ERROR: The job's document could not be read");
        return CUPS_BACKEND_FAILED;
    }
    struct Cleanup {
        std::string path;
        ~Cleanup() { unlink(path.c_str()); }
    } cleanup{document};
    setenv("ORVIA_SYSROOT", queue->sysroot.c_str(), 1);
    orvia::base::setSysroot(queue->sysroot);
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::signal(SIGTERM, onTerm);
    std::signal(SIGPIPE, SIG_IGN);

    // A document that can never print ends its job, instead of stopping the queue for a retry
    // that would fail the same way.
    if (!orvia::cupsbackend::looksLikePdf(document)) {
        say("ERROR: The queue takes PDF documents only");
        return CUPS_BACKEND_CANCEL;
    }
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    say("INFO: Drawing the pages through the printer's driver");
    auto cancelled = [] { return g_cancelled.load(); };
    auto printed = orvia::cupsbackend::printPdf(document, queue->printer, argv[3],
                                                std::atoi(argv[4]), cancelled);
    if (!printed.error.empty()) {
        say("ERROR: " + printed.error);
        return g_cancelled || printed.badDocument ? CUPS_BACKEND_CANCEL : CUPS_BACKEND_FAILED;
    }
    say("INFO: Sent " + std::to_string(printed.pages) + " pages to the suite's spooler");
    auto outcome = orvia::cupsbackend::followJob(queue->printer, printed.job, say, cancelled);
    switch (outcome.end) {
    case orvia::cupsbackend::JobEnd::Printed:
        say("INFO: Printed");
        return CUPS_BACKEND_OK;
    case orvia::cupsbackend::JobEnd::Cancelled:
        return CUPS_BACKEND_CANCEL;
    default:
        say("ERROR: " + outcome.detail);
        return CUPS_BACKEND_FAILED;
    }
}
