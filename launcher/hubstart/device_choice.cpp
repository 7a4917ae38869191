// devpicker is loaded for each choice and freed again, so a reinstalled one is picked up.
#include "launcher/hubstart/device_choice.h"

#include "common/OrvInfo.h"
#include "devicelink/include/devpicker_records.h"
#include "launcher/hubstart/launcher_settings.h"
#include "platform/base/module.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <vector>

namespace orvia::launcher {
namespace {

constexpr const char* kPicker = "devpicker.dll";

using SelectFn = int (*)(HWND, devlink::DEVSELECTINFO*, const char*);
using CountFn = int (*)(DWORD*);
using PortFn = int (*)(const char*, devlink::DEVPORTINFO*);

// An installed printer is one that can be opened; the handle is closed at once, as just the answer
// matters. An empty name is refused before the call.
bool canOpenPrinter(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    HANDLE printer = nullptr;
    if (!OpenPrinter(name.c_str(), &printer, nullptr)) {
        return false;
    }
    ClosePrinter(printer);
    return true;
}

// The picker's return value is not used: the answer is the name in the record. The record starts
// zeroed, so a picker that writes nothing gives an empty name.
std::string select(SelectFn fn, const std::string& preselected) {
    devlink::DEVSELECTINFO info{};
    fn(nullptr, &info, preselected.c_str());
    // Ends the text inside the array even when the picker filled it completely.
    info.printerName[sizeof info.printerName - 1] = 0;
    return info.printerName;
}

} // namespace

std::string ChooseLauncherDevice(const DeviceChoiceInput& input, unsigned* installedCount) {
    HMODULE picker = LoadLibrary(kPicker);
    auto selectFn = picker ? base::procAs<SelectFn>(picker, "SelectPrnDevice") : nullptr;
    auto countFn = picker ? base::procAs<CountFn>(picker, "GetInstallPrinterNumber") : nullptr;
    // Both functions are needed, so a picker that lacks one counts as missing. The requested
    // device then stands, or the default printer when none was requested.
    if (selectFn == nullptr || countFn == nullptr) {
        if (picker) {
            FreeLibrary(picker);
        }
        *installedCount = 0;
        if (!input.requested.empty()) {
            return input.requested;
        }
        COrvInfo info;
        return std::string(info.GetDefaultPrinterName());
    }
    DWORD count = 0;
    countFn(&count);
    *installedCount = count;
    std::string name;
    // With a single printer the picker is asked without a preselection, and the command line's and
    // stored names are not looked at.
    if (count == 1) {
        name = select(selectFn, "");
    } else if (input.requested.empty()) {
        // Start of the launcher: the command line's device wins if it opens, then the stored one.
        // If neither opens, the picker chooses.
        if (canOpenPrinter(input.commandLineDevice)) {
            name = input.commandLineDevice;
        } else {
            name = GetDeviceName();
        }
        if (!canOpenPrinter(name)) {
            name = select(selectFn, "");
            if (!canOpenPrinter(name)) {
                // A choice that does not open is handed back as the preselection for one more
                // round, whose answer is taken as it is.
                name = select(selectFn, name);
            }
        }
    } else {
        name = select(selectFn, input.requested);
        // An empty answer keeps the current device.
        if (name.empty()) {
            name = input.requested;
        }
    }
    // Unloading comes after the last use of selectFn and countFn, whose addresses are invalid from
    // here on.
    FreeLibrary(picker);
    return name;
}

bool QueryPrinterDriver(const char* printerName, std::string* driverName) {
    HANDLE printer = nullptr;
    if (printerName == nullptr || !OpenPrinter(printerName, &printer, nullptr)) {
        return false;
    }
    bool found = false;
    DWORD needed = 0;
    // The first call has no buffer and just reports the size needed; the second fills a buffer of
    // that size.
    GetPrinter(printer, 2, nullptr, 0, &needed);
    if (needed > 0) {
        std::vector<BYTE> buffer(needed);
        if (GetPrinter(printer, 2, buffer.data(), needed, &needed)) {
            auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
            // pDriverName points to text outside the record, so the name is copied while the
            // buffer and handle still exist.
            if (info->pDriverName) {
                *driverName = info->pDriverName;
                found = true;
            }
        }
    }
    ClosePrinter(printer);
    return found;
}

bool IsLanDevice(const char* printerName) {
    if (printerName == nullptr) {
        return false;
    }
    HMODULE picker = LoadLibrary(kPicker);
    if (picker == nullptr) {
        std::string text = std::string("DLL Load Error - ") + kPicker;
        MessageBox(nullptr, text.c_str(), nullptr, MB_OK);
        return false;
    }
    bool lan = false;
    // A picker without GetPortInfo gives false without a message, unlike one that does not load.
    if (auto portFn = base::procAs<PortFn>(picker, "GetPortInfo")) {
        devlink::DEVPORTINFO info{};
        lan = portFn(printerName, &info) == 0 && info.kind == 2;
    }
    FreeLibrary(picker);
    return lan;
}

} // namespace orvia::launcher
