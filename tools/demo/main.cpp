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
#include "platform/window/message.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kModel = "Orvia MF4250";
constexpr DWORD kProductId = 0x1501;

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

} // namespace

int main() {
    namespace fs = std::filesystem;
    std::printf("sysroot: %s\n", orvia::base::sysroot().c_str());
    fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();

    step("device model installed in the registry", installDeviceModel(), kModel);

    SimulatedDevice device;
    char pidText[16];
    std::snprintf(pidText, sizeof pidText, "0x%04X", unsigned(kProductId));
    bool started = device.start((bin / "devsim").string(), "demo", pidText);
    std::string plugged = started ? device.waitFor("plugged", 5000) : "";
    step("simulated device plugged in", !plugged.empty(), plugged);
    if (plugged.empty()) {
        return 1;
    }

    std::string line = orvia::base::joinCommandLine({(bin / "linkhost").string()});
    PROCESS_INFORMATION pi{};
    bool linkhost = CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, nullptr, &pi);
    step("device manager started", linkhost);
    std::string announced = device.waitFor("recv app=34 code=30", 10000);
    step("device manager found the device and announced the PC", !announced.empty(), announced);

    HANDLE handle = DEVMAN_Open(kModel);
    bool opened = handle != INVALID_HANDLE_VALUE;
    step("application opened the device through unitlink", opened);
    if (opened) {
        DEVMAN_Close(handle);
    }

    if (linkhost) {
        // Loading unitlink started a device manager already; ours either left as a second
        // instance or, when it came first, is the one running. Let it settle before the stop.
        for (int i = 0; i < 100 && WaitForSingleObject(pi.hProcess, 100) != WAIT_OBJECT_0; ++i) {
            DWORD owner = 0;
            HWND window = FindWindow(kLinkhostWindowClass, nullptr);
            if (window && GetWindowThreadProcessId(window, &owner) && owner == pi.dwProcessId) {
                break;
            }
        }
        DWORD running = 0;
        HWND window = FindWindow(kLinkhostWindowClass, nullptr);
        HANDLE process = window && GetWindowThreadProcessId(window, &running)
                             ? OpenProcess(SYNCHRONIZE, FALSE, running)
                             : nullptr;
        if (window) {
            PostMessage(window, WM_CLOSE, 0, 0);
        }
        bool stopped = !process || WaitForSingleObject(process, 15000) == WAIT_OBJECT_0;
        stopped = WaitForSingleObject(pi.hProcess, 15000) == WAIT_OBJECT_0 && stopped;
        step("device manager stopped", stopped);
        if (process) {
            CloseHandle(process);
        }
        CloseHandle(pi.hProcess);
    }
    device.stop();
    step("simulated device unplugged", true);
    return announced.empty() ? 1 : 0;
}
