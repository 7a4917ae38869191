// The printer side of the device selection library: which local printers are the suite's,
// and where each one's port leads (network address, USB product id and serial number).
#pragma once

#include "devicelink/include/devpicker_records.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::devlink::picker {

struct SuitePrinter {
    std::string name, port, driver, location;
};

// The suite's printers in enumeration order; nothing when the printers cannot be listed.
std::optional<std::vector<SuitePrinter>> suitePrinters(bool faxOnly);
// The device's IPv4 address behind a port, as dotted text.
std::optional<std::string> networkAddress(const std::string& port);
int portInfo(const char* printerName, DEVPORTINFO* info);
int usbSerialNumber(const char* port, DWORD productId, char* serial, bool ntLayout);
// A registry text of at most `limit` bytes; a longer one counts as missing.
std::optional<std::string> registryText(const std::string& key, const char* value, size_t limit);

} // namespace orvia::devlink::picker
