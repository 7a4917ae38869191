// Starting the status monitor statwatch for a device: its arguments, one switch with its value
// per argument (never a command line a shell or a splitter could cut differently), and the
// "-REGIST" start that opens one monitor per watched device.
#pragma once

#include "monitor/statwatch/monitor_profile.h"
#include "status/statapi/statapi_types.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvia::monitor::statlist {

// statwatch's switches for the device by the interface it was found on (2 network, 4 printer
// port, 8 USB); empty for any other interface, which nothing starts.
std::vector<std::string> monitorArguments(const STATAPI_DEVICE& device);

// Starts a program with arguments; true when it was handed to the system. Tests record.
using ProgramStarter =
    std::function<bool(const std::filesystem::path& program, const std::vector<std::string>& args)>;

// Starts the program from its absolute path, without a shell and without waiting for it.
bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& args);

// One monitor per watch-list entry that names a device, in list order; the number of starts
// handed over (a program that then fails to start still counts, as nothing reports it).
int startWatchedMonitors(const statwatch::MonitorProfile& profile,
                         const std::filesystem::path& statwatch, const ProgramStarter& start);

bool hasRegistSwitch(const std::vector<std::string>& args);

} // namespace orvia::monitor::statlist
