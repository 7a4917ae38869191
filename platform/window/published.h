// The published record of a process's top-level windows: one file per process under
// <sysroot>/run/windows, read by other processes to find and enumerate windows. A record
// comes from another process, so parsing checks every line.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace orvia::window {

struct PublishedWindow {
    std::uint64_t hwnd{};
    DWORD threadId{};
    std::uint64_t createdNs{};
    bool visible{};
    std::string className;
    std::string title;
    // The window's properties (SetProp), names upper-cased, so another process can ask for one.
    std::vector<std::pair<std::string, std::uint64_t>> props;
    bool iconic{}; // minimised
    bool zoomed{}; // maximised
};

struct PublishedProcess {
    pid_t pid{};
    bool inputIdle{false};
    std::vector<PublishedWindow> windows;
};

std::string formatPublished(const PublishedProcess& process);
std::optional<PublishedProcess> parsePublished(const std::string& text);

// <sysroot>/run/windows, made 0700 on first use.
std::filesystem::path windowsRunDirectory();
std::filesystem::path publishedFile(pid_t pid);
std::filesystem::path socketFile(pid_t pid);

enum class ProcessState {
    Running,
    Ending, // ending by a signal or exit: its windows must not be found any more
    Gone,   // ended, waited for or not
};
ProcessState processState(pid_t pid);

// Every live process of this user and sysroot that published windows, except this one.
std::vector<PublishedProcess> readOtherProcesses();
std::optional<PublishedProcess> readProcess(pid_t pid);

} // namespace orvia::window
