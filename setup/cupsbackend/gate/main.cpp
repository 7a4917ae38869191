// orviacups-backend: the backend of the suite's queues (device URI orvia:/PRINTER?sysroot=DIR)
// as the CUPS server runs it. orvia-cups-install puts it into the server's backend folder as
// "orvia", root's and of mode 0700, so the server starts it as root: that is the only way to a
// sysroot of any user's. It opens the job's document, becomes the sysroot's owner with that
// account's rights only, and then runs the sysroot's own backend program, orviacups, in its
// place (same process: the server's cancel reaches it), the document on its standard input.
//
//     orviacups-backend                                    names its scheme for lpinfo
//     orviacups-backend job user title copies options [file]
#include "setup/cupsbackend/backend_start.h"
#include "setup/cupsbackend/gate/sysroot_owner.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cups/backend.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using orvia::cupsbackend::say;

int usage(bool asked) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: orviacups-backend job-id user title copies options [file]\n"
                 "The CUPS backend of the suite's queues (device URI orvia:/PRINTER?sysroot=DIR),\n"
                 "run by the CUPS server as root: it hands the job to DIR/program/orviacups with\n"
                 "the rights of the owner of DIR only. Without arguments it names its scheme\n"
                 "for lpinfo.\n");
    return asked ? 0 : 2;
}

// The server's environment for the job, as the owner's: the account's own home and names, the
// sysroot; the server's temporary folder is not the owner's.
std::vector<std::string> ownersEnvironment(const orvia::cupsbackend::SysrootOwner& owner) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (name != "HOME" && name != "USER" && name != "LOGNAME" && name != "TMPDIR" &&
            name != "ORVIA_SYSROOT") {
            env.push_back(entry);
        }
    }
    env.push_back("HOME=" + owner.home);
    env.push_back("USER=" + owner.name);
    env.push_back("LOGNAME=" + owner.name);
    env.push_back("ORVIA_SYSROOT=" + owner.path);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) {
        out.push_back(t.data());
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        std::printf("direct orvia \"Unknown\" \"Printers of the Orvia suite\"\n");
        return CUPS_BACKEND_OK;
    }
    // What is wrong with the queue itself stops it, with the reason, until an administrator
    // mends it; every job would fail the same way.
    int exitCode = 0;
    auto queue = orvia::cupsbackend::jobQueue(argc, argv, &usage, exitCode);
    if (!queue) {
        return exitCode;
    }
    std::string why;
    auto owner = orvia::cupsbackend::openSysroot(queue->sysroot, &why);
    if (!owner) {
        say("ERROR: " + why);
        return CUPS_BACKEND_STOP;
    }
    // The server's copy of the document is open to the server alone: opened now, it reaches
    // the owner's program as its standard input.
    if (argc == 7) {
        int document = open(argv[6], O_RDONLY | O_CLOEXEC);
        if (document < 0 || dup2(document, 0) != 0) {
            say("ERROR: The job's document could not be read");
            return CUPS_BACKEND_FAILED;
        }
        close(document);
    }
    if (!orvia::cupsbackend::becomeOwner(*owner, &why)) {
        say("ERROR: " + why);
        return CUPS_BACKEND_STOP;
    }
    std::vector<std::string> args = {owner->path + "/program/orviacups"};
    args.insert(args.end(), argv + 1, argv + 6);
    std::vector<std::string> env = ownersEnvironment(*owner);
    auto argp = pointers(args);
    auto envp = pointers(env);
    // By path: the owner's own rights resolve it, and a sysroot of root's was found closed to
    // everybody else all the way.
    execve(args[0].c_str(), argp.data(), envp.data());
    say("ERROR: The suite's backend " + args[0] + " cannot run: " + std::strerror(errno));
    return CUPS_BACKEND_STOP;
}
