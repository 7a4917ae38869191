// Which installed printers the manual reception may use: printers of the suite (their driver
// named in the device list) whose device serves this computer for PC fax — its information
// block names this computer, or "USB HOST" for a device on a USB port.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvia::faxapp {

struct PrinterCandidate {
    std::string printer, location, port, driver;
};

struct DeviceCandidateSources {
    // The spooler's local printers; false when they cannot be listed.
    std::function<bool(std::vector<PrinterCandidate>&)> printers;
    // The driver names of the suite's device list.
    std::function<std::vector<std::string>()> suiteDrivers;
    // This computer's name as the devices list it.
    std::function<std::string()> pcName;
    // The PC name the printer's device serves (its information block), or nothing when the
    // device could not be read.
    std::function<bool(const std::string& printer, std::string& servedPc)> servedPc;
    // Whether the printer's port is a USB port.
    std::function<bool(const std::string& printer)> usbPort;
};

inline constexpr const char* kUsbHostName = "USB HOST";

// The rows of the device selection in the spooler's order, or -2 as the count when the printers
// cannot be listed. Only candidates of the suite are asked, each once.
int FindDeviceCandidates(const DeviceCandidateSources& sources,
                         std::vector<PrinterCandidate>& rows);

// The sources of this machine: the spooler, HKLM's device list, the settings' PC name, the
// device read through `readBlock` (the 128-byte information block) and devpicker's port kind.
DeviceCandidateSources SystemDeviceCandidateSources(
    std::function<bool(const std::string& printer, unsigned char block[128])> readBlock);

} // namespace orvia::faxapp
