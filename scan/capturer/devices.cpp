/*
 * Keeps the scan device's name and the window's place in the user's registry, and reaches the
 * installed devices through devpicker.DLL, which is loaded for one operation at a time. A
 * push-scan file is turned into a request and a printer by comparing the device bytes in the file
 * with the port of each printer that uses a suite driver. Nothing is cached between calls, so a
 * name stored by another process is seen at the next read.
 */
#include "scan/capturer/devices.h"

#include "common/OrvInfo.h"
#include "devicelink/include/devpicker_records.h"
#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr const char* kScanKey = "Software\\Arventa\\Orvia\\OrvScan";
constexpr const char* kDeviceListKey = "Software\\Arventa\\Orvia\\Device List";
constexpr std::size_t kPushFileSize = 44;

using CountFn = int (*)(DWORD*);
using SelectFn = int (*)(HWND, orvia::devlink::DEVSELECTINFO*, const char*);
using PortInfoFn = int (*)(const char*, orvia::devlink::DEVPORTINFO*);

// devpicker for one call, freed when it goes.
class Picker {
public:
    // A failed load is not reported here; it shows as a null result from get.
    Picker() : m_module(LoadLibrary("devpicker.DLL")) {}
    ~Picker() {
        if (m_module) {
            FreeLibrary(m_module);
        }
    }
    // A copy would free the same module handle twice.
    Picker(const Picker&) = delete;
    Picker& operator=(const Picker&) = delete;
    // Null stands for both a missing DLL and a missing export, so callers need one test. The
    // pointer may be called only while this Picker lives.
    template <class F> F get(const char* name) const {
        return m_module ? orvia::base::procAs<F>(m_module, name) : nullptr;
    }

private:
    HMODULE m_module;
};

// Empty when the key or value is missing, is not REG_SZ, or is longer than 259 bytes, since the
// query then fails for lack of room.
std::string readUserString(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kScanKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    char value[260] = {};
    // The last byte is held back and stays zero, so text stored without its terminator still ends
    // inside the buffer.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    std::string text;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        text.assign(value, strnlen(value, sizeof value));
    }
    RegCloseKey(key);
    return text;
}

// Leaves out untouched on failure, so the caller's starting value survives.
bool readUserDword(const char* name, int& out) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kScanKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD value = 0, size = sizeof value, type = 0;
    bool ok = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                  ERROR_SUCCESS &&
              type == REG_DWORD;
    RegCloseKey(key);
    if (ok) {
        out = int(value);
    }
    return ok;
}

