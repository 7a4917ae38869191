// The printer and its port as the UI asks for them: the port name with its server, the
// printer's stored devmode, its directory publication, whether it is local, and the network
// address behind its port.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/model_binding.h"
#include "platform/base/types.h"

#include <string>

namespace orvia::panel {

// The server name, a backslash and the port name, or the port name alone for a local printer.
bool GetFullPortName(HANDLE printer, std::string& port);
// The printer's stored devmode in the driver's wide form: the public part converted, the
// private part copied as far as the stored devmode has one (never beyond what it holds).
// Level 2 or 8 is the printer's own devmode, 9 the calling user's.
bool GetPrinterDevmode(HANDLE printer, DRVDEVMODEW* out, DWORD level = 2);
// Stores the devmode as the printer's (in the spooler's narrow form), or at level 9 as the
// calling user's.
bool SetPrinterDevmode(HANDLE printer, const DRVDEVMODEW* devmode, DWORD level = 2);
// Asks the spooler to bring the printer's directory publication up to date (level 7, update,
// no object id): after a change of what the printer publishes (its forms and trays, options).
bool UpdatePrinterPublication(HANDLE printer);
bool IsLocalPrinter(HANDLE printer);
// The printer's address from the port-query module (its Get_PrinterIP), or, without the
// module, from the port's own settings under the port monitors ("IPAddress", then "HostName").
int QueryPortIPAddress(HMODULE portQuery, const std::string& port, char* out, std::size_t size);
// The same with the port-query module the model names (item 7, module 1); 0 and the buffer
// untouched when the model names none.
int GetPrinterIPAddress(const SpecBinding* binding, const std::string& driverPath,
                        const std::string& port, char* out, std::size_t size);

} // namespace orvia::panel
