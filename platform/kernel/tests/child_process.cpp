// The kernel tests name their helper processes by pid; the processes themselves are the shared
// test helper's, kept here until they are waited for (and killed if a test never does).
#include "platform/kernel/tests/child_process.h"

#include "platform/testing/child_process.h"

#include <stdexcept>

#include <map>

namespace orvia::kernel::testing {
namespace {

std::map<pid_t, orvia::testing::ChildProcess>& children() {
    static std::map<pid_t, orvia::testing::ChildProcess> running;
    return running;
}

int exitCodeOf(pid_t pid, std::chrono::milliseconds timeout, bool* ended) {
    auto it = children().find(pid);
    if (it == children().end()) {
        *ended = true;
        return -1;
    }
    auto code = it->second.waitExit(timeout);
    *ended = code.has_value();
    if (!code)
        return -1;
    children().erase(it);
    return *code >= 128 ? -1 : *code; // killed by a signal
}

} // namespace

pid_t startChild(const std::vector<std::string>& arguments, const std::filesystem::path& sysroot) {
    orvia::testing::ChildOptions options;
    if (!sysroot.empty())
        options.environment.push_back("ORVIA_SYSROOT=" + sysroot.string());
    orvia::testing::ChildProcess child("kernel_test_child", arguments, options);
    const pid_t pid = child.pid();
    if (pid <= 0)
        throw std::runtime_error("cannot start kernel_test_child");
    children().emplace(pid, std::move(child));
    return pid;
}

int waitChild(pid_t pid) {
    bool ended = false;
    return exitCodeOf(pid, std::chrono::hours(1), &ended);
}

bool childEnded(pid_t pid, int& code) {
    bool ended = false;
    int result = exitCodeOf(pid, std::chrono::milliseconds(0), &ended);
    if (ended)
        code = result;
    return ended;
}

int runChild(const std::vector<std::string>& arguments, const std::filesystem::path& sysroot) {
    return waitChild(startChild(arguments, sysroot));
}

} // namespace orvia::kernel::testing
