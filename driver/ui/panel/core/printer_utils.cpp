/*
 * Reads and writes a printer's spooler records and finds the network address behind its port.
 * Reads go through one helper that returns the record as a byte buffer, empty on failure, which
 * the callers cast to the structure of the level they asked for. Devmodes are widened on the way
 * in and narrowed on the way out. The address comes from the model's port-query module if that
 * loads, otherwise from a registry search below the port monitors.
 */
#include "driver/ui/panel/core/printer_utils.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/devmode_shapes.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/model_info.h"
#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/base/text.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvia::panel {

namespace {

constexpr char kMonitors[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
// The printer-attribute bit of a printer on another computer (the spooler layer has none yet).
constexpr DWORD kAttributeNetwork = 0x00000010;

// The first call, without a buffer, only reports the size needed. Strings and devmode that the
// record points to lie in the same buffer, so callers must keep the vector alive while they use
// those pointers.
std::vector<BYTE> printerInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    GetPrinter(printer, level, nullptr, 0, &needed);
    if (!needed)
        return {};
    std::vector<BYTE> buf(needed);
    if (!GetPrinter(printer, level, buf.data(), needed, &needed))
        return {};
    return buf;
}

// Depth-first search for the key named like the port below `key`.
HKEY findPortKey(HKEY key, const std::string& port, int depth = 0) {
    // The first call has depth 0, so keys up to nine levels down are compared before the recursion
    // stops.
    if (depth > 8)
        return nullptr;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD len = sizeof name;
        if (RegEnumKeyEx(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return nullptr;
        HKEY sub = nullptr;
        if (RegOpenKeyEx(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        // The match is exact, including case. The caller owns the returned key and must close it.
        if (port == name)
            return sub;
        HKEY found = findPortKey(sub, port, depth + 1);
        RegCloseKey(sub);
        if (found)
            return found;
    }
}

} // namespace

bool GetFullPortName(HANDLE printer, std::string& port) {
    port.clear();
    auto buf = printerInfo(printer, 2);
    if (buf.empty())
        return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    if (info->pServerName && *info->pServerName)
        port = std::string(info->pServerName).substr(0, 511) + "\\";
    if (info->pPortName)
        port += info->pPortName;
    if (port.size() > 511)
        port.resize(511);
    return true;
}

bool GetPrinterDevmode(HANDLE printer, DRVDEVMODEW* out, DWORD level) {
    if (!out || (level != 2 && level != 8 && level != 9))
        return false;
    auto buf = printerInfo(printer, level);
    if (buf.size() < sizeof(PRINTER_INFO_9A))
        return false;
    const DEVMODEA* dm = level == 2
                             ? reinterpret_cast<const PRINTER_INFO_2A*>(buf.data())->pDevMode
                             : reinterpret_cast<const PRINTER_INFO_9A*>(buf.data())->pDevMode;
    if (!dm)
        return false;
    // Only what the stored devmode holds is read: a shorter or foreign one leaves the rest 0.
    const std::size_t held = std::min<std::size_t>(
        std::size_t(dm->dmSize) + dm->dmDriverExtra,
        buf.size() - std::size_t(reinterpret_cast<const BYTE*>(dm) - buf.data()));
    // The count is the smaller of the size the devmode claims and the bytes from it to the end of
    // the buffer: 1200 claimed with 900 left gives 900.
    WidenDriverDevmode(dm, held, *out);
    return true;
}

bool SetPrinterDevmode(HANDLE printer, const DRVDEVMODEW* devmode, DWORD level) {
    if (!devmode || (level != 2 && level != 8 && level != 9))
        return false;
    DRVDEVMODEA narrow{};
    NarrowDriverDevmode(*devmode, narrow);
    // The spooler takes dmSize plus dmDriverExtra bytes, so the extra size must cover the private
    // part copied next.
    narrow.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    narrow.priv = devmode->priv;
    if (level != 2) {
        PRINTER_INFO_9A info{&narrow.dm};
        return SetPrinter(printer, level, reinterpret_cast<LPBYTE>(&info), 0);
    }
    // Level 2 sets the full printer record, so the current one is read first and only its devmode
    // pointer is changed; a failed read stores nothing.
    auto buf = printerInfo(printer, 2);
    if (buf.empty())
        return false;
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
    info->pDevMode = &narrow.dm;
    return SetPrinter(printer, 2, buf.data(), 0);
}

bool UpdatePrinterPublication(HANDLE printer) {
    PRINTER_INFO_7A update{nullptr, DSPRINT_UPDATE};
    return SetPrinter(printer, 7, reinterpret_cast<LPBYTE>(&update), 0);
}

bool IsLocalPrinter(HANDLE printer) {
    auto buf = printerInfo(printer, 5);
    if (buf.empty())
        return false;
    const DWORD a = reinterpret_cast<const PRINTER_INFO_5A*>(buf.data())->Attributes;
    return (a & PRINTER_ATTRIBUTE_LOCAL) && !(a & kAttributeNetwork);
}

int QueryPortIPAddress(HMODULE portQuery, const std::string& port, char* out, std::size_t size) {
    if (!out || !size)
        return 0;
    // A loaded module decides alone: if its export is missing or it returns 0, the registry is not
    // tried and the buffer stays as it was.
    if (portQuery) {
        using GetIp = int (*)(const char*, char*);
        auto fn = base::procAs<GetIp>(portQuery, "Get_PrinterIP");
        if (!fn)
            return 0;
        char answer[128] = {};
        char name[256] = {};
        base::copyTruncatedUtf8(name, sizeof name, port);
        const int r = fn(name, answer);
        if (r) {
            answer[sizeof answer - 1] = 0;
            base::copyTruncatedUtf8(out, size, answer);
        }
        return r;
    }
    std::memset(out, 0, size);
    HKEY monitors = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMonitors, 0, KEY_READ, &monitors) != ERROR_SUCCESS)
        return 0;
    HKEY key = findPortKey(monitors, port);
    RegCloseKey(monitors);
    if (!key)
        return 0;
    int found = 0;
    for (const char* value : {"IPAddress", "HostName"}) {
        // One byte more than the query may fill, since registry strings can be stored without a
        // terminator. A value longer than size fails the query, and the next name is tried.
        std::vector<char> buf(size + 1, 0);
        DWORD type = 0, len = DWORD(size);
        if (RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                            &len) == ERROR_SUCCESS &&
            buf[0]) {
            base::copyTruncatedUtf8(out, size, buf.data());
            found = 1;
            break;
        }
    }
    RegCloseKey(key);
    return found;
}

int GetPrinterIPAddress(const SpecBinding* binding, const std::string& driverPath,
                        const std::string& port, char* out, std::size_t size) {
    const std::string name = GetSpecModuleName(binding, 1);
    if (name.empty())
        return 0;
    HMODULE module = nullptr;
    const std::string folder = DriverFolderOf(driverPath);
    // Only a bare file name is joined to the driver folder. With a path in the name, no folder or
    // a failed load, module stays null and the registry search is used.
    if (!folder.empty() && name.find_first_of("/\\:") == std::string::npos)
        module = LoadLibrary((folder + name).c_str());
    const int r = QueryPortIPAddress(module, port, out, size);
    if (module)
        FreeLibrary(module);
    return r;
}

} // namespace orvia::panel
