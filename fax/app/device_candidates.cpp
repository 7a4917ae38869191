/*
 * Finds the local printers that use one of the suite's drivers and whose device block names this
 * PC. FindDeviceCandidates does the filtering and reaches the system only through its sources;
 * SystemDeviceCandidateSources fills these from the spooler, the registry, the configuration and
 * devpicker. The driver check comes first, so a block is read only for a printer that passes it.
 */
#include "fax/app/device_candidates.h"

#include "common/OrvCfgInfo.h"
#include "devicelink/include/devpicker_records.h"
#include "fax/app/device_access.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>

namespace orvia::faxapp {
namespace {

constexpr const char* kDeviceListKey = "Software\\Arventa\\Orvia\\Device List";
// Byte offset of the PC name in the 128-byte block, which leaves 56 bytes for it.
constexpr std::size_t kBlockPcName = 72;

std::string candidateText(const char* text) {
    return text ? text : "";
}

} // namespace

// Gives the number of rows, kept in the printers' order, or -2 with no rows when the printers
// cannot be listed. An absent driver source matches nothing.
int FindDeviceCandidates(const DeviceCandidateSources& sources,
                         std::vector<PrinterCandidate>& rows) {
    rows.clear();
    std::vector<PrinterCandidate> printers;
    if (!sources.printers || !sources.printers(printers))
        return -2;
    const std::vector<std::string> drivers =
        sources.suiteDrivers ? sources.suiteDrivers() : std::vector<std::string>{};
    const std::string pc = sources.pcName ? sources.pcName() : std::string();
    for (const PrinterCandidate& p : printers) {
        // Exact, case-sensitive: only the suite's own drivers.
        if (std::find(drivers.begin(), drivers.end(), p.driver) == drivers.end())
            continue;
        std::string served;
        if (!sources.servedPc || !sources.servedPc(p.printer, served))
            continue;
        const bool usb = sources.usbPort && sources.usbPort(p.printer);
        // A printer on a USB port must carry kUsbHostName instead of the PC's name. When the port
        // query fails, the printer counts as not USB.
        if (served == (usb ? std::string(kUsbHostName) : pc))
            rows.push_back(p);
    }
    return int(rows.size());
}

DeviceCandidateSources SystemDeviceCandidateSources(
    std::function<bool(const std::string&, unsigned char[128])> readBlock) {
    DeviceCandidateSources s;
    s.printers = [](std::vector<PrinterCandidate>& out) {
        DWORD needed = 0, returned = 0;
        // The first call only asks for the size. The names in the records point into the buffer,
        // so they are copied to strings before it goes.
        EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(PRINTER_INFO_2A)), 0);
        if (!EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), DWORD(buffer.size()),
                          &needed, &returned))
            return false;
        const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i)
            out.push_back({candidateText(info[i].pPrinterName), candidateText(info[i].pLocation),
                           candidateText(info[i].pPortName), candidateText(info[i].pDriverName)});
        return true;
    };
    s.suiteDrivers = [] {
        std::vector<std::string> drivers;
        HKEY list = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDeviceListKey, 0, KEY_READ, &list) != ERROR_SUCCESS)
            return drivers;
        for (DWORD index = 0;; ++index) {
            char name[260] = {};
            // Set afresh for each key, because RegEnumKeyEx overwrites it with the length of the
            // name.
            DWORD size = sizeof name;
            if (RegEnumKeyEx(list, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            HKEY device = nullptr;
            if (RegOpenKeyEx(list, name, 0, KEY_READ, &device) != ERROR_SUCCESS)
                continue;
            char driver[260] = {};
            // One byte is held back so the zeroed buffer stays terminated even when the stored
            // value is not.
            DWORD type = 0, length = sizeof driver - 1;
            if (RegQueryValueEx(device, "Driver Name", nullptr, &type,
                                reinterpret_cast<BYTE*>(driver), &length) == ERROR_SUCCESS &&
                type == REG_SZ)
                drivers.insert(drivers.begin(), std::string(driver, strnlen(driver, length)));
            RegCloseKey(device);
        }
        RegCloseKey(list);
        return drivers;
    };
    s.pcName = [] {
        char name[16] = {};
        DWORD size = sizeof name;
        COrvCfgInfo config;
        if (!config.GetListUpPcName(name, &size))
            return std::string();
        // The bounded length covers a name that fills all 16 bytes without a terminator.
        return std::string(name, strnlen(name, sizeof name));
    };
    // The lambda keeps its own copy of readBlock. An empty one or a failed read returns false, and
    // the printer is left out.
    s.servedPc = [readBlock](const std::string& printer, std::string& served) {
        unsigned char block[128] = {};
        if (!readBlock || !readBlock(printer, block))
            return false;
        const char* text = reinterpret_cast<const char*>(block + kBlockPcName);
        served.assign(text, strnlen(text, sizeof block - kBlockPcName));
        return true;
    };
    s.usbPort = [](const std::string& printer) {
        orvia::devlink::DEVPORTINFO info{};
        return DevpickerPortInfo(printer.c_str(), &info) == 0 && info.kind == 1;
    };
    return s;
}

} // namespace orvia::faxapp
