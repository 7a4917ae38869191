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

    // Loading unitlink started a device manager already, so the one started here ends as soon
    // as it sees that one; wait until it has ended or shown its own window, or a close sent
    // now could reach the first one while this one is still starting and then stays.
    for (int i = 0; linkhost && i < 150 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT;
         ++i) {
        DWORD owner = 0;
        if (HWND window = FindWindow(kLinkhostWindowClass, nullptr)) {
            GetWindowThreadProcessId(window, &owner);
        }
        if (owner == pi.dwProcessId) {
            break;
        }
        Sleep(100);
    }
    if (HWND window = FindWindow(kLinkhostWindowClass, nullptr)) {
        PostMessage(window, WM_CLOSE, 0, 0);
    }
    if (linkhost) {
        step("device manager stopped", WaitForSingleObject(pi.hProcess, 15000) == WAIT_OBJECT_0);
        CloseHandle(pi.hProcess);
    }
    device.stop();
    step("simulated device unplugged", true);
    return announced.empty() ? 1 : 0;
}
