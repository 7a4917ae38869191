// Installing the suite's printers in a test's sysroot.
#include "devicelink/testing/suite_printers.h"

#include "platform/base/registry.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/usb/usb_device.h"

namespace orvia::devlink::testing {

namespace {

// Writes the registry values and spooler entries that make a simulated device look like an
// installed printer. Both install functions take the same path: installModel registers the driver,
// addPort creates the port, the port's settings go under its portKey, and addPrinter comes last
// because the printer names both driver and port. Their result is addPrinter's alone; the earlier
// steps report nothing back.
bool addPrinter(const char* name, const char* port) {
    PRINTER_INFO_2A p{};
    p.pPrinterName = const_cast<LPSTR>(name);
    p.pPortName = const_cast<LPSTR>(port);
    p.pDriverName = const_cast<LPSTR>(kDriver);
    p.pDatatype = const_cast<LPSTR>("RAW");
    HANDLE printer = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
    if (!printer) {
        return false;
    }
    ClosePrinter(printer);
    return true;
}

void addPort(const char* name, const char* monitor) {
    PORT_INFO_1A port{const_cast<LPSTR>(name)};
    AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&port), const_cast<LPSTR>(monitor));
}

} // namespace

void setMachineText(const std::string& key, const char* name, const std::string& text) {
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                  DWORD(text.size()));
    RegCloseKey(k);
}

void setMachineNumber(const std::string& key, const char* name, DWORD number) {
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(k);
}

void installModel() {
    const std::string list = "Software\\Arventa\\Orvia\\Device List\\";
    // The lookup has two steps: the MF4250 key gives the driver name, and the key called after
    // that driver gives the product ID, 0x1501.
    setMachineText(list + "MF4250", "Driver Name", kDriver);
    setMachineNumber(list + kDriver, "Product ID", kProductId);
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>(kDriver);
    d.pDefaultDataType = const_cast<LPSTR>("RAW");
    AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
}

bool installUsbPrinter(const std::string& device, const std::string& serial) {
    installModel();
    // The keys form a chain, each prefix beginning the next key's name: the serial's key holds
    // 6&1a2b3c&0, the MI_01 key starts with that and holds 7&4d5e6f&0, and the USBPRINT key starts
    // with that and ends in USB001. Going from port to serial follows it backwards, so a prefix
    // must change in both places. Pid_1501 repeats kProductId in hex and must change with it.
    const std::string usb = "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2f6b&Pid_1501";
    setMachineText(usb + "\\" + serial, "ParentIdPrefix", "6&1a2b3c&0");
    setMachineText(usb + "&MI_01\\6&1a2b3c&0&0001", "ParentIdPrefix", "7&4d5e6f&0");
    setMachineText("SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\OrvalisMF4250\\7&4d5e6f&0&USB001",
                   "Driver", "x");
    addPort("USB001", orvia::spool::kUsbPortMonitor);
    // This ties the port to the simulated device; the serial plays no part in the path.
    setMachineText(orvia::spool::portKey(orvia::spool::kUsbPortMonitor, "USB001"), "Device Path",
                   orvia::usb::simulatedDevicePath(device));
    return addPrinter(kUsbPrinter, "USB001");
}

bool installLanPrinter(const std::string& address, int rawPort) {
    installModel();
    const std::string port = "IP_" + address;
    addPort(port.c_str(), orvia::spool::kTcpPortMonitor);
    const std::string key = orvia::spool::portKey(orvia::spool::kTcpPortMonitor, port);
    setMachineText(key, "HostName", "");
    setMachineText(key, "IPAddress", address);
    setMachineNumber(key, "Protocol", 1);
    setMachineNumber(key, "PortNumber", DWORD(rawPort));
    return addPrinter(kLanPrinter, port.c_str());
}

} // namespace orvia::devlink::testing
