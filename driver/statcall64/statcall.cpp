/*
 * Turns a request for a device's status into a command line and starts the monitor program with
 * it. CallStatusmonitor reads the fixed-width texts, finds the program in the registry, picks the
 * options by interface kind and passes them to RunProgramArgs. RunProgram reaches the same
 * function from one argument text, which it splits first. Failures come back as the header's
 * negative codes, and no state is kept between calls.
 */
#include "driver/statcall64/statcall.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"

#include <cstring>

namespace orvia::statcall {

namespace {

// The command line of the monitor had 512 bytes; a longer one is refused, never cut.
constexpr std::size_t kCommandLineLimit = 511;
constexpr DWORD kProgramBuffer = 255;

// The width bounds the scan, so a field filled to its last byte without a terminator yields
// exactly width characters and the next field is not read.
std::string field(const char* text, std::size_t width) {
    return std::string(text, strnlen(text, width));
}

// The monitor's program, from the vendor key in the registry's 32-bit view.
int monitorProgram(const std::string& keyName, std::string& program) {
    // The key name picks one vendor key; separators would reach other keys.
    if (keyName.find('\\') != std::string::npos || keyName.find('/') != std::string::npos)
        return kRequestIncomplete;
    const std::string path = "SOFTWARE\\Wow6432Node\\" + keyName + "\\Device Monitor";
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kNotInstalled;
    // The query may fill 255 bytes of the 256, so the last stays zero. A longer value makes the
    // query fail and counts as not installed.
    char buffer[kProgramBuffer + 1] = {};
    DWORD type = 0, size = kProgramBuffer;
    const LONG r =
        RegQueryValueEx(key, "Program", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return kNotInstalled;
    program.assign(buffer, strnlen(buffer, kProgramBuffer));
    return kStarted;
}

// Only a missing file or folder means the monitor is not installed; other errors, such as denied
// access, become kStartFailed.
int startResult(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kNotInstalled
                                                                          : kStartFailed;
}

// The text is taken by value because CreateProcess wants a writable command line. kStarted means
// the process was created; its exit is not awaited.
int start(std::string commandLine) {
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process))
        return startResult(GetLastError());
    // Closing the handles does not end the monitor, it only gives up this process's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return kStarted;
}

} // namespace

int RunProgramArgs(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const std::string commandLine = base::joinCommandLine(all);
    // The size leaves out the terminator: 511 characters and a zero fill the 512 bytes, while 512
    // characters are refused.
    if (commandLine.size() > kCommandLineLimit)
        return kRequestIncomplete;
    return start(commandLine);
}

int RunProgram(const char* program, const char* arguments) {
    if (!program)
        return kRequestIncomplete;
    std::vector<std::string> args =
        arguments ? base::splitCommandLine(arguments) : std::vector<std::string>{};
    return RunProgramArgs(program, args);
}

int CallStatusmonitor(const STATUSMONREQUEST* r) {
    if (!r)
        return kRequestIncomplete;
    const std::string keyName = field(r->keyName, sizeof r->keyName);
    if (keyName.empty())
        return kRequestIncomplete;
    std::string program;
    // kStarted is 0, so only a failure returns here. The lookup precedes the model check, so an
    // unregistered key with an empty model answers kNotInstalled.
    if (int e = monitorProgram(keyName, program))
        return e;
    const std::string model = field(r->model, sizeof r->model);
    if (model.empty())
        return kRequestIncomplete;
    // Each option and its value travel as one argument, so no text of a name can become an
    // option of its own.
    std::vector<std::string> args{"-MODEL" + model};
    switch (r->interfaceKind) {
    case 1: {
        const std::string ip = field(r->ipAddress, sizeof r->ipAddress);
        if (ip.size() < 7)
            return kRequestIncomplete;
        args.push_back("-IFSNMP");
        args.push_back("-IP" + ip);
        break;
    }
    case 2:
    case 3: {
        const std::string driver = field(r->driver, sizeof r->driver);
        const std::string port = field(r->port, sizeof r->port);
        if (driver.empty() || port.empty())
            return kRequestIncomplete;
        args.push_back(r->interfaceKind == 2 ? "-IFLPT" : "-IFUSB");
        args.push_back("-DRV" + driver);
        args.push_back("-PORT" + port);
        break;
    }
    default:
        return kRequestIncomplete;
    }
    return RunProgramArgs(program, args);
}

} // namespace orvia::statcall
