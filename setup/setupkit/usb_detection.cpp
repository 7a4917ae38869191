// One detection pass over the device records and the smaller exports of the same road: the
// model list path, the scanner node's id, the re-reading after installation, a still-image
// device's product name and the rewriting of a device id.
#include "setup/setupkit/usb_detection.h"

#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"

#include "platform/base/errors.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/setup/device_tree.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

namespace dev = orvia::setup;

namespace orvia::setupkit {
namespace {

// Walks the device tree for the suite's multifunction device and readies its nodes, and serves the
// script's questions about device ids. FindPrinterUSB filters nodes through IsSupportModelID and
// sorts them into scanner, USB printing node and printer child. The printing node must come before
// its child in the walk, because the child is recognised by the ParentIdPrefix read from the
// parent's registry key. The scanner's instance id outlives the pass in a static behind
// stateLock(), where Orv_GetNewScanDevInstanceId picks it up later. Orv_PostUSBInstall uses the
// same model match with another INI.
constexpr const char* kMaker = "Arventa";

std::mutex& stateLock() {
    static std::mutex lock;
    return lock;
}

std::string& scanInstanceId() {
    static std::string id;
    return id;
}

// A missing file, section or key gives the same empty text as an empty value, and callers take
// both as "not there". The buffer cuts a value at 259 characters.
std::string profileText(const std::string& ini, const std::string& section, const char* key) {
    char value[260] = {};
    GetPrivateProfileString(section.c_str(), key, "", value, sizeof value, ini.c_str());
    return value;
}

// Gives one part more than there are separators and keeps empty ones: "a\b\" becomes "a", "b" and
// "". An empty text gives a single empty part, so the result is never empty.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A string value of a key below HKLM; nothing when the key or the value cannot be read.
bool ReadRegistryString(const std::string& keyPath, const char* name, std::string& value) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    char text[260] = {};
    // One byte is held back so that the zeroed buffer stays terminated, since registry strings
    // need not be stored with their terminator. A value of more than 259 bytes makes the query
    // fail, and `value` is left as it was.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LONG rc =
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
        return false;
    }
    value.assign(text, strnlen(text, std::min<std::size_t>(size, sizeof text - 1)));
    return true;
}

// A service counts as the USB printing driver when it is that name over its own length; an
// empty service name is no driver at all.
bool isUsbPrintService(const std::string& service) {
    // The empty test is needed because strncasecmp over zero characters reports a match.
    return !service.empty() && service.size() <= std::strlen("usbprint") &&
           strncasecmp(service.c_str(), "usbprint", service.size()) == 0;
}

} // namespace

bool ContainsNoCase(const std::string& text, const std::string& part) {
    // An empty part is contained in everything, so callers for whom empty means "unknown" have to
    // test for it themselves, as IsSupportModelID does.
    if (part.empty()) {
        return true;
    }
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        // tolower is undefined for negative values, which a plain char above 127 can have.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

bool IsSupportModelID(const std::string& ini, const std::string& deviceId) {
    if (ini.empty()) {
        return false;
    }
    // Sections count up from MODEL1 without gaps: with MODEL1, MODEL2 and MODEL4 in the file, the
    // walk ends at the missing MODEL3 and MODEL4 is not read.
    for (int n = 1; n <= 127; ++n) {
        const std::string section = "MODEL" + std::to_string(n);
        const std::string ids = profileText(ini, section, "PID&VID");
        if (ids.empty()) {
            return false;
        }
        if (ContainsNoCase(deviceId, ids)) {
            return true;
        }
        const std::string deviceIdPart = profileText(ini, section, "USBdeviceIDString");
        if (deviceIdPart.empty()) {
            return false;
        }
        if (ContainsNoCase(deviceId, deviceIdPart)) {
            return true;
        }
    }
    return false;
}

// Each of the three flags is set once its node has been handled completely. A node whose settings
// cannot be written is passed over with its flag still down, so the pass reports nothing found and
// a later pass can try again.
UsbDetection FindPrinterUSB(const std::string& ini, const std::function<void()>& firstSupported) {
    std::string model, port, scanner, parentIdPrefix;
    bool scannerDone = false, printPortDone = false, printerDone = false;
    bool seen = false;
    for (const dev::DeviceNode& n : dev::deviceNodes()) {
        if (scannerDone && printPortDone && printerDone) {
            break;
        }
        if (!n.present || n.hardwareIds.empty() || !IsSupportModelID(ini, n.hardwareIds[0])) {
            continue;
        }
        if (!seen) {
            // Set before the call so that the callback runs once per pass, ahead of the first
            // change to a node.
            seen = true;
            if (firstSupported) {
                firstSupported();
            }
        }
        const std::string& hardwareId = n.hardwareIds[0];
        if (ContainsNoCase(hardwareId, "MI_00")) {
            // The order of the tests keeps a second scanner's flags untouched once one has been
            // taken.
            if (scannerDone || !dev::setDeviceConfigFlags(n.instanceId, 0)) {
                continue;
            }
            {
                // Held just for the assignment. The id is kept even if the rest of this pass
                // fails.
                std::lock_guard lock(stateLock());
                scanInstanceId() = n.instanceId;
            }
            for (const std::string& part : splitAt(n.instanceId, '\\')) {
                if (ContainsNoCase(part, "MI_00")) {
                    scanner = part;
                    scannerDone = true;
                    break;
                }
            }
        } else if (strcasecmp(n.classGuid.c_str(), dev::kClassUsb) == 0) {
            if (printPortDone || !isUsbPrintService(n.service) ||
                !dev::setDeviceConfigFlags(n.instanceId, 0)) {
                continue;
            }
            std::string prefix;
            if (ReadRegistryString(std::string(dev::kEnumKey) + "\\" + n.instanceId,
                                   "ParentIdPrefix", prefix) &&
                !prefix.empty()) {
                // Accepted only when not empty: an empty prefix would make ContainsNoCase match
                // any node as the printer child.
                parentIdPrefix = prefix;
                printPortDone = true;
            }
        } else if (printPortDone && !printerDone && ContainsNoCase(n.instanceId, parentIdPrefix)) {
            if (!dev::setDeviceConfigFlags(n.instanceId, 0)) {
                continue;
            }
            // Example: for "USBPRINT\ArventaQV-MRW100\7&1a2b3c&0&USB001" with the prefix
            // "7&1a2b3c&0", the second part gives the description "ArventaQV-MRW100" and the model
            // name "Arventa QV-MRW100", the third the port "USB001".
            std::string description, modelName, portName;
            for (const std::string& part : splitAt(n.instanceId, '\\')) {
                std::size_t maker = part.find(kMaker);
                if (maker != std::string::npos && description.empty()) {
                    const std::string rest = part.substr(maker + std::strlen(kMaker));
                    description = std::string(kMaker) + rest;
                    modelName = std::string(kMaker) + " " + rest;
                }
                std::size_t at = part.size();
                if (ContainsNoCase(part, parentIdPrefix)) {
                    // Behind the prefix and its one separator: "USB001".
                    auto lower = [](std::string s) {
                        for (auto& c : s) {
                            c = char(std::tolower(static_cast<unsigned char>(c)));
                        }
                        return s;
                    };
                    // Both sides are lowered because the match above ignored case; a plain find
                    // could miss and return npos. In the example the prefix is at 0 and 10
                    // characters long, so the port starts at 0 + 10 + 1 = 11. If nothing follows
                    // the prefix, the port stays empty.
                    at = lower(part).find(lower(parentIdPrefix)) + parentIdPrefix.size() + 1;
                    if (at < part.size()) {
                        portName = part.substr(at);
                    }
                }
            }
            if (!dev::setDeviceText(n.instanceId, dev::DeviceText::ClassGuid, dev::kClassPrinter) ||
                !dev::setDeviceText(n.instanceId, dev::DeviceText::Manufacturer, kMaker) ||
                !dev::setDeviceText(n.instanceId, dev::DeviceText::Description, description)) {
                continue;
            }
            // Both texts are required, since the connect page takes an empty port name as "not
            // found yet".
            if (!modelName.empty() && !portName.empty()) {
                model = modelName;
                port = portName;
                printerDone = true;
            }
        }
    }
    UsbDetection result;
    if (scannerDone && printPortDone && printerDone) {
        result = {true, model, port, scanner};
    }
    return result;
}

// Returns a copy made under the lock, so the caller's text cannot change during a later pass.
std::string lastScanDevInstanceId() {
    std::lock_guard lock(stateLock());
    return scanInstanceId();
}

} // namespace orvia::setupkit

