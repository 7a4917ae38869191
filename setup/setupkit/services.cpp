// The script's service functions on the suite's service layer: restart (the spooler also answers
// afterwards), start, ask whether one runs, create (with a systemd unit the administrator can
// enable) and delete. The waits are the service manager's own tries and polls.
#include "setup/setupkit/services.h"
#include "platform/base/errors.h"
#include "platform/base/sysroot.h"
#include "platform/service/service.h"
#include "platform/spool/spooler_link.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/setupkit.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace orvia::setupkit;
namespace fs = std::filesystem;

namespace {

constexpr int kTries = 5;
constexpr int kPolls = 10;
constexpr auto kPollPause = std::chrono::milliseconds(500);
constexpr auto kSettle = std::chrono::milliseconds(1500);

void pause(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

// A service handle and its manager's, closed together.
struct Service {
    SC_HANDLE manager{nullptr};
    SC_HANDLE service{nullptr};
    Service(const char* name, DWORD managerAccess) {
        manager = OpenSCManager(nullptr, nullptr, managerAccess);
        if (manager && name) {
            service = OpenService(manager, name, SERVICE_ALL_ACCESS);
        }
    }
    ~Service() {
        if (service) {
            CloseServiceHandle(service);
        }
        if (manager) {
            CloseServiceHandle(manager);
        }
    }
    explicit operator bool() const { return service != nullptr; }
    DWORD state() const {
        SERVICE_STATUS status{};
        return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
    }
    bool pollFor(DWORD wanted) const {
        for (int i = 0; i < kPolls; ++i) {
            if (state() == wanted) {
                return true;
            }
            pause(kPollPause);
        }
        return state() == wanted;
    }
};

// The spooler takes connections again (the local print server's handle of the system).
bool spoolerAnswers() {
    orvia::spool::SpoolerLink link;
    return link.connect(false) && orvia::spool::spoolerProcessId() > 0;
}

// The spooler of this sysroot when no service record stands for it: it is ended and started
// again the way its clients start it.
int restartSpoolerProcess() {
    if (!orvia::spool::stopSpooler()) {
        return 0;
    }
    pause(kSettle);
    for (int t = 0; t < kTries; ++t) {
        orvia::spool::SpoolerLink link;
        if (link.connect(true) && (link.close(), spoolerAnswers())) {
            return 1;
        }
        pause(kPollPause);
    }
    return 0;
}

// A text systemd shows as written: '%' would start a specifier.
std::string specifiersKept(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') {
            out += '%';
        }
    }
    return out;
}

// systemd's quoting of one word of ExecStart.
std::string systemdWord(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        if (c == '%') {
            out += '%'; // a specifier otherwise
        }
        out += c;
    }
    return out + "\"";
}

} // namespace

namespace orvia::setupkit {

std::string serviceUnitName(const std::string& service) {
    // One unit per service, so that no two services share a file: the name in the service
    // layer's own form (without case), a blank as '-', and every other character but letters,
    // digits, '_' and '.' ('-' itself among them) as systemd's escape \xNN.
    std::string unit = "orvia-";
    for (unsigned char c : service) {
        if (std::isalnum(c) || c == '_' || c == '.') {
            unit += char(std::tolower(c));
        } else if (c == ' ') {
            unit += '-';
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(c));
            unit += escaped;
        }
    }
    return unit + ".service";
}

fs::path serviceUnitPath(const std::string& service) {
    return orvia::base::sysroot() / "systemd" / serviceUnitName(service);
}

