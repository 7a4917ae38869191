/*
 * Puts an event at the top of a small text log by rewriting the log whole. writeEventLog() gets
 * the older lines from keptLines(), builds the new content in memory, writes it to a second file
 * and renames that over the log. When the second file cannot be opened or written, the old log
 * stays as it was and the caller is not told.
 */
#include "monitor/alertsvc/event_log.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace orvia::monitor::relay {

namespace {

constexpr std::size_t kMaxLineChars = 511;

// Non-empty lines of the old file, each at most 511 characters (a longer line goes on in the
// next kept line), runs of CR and LF separating them.
std::vector<std::string> keptLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return lines;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string line;
    auto keep = [&] {
        // The file is newest first, so stopping at 49 lines drops the oldest and leaves room for
        // the new one. Empty lines are passed over, which also makes CR LF a single separator.
        if (!line.empty() && int(lines.size()) < kEventLogLines - 1) {
            lines.push_back(line);
        }
        line.clear();
    };
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            keep();
            continue;
        }
        line += c;
        // A line of 600 characters becomes one of 511 and one of 89.
        if (line.size() == kMaxLineChars) {
            keep();
        }
    }
    keep();
    return lines;
}

} // namespace

const char* eventText(Event event) {
    switch (event) {
    case Event::MemoryFailure:
        return "Memory Allocation Failure";
    case Event::NetworkInit:
        return "Network Initialize error";
    case Event::UdpBind:
        return "UDP socket bind error";
    case Event::TcpBind:
        return "TCP socket bind error";
    case Event::TcpListen:
        return "TCP socket listen error";
    case Event::SocketOption:
        return "Socket option error.";
    case Event::StartFailed:
        return "Initialize error. The service closed.";
    case Event::Started:
        return "Trap service started.";
    }
    return "";
}

void writeEventLog(const std::filesystem::path& file, Event event, int count) {
    const std::vector<std::string> old = keptLines(file);
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) {
        std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    }
    std::ostringstream out;
    out << stamp << " , [Event]:" << eventText(event)
        << " , [IP Address]:--, [Retry count]:" << count << "\r\n";
    for (const std::string& line : old) {
        out << line << "\r\n";
    }
    std::filesystem::path aside = file;
    // Event.log becomes Event.log.new in the same directory, so the rename replaces the log in one
    // step.
    aside += ".new";
    {
        std::ofstream f(aside, std::ios::binary | std::ios::trunc);
        if (!f) {
            return; // the event is lost; the relay goes on
        }
        f << out.str();
        // Buffered output may fail only here, for instance on a full disk, and a half-written file
        // must not reach the rename.
        if (!f.flush()) {
            std::error_code ec;
            std::filesystem::remove(aside, ec);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(aside, file, ec);
}

} // namespace orvia::monitor::relay
