/*
 * Builds the switches that tell a monitor program which device to watch, and launches one such
 * program per usable entry of the watch list. startWatchedMonitors reads the list, passes each
 * record through monitorArguments and gives a non-empty result to the starter it was handed.
 * startProgram has the matching signature and creates a real process.
 */
#include "monitor/statlist/monitor_start.h"
#include "monitor/statlist/record_text.h"

#include "platform/base/handles.h"
#include "platform/base/process.h"

#include <cstring>

namespace orvia::monitor::statlist {

namespace {

template <std::size_t N> std::string quoted(const char (&text)[N]) {
    return "\"" + fieldText(text) + "\"";
}

} // namespace

std::vector<std::string> monitorArguments(const STATAPI_DEVICE& d) {
    switch (d.foundBy) {
    case STATAPI_TRANSPORT_SNMP: {
        const auto* a = reinterpret_cast<const unsigned char*>(&d.ipAddress);
        const std::string ip = "-IP" + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
                               std::to_string(a[2]) + "." + std::to_string(a[3]);
        return {"-MODEL" + quoted(d.model), ip, "-IFSNMP", "-ID" + fieldText(d.sysObjectID)};
    }
    case STATAPI_TRANSPORT_LPT:
    case STATAPI_TRANSPORT_USB:
        return {"-MODEL" + quoted(d.model),
                std::string("-IF") + (d.foundBy == STATAPI_TRANSPORT_LPT ? "LPT" : "USB"),
                "-DRV" + quoted(d.printerName), "-PORT" + fieldText(d.portName)};
    default:
        return {};
    }
}

bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    // The joined line splits back into exactly these arguments; no shell ever sees it.
    std::string line = orvia::base::joinCommandLine(all);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcess may write into the command line, so it needs the string's own writable buffer
    // from data().
    if (!CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        return false;
    }
    // Closing the handles only gives up this process's hold on them; the started program runs on.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

int startWatchedMonitors(const statwatch::MonitorProfile& profile,
                         const std::filesystem::path& statwatch, const ProgramStarter& start) {
    int started = 0;
    for (const STATAPI_DEVICE& device : statwatch::readWatchList(profile)) {
        const std::vector<std::string> args = monitorArguments(device);
        if (!args.empty()) {
            start(statwatch, args);
            ++started;
        }
    }
    return started;
}

// The switch counts anywhere within an argument, and case matters: "-regist" is not found.
bool hasRegistSwitch(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a.find("-REGIST") != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace orvia::monitor::statlist
