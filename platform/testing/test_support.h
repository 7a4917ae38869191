// Helpers for tests: private sysroots, built programs, free loopback ports.
#pragma once

#include <filesystem>
#include <string>

namespace orvia::testing {

// The folder where the build puts programs and libraries (ORVIA_BIN, set by ctest).
std::filesystem::path binDirectory();

// A fresh empty folder under the test process's temporary area.
std::filesystem::path makeTempDirectory(const std::string& hint);

// Points this process (and the programs it starts) at a new, empty sysroot.
std::filesystem::path useFreshSysroot();

// A TCP or UDP port on 127.0.0.1 that was free a moment ago.
int freeLoopbackPort(bool udp = false);

} // namespace orvia::testing
