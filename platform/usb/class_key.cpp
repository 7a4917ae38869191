// Listing devices under the still-image class key in the registry.
#include "platform/usb/class_key.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/usb/usb_device.h"

#include <cstdio>
#include <cstring>

namespace orvia::usb {
namespace {

// Keeps a list of devices as numbered registry subkeys, with no state in memory: each call works
// on the registry directly. addClassKey probes the numbers upward until it creates a subkey nobody
// had, fills in three text values, and calls removeClassKey to undo a half-written entry. The name
// it returns is what removeClassKey takes later. listClassKeys walks the same subkeys and reads
// back the path of each one that has it.
bool setText(HKEY key, const char* name, const std::string& value) {
    // REG_SZ data is counted with its terminating null, so "abc" is stored as 4 bytes.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         DWORD(value.size() + 1)) == ERROR_SUCCESS;
}

std::string subkeyPath(const std::string& subkey) {
    return std::string(STILL_IMAGE_CLASS_KEY) + "\\" + subkey;
}

} // namespace

std::optional<std::string> addClassKey(const std::string& devicePath,
                                       const std::string& description,
                                       const std::string& matchingId) {
    for (int index = 0; index <= 9999; ++index) {
        char name[12];
        std::snprintf(name, sizeof name, "%04d", index);
        HKEY key = nullptr;
        DWORD disposition = 0;
        // This call also opens a subkey that exists already, so success alone does not mean the
        // number was free; the disposition tells. With 0000 and 0002 present, 0000 is opened and
        // closed again, and 0001 is created.
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, subkeyPath(name).c_str(), 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        if (disposition != REG_CREATED_NEW_KEY) {
            RegCloseKey(key); // taken by another device
            continue;
        }
        // The path goes last: a reader that sees it sees a complete entry.
        bool ok = setText(key, "DriverDesc", description) &&
                  setText(key, "MatchingDeviceId", matchingId) &&
                  setText(key, "CreateFileName", devicePath);
        RegCloseKey(key);
        if (!ok) {
            removeClassKey(name);
            return std::nullopt;
        }
        return std::string(name);
    }
    return std::nullopt;
}

bool removeClassKey(const std::string& subkey) {
    // An empty name would leave the class key's own path as the target of a recursive delete, and
    // a backslash would let the name reach another level.
    if (subkey.empty() || subkey.find('\\') != std::string::npos) {
        return false;
    }
    return RegDeleteTree(HKEY_LOCAL_MACHINE, subkeyPath(subkey).c_str()) == ERROR_SUCCESS;
}

std::vector<ClassKeyEntry> listClassKeys() {
    std::vector<ClassKeyEntry> entries;
    HKEY root = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, STILL_IMAGE_CLASS_KEY, 0, KEY_READ, &root) !=
        ERROR_SUCCESS) {
        return entries;
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        if (RegEnumKey(root, i, name, sizeof name) != ERROR_SUCCESS) {
            break;
        }
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            continue;
        }
        char value[MAX_PATH] = {};
        // One byte is held back so the zeroed buffer stays terminated. A longer value makes the
        // query fail, and its subkey is left out of the list.
        DWORD size = sizeof value - 1, type = 0;
        if (RegQueryValueEx(key, "CreateFileName", nullptr, &type, reinterpret_cast<BYTE*>(value),
                            &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            // The size counts the stored null as well; strnlen drops it, so 4 bytes of "abc" give
            // 3 characters.
            entries.push_back({name, std::string(value, strnlen(value, size))});
        }
        RegCloseKey(key);
    }
    RegCloseKey(root);
    return entries;
}

} // namespace orvia::usb
