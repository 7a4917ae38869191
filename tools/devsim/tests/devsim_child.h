// Test helper: the devsim program as a child process in the test's sysroot (it inherits
// ORVIA_SYSROOT), driven by control lines on its standard input. A thin layer over the shared
// child-process helper that knows devsim's "ok"/"error" replies and lets it end by itself.
#pragma once

#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvia::devsim::testing {

class DevsimChild {
public:
    explicit DevsimChild(const std::vector<std::string>& args) : m_child("devsim", args) {}
    ~DevsimChild() {
        // Its input closed, devsim unplugs and ends; killed only when it does not.
        m_child.closeInput();
        m_child.waitExit(std::chrono::seconds(5));
    }
    DevsimChild(const DevsimChild&) = delete;
    DevsimChild& operator=(const DevsimChild&) = delete;

    bool started() const { return m_child.started(); }
    pid_t pid() const { return m_child.pid(); }

    // The next output line that starts with prefix (every line read is kept in lines()).
    std::optional<std::string> waitForLine(const std::string& prefix, int timeoutMs = 10000) {
        return m_child.waitFor(prefix, std::chrono::milliseconds(timeoutMs));
    }
    void send(const std::string& line) { m_child.writeLine(line); }

    // Sends a control line and waits for its "ok" or "error" line; true for "ok".
    bool control(const std::string& line) {
        send(line);
        for (;;) {
            auto reply = waitForLine("");
            if (!reply)
                return false;
            if (reply->rfind("ok ", 0) == 0)
                return true;
            if (reply->rfind("error ", 0) == 0)
                return false;
        }
    }

    void closeStdin() { m_child.closeInput(); }
    // Waits for the child to end; its exit code is then in exitCode().
    bool waitExit(int timeoutMs) {
        return m_child.waitExit(std::chrono::milliseconds(timeoutMs)).has_value();
    }
    int exitCode() const { return m_child.exitCode().value_or(-1); }
    const std::vector<std::string>& lines() const { return m_child.transcript(); }

private:
    orvia::testing::ChildProcess m_child;
};

} // namespace orvia::devsim::testing
