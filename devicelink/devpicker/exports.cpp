// devpicker's exports and the library-wide state they share (one copy per process; the exports
// are called from one thread at a time).
#include "common/ResIni.h"
#include "devicelink/devpicker/devpicker.h"
#include "devicelink/devpicker/printer_dialog.h"
#include "devicelink/devpicker/printer_query.h"
#include "devicelink/devpicker/scanner_dialog.h"
#include "devicelink/devpicker/scanner_search.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <memory>

using namespace orvia::devlink;
using namespace orvia::devlink::picker;

namespace {

// Implements the exported calls that count the suite's printers, let the user pick a printer or
// scanner, and describe the port behind a printer. The calls share one Library object, created on
// first use, which holds the language file and the last preselected name. A printer selection
// first counts the printers, then settles on the default or only printer where its rules allow,
// and otherwise runs a dialog. The dialogs get their texts through text() and their layout through
// layout(), and the result is copied into the caller's fixed-size record only after the dialog has
// ended with 0.
struct Text {
    UINT id;
    const char* key;
    const char* fallback;
};

// The dialogs address these by offset from a first id: title, OK, Cancel, then four columns. Ids
// 100 to 106 and 200 to 206 must therefore stay consecutive and in this order.
const Text kTexts[] = {
    {100, "IDS_PRN_DIALOG_TITLE", "Device Select"},
    {101, "IDS_PRN_OK", "OK"},
    {102, "IDS_PRN_CANCEL", "Cancel"},
    {103, "IDS_PRN_LISTVH_PRINTERNAME", "Printer Name"},
    {104, "IDS_PRN_LISTVH_LOCATION", "Location"},
    {105, "IDS_PRN_LISTVH_PORT", "Port"},
    {106, "IDS_PRN_LISTVH_MODEL", "Model"},
    {200, "IDS_SCN_DIALOG_TITLE", "Device Select"},
    {201, "IDS_SCN_OK", "OK"},
    {202, "IDS_SCN_CANCEL", "Cancel"},
    {203, "IDS_SCN_LISTVH_MODELNAME", "Model Name"},
    {204, "IDS_SCN_LISTVH_DEVICEMNAME", "Machine Name"},
    {205, "IDS_SCN_LISTVH_INTERFACE", "Interface"},
    {206, "IDS_SCN_LISTVH_IPADDRESS", "IP Address"},
    {220, "IDS_SCN_IF_NETWORK", "Network"},
    {221, "IDS_SCN_IF_USB", "USB"},
    {1000, "IDS_MBOX_NOPRINTER_TITLE", "Orvalis"},
    {1001, "IDS_MBOX_NOPRINTER", "There is no Orvalis printer installed."},
    {1010, "IDS_MBOX_NOSCANNER_TITLE", "Orvalis"},
    {1011, "IDS_MBOX_NOSCANNER", "Orvalis scanner is not found."},
    {1012, "IDS_MBOX_NODEVICE",
     "The device which is related to printer driver does not exist.\nDo you want to select the "
     "device?"},
};

// The preselected name outlasts the call that set it: a later call without a name passes the last
// one to its dialog. languageLoaded decides whether texts and layout come from the INI at all.
struct Library {
    bool faxOnly{false};
    std::string preselected;
    std::unique_ptr<CResIni> language;
    bool languageLoaded{false};
};

Library& library() {
    static Library lib;
    // The object is made before the file is tried, so a missing or unreadable file is not tried
    // again; the built-in texts then serve until the process ends.
    if (!lib.language) {
        lib.language = std::make_unique<CResIni>();
        // The language INI beside the library, named after it.
        Dl_info info{};
        // Looking up the address of this very function yields the path of the binary that contains
        // it, so the INI is found whatever the host program's folder or working directory is.
        if (dladdr(reinterpret_cast<void*>(&library), &info) && info.dli_fname) {
            std::filesystem::path ini =
                std::filesystem::path(info.dli_fname).parent_path() / "devpicker.INI";
            lib.languageLoaded = lib.language->InitIniFile(ini.c_str()) == 0;
        }
    }
    return lib;
}

// The language file for the dialogs' layout; null when there is none.
CResIni* layout() {
    // The Library object keeps ownership and lives as long as the process, so a dialog may hold
    // the pointer but must not delete it.
    Library& lib = library();
    return lib.languageLoaded ? lib.language.get() : nullptr;
}

// An id that is not in the table gives an empty string. The built-in text is used when no file is
// loaded, and is also handed to the INI lookup as its default.
std::string text(UINT id) {
    for (const auto& t : kTexts) {
        if (t.id == id) {
            Library& lib = library();
            if (!lib.languageLoaded) {
                return t.fallback;
            }
            char buffer[1024];
            lib.language->GetIniString("Message", t.key, t.fallback, buffer, sizeof buffer);
            return buffer;
        }
    }
    return {};
}

int count(bool faxOnly, DWORD* result) {
    library().faxOnly = faxOnly;
    // Cleared before the query, so a caller that gets -2 or 2 reads 0 and not an old number.
    if (result) {
        *result = 0;
    }
    auto printers = suitePrinters(faxOnly);
    // No value means the listing failed (-2); an empty list means it worked but found nothing (2).
    // This test has to precede any use of the list.
    if (!printers) {
        return -2;
    }
    if (result) {
        *result = DWORD(printers->size());
    }
    return printers->empty() ? 2 : 0;
}

CWnd* wrap(HWND parent, CWnd& holder) {
    if (!parent) {
        return nullptr;
    }
    // The window still belongs to the caller. The holder must outlive the dialog and be detached
    // before it goes out of scope, because an MFC CWnd destroyed while attached destroys its
    // window too.
    holder.Attach(parent);
    return &holder;
}

std::optional<std::string> defaultPrinterName() {
    return registryText("Software\\Arventa\\Orvia", "DefaultPrinterName", 260);
}

// The comparison is exact, including case. A failed listing counts as "not one of ours", which
// sends SelectPrinter on to its dialog.
bool isSuitePrinter(const std::string& name, bool faxOnly) {
    auto printers = suitePrinters(faxOnly);
    if (!printers) {
        return false;
    }
    for (const auto& p : *printers) {
        if (p.name == name) {
            return true;
        }
    }
    return false;
}

// The target must have 256 bytes. Clearing all of them and copying at most 255 guarantees a
// terminator: a name of 300 bytes keeps its first 255.
void copyText(char* out, const std::string& s) {
    std::memset(out, 0, 256);
    std::strncpy(out, s.c_str(), 255);
}

// Needs info->printerName filled in beforehand. An error from portInfo is passed on unchanged,
// with the names already written left in place; for port kinds other than USB and network,
// info->info is not touched.
int fillPortInfo(DEVSELECTINFO* info) {
    DEVPORTINFO port{};
    int rc = portInfo(info->printerName, &port);
    if (rc != 0) {
        return rc;
    }
    info->kind = port.kind;
    if (port.kind == DEVPORT_USB || port.kind == DEVPORT_NETWORK) {
        std::memcpy(info->info, port.info, sizeof info->info);
    }
    return 0;
}

// With one printer, that printer is taken without a dialog, even when a name is preselected. With
// several, a preselected name leads straight to the dialog; without one, the default printer is
// tried first and the user is asked only if it cannot be used.
int selectDevice(HWND parent, DEVSELECTINFO* info, const char* preselected, bool faxOnly) {
    if (!info) {
        return -3;
    }
    DWORD n = 0;
    if (int rc = count(faxOnly, &n); rc != 0) {
        return rc;
    }
    Library& lib = library();
    bool ask = true;
    if (preselected) {
        lib.preselected = std::string(preselected).substr(0, 256);
        ask = false;
    } else if (n > 1) {
        auto name = defaultPrinterName();
        // With several printers and no default name recorded, the call ends here without asking
        // the user.
        if (!name) {
            return -1;
        }
        copyText(info->printerName, *name);
        HANDLE h = nullptr;
        bool opened = OpenPrinter(name->c_str(), &h, nullptr);
        if (opened) {
            DWORD needed = 0;
            // The first call has no buffer and only reports the size needed; the second fills a
            // buffer of that size. The handle is closed before any of the returns below.
            GetPrinter(h, 2, nullptr, 0, &needed);
            std::vector<BYTE> b(needed);
            bool got = needed && GetPrinter(h, 2, b.data(), needed, &needed);
            ClosePrinter(h);
            if (!got && needed == 0) {
                return -2;
            }
            auto* p = reinterpret_cast<PRINTER_INFO_2A*>(b.data());
            // The buffer holds a valid record only if the second call succeeded, so that is tested
            // first. The record's strings lie inside the same buffer and must be copied while it
            // exists.
            if (got && std::strcmp(p->pPrinterName, name->c_str()) == 0) {
                copyText(info->portName, p->pPortName ? p->pPortName : "");
                copyText(info->driverName, p->pDriverName ? p->pDriverName : "");
                return fillPortInfo(info);
            }
        }
        int answer = MessageBox(parent, text(1012).c_str(), text(1000).c_str(), MB_YESNO);
        if (answer != IDYES) {
            // After a No, -1 means the default printer could be opened but did not match, and 2
            // that it could not be opened. A Yes goes on to the dialog.
            return opened ? -1 : 2;
        }
        ask = false;
    }
    (void)ask;
    std::string printer, port, driver;
    if (n == 1) {
        auto printers = suitePrinters(faxOnly);
        // The list is fetched anew, so the printer counted above may be gone by now.
        if (!printers || printers->empty()) {
            return -1;
        }
        printer = (*printers)[0].name;
        port = (*printers)[0].port;
        driver = (*printers)[0].driver;
    } else {
        CWnd holder;
        CPrinterDialog dialog(wrap(parent, holder), true, faxOnly, lib.preselected, text, layout());
        INT_PTR rc = dialog.DoModal();
        if (parent) {
            holder.Detach();
        }
        if (rc != 0) {
            return int(rc);
        }
        printer = dialog.printer;
        port = dialog.port;
        driver = dialog.driver;
    }
    // A choice without a name, port or driver is refused before any of it is copied.
    if (printer.empty() || port.empty() || driver.empty()) {
        return -1;
    }
    copyText(info->printerName, printer);
    copyText(info->portName, port);
    copyText(info->driverName, driver);
    return fillPortInfo(info);
}

} // namespace

