// devconsole's start decisions and per-user settings.
#include "remote/devconsole/console_start.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace orvia::devconsole {
namespace {

// Turns the command line into options, keeps two per-user values in the registry, and settles how
// the first device read and its errors are handled. The four settings functions open this one key
// and close it again themselves, so no handle outlives a call. The getters fall back to a default
// when the key cannot be opened. ReadDeviceAtStart fills the tables or yields a code, and
// ChooseErrorReport maps a code to a kind of report; neither shows anything itself.
constexpr const char* kSettingsKey = "Software\\Arventa\\Orvia\\Devconsole";

} // namespace

ConsoleOptions ParseConsoleOptions(int argc, const char* const* argv) {
    ConsoleOptions o;
    // Looks at overlapping pairs: for "-tp 2 -drv X" the pair (2, -drv) matches nothing, while
    // (-tp, 2) and (-drv, X) do.
    for (int i = 1; i < argc; ++i) {
        if (!argv[i - 1] || !argv[i])
            continue;
        if (strcasecmp(argv[i - 1], "-tp") == 0)
            o.page = std::atoi(argv[i]);
        else if (strcasecmp(argv[i - 1], "-drv") == 0)
            o.device = argv[i];
    }
    return o;
}

std::string GetDeviceName() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    char name[260] = {};
    // One byte less than the buffer, so a value stored without its terminator still ends in a
    // zero.
    DWORD type = 0, size = sizeof name - 1;
    LONG r =
        RegQueryValueEx(key, "PrinterName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_SZ ? std::string(name) : std::string();
}

void SetDeviceName(const char* name) {
    if (!name)
        return;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &key, nullptr) != ERROR_SUCCESS)
        return;
    // The length of a REG_SZ value includes the terminating zero, hence the + 1.
    RegSetValueEx(key, "PrinterName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                  DWORD(std::strlen(name) + 1));
    RegCloseKey(key);
}

bool ShowFirstConfirm() {
    HKEY key = nullptr;
    // A user who has saved nothing has no key yet, and that counts as first use.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    DWORD value = 1, type = 0, size = sizeof value;
    LONG r = RegQueryValueEx(key, "DispFirstConfirm", nullptr, &type,
                             reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return r != ERROR_SUCCESS || type != REG_DWORD || value == 1;
}

void HideFirstConfirm() {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &key, nullptr) != ERROR_SUCCESS)
        return;
    DWORD zero = 0;
    RegSetValueEx(key, "DispFirstConfirm", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero),
                  sizeof zero);
    RegCloseKey(key);
}

std::optional<int> ReadDeviceAtStart(CDeviceLink& link, CDeviceData& data,
                                     const std::function<void(int)>& sleep) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A read that succeeds still counts as a failed try when AllocateData returns FALSE, which
        // it does for a setup size of 0 or less. Both that case and kMemory reach the pause below;
        // another result ends the loop at once.
        if (link.ReadDeviceData(6)) {
            if (data.AllocateData(TRUE))
                return std::nullopt;
        } else if (link.GetLastResult() != CDeviceLink::kMemory) {
            return link.GetLastResult();
        }
        // An empty function means retrying without a pause. The pause also follows the fifth try,
        // before 7 is returned.
        if (sleep)
            sleep(1000);
    }
    return 7;
}

ErrorReport ChooseErrorReport(int code, int installedDevices, bool networkDevice) {
    // The count compares unsigned: devpicker's -1 counts as more than one device.
    const unsigned count = unsigned(installedDevices);
    // Busy codes ignore networkDevice: code 7 with one network device gives BusyMessage, where
    // code 9 would give ConnectionDialog.
    if (code == 2 || code == 7)
        return count <= 1 ? ErrorReport::BusyMessage : ErrorReport::BusyDialog;
    // The || binds tighter than the ?:, so either condition alone selects the dialog.
    return count > 1 || networkDevice ? ErrorReport::ConnectionDialog
                                      : ErrorReport::ConnectionMessage;
}

} // namespace orvia::devconsole
