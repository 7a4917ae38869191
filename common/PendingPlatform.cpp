// Interim implementation of the spooler call declared in PendingPlatform.h.
#include "common/PendingPlatform.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"

#include <cstring>
#include <string>

namespace orvia::common::pending {

// Looks up a printer's driver name in the spooler's registry records by asking for the value's
// size first and its text second; driverName is written only on success.
bool GetPrinterDriverName(const char* printerName, std::string* driverName) {
    if (printerName == nullptr || *printerName == 0 || driverName == nullptr) {
        return false;
    }
    std::string key =
        std::string("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\") + printerName;
    HKEY printer = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &printer) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0, size = 0;
    bool ok = false;
    if (RegQueryValueEx(printer, "Printer Driver", nullptr, &type, nullptr, &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        // The extra zero byte ends a text that was stored without its NUL.
        std::string text(size + 1, '\0');
        if (RegQueryValueEx(printer, "Printer Driver", nullptr, &type,
                            reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
            // The stored size normally counts the NUL, so the string is cut at the first one;
            // otherwise its length would include the padding.
            text.resize(std::strlen(text.c_str()));
            *driverName = text;
            ok = true;
        }
    }
    RegCloseKey(printer);
    return ok;
}

} // namespace orvia::common::pending
