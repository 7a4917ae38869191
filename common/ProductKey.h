// The registry key of the product under HKLM and HKCU. The selection application builds the
// common classes with its own product key (ORVIA_PRODUCT_KEY and ORVIA_TWAIN_NAME defined for
// its build).
#pragma once

#ifndef ORVIA_PRODUCT_KEY
#define ORVIA_PRODUCT_KEY "Software\\Arventa\\Orvia"
#endif
#ifndef ORVIA_TWAIN_NAME
#define ORVIA_TWAIN_NAME "Arventa Orvia Scan"
#endif

namespace orvia::common {
inline constexpr const char* kProductKey = ORVIA_PRODUCT_KEY;
inline constexpr const char* kDeviceListKey = ORVIA_PRODUCT_KEY "\\Device List";
inline constexpr const char* kSettingsKey = ORVIA_PRODUCT_KEY "\\Settings";
// The product name of the suite's TWAIN source: what the installation records as `TwainName`,
// and what the source and every program that looks for it take when nothing is recorded.
inline constexpr const char* kTwainName = ORVIA_TWAIN_NAME;
// The window class of the TWAIN source's dialog: the scan application finds an open dialog by it.
inline constexpr const char* kSourceDialogClass = "PCORVTWAIN";
} // namespace orvia::common
