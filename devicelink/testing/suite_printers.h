// The machine state a device-link test needs before it starts linkhost: the suite's model in
// the Device List, and a printer of the suite on the simulated USB device or on a LAN address.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::devlink::testing {

inline constexpr const char* kUsbPrinter = "OrvalisUSB";
inline constexpr const char* kLanPrinter = "OrvalisLAN";
// The series name the installer gives the model's printer driver; the status service's model
// folder finds the printer by the series text its driver name holds.
inline constexpr const char* kDriver = "Orvalis MF4250 Series";
inline constexpr WORD kProductId = 0x1501;

// HKLM values, keys created as needed.
void setMachineText(const std::string& key, const char* name, const std::string& text);
void setMachineNumber(const std::string& key, const char* name, DWORD number);

// The model in the Device List (its driver and product id) and the driver in the spooler.
void installModel();
// kUsbPrinter on port USB001, which leads to devsim's stand-in device `device` with that serial
// (the USB enumeration from the port to the serial number, as the system keeps it).
bool installUsbPrinter(const std::string& device, const std::string& serial);
// kLanPrinter on a standard TCP/IP port at `address`, raw printing to `rawPort`.
// Both true when the printer exists.
bool installLanPrinter(const std::string& address, int rawPort);

} // namespace orvia::devlink::testing
