// The relay's short event log "Event.log": at most 50 lines, newest first.
#pragma once

#include <filesystem>
#include <string>

namespace orvia::monitor::relay {

// Event numbers and their texts.
enum class Event {
    MemoryFailure = 1,
    NetworkInit = 2,
    UdpBind = 3,
    TcpBind = 4,
    TcpListen = 5,
    SocketOption = 6,
    StartFailed = 7,
    Started = 100,
};
const char* eventText(Event event);

inline constexpr int kEventLogLines = 50;

// Adds one line "<time> , [Event]:<text> , [IP Address]:--, [Retry count]:<count>" in front of
// the newest 49 lines of the file. The file is replaced whole, so a reader never sees it cut.
void writeEventLog(const std::filesystem::path& file, Event event, int count);

} // namespace orvia::monitor::relay
