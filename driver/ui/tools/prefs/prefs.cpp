// The printing preferences.
#include "driver/ui/tools/prefs/prefs.h"

#include "platform/mfc/control.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <vector>

namespace orvia::drvprefs {

namespace {

// Closes the printer on every return path, and does nothing if opening failed. A copy would close
// the same handle twice, so keep it a local.
struct PrinterHandle {
    HANDLE h = nullptr;
    ~PrinterHandle() {
        if (h) {
            ClosePrinter(h);
        }
    }
};

} // namespace

int EditPrintingPreferences(const std::string& printer, std::string& problem) {
    mfc::ensureMfc(); // the sheet is a window of this process
    PrinterHandle p;
    if (!OpenPrinter(printer.c_str(), &p.h, nullptr)) {
        problem = "no printer " + printer;
        return kFailed;
    }
    // DocumentProperties takes a non-const name, hence the writable copy.
    std::string name = printer;
    // Mode 0 shows nothing and returns the bytes needed. The driver's private data follows the
    // public DEVMODEA, so the buffer must have this size, not that of the structure.
    const LONG size = DocumentProperties(nullptr, p.h, name.data(), nullptr, nullptr, 0);
    if (size < LONG(sizeof(DEVMODEA))) {
        problem = "the printer's driver has no settings";
        return kFailed;
    }
    std::vector<BYTE> devmode(std::size_t(size), 0);
    auto* out = reinterpret_cast<DEVMODEA*>(devmode.data());
    const LONG shown = DocumentProperties(nullptr, p.h, name.data(), out, nullptr,
                                          DM_IN_PROMPT | DM_OUT_BUFFER | DM_USER_DEFAULT);
    // The sheet answers with the dialog codes: 2 is IDCANCEL, 1 is IDOK.
    if (shown == 2) {
        return kCancelled;
    }
    if (shown != 1) {
        problem = "the printer's settings could not be shown";
        return kFailed;
    }
    // The chosen settings become the printer's own: level 2 keeps everything else as it is.
    DWORD needed = 0;
    // Called without a buffer just to learn the size. If that fails too, needed stays 0 and the
    // check below reports it.
    GetPrinter(p.h, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed, 0);
    if (needed < sizeof(PRINTER_INFO_2A) || !GetPrinter(p.h, 2, info.data(), needed, &needed)) {
        problem = "the printer's information cannot be read";
        return kFailed;
    }
    // Only the pointer is replaced, so the devmode buffer must live until SetPrinter returns.
    reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pDevMode = out;
    if (!SetPrinter(p.h, 2, info.data(), 0)) {
        problem = "the settings could not be stored";
        return kFailed;
    }
    return kSaved;
}

int EditPrinterProperties(const std::string& printer, std::string& problem) {
    mfc::ensureMfc();
    PrinterHandle p;
    // The printer's own properties change it, as its administrator does (the pages update the
    // printer's publication).
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Full access is requested at opening, since the sheet's pages write through the printer while
    // it is shown.
    if (!OpenPrinter(printer.c_str(), &p.h, &access)) {
        problem = "no printer " + printer;
        return kFailed;
    }
    if (!PrinterProperties(nullptr, p.h)) {
        problem = "the printer's properties could not be shown";
        return kFailed;
    }
    // Nothing is stored here, unlike in EditPrintingPreferences.
    return kSaved;
}

} // namespace orvia::drvprefs