using namespace orvia::setupkit;

extern "C" {

// Gives 0 until a FindPrinterUSB pass in this process has reached a scanner node. The buffer must
// hold MAX_PATH bytes.
int Orv_GetNewScanDevInstanceId(char* instanceId) {
    return guarded([&]() -> int {
        const std::string id = lastScanDevInstanceId();
        if (!instanceId || id.empty()) {
            return 0;
        }
        std::snprintf(instanceId, MAX_PATH, "%s", id.c_str());
        return 1;
    });
}

int Orv_PostUSBInstall() {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_PostUSBInstall() start.", 0);
        const std::string ini = modelTypeIniPath().string();
        if (ini.empty() || ini.size() >= MAX_PATH) {
            return 0;
        }
        // Unlike FindPrinterUSB this goes on to the end of the tree and enumerates each matching
        // node again. The result is 1 even when no node matched.
        for (const dev::DeviceNode& n : dev::deviceNodes()) {
            if (!n.present || n.hardwareIds.empty() || !IsSupportModelID(ini, n.hardwareIds[0])) {
                continue;
            }
            if (strcasecmp(n.classGuid.c_str(), dev::kClassPrinter) == 0 ||
                strcasecmp(n.classGuid.c_str(), dev::kClassUsb) == 0 ||
                ContainsNoCase(n.hardwareIds[0], "MI_00")) {
                dev::enumerateDevices(n.instanceId);
            }
        }
        return 1;
    });
}

// Rewrites `deviceId` in place, so it must be a buffer of MAX_PATH bytes and not just as long as
// its text. "USB\Vid_1234&Pid_5678\5" becomes "USB#Vid_1234&Pid_5678#5#", and `model` receives
// "Vid_1234&Pid_5678".
int Orv_USBIDtoModel(char* deviceId, char* model) {
    return guarded([&]() -> int {
        if (!deviceId) {
            return 0;
        }
        const std::string id(deviceId, strnlen(deviceId, MAX_PATH - 1));
        std::string rebuilt, vendorProduct;
        for (const std::string& part : splitAt(id, '\\')) {
            rebuilt += part + "#";
            // The comparison minds the case, so "VID_" does not count. With several matching parts
            // the last one wins; with none, `model` becomes empty.
            if (part.find("Vid_") != std::string::npos || part.find("Pid_") != std::string::npos) {
                vendorProduct = part;
            }
        }
        // The rewritten id is one character longer per part; it must stay within the buffer.
        std::snprintf(deviceId, MAX_PATH, "%s", rebuilt.c_str());
        if (model) {
            std::snprintf(model, MAX_PATH, "%s", vendorProduct.c_str());
        }
        return 1;
    });
}

} // extern "C"
