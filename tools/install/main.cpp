// orvia-install: records the program folder it runs from as the suite's installation in the
// sysroot, with the simulated device's printer (see suite_install.h).
#include "tools/install/suite_install.h"

#include "platform/base/sysroot.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// The exit status tells the caller which case it was: 0 when help was asked for, 2 for a bad
// command line, against the 1 that main returns when the installation itself fails.
int usage(bool asked) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: orvia-install [--device NAME] [--serial TEXT]\n"
                 "Records the program folder this program runs from as the suite's installation\n"
                 "in the sysroot ($ORVIA_SYSROOT): the install folder and its programs, the\n"
                 "printer driver, the printer %s on the simulated device that\n"
                 "`devsim --usb NAME --serial TEXT` plugs in (default orvia-sim, A1B2C3D4E5F6)\n"
                 "and the scanner source. Safe to run again.\n",
                 orvia::install::printerName());
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    orvia::install::SimulatedDevice device;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            // An option given last without its value fails the i + 1 < argc test and ends in the
            // usage error, so ++i never steps past the arguments.
            return usage(true);
        } else if (a == "--device" && i + 1 < argc) {
            device.device = argv[++i];
        } else if (a == "--serial" && i + 1 < argc) {
            device.serial = argv[++i];
        } else {
            return usage(false);
        }
    }
    std::error_code ec;
    // The kernel's link names the real executable, so a start through PATH or a symlink still
    // gives the folder that holds the programs.
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "orvia-install: cannot find its own folder\n");
        return 1;
    }
    folder = folder.parent_path();
    std::vector<std::string> done;
    std::string problem;
    bool ok = orvia::install::installSuite(folder, device, &done, &problem);
    std::printf("sysroot %s\n", orvia::base::sysroot().c_str());
    // Printed before ok is looked at: after a failure these are the steps already recorded, which
    // installSuite does not undo.
    for (const auto& d : done) {
        std::printf("  installed: %s\n", d.c_str());
    }
    if (!ok) {
        std::fprintf(stderr, "orvia-install: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