bool writeServiceUnit(const std::string& service, const std::string& displayName,
                      const std::string& program) {
    for (const std::string* text : {&service, &displayName, &program}) {
        if (text->find_first_of("\r\n") != std::string::npos) {
            return false;
        }
    }
    std::error_code ec;
    fs::path path = serviceUnitPath(service);
    fs::create_directories(path.parent_path(), ec);
    std::ofstream unit(path, std::ios::trunc);
    unit << "# " << displayName << ": a service of the suite, made by its installation.\n"
         << "# Install: copy to ~/.config/systemd/user/, then `systemctl --user enable --now '"
         << serviceUnitName(service) << "'`.\n"
         << "[Unit]\nDescription=" << specifiersKept(displayName) << "\nAfter=network.target\n\n"
         << "[Service]\nType=simple\n"
         << "Environment=" << systemdWord("ORVIA_SERVICE_NAME=" + service) << "\n"
         << "Environment=" << systemdWord("ORVIA_SYSROOT=" + orvia::base::sysroot().string())
         << "\n"
         << "ExecStart=" << systemdWord(program) << "\nRestart=on-failure\n\n"
         << "[Install]\nWantedBy=default.target\n";
    unit.close();
    return bool(unit);
}

} // namespace orvia::setupkit

extern "C" {

int Orv_RestartService(const char* serviceName) {
    return guarded([&]() -> int {
        if (!serviceName || !*serviceName) {
            return 0;
        }
        const bool spooler = std::strcmp(serviceName, "Spooler") == 0;
        Service s(serviceName, SC_MANAGER_ALL_ACCESS);
        if (!s.manager) {
            return 0;
        }
        if (!s) {
            return spooler ? restartSpoolerProcess() : 0;
        }
        bool stopped = false;
        for (int t = 0; t < kTries && !(stopped = s.state() == SERVICE_STOPPED); ++t) {
            SERVICE_STATUS status{};
            if (ControlService(s.service, SERVICE_CONTROL_STOP, &status) &&
                (stopped = s.pollFor(SERVICE_STOPPED))) {
                break;
            }
            pause(kPollPause);
        }
        pause(kSettle);
        if (!stopped) {
            return 0;
        }
        for (int t = 0; t < kTries; ++t) {
            if (StartService(s.service, 0, nullptr) ||
                GetLastError() == ERROR_SERVICE_ALREADY_RUNNING) {
                if (s.pollFor(SERVICE_RUNNING) && (!spooler || spoolerAnswers())) {
                    return 1;
                }
            }
            pause(kPollPause);
        }
        return 0;
    });
}

int Orv_StartService(const char* serviceName) {
    return guarded([&]() -> int {
        Service s(serviceName, SC_MANAGER_ALL_ACCESS);
        return s && StartService(s.service, 0, nullptr) ? 1 : 0;
    });
}

int IsServiceRunning(const char* serviceName) {
    return guarded([&]() -> int {
        Service s(serviceName, SC_MANAGER_ALL_ACCESS);
        DWORD state = s ? s.state() : 0;
        return state != 0 && state != SERVICE_STOPPED ? 1 : 0;
    });
}

int Orv_MyCreateService(const char* serviceName, const char* displayName, const char* program) {
    return guarded([&]() -> int {
        if (!serviceName || !displayName || !program || program[0] != '/') {
            return 0;
        }
        SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (!manager) {
            return 0;
        }
        SC_HANDLE service =
            CreateService(manager, serviceName, displayName, SERVICE_ALL_ACCESS,
                          SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                          program, nullptr, nullptr, nullptr, nullptr, nullptr);
        CloseServiceHandle(manager);
        if (!service) {
            return 0; // an existing service stays as it is
        }
        bool unit = writeServiceUnit(serviceName, displayName, program);
        bool started = StartService(service, 0, nullptr);
        CloseServiceHandle(service);
        return unit && started ? 1 : 0;
    });
}

int Orv_MyDeleteService(const char* serviceName) {
    return guarded([&]() -> int {
        Service s(serviceName, SC_MANAGER_ALL_ACCESS);
        if (!s) {
            return 0;
        }
        if (s.state() != SERVICE_STOPPED) {
            SERVICE_STATUS status{};
            if (!ControlService(s.service, SERVICE_CONTROL_STOP, &status)) {
                return 0;
            }
            s.pollFor(SERVICE_STOPPED);
        }
        if (!DeleteService(s.service)) {
            return 0;
        }
        std::error_code ec;
        fs::remove(serviceUnitPath(serviceName), ec);
        return 1;
    });
}

} // extern "C"
