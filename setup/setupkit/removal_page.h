// The printer removal page's test of a printer's driver against the series of a model INI.
#pragma once

namespace orvia::setupkit {

// TRUE when the driver (or, for a null driver name, the printer's driver) is the
// "PrinterDriverModelName" of a section "MODEL1" to "MODEL127" of the INI, stopping at the first
// section without it; false for a null INI path.
bool IsOrvSeriesPrinterDriver(const char* driverName, const char* printerName, const char* iniPath);

} // namespace orvia::setupkit
