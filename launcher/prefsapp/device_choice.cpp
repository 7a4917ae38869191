/*
 * Finds the device whose settings are shown and starts the LAN manager program. ChooseDevice asks
 * for the number of devices first and then goes by the name it was given, the stored device, the
 * default printer and last the user's choice. GetDeviceCount and SelectDevice each load devpicker
 * for the one call, so no module handle is kept between them, and a missing devpicker ends as a
 * count of 0 or an empty name.
 */
#include "launcher/prefsapp/device_choice.h"

#include "common/OrvInfo.h"
#include "devicelink/include/devpicker_records.h"
#include "launcher/prefsapp/setting_services.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/spool/winspool.h"
#include "platform/window/window.h"

namespace orvia::launcher {
namespace {

constexpr const char* kPicker = "devpicker.DLL";

using CountFn = int (*)(DWORD*);
using SelectPrnFn = int (*)(HWND, devlink::DEVSELECTINFO*, const char*);
using SelectPrinterFn = int (*)(HWND, char*, const char*);

// devpicker for one call, freed when it goes.
class Picker {
public:
    Picker() : m_module(LoadLibrary(kPicker)) {}
    ~Picker() {
        if (m_module) {
            FreeLibrary(m_module);
        }
    }
    // A copy would free the same module twice.
    Picker(const Picker&) = delete;
    Picker& operator=(const Picker&) = delete;
    template <class F> F get(const char* name) const {
        return m_module ? base::procAs<F>(m_module, name) : nullptr;
    }

private:
    HMODULE m_module;
};

int countWith(const Picker& picker) {
    auto count = picker.get<CountFn>("GetInstallPrinterNumber");
    DWORD n = 0;
    // devpicker's functions report success as 0; the number itself comes back through n.
    if (count == nullptr || count(&n) != 0) {
        return 0;
    }
    return int(n);
}

} // namespace

int GetDeviceCount() {
    Picker picker;
    return countWith(picker);
}

std::string SelectDevice(HWND owner, const std::string& current) {
    Picker picker;
    if (countWith(picker) == 1) {
        auto select = picker.get<SelectPrnFn>("SelectPrnDevice");
        devlink::DEVSELECTINFO info{};
        if (select == nullptr || select(owner, &info, current.c_str()) != 0) {
            return {};
        }
        // devpicker filled the buffer, so the last byte is set here to make the string end inside
        // it.
        info.printerName[sizeof info.printerName - 1] = 0;
        return info.printerName;
    }
    auto select = picker.get<SelectPrinterFn>("SelectPrinter");
    char name[256] = {};
    if (select == nullptr || select(owner, name, current.c_str()) != 0) {
        return {};
    }
    name[sizeof name - 1] = 0;
    return name;
}

bool CanOpenPrinter(const std::string& printerName) {
    HANDLE printer = nullptr;
    if (printerName.empty() || !OpenPrinter(printerName.c_str(), &printer, nullptr)) {
        return false;
    }
    ClosePrinter(printer);
    return true;
}

std::string ChooseDevice(HWND owner, const std::string& given, int kind) {
    // With a single device the answer is that device even if given names another; given is
    // returned only when devpicker yields nothing.
    if (GetDeviceCount() == 1) {
        std::string only = SelectDevice(owner, given);
        return only.empty() ? given : only;
    }
    if (!given.empty()) {
        std::string chosen = SelectDevice(owner, given);
        return chosen.empty() ? given : chosen;
    }
    std::string stored = GetStoredDevice(kind);
    // A stored device that has since been removed cannot be opened, and the search goes on with
    // the default printer.
    if (CanOpenPrinter(stored)) {
        return stored;
    }
    COrvInfo info;
    std::string fallback(info.GetDefaultPrinterName());
    if (CanOpenPrinter(fallback)) {
        return fallback;
    }
    std::string chosen = SelectDevice(owner, "");
    // Cancelling leaves the stored device as it was.
    if (!chosen.empty()) {
        StoreDevice(chosen, kind);
    }
    return chosen;
}

bool StartLpdManager() {
    if (!HasNetworkDevice() || FindWindow(kLpdadminClass, nullptr) != nullptr) {
        return false;
    }
    COrvInfo info;
    std::string folder = base::toNativePath(std::string(info.GetInstPath()));
    // Only the installation's own program, never one found on a search path.
    if (folder.empty() || folder[0] != '/') {
        return false;
    }
    std::string program = base::findProgram(folder + "/lpdadmin.exe");
    if (program.empty()) {
        return false;
    }
    // CreateProcess may write to its command line, so it gets a string of its own.
    std::string commandLine = base::joinCommandLine({program});
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    // Closing the handles does not end the program; it runs on by itself.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace orvia::launcher
