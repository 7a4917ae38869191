// Qualifying printers, port addresses, product ids and USB serial numbers.
#include "devicelink/devpicker/printer_query.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/winspool.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netdb.h>

namespace orvia::devlink::picker {

namespace {

// Reads the registry and the print spooler to tell which local printers belong to the suite and
// where their ports lead. suitePrinters keeps the printers whose driver is in the Device List and
// whose port is a network or USB one. portInfo takes one printer by name and fills a record: it
// asks networkAddress first and, for a USB port, productId and then usbSerialNumber, which needs
// the product id to find its registry key. Nothing is cached between calls, so a change in the
// registry shows at the next call.
constexpr const char* kDeviceList = "Software\\Arventa\\Orvia\\Device List";
// Ends in a backslash because networkAddress appends the port name directly.
constexpr const char* kTcpPorts =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\";
constexpr WORD kVendorId = 0x2F6B;

// Holds a key under HKEY_LOCAL_MACHINE open for reading and closes it on destruction. A key that
// cannot be opened leaves m_key null, so test the object before calling subkeys or number.
class Key {
public:
    explicit Key(const std::string& path) {
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS) {
            m_key = nullptr;
        }
    }
    ~Key() {
        if (m_key) {
            RegCloseKey(m_key);
        }
    }
    explicit operator bool() const { return m_key != nullptr; }
    // A name longer than limit is left out, but the enumeration goes on. With a limit of 12, a
    // name of 13 characters is skipped and one of 12 is kept.
    std::vector<std::string> subkeys(size_t limit) const {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD size = sizeof name;
            if (RegEnumKeyEx(m_key, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            if (size <= limit) {
                names.emplace_back(name, size);
            }
        }
        return names;
    }
    // A value of another type counts as missing, so the text "1" is not taken for the number 1.
    std::optional<DWORD> number(const char* value) const {
        DWORD v = 0, size = sizeof v, type = 0;
        if (RegQueryValueEx(m_key, value, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD) {
            return std::nullopt;
        }
        return v;
    }

private:
    HKEY m_key{nullptr};
};

std::vector<std::string> driverList(bool faxOnly) {
    std::vector<std::string> drivers;
    Key list(kDeviceList);
    if (!list) {
        return drivers;
    }
    for (const auto& entry : list.subkeys(80)) {
        std::string key = std::string(kDeviceList) + "\\" + entry;
        Key k(key);
        if (!k) {
            continue;
        }
        // A missing PcFax gives an empty optional, which differs from 1, so such an entry is
        // skipped as well.
        if (faxOnly && k.number("PcFax") != DWORD(1)) {
            continue;
        }
        // The name stored inside the entry is what suitePrinters compares, not the entry's key
        // name. An entry without a readable one adds nothing.
        if (auto name = registryText(key, "Driver Name", 80)) {
            drivers.push_back(*name);
        }
    }
    return drivers;
}

// A printer whose key cannot be opened, or that lacks the value, is no twin and stays in the list.
bool monoTwin(const std::string& printer) {
    Key k("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + printer);
    return k && k.number("Orv_MonoMode") == DWORD(1);
}

std::optional<std::vector<BYTE>> printerInfo2(HANDLE printer) {
    DWORD needed = 0;
    // This call passes no buffer and only learns the size in bytes; the second one fills the
    // buffer. The strings that PRINTER_INFO_2 points to lie in the same buffer, so it must outlive
    // every pointer read from it.
    GetPrinter(printer, 2, nullptr, 0, &needed);
    if (needed == 0) {
        return std::nullopt;
    }
    std::vector<BYTE> b(needed);
    if (!GetPrinter(printer, 2, b.data(), needed, &needed)) {
        return std::nullopt;
    }
    return b;
}

// The low 16 bits of "Product ID" of the Device List entry named like the printer's driver
// (the driver name as the printer's full information gives it).
int productId(const char* driver, WORD* id) {
    if (!driver || !*driver) {
        return -1;
    }
    Key entry(std::string(kDeviceList) + "\\" + driver);
    auto pid = entry ? entry.number("Product ID") : std::nullopt;
    if (!pid) {
        return -1;
    }
    *id = WORD(*pid);
    return 0;
}

} // namespace

std::optional<std::string> registryText(const std::string& key, const char* value, size_t limit) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    char buffer[1024]{};
    DWORD size = DWORD(std::min(limit, sizeof buffer - 1));
    DWORD type = 0;
    LONG rc = RegQueryValueEx(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
        return std::nullopt; // missing, or longer than its bound
    }
    // The registry may hold text with or without its terminator, so the length ends at the first
    // zero byte or at size.
    return std::string(buffer, strnlen(buffer, size));
}

// An empty HostName switches to the IPAddress text, while a missing one gives nothing. A host name
// is resolved again on each call, so the call can wait for the resolver.
std::optional<std::string> networkAddress(const std::string& port) {
    std::string key = kTcpPorts + port;
    if (!Key(key)) {
        return std::nullopt;
    }
    auto host = registryText(key, "HostName", 260);
    if (!host) {
        return std::nullopt;
    }
    if (host->empty()) {
        return registryText(key, "IPAddress", 16);
    }
    addrinfo hints{};
    // Asking for IPv4 alone is what allows ai_addr to be read as a sockaddr_in below.
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(host->c_str(), nullptr, &hints, &list) != 0 || !list) {
        return std::nullopt;
    }
    auto* a = reinterpret_cast<sockaddr_in*>(list->ai_addr);
    const auto* b = reinterpret_cast<const unsigned char*>(&a->sin_addr.s_addr);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    freeaddrinfo(list);
    return std::string(text);
}

std::optional<std::vector<SuitePrinter>> suitePrinters(bool faxOnly) {
    DWORD needed = 0, count = 0;
    // Sizing call: needed covers the structures and the strings they point to. When it stays 0,
    // both the second call and the loop are skipped and the list is empty.
    EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (needed &&
        !EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        return std::nullopt;
    }
    auto drivers = driverList(faxOnly);
    std::vector<SuitePrinter> out;
    auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; needed && i < count; ++i) {
        std::string driver = p[i].pDriverName ? p[i].pDriverName : "";
        std::string port = p[i].pPortName ? p[i].pPortName : "";
        bool listed = false;
        for (const auto& d : drivers) {
            listed = listed || d == driver; // exactly
        }
        if (!listed || monoTwin(p[i].pPrinterName)) {
            continue;
        }
        // Runs after the driver check, so host names are resolved for the suite's own printers
        // only. A port that is neither a TCP/IP one nor named USB..., such as LPT1:, drops out
        // here.
        if (!networkAddress(port) && port.rfind("USB", 0) != 0) {
            continue;
        }
        out.push_back({p[i].pPrinterName, port, driver, p[i].pLocation ? p[i].pLocation : ""});
    }
    return out;
}

