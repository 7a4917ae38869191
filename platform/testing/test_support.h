// Helpers for tests: private sysroots, built programs, free loopback ports.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace orvia::testing {

// The folder where the build puts programs and libraries (ORVIA_BIN, set by ctest).
std::filesystem::path binDirectory();

// A fresh empty folder under the test process's temporary area.
std::filesystem::path makeTempDirectory(const std::string& hint);

// Points this process (and the programs it starts) at a new, empty sysroot.
std::filesystem::path useFreshSysroot();

// Looks at `done` every 50 ms until it holds: for states another process makes (files, windows,
// rows) that give this one no event to wait on. False when `limit` passed first.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::minutes(3));

// A port that was free a moment ago for TCP and UDP alike, on every address, outside the range
// the system hands out by itself (`udp` says which the caller binds; both are looked at).
int freeLoopbackPort(bool udp = false);

} // namespace orvia::testing