void writeUser(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kScanKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

// A driver belongs to the suite when it has a subkey of its own under the machine's device list.
// An empty name is refused first, as it would leave only the path of the list itself.
bool isSuiteDriver(const char* driver) {
    if (driver == nullptr || *driver == 0) {
        return false;
    }
    std::string path = std::string(kDeviceListKey) + "\\" + driver;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

} // namespace

std::string GetScanDeviceName() {
    std::string name = readUserString("DeviceName");
    if (name.empty()) {
        COrvInfo info;
        name = static_cast<const char*>(info.GetDefaultPrinterName());
    }
    return name;
}

void SetScanDeviceName(const std::string& name) {
    if (!name.empty()) {
        // The size counts the terminating zero, as REG_SZ expects: a name of 5 characters is
        // written as 6 bytes.
        writeUser("DeviceName", REG_SZ, name.c_str(), DWORD(name.size() + 1));
    }
}

int InstalledDeviceCount() {
    Picker picker;
    auto count = picker.get<CountFn>("GetInstallPrinterNumber");
    if (count == nullptr) {
        // Two keeps device choice enabled in CMainFrame, which asks for a count above 1. A call
        // that fails gives 0 instead and disables it.
        return 2;
    }
    DWORD n = 0;
    int rc = count(&n);
    return rc == 0 ? int(n) : 0;
}

std::string SelectScanDevice(HWND owner, const std::string& current) {
    std::string chosen;
    {
        Picker picker;
        auto select = picker.get<SelectFn>("SelectPrnDevice");
        auto count = picker.get<CountFn>("GetInstallPrinterNumber");
        DWORD n = 2;
        if (count != nullptr && count(&n) != 0) {
            n = 0;
        }
        if (select != nullptr) {
            orvia::devlink::DEVSELECTINFO info{};
            // With exactly one device nothing is preselected; otherwise the current name is
            // passed, cut to 259 characters.
            std::string preselect = n == 1 ? std::string() : current.substr(0, 259);
            if (select(owner, &info, preselect.c_str()) == 0) {
                info.printerName[sizeof info.printerName - 1] = 0;
                chosen = info.printerName;
            }
        }
    }
    if (chosen.empty()) {
        chosen = current;
    }
    if (chosen.empty()) {
        COrvInfo info;
        chosen = static_cast<const char*>(info.GetDefaultPrinterName());
    }
    return chosen;
}

bool ReadPushScanFile(const std::string& path, SCAN_REQUEST& request, std::string& device) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::vector<unsigned char> bytes;
    // The file is 44 bytes; a larger one is not read beyond what is needed.
    bytes.resize(4096);
    // Asking for 4096 bytes normally ends in a short read, so gcount and not the stream's state
    // tells how much arrived.
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    if (bytes.size() < kPushFileSize) {
        return false;
    }
    // Bytes 0 to 3 hold the kind, 4 to 19 the device and the request starts at 20. The request is
    // filled before the device is looked up, so it may have changed even when the result is false.
    std::memcpy(&request, bytes.data() + 20, sizeof request);
    request.destination &= 0x0F;
    request.fileType &= 0x0F;

    std::uint32_t kind = 0;
    std::memcpy(&kind, bytes.data(), 4);
    Picker picker;
    auto portInfo = picker.get<PortInfoFn>("GetPortInfo");
    if (portInfo == nullptr) {
        return false;
    }
    DWORD needed = 0, returned = 0;
    // The first call only asks for the size. The extra byte below keeps the buffer non-empty when
    // there are no printers.
    EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed + 1);
    if (!EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned)) {
        return false;
    }
    // The strings of these records point into buffer, which must therefore outlive the loop.
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        if (!isSuiteDriver(printers[i].pDriverName) || printers[i].pPrinterName == nullptr) {
            continue;
        }
        orvia::devlink::DEVPORTINFO port{};
        if (portInfo(printers[i].pPrinterName, &port) != 0) {
            continue;
        }
        bool match = false;
        // Kind 1 compares file bytes 4 to 5 and 8 to 19 with port bytes 0 to 1 and 4 to 15,
        // passing over the two bytes between. Kind 2 compares up to 16 characters as text,
        // stopping at a zero. Another kind matches no printer.
        if (kind == 1) {
            match = std::memcmp(port.info, bytes.data() + 4, 2) == 0 &&
                    std::memcmp(port.info + 4, bytes.data() + 8, 12) == 0;
        } else if (kind == 2) {
            match = std::strncmp(reinterpret_cast<const char*>(port.info),
                                 reinterpret_cast<const char*>(bytes.data() + 4), 16) == 0;
        }
        if (match) {
            device = printers[i].pPrinterName;
            return true;
        }
    }
    return false;
}

bool ReadWindowPosition(int& x, int& y) {
    bool a = readUserDword("pos_x", x);
    bool b = readUserDword("pos_y", y);
    return a || b;
}

void WriteWindowPosition(int x, int y) {
    // Negative places survive the unsigned value: -8 is stored as 0xFFFFFFF8 and readUserDword
    // turns it back into -8.
    DWORD vx = DWORD(x), vy = DWORD(y);
    writeUser("pos_x", REG_DWORD, &vx, sizeof vx);
    writeUser("pos_y", REG_DWORD, &vy, sizeof vy);
}
