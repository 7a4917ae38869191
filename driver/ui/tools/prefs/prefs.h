// A printer's printing preferences: the driver's document sheet through the spooler layer, and
// what the user chose on OK stored as the printer's settings, which jobs then print with.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::drvprefs {

inline constexpr int kSaved = 0;
inline constexpr int kCancelled = 1;
inline constexpr int kFailed = 2;

// kSaved, kCancelled, or kFailed with the reason in `problem`.
int EditPrintingPreferences(const std::string& printer, std::string& problem);
// The printer's properties: the driver's device sheet, whose pages store what they change when
// the user applies. kSaved once the sheet was shown (OK or Cancel), or kFailed.
int EditPrinterProperties(const std::string& printer, std::string& problem);

} // namespace orvia::drvprefs
