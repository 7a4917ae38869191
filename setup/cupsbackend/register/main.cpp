// orvia-cups-install: registers the suite's CUPS backend with the host's CUPS server and makes
// the queue of a printer of a sysroot; --remove takes the sysroot's queues away again, and the
// backend once no queue of the suite is left on the server.
//
// The backend goes into the server's backend folder (ServerBin/backend, the folder CUPS_SERVERBIN
// names, else /usr/lib/cups/backend) under the scheme's name, "orvia": a copy of
// orviacups-backend, root's and of mode 0700, which the server runs as root (any other mode it
// runs as its own account, which cannot reach a user's sysroot). That backend becomes the
// sysroot's owner before it touches the sysroot; this command touches nothing in it.
#include "setup/setupkit/cups_queue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The printer the suite's installer adds on the simulated device.
constexpr const char* kDefaultPrinter = "OrvalisUSB";
constexpr const char* kScheme = "orvia";

int usage(bool asked) {
    std::fprintf(
        asked ? stdout : stderr,
        "usage: orvia-cups-install [--remove] [--sysroot DIR] [--printer NAME]\n"
        "Run as root. Registers the suite's CUPS backend with the CUPS server (CUPS_SERVER,\n"
        "else the client configuration) and makes the queue of the printer NAME (default %s)\n"
        "of the sysroot DIR (default $ORVIA_SYSROOT): its jobs print through the suite's driver\n"
        "with the rights of the owner of DIR only. The backend is copied into the server's\n"
        "backend folder ($CUPS_SERVERBIN/backend, else /usr/lib/cups/backend) as \"%s\".\n"
        "--remove removes the sysroot's queues, and the backend once no queue of the suite\n"
        "is left. Safe to run again.\n",
        kDefaultPrinter, kScheme);
    return asked ? 0 : 2;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "orvia-cups-install: %s\n", text.c_str());
    return 1;
}

fs::path backendFolder() {
    const char* bin = std::getenv("CUPS_SERVERBIN");
    return fs::path(bin && *bin ? bin : "/usr/lib/cups") / "backend";
}

// `to` becomes a copy of `from`, root's (when this runs as root) and private to its owner, put
// in place whole so the server never runs half a program.
bool placeBackend(const fs::path& from, const fs::path& to, std::string* why) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *why = "cannot read " + from.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string temporary = (to.parent_path() / ".orvia-XXXXXX").string();
    int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        *why = "cannot write in " + to.parent_path().string() + ": " + std::strerror(errno) +
               (errno == EACCES && geteuid() != 0 ? " (run it as root)" : "");
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    ssize_t n;
    while (ok && (n = read(in, buffer, sizeof buffer)) > 0) {
        ok = write(out, buffer, std::size_t(n)) == n;
    }
    ok = ok && n == 0 && fchmod(out, 0700) == 0 && (geteuid() != 0 || fchown(out, 0, 0) == 0) &&
         fsync(out) == 0;
    close(in);
    ok = close(out) == 0 && ok && rename(temporary.c_str(), to.c_str()) == 0;
    if (!ok) {
        *why = "cannot place the backend at " + to.string() + ": " + std::strerror(errno);
        unlink(temporary.c_str());
    }
    return ok;
}

int install(const std::string& sysroot, const std::string& printer) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(sysroot) / "program" / "orviacups", ec)) {
        return fail("no installed suite in " + sysroot + " (its program folder has no orviacups)");
    }
    fs::path own = fs::read_symlink("/proc/self/exe", ec).parent_path();
    fs::path folder = backendFolder();
    if (!fs::is_directory(folder, ec)) {
        return fail("the CUPS server's backend folder " + folder.string() + " is missing");
    }
    std::string why;
    if (!placeBackend(own / "orviacups-backend", folder / kScheme, &why)) {
        return fail(why);
    }
    std::printf("backend %s\n", (folder / kScheme).c_str());
    std::string queue;
    switch (orvia::setupkit::ensureCupsQueue({printer, sysroot}, &queue, &why)) {
    case orvia::setupkit::QueueResult::NoServer:
        return fail("no CUPS server answers");
    case orvia::setupkit::QueueResult::Failed:
        return fail("the CUPS server refused the queue of " + printer + ": " + why);
    default:
        std::printf("queue %s for the printer %s of %s\n", queue.c_str(), printer.c_str(),
                    sysroot.c_str());
        return 0;
    }
}

int remove(const std::string& sysroot) {
    auto removed = orvia::setupkit::removeSysrootQueues(sysroot);
    if (!removed) {
        return fail("the CUPS server did not answer or refused to remove the queues of " + sysroot);
    }
    std::printf("removed %d queue(s) of %s\n", *removed, sysroot.c_str());
    auto others = orvia::setupkit::anySuiteQueue();
    if (!others) {
        return fail("the CUPS server did not answer");
    }
    fs::path backend = backendFolder() / kScheme;
    if (*others) {
        std::printf("kept the backend %s: queues of other sysroots use it\n", backend.c_str());
        return 0;
    }
    if (unlink(backend.c_str()) != 0 && errno != ENOENT) {
        return fail("cannot remove " + backend.string() + ": " + std::strerror(errno));
    }
    std::printf("removed the backend %s\n", backend.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool removing = false;
    const char* env = std::getenv("ORVIA_SYSROOT");
    std::string sysroot = env ? env : "";
    std::string printer = kDefaultPrinter;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            return usage(true);
        } else if (a == "--remove") {
            removing = true;
        } else if (a == "--sysroot" && i + 1 < argc) {
            sysroot = argv[++i];
        } else if (a == "--printer" && i + 1 < argc) {
            printer = argv[++i];
        } else {
            return usage(false);
        }
    }
    if (sysroot.empty() || printer.empty()) {
        return usage(false);
    }
    // The sysroot as the suite's programs name it in the queue's device URI.
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::absolute(sysroot, ec), ec);
    if (ec) {
        return fail("the sysroot " + sysroot + " cannot be resolved");
    }
    return removing ? remove(root.string()) : install(root.string(), printer);
}
