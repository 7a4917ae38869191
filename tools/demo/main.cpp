// Runs the suite in its sysroot and tells what is installed there. It grows with each
// program that lands.
#include "platform/base/sysroot.h"

#include <cstdio>
#include <filesystem>

int main() {
    namespace fs = std::filesystem;
    const fs::path& root = orvia::base::sysroot();
    std::printf("sysroot: %s\n", root.c_str());
    std::printf("programs in %s:\n", orvia::base::programDirectory().c_str());
    bool any = false;
    for (const auto& entry : fs::directory_iterator(orvia::base::programDirectory())) {
        std::printf("  %s\n", entry.path().filename().c_str());
        any = true;
    }
    if (!any) {
        std::printf("  (none installed yet)\n");
    }
    return 0;
}
