// The scanner side of the device selection library: whether a LAN device of the suite answers
// SNMP, and the search for the suite's scanners on USB and on the LAN. SNMP goes through
// lanlink's entry points (the LAN manager sends it); USB devices are asked through the
// still-image driver's numbered device names.
#pragma once

#include <string>
#include <vector>

namespace orvia::devlink::picker {

struct ScannerRow {
    std::string model;   // column 0
    std::string machine; // column 1
    bool network{false}; // column 2: text 220 (network) or 221 (USB)
    std::string address; // column 3: dotted IPv4, empty for USB
};

// OIDs of the search.
inline constexpr const char* kModelBranchOid = "1.3.6.1.4.1.3471.405.1.1.1.1";
inline constexpr const char* kHrDeviceDescrOid = "1.3.6.1.2.1.25.3.2.1.3";
inline constexpr const char* kScannerBranchOid = "1.3.6.1.4.1.3471.405.4.4";
inline constexpr const char* kSysNameOid = "1.3.6.1.2.1.1.5";
inline constexpr const char* kSysLocationOid = "1.3.6.1.2.1.1.6";

// A walk never asks more than this many variables, whatever the agent answers.
inline constexpr int kWalkRowCap = 1024;

// 1 when the device at the address answers at least one variable inside the model branch.
int networkPrinterAnswers(const char* address);

// The rows of the scanner search: a USB scanner when Device List's "USB" is 1, then the LAN
// scanners when its "Network" is 1.
std::vector<ScannerRow> searchScanners();

// True when text begins with one of the suite's model-name prefixes.
bool hasModelPrefix(const std::string& text);

// lanlink's entry points are looked up on first use and kept; this drops them and frees the
// library (for the library's unload and for tests).
void releaseLanlink();

} // namespace orvia::devlink::picker