namespace {

// The serial number reported for a device whose USB enumeration is missing: callers take it as
// found and address the device by it, which then answers "no device" where no device has it.
void writePlaceholderSerial(char* serial) {
    std::memcpy(serial, "999999999999", 13);
}

} // namespace

// Writes 12 characters and a terminator, so serial must hold 13 bytes. The serial is the instance
// name of the device's key under Enum\USB; the search goes through the instances of the product id
// until one leads to the port. ntLayout selects which of two registry layouts is followed. The
// result is -1 when port or serial is null or no instance matches.
int usbSerialNumber(const char* port, DWORD productId, char* serial, bool ntLayout) {
    if (!port || !serial) {
        return -1;
    }
    char ids[32];
    if (ntLayout) {
        std::snprintf(ids, sizeof ids, "Vid_%04x&Pid_%04x", kVendorId,
                      unsigned(productId & 0xFFFF));
        std::string k = std::string("SYSTEM\\CurrentControlSet\\Enum\\USB\\") + ids;
        Key usb(k);
        if (!usb) {
            writePlaceholderSerial(serial);
            return 0;
        }
        for (const auto& instance : usb.subkeys(12)) {
            auto prefix = registryText(k + "\\" + instance, "ParentIdPrefix", 20);
            if (!prefix) {
                continue;
            }
            // The printer interface's prefix (Windows 2000 names its key "&1"; our layer
            // reports a later version).
            std::string iface = k + "&MI_01\\" + *prefix + "&0001";
            // Where the device has an interface key, the prefix of that key replaces the device's
            // own in the lookup below; otherwise the device's prefix is used.
            if (Key(iface)) {
                auto inner = registryText(iface, "ParentIdPrefix", 20);
                if (!inner) {
                    continue;
                }
                prefix = inner;
            }
            std::string usbprint = "SYSTEM\\CurrentControlSet\\Enum\\USBPRINT";
            Key printers(usbprint);
            if (!printers) {
                continue;
            }
            for (const auto& model : printers.subkeys(80)) {
                // Only the key's existence counts. With the prefix "7&1a2b" and the port "USB001",
                // the key looked for under each model is "7&1a2b&USB001".
                if (Key(usbprint + "\\" + model + "\\" + *prefix + "&" + port)) {
                    std::memset(serial, 0, 13);
                    std::strncpy(serial, instance.c_str(), 12);
                    return 0;
                }
            }
        }
        return -1;
    }
    std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", kVendorId, unsigned(productId & 0xFFFF));
    std::string k = std::string("Enum\\USB\\") + ids;
    Key usb(k);
    if (!usb) {
        writePlaceholderSerial(serial);
        return 0;
    }
    for (const auto& instance : usb.subkeys(12)) {
        // In this layout the interface key ends in the instance name and holds the port in
        // PortName, so no prefix has to be followed.
        std::string iface = k + "&MI_01\\1USB&" + ids + "&" + instance;
        auto name = registryText(iface, "PortName", 20);
        if (name && *name == port) {
            std::memset(serial, 0, 13);
            std::strncpy(serial, instance.c_str(), 12);
            return 0;
        }
    }
    return -1;
}

