// Runs the suite on a simulated device in its sysroot: installs the device model in the
// registry, plugs in a simulated USB device, lets the device manager find it and talk to it,
// opens the device through the device interface library the way an application does, and
// tells what happened at each step.
#include "tools/demo/simulated_device.h"

#include "devicelink/include/devman_records.h"
#include "devicelink/unitlink/unitlink.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/base/timing.h"
#include "platform/base/usage.h"
#include "platform/window/message.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kModel = "Orvia MF4250";
constexpr DWORD kProductId = 0x1501;
// Bounds, not delays: a machine busy with a parallel test run may need most of them.
constexpr DWORD kLongWait = 30000;

bool installDeviceModel() {
    HKEY key{};
    std::string path = std::string("Software\\Arventa\\Orvia\\Device List\\") + kModel;
    if (RegCreateKey(HKEY_LOCAL_MACHINE, path.c_str(), &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD pid = kProductId;
    RegSetValueEx(key, "Driver Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(kModel),
                  DWORD(std::string(kModel).size()));
    RegSetValueEx(key, "Product ID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pid), 4);
    RegCloseKey(key);
    return true;
}

void step(const char* what, bool ok, const std::string& detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "[ok]  " : "[fail]", what, detail.empty() ? "" : ": ",
                detail.c_str());
}

// Closes every linkhost of this sysroot, the one loading unitlink started and the one started
// here, and waits for each to end; one that does not end is killed so no later run finds it.
bool stopLinkhosts(HANDLE started) {
    bool clean = true;
    for (int round = 0; round < 8; ++round) {
        HWND window = FindWindow(kLinkhostWindowClass, nullptr);
        if (!window) {
            break;
        }
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        HANDLE process = pid ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid) : nullptr;
        PostMessage(window, WM_CLOSE, 0, 0);
        if (process) {
            if (WaitForSingleObject(process, kLongWait) != WAIT_OBJECT_0) {
                clean = false;
                TerminateProcess(process, 1);
                WaitForSingleObject(process, kLongWait);
            }
            CloseHandle(process);
        } else {
            Sleep(100); // its window goes with the process
        }
    }
    if (started && WaitForSingleObject(started, kLongWait) != WAIT_OBJECT_0) {
        clean = false;
        TerminateProcess(started, 1);
        WaitForSingleObject(started, kLongWait);
    }
    return clean && !FindWindow(kLinkhostWindowClass, nullptr);
}

} // namespace

constexpr const char* kUsage =
    "usage: orvia-demo\n"
    "Runs the suite on a simulated USB device in the sysroot ($ORVIA_SYSROOT): plugs it in,\n"
    "lets the device manager find it, opens it as an application does, tells each step and\n"
    "unplugs it again.\n";

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    namespace fs = std::filesystem;
    std::printf("sysroot: %s\n", orvia::base::sysroot().c_str());
    fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();

    step("device model installed in the registry", installDeviceModel(), kModel);

    SimulatedDevice device;
    char pidText[16];
    std::snprintf(pidText, sizeof pidText, "0x%04X", unsigned(kProductId));
    bool started = device.start((bin / "devsim").string(), "demo", pidText);
    std::string plugged = started ? device.waitFor("plugged", int(kLongWait)) : "";
    step("simulated device plugged in", !plugged.empty(), plugged);
    if (plugged.empty()) {
        stopLinkhosts(nullptr);
        return 1;
    }

    // Loading unitlink has started linkhost already, so the one started here normally finds
    // the instance taken and ends at once. Wait until it has decided, ended or running with
    // its window: closing the other while it still starts would leave it the only instance.
    std::string line = orvia::base::joinCommandLine({(bin / "linkhost").string()});
    PROCESS_INFORMATION pi{};
    bool linkhost = CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, nullptr, &pi);
    if (linkhost) {
        CloseHandle(pi.hThread);
        WaitForInputIdle(pi.hProcess, kLongWait);
    }
    bool running = linkhost || FindWindow(kLinkhostWindowClass, nullptr) != nullptr;
    step("device manager started", running);
    std::string announced = device.waitFor("recv app=34 code=30", int(kLongWait));
    step("device manager found the device and announced the PC", !announced.empty(), announced);

    HANDLE handle = DEVMAN_Open(kModel);
    bool opened = handle != INVALID_HANDLE_VALUE;
    step("application opened the device through unitlink", opened);
    if (opened) {
        DEVMAN_Close(handle);
    }

    bool stopped = stopLinkhosts(linkhost ? pi.hProcess : nullptr);
    step("device manager stopped", stopped);
    if (linkhost) {
        CloseHandle(pi.hProcess);
    }
    device.stop();
    step("simulated device unplugged", true);
    return announced.empty() || !stopped ? 1 : 0;
}
