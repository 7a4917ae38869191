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
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iostream>
#include <pwd.h>
#include <sys/stat.h>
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

// The job's document (the file, else standard input) copied into a private temporary file that
// belongs to `owner`: read while the backend still has the scheduler's rights.
std::string spoolDocument(const char* file, uid_t owner, gid_t group) {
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
    if (ok && geteuid() == 0 && owner != 0) {
        ok = fchown(fd, owner, group) == 0;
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

// A backend the scheduler starts as root works as the user whose sysroot the queue names: the
// spooler it starts and the files it writes are that user's.
bool runAsSysrootOwner(const std::string& sysroot) {
    struct stat st {};
    if (stat(sysroot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    if (geteuid() != 0 || st.st_uid == 0) {
        return true;
    }
    if (struct passwd* pw = getpwuid(st.st_uid)) {
        initgroups(pw->pw_name, st.st_gid);
        setenv("HOME", pw->pw_dir, 1);
        setenv("USER", pw->pw_name, 1);
    } else {
        setgroups(0, nullptr);
    }
    return setgid(st.st_gid) == 0 && setuid(st.st_uid) == 0 && geteuid() == st.st_uid;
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
    struct stat root {};
    if (stat(queue->sysroot.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) {
        say("ERROR: The printer's sysroot is missing");
        return kBackendFailed;
    }
    std::string document = spoolDocument(argc == 7 ? argv[6] : nullptr, root.st_uid, root.st_gid);
    if (document.empty()) {
        say("ERROR: The job's document could not be read");
        return kBackendFailed;
    }
    struct Cleanup {
        std::string path;
        ~Cleanup() { unlink(path.c_str()); }
    } cleanup{document};
    if (!runAsSysrootOwner(queue->sysroot)) {
        say("ERROR: The printer's sysroot cannot be reached as its owner");
        return kBackendFailed;
    }
    setenv("ORVIA_SYSROOT", queue->sysroot.c_str(), 1);
    orvia::base::setSysroot(queue->sysroot);
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::signal(SIGTERM, onTerm);
    std::signal(SIGPIPE, SIG_IGN);

    if (!orvia::cupsbackend::looksLikePdf(document)) {
        say("ERROR: The queue takes PDF documents only");
        return kBackendFailed;
    }
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    say("INFO: Drawing the pages through the printer's driver");
    auto cancelled = [] { return g_cancelled.load(); };
    auto printed = orvia::cupsbackend::printPdf(document, queue->printer, argv[3],
                                                std::atoi(argv[4]), cancelled);
    if (!printed.error.empty()) {
        say("ERROR: " + printed.error);
        return g_cancelled ? kBackendCancel : kBackendFailed;
    }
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