extern "C" {

ORVIA_EXPORT int IsNetworkModuleInstalled() {
    library().faxOnly = false;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia\\Device List", 0, KEY_READ,
                     &key) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD v = 0, size = sizeof v, type = 0;
    LONG rc = RegQueryValueEx(key, "Network", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(key);
    // The type is checked as well as the number, so four bytes of another type do not count as 1.
    // A value longer than four bytes already fails in the query.
    return rc == ERROR_SUCCESS && type == REG_DWORD && v == 1 ? 1 : 0;
}

ORVIA_EXPORT int GetInstallPrinterNumber(DWORD* result) {
    return count(false, result);
}

ORVIA_EXPORT int GetInstallPrinterNumber_FaxOnly(DWORD* result) {
    return count(true, result);
}

// Unlike the device selection, this opens the dialog even for a single printer, and a missing
// default name also leads to the dialog.
ORVIA_EXPORT int SelectPrinter(HWND parent, char* name, const char* preselected) {
    if (!name) {
        return -3;
    }
    DWORD n = 0;
    if (int rc = count(false, &n); rc != 0) {
        return rc;
    }
    Library& lib = library();
    if (preselected) {
        lib.preselected = std::string(preselected).substr(0, 256);
    } else if (n > 1) {
        // The suite's default printer, when it still is one of the suite's printers; otherwise
        // the user chooses.
        auto def = defaultPrinterName();
        if (def && isSuitePrinter(*def, false)) {
            copyText(name, *def);
            return 0;
        }
    }
    CWnd holder;
    CPrinterDialog dialog(wrap(parent, holder), false, false, lib.preselected, text, layout());
    INT_PTR rc = dialog.DoModal();
    if (parent) {
        holder.Detach();
    }
    if (rc != 0) {
        return int(rc);
    }
    // The dialog can end with 0 without a row having been taken, which leaves the name empty.
    if (dialog.printer.empty()) {
        return -1;
    }
    copyText(name, dialog.printer);
    return 0;
}

ORVIA_EXPORT int GetPortInfo(const char* printerName, DEVPORTINFO* info) {
    if (!info) {
        return -1;
    }
    return portInfo(printerName, info);
}

ORVIA_EXPORT int SelectPrnDevice(HWND parent, DEVSELECTINFO* info, const char* preselected) {
    return selectDevice(parent, info, preselected, false);
}

ORVIA_EXPORT int SelectPrnDevice_FaxOnly(HWND parent, DEVSELECTINFO* info,
                                         const char* preselected) {
    return selectDevice(parent, info, preselected, true);
}

ORVIA_EXPORT int GetUSBSerialNumber(const char* portName, DWORD productId, char* serial,
                                    int ntLayout) {
    return usbSerialNumber(portName, productId, serial, ntLayout != 0);
}

ORVIA_EXPORT int IsNetworkPrinterExit(const char* address) {
    return networkPrinterAnswers(address);
}

ORVIA_EXPORT int SelectScanner(HWND parent, SCANSELECTINFO* info) {
    if (!info) {
        return -3;
    }
    CWnd holder;
    // Nothing is counted beforehand: the dialog receives the search function itself.
    CScannerDialog dialog(wrap(parent, holder), text, searchScanners, layout());
    INT_PTR rc = dialog.DoModal();
    if (parent) {
        holder.Detach();
    }
    if (rc != 0) {
        return int(rc);
    }
    // Done only after a choice, so a cancelled call leaves the caller's record as it was. The
    // zeros also terminate the strings, since each copy stops one byte short of its field.
    std::memset(info, 0, sizeof *info);
    std::strncpy(info->model, dialog.model.c_str(), sizeof info->model - 1);
    std::strncpy(info->address, dialog.address.c_str(), sizeof info->address - 1);
    info->interfaceKind = dialog.interfaceKind;
    return 0;
}

} // extern "C"
