// A printer's properties: the common property sheet with the pages of the driver's
// configuration module (DrvDevicePropertySheets), as the system's "Properties" of a printer
// shows them.
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/spool/driver_calls.h"
#include "platform/spool/driver_ui.h"
#include "platform/spool/model.h"
#include "platform/spool/printer_handle.h"
#include "platform/spool/winspool.h"

#include <dlfcn.h>
#include <string>

using namespace orvia::spool;

namespace {

using DeviceSheetsFn = LONG (*)(PROPSHEETUI_INFO*, LPARAM);
using PrinterSheetFn = LONG (*)(HWND, DeviceSheetsFn, LPARAM, LPDWORD);

} // namespace

BOOL PrinterProperties(HWND hwnd, HANDLE printer) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    auto p = loadPrinter(h->printer);
    if (!p) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    DriverConfigModule module(p->name);
    auto sheets = module.entry<DeviceSheetsFn>("DrvDevicePropertySheets");
    // The sheet is the windowing layer's: linked by a program with windows, absent otherwise.
    auto common = reinterpret_cast<PrinterSheetFn>(dlsym(RTLD_DEFAULT, "CommonPropertySheetUIW"));
    if (!sheets || !common) {
        SetLastError(sheets ? ERROR_NOT_SUPPORTED : ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    std::u16string name = orvia::base::utf8ToUtf16(p->name);
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    DWORD result = 0;
    return common(hwnd, sheets, reinterpret_cast<LPARAM>(&header), &result) >= 0 ? TRUE : FALSE;
}
