// statwatch.err and the device error broadcast.
#include "platform/base/errors.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/window/message.h"
#include "platform/window/message_ids.h"
#include "status/portstatus/port_status.h"

namespace orvia::portstatus {

namespace {

// Tells other programs about a device error in two steps: the names go into a profile file in the
// folder that `monitorFolder` reads from the registry, then a registered window message is posted
// to the top-level windows. The file comes first, so a program woken by the message finds the new
// names there. Without a folder neither step happens.
std::optional<std::string> monitorFolder() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMonitorKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    char folder[MAX_PATH + 1]{};
    // One byte less than the zeroed buffer holds: registry strings may be stored without their
    // terminator, and the last byte then still ends the text.
    DWORD size = MAX_PATH;
    DWORD type = 0;
    LONG rc = RegQueryValueEx(key, "Installed Folder", nullptr, &type,
                              reinterpret_cast<BYTE*>(folder), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ || folder[0] == 0) {
        return std::nullopt;
    }
    return std::string(folder);
}

} // namespace

bool broadcastDeviceError() {
    UINT message = RegisterWindowMessage(kCommandMessage);
    return message && PostMessage(HWND_BROADCAST, message, TVK_COMMAND_DEVICE_ERROR, 1);
}

bool writeDeviceErrorNotice(const std::string& model, const std::string& driver,
                            const std::string& printer, const std::string& port) {
    auto folder = monitorFolder();
    if (!folder) {
        return false;
    }
    std::string file = *folder + "\\statwatch.err";
    for (auto [key, value] : {std::pair{"MODELNAME", &model}, std::pair{"DRVNAME", &driver},
                              std::pair{"PRNNAME", &printer}, std::pair{"PORTNAME", &port}}) {
        WritePrivateProfileString("DEVICE", key, value->c_str(), file.c_str());
    }
    return broadcastDeviceError();
}

} // namespace orvia::portstatus