// Builds the record in out and copies it at the end, so info is untouched unless the result is 0.
int portInfo(const char* printerName, DEVPORTINFO* info) {
    HANDLE h = nullptr;
    if (!printerName || !OpenPrinter(printerName, &h, nullptr)) {
        return -1;
    }
    auto b = printerInfo2(h);
    ClosePrinter(h);
    if (!b) {
        return -1;
    }
    auto* p = reinterpret_cast<PRINTER_INFO_2A*>(b->data());
    if (!p->pPrinterName || std::strcmp(p->pPrinterName, printerName) != 0) {
        return -1; // names compare exactly
    }
    std::string port = p->pPortName ? p->pPortName : "";
    // The spooler lists the ports of a pooled printer separated by commas, so there is no single
    // port to describe; the separate code tells this from the other failures.
    if (port.find(',') != std::string::npos) {
        return -102;
    }
    DEVPORTINFO out{};
    // The network test comes first, so a TCP/IP port that happens to be named USB... is still
    // reported as a network one. Since out starts zeroed, copying at most 15 characters leaves the
    // address terminated.
    if (auto address = networkAddress(port)) {
        out.kind = DEVPORT_NETWORK;
        std::strncpy(reinterpret_cast<char*>(out.info), address->c_str(), 15);
    } else if (port.rfind("USB", 0) == 0) {
        out.kind = DEVPORT_USB;
        WORD pid = 0;
        // The printer's full information read above names its driver: read once per query.
        if (int rc = productId(p->pDriverName, &pid); rc != 0) {
            return rc;
        }
        std::memcpy(out.info, &pid, 2);
        char serial[13]{};
        if (int rc = usbSerialNumber(port.c_str(), pid, serial, true); rc != 0) {
            return rc;
        }
        // The serial starts at byte 4 of info and is stored as 12 characters without a terminator.
        std::memcpy(out.info + 4, serial, 12);
    } else {
        out.kind = DEVPORT_OTHER;
        std::strcpy(reinterpret_cast<char*>(out.info),
                    port.rfind("LPT", 0) == 0 ? "LPT" : "UNKNOWN");
    }
    // Bytes 6 and 7 of a USB record are not written.
    if (out.kind == DEVPORT_USB) {
        // Copying the two parts separately leaves info[2] and info[3] as the caller had them.
        std::memcpy(info->info, out.info, 2);
        std::memcpy(info->info + 4, out.info + 4, 12);
        info->kind = out.kind;
    } else {
        *info = out;
    }
    return 0;
}

} // namespace orvia::devlink::picker
