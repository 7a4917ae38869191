// The one spooler call the common classes need before the platform's spooler layer offers it:
// the printer's driver name. It gives way to the layer's own function once that is in the tree.
#pragma once

#include <string>

namespace orvia::common::pending {

// The driver a printer uses, from the printer's record under the spooler's registry key
// (HKLM SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>, value "Printer Driver").
// False when there is no such printer.
bool GetPrinterDriverName(const char* printerName, std::string* driverName);

} // namespace orvia::common::pending
