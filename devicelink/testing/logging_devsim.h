// devsim for a benchmark, started as a user's sysroot starts it (scripts/run): control lines
// from a pipe it holds open, its output appended to a log file. Each line then costs the device
// one write, as it does for a user, and wakes nobody: a reader of a pipe would wake for every
// line, on the measured side and the peer's alike, and a pipe nobody reads fills and spares the
// device its writes from then on.
#pragma once

#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace orvia::devlink::testing {

class LoggingDevsim {
public:
    LoggingDevsim(const std::vector<std::string>& args, std::filesystem::path log)
        : m_log(std::move(log)) {
        std::ofstream{m_log, std::ios::trunc};
        // The shell gives the device its log and becomes the device: "$1" is the log's path,
        // the device's own arguments follow it.
        std::vector<std::string> shell = {"-c", "log=$1; shift; exec \"$0\" \"$@\" >>\"$log\" 2>&1",
                                          (orvia::testing::binDirectory() / "devsim").string(),
                                          m_log.string()};
        shell.insert(shell.end(), args.begin(), args.end());
        m_child = orvia::testing::ChildProcess("sh", shell);
    }
    LoggingDevsim(const LoggingDevsim&) = delete;
    LoggingDevsim& operator=(const LoggingDevsim&) = delete;

    std::string log() const {
        std::ifstream in(m_log);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The first line of the log that starts with `prefix`, once the log holds one.
    std::optional<std::string> waitForLine(const std::string& prefix,
                                           std::chrono::milliseconds limit) const {
        std::optional<std::string> found;
        orvia::testing::waitUntil(
            [&] {
                std::string text = "\n" + log();
                auto at = text.find("\n" + prefix);
                auto end = at == std::string::npos ? at : text.find('\n', at + 1);
                if (end != std::string::npos) {
                    found = text.substr(at + 1, end - at - 1);
                }
                return found.has_value();
            },
            limit);
        return found;
    }
    // Sends a control line and waits for devsim's "ok" for its verb.
    bool control(const std::string& line, std::chrono::milliseconds limit) {
        m_child.writeLine(line);
        return waitForLine("ok " + line.substr(0, line.find(' ')), limit).has_value();
    }

private:
    std::filesystem::path m_log;
    orvia::testing::ChildProcess m_child;
};

} // namespace orvia::devlink::testing
