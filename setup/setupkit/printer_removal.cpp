// Printer and driver removal (Orv_UninstallSelectedPrinter and its family).
#include "setup/setupkit/printer_removal.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/base/timing.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "setup/setupkit/cups_queue.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/failure_box.h"
#include "setup/setupkit/inf_reading.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/model_ini.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/spool_lookup.h"

#include <cstdio>
#include <strings.h>

namespace orvia::setupkit {

namespace fs = std::filesystem;

namespace {

// Takes printers out of the spooler, the registry and CUPS, then clears away drivers, driver
// files, monitors, print processors and network ports that nothing else uses. The exported
// functions at the end pick the targets and rely on two printer paths: uninstallSelected, which
// goes on to the driver, and DeleteAPrinter, which leaves the driver alone. The order is printer,
// driver, then files and monitor, because the usage checks read the spooler's lists afresh and
// would still count whatever has not gone yet. A list that cannot be read counts as "in use", so a
// failed lookup keeps things in place.
constexpr const char* kPrintKey = "System\\CurrentControlSet\\Control\\Print";
constexpr const char* kTcpPortsKey =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";
// With the pause below this gives 61 x 500 ms, or 30.5 s at most, for a queue that never empties.
constexpr int kJobPolls = 61;
constexpr DWORD kJobPollMs = 500;

// The result is that of the tree deletion alone. The second call removes the key itself if it is
// still there, and its failure is ignored because the key may already be gone. removePrinterKeys
// and the port loop depend on false meaning that nothing was deleted here.
bool deleteTree(const std::string& key) {
    LONG rc = RegDeleteTree(HKEY_LOCAL_MACHINE, key.c_str());
    RegDeleteKey(HKEY_LOCAL_MACHINE, key.c_str());
    return rc == ERROR_SUCCESS;
}

// The suffix joins the name directly, with no backslash: printer "Office" with ",0" gives the key
// "...\Printers\Office,0", a sibling of "Office" and not a subkey.
std::string printerKeyOf(const std::string& printer, const char* suffix = "") {
    return std::string(kPrintKey) + "\\Printers\\" + printer + suffix;
}

// For environment "E", version 3 and driver "D" the key ends in
// "Print\Environments\E\Drivers\Version-3\D". The version must be the one the driver is registered
// with, so callers take it from the spooler's driver record.
std::string driverKeyOf(const std::string& environment, DWORD version, const std::string& driver) {
    char key[1024];
    std::snprintf(key, sizeof key, "%s\\Environments\\%s\\Drivers\\Version-%u\\%s", kPrintKey,
                  environment.c_str(), unsigned(version), driver.c_str());
    return key;
}

// Purges the queue, then waits up to about 30 s for its jobs to go.
bool purgeAndWait(HANDLE printer) {
    // A refused purge is the one case that returns false. Running out of polls still returns true,
    // so a caller must not take true to mean that the queue is empty.
    if (!SetPrinter(printer, 0, nullptr, PRINTER_CONTROL_PURGE)) {
        return false;
    }
    for (int i = 0; i < kJobPolls; ++i) {
        DWORD needed = 0, returned = 0;
        // Asks for a single job with no buffer. The call cannot deliver one, but it sets needed to
        // the size a job would take, so zero means that the queue is empty.
        EnumJobs(printer, 0, 1, 1, nullptr, 0, &needed, &returned);
        if (needed == 0) {
            break;
        }
        Sleep(kJobPollMs);
    }
    return true;
}

// The keys of the printer and of its earlier copies (",0" to ",9"), up to the first missing.
void removePrinterKeys(const std::string& printer) {
    // The result is ignored on purpose: the spooler may have removed this key with the printer,
    // and the numbered copies must still be tried.
    deleteTree(printerKeyOf(printer));
    for (int n = 0; n <= 9; ++n) {
        std::string suffix = "," + std::to_string(n);
        if (!deleteTree(printerKeyOf(printer, suffix.c_str()))) {
            break;
        }
    }
}

// Compares one field of each local printer, chosen by the member pointer, without regard to case.
// One helper thus serves drivers, print processors and ports. When the printers cannot be listed
// it answers true, which makes callers keep the item.
bool anyPrinterUses(const std::string& what, std::string LocalPrinter::*field) {
    if (auto printers = localPrinters()) {
        for (const auto& p : *printers) {
            if (strcasecmp((p.*field).c_str(), what.c_str()) == 0) {
                return true;
            }
        }
        return false;
    }
    return true;
}

// The driver goes when no printer uses it: through the spooler, else by its key.
bool removeDriver(const std::string& driver, DWORD version, const std::string& environment) {
    if (anyPrinterUses(driver, &LocalPrinter::driver)) {
        return false;
    }
    if (DeletePrinterDriver(nullptr, const_cast<LPSTR>(environment.c_str()),
                            const_cast<LPSTR>(driver.c_str()))) {
        return true;
    }
    return deleteTree(driverKeyOf(environment, version, driver));
}

// Empty when the spooler does not give the folder; deleteDriverFile then deletes nothing.
fs::path driverFolderNow() {
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                   sizeof folder, &needed)) {
        return {};
    }
    return folder;
}

// Deletes a file of a driver: the file named, and the module a name X.DLL stands for; only
// plain files directly in the driver folder.
void deleteDriverFile(const fs::path& file) {
    std::error_code ec;
    const fs::path folder = driverFolderNow();
    const std::string leaf = file.filename().string();
    // The test for an empty folder matters: a bare file name has an empty parent path, which would
    // equal an empty folder and pass the comparison. The leaf test stops "folder/..", whose parent
    // path is the folder itself.
    if (file.empty() || folder.empty() || file.parent_path() != folder || leaf == "." ||
        leaf == ".." || fs::is_directory(file, ec)) {
        return;
    }
    // The module is looked up while the named file is still in place, and it is deleted only if it
    // lies in the same folder.
    std::string module = base::findModule(file.string(), "");
    fs::remove(file, ec);
    if (!module.empty() && fs::path(module).parent_path() == file.parent_path()) {
        fs::remove(module, ec);
    }
}

// What Orv_RemovePrinterDriver must know before it deletes anything. The monitor's DLL is found
// through the monitor's registry record, which the removal destroys, so the path is resolved in
// advance.
struct RemovalRecord {
    InstalledDriver driver;
    fs::path monitorDll;
};

// A null or empty name selects the whole list of model names in the INI file; any other name
// stands for itself, whether or not the INI lists it.
std::vector<std::string> driverNamesFor(const char* driver) {
    if (driver && *driver) {
        return {driver};
    }
    return readModelKey(addDrvInfoIniPath(), "PrinterDriverModelName");
}

// Returns 1 when the printer is gone, also when it was never there, and 0 after a failure box.
// Clearing up the driver, monitor and print processor afterwards does not affect the result.
int uninstallSelected(HWND owner, const std::string& printerName, const std::string& driverName) {
    const std::string& environment = library().environment;
    if (driverName.empty()) {
        showFailure(owner, "Required ptszDeviceName");
        return 0;
    }
    // The named printer among the driver's printers; none: nothing to remove.
    std::optional<LocalPrinter> target;
    if (auto printers = localPrinters()) {
        for (const auto& p : *printers) {
            if (strcasecmp(p.driver.c_str(), driverName.c_str()) == 0 &&
                strcasecmp(p.name.c_str(), printerName.c_str()) == 0) {
                target = p;
                break;
            }
        }
    }
    if (!target) {
        return 1;
    }
    PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinter(target->name.c_str(), &printer, &all)) {
        char text[512];
        std::snprintf(text, sizeof text, "Failed OpenPrinter '%s'", target->name.c_str());
        showFailure(owner, text);
        return 0;
    }
    DWORD needed = 0;
    // The first call only learns the size. The buffer holds at least one byte, so the second call
    // gets a valid pointer even when no size came back, and its failure is the one reported.
    GetPrinterDriver(printer, const_cast<LPSTR>(environment.c_str()), 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    if (!GetPrinterDriver(printer, const_cast<LPSTR>(environment.c_str()), 3, info.data(),
                          DWORD(info.size()), &needed)) {
        // ClosePrinter may overwrite the last error, so the code is saved and put back before the
        // failure box is shown.
        DWORD error = GetLastError();
        ClosePrinter(printer);
        SetLastError(error);
        showFailure(owner, "Failed GetPrinterDriver");
        return 0;
    }
    auto* d = reinterpret_cast<DRIVER_INFO_3A*>(info.data());
    // The version and monitor are read now because the printer handle they come from is of no use
    // for this once the printer is deleted.
    const DWORD version = d->cVersion;
    const std::string monitor = d->pMonitorName ? d->pMonitorName : "";
    // The result is not checked: deletion is tried even when the purge was refused. DeleteAPrinter
    // is stricter and gives up in that case.
    purgeAndWait(printer);
    // A printer the spooler refuses to delete keeps its keys: the spooler still holds it.
    if (!DeletePrinter(printer)) {
        DWORD error = GetLastError();
        ClosePrinter(printer);
        SetLastError(error);
        showFailure(owner, "Failed DeletePrinter");
        return 0;
    }
    removePrinterKeys(target->name);
    // The handle is closed before the usage checks below. The Windows spooler keeps a deleted
    // printer until its last handle closes, and until then it could still count as a user of its
    // driver.
    ClosePrinter(printer);
    removeCupsQueue(target->name);

    // What only this printer used goes with it.
    if (removeDriver(target->driver, version, environment)) {
        if (!monitor.empty() && strcasecmp(monitor.c_str(), "Local Port") != 0 &&
            !IsMonitorUsedByDriver(monitor)) {
            deleteTree(std::string(spool::kMonitorsKey) + "\\" + monitor);
        }
    }
    // Independent of the driver's fate: a print processor goes when no remaining printer names it.
    // WINPRINT is the one Windows supplies, so it stays.
    if (!target->printProcessor.empty() &&
        strcasecmp(target->printProcessor.c_str(), "WINPRINT") != 0 &&
        !anyPrinterUses(target->printProcessor, &LocalPrinter::printProcessor)) {
        DeletePrintProcessor(nullptr, const_cast<LPSTR>(environment.c_str()),
                             const_cast<LPSTR>(target->printProcessor.c_str()));
    }
    return 1;
}

} // namespace

int DeleteAPrinter(const char* printerName) {
    PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    // The chain stops at the first step that fails, and the handle stays null if the printer was
    // never opened, which the clean-up below tests.
    bool ok = printerName && OpenPrinter(printerName, &printer, &all) && purgeAndWait(printer) &&
              DeletePrinter(printer);
    if (!ok) {
        char text[64];
        // The error is read before ClosePrinter can change it. Access denied, code 5, shows as
        // "DeleteAPrinter:(0x00000005)".
        std::snprintf(text, sizeof text, "DeleteAPrinter:(0x%08x)", unsigned(GetLastError()));
        if (printer) {
            ClosePrinter(printer);
        }
        MessageBox(nullptr, text, "Error", MB_OK);
        return 0;
    }
    removePrinterKeys(printerName);
    ClosePrinter(printer);
    removeCupsQueue(printerName);
    return 1;
}

// Compares whole paths as the driver records give them, not just file names. Records under the
// given driver's own name are skipped, so the answer is the same before and after that driver is
// removed.
bool IsFileUsedByOtherDriver(const std::string& file, const std::string& driver) {
    auto drivers = installedDrivers(library().environment);
    if (!drivers) {
        return true;
    }
    auto same = [&](const std::string& other) {
        // Many drivers leave some of these fields blank, so a blank one never counts as a match.
        return !other.empty() && strcasecmp(other.c_str(), file.c_str()) == 0;
    };
    for (const auto& d : *drivers) {
        if (strcasecmp(d.name.c_str(), driver.c_str()) == 0) {
            continue;
        }
        if (same(d.driverPath) || same(d.configFile) || same(d.dataFile) || same(d.helpFile)) {
            return true;
        }
        for (const auto& f : d.dependentFiles) {
            if (same(f)) {
                return true;
            }
        }
    }
    return false;
}

// No driver is exempt here, unlike in IsFileUsedByOtherDriver, so a caller removing a driver has
// to remove it before asking. An unreadable driver list gives true.
bool IsMonitorUsedByDriver(const std::string& monitor) {
    auto drivers = installedDrivers(library().environment);
    if (!drivers) {
        return true;
    }
    for (const auto& d : *drivers) {
        if (strcasecmp(d.monitorName.c_str(), monitor.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

fs::path GetMonitorDllPath(const std::string& monitor) {
    HKEY monitors = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, spool::kMonitorsKey, 0, KEY_READ, &monitors) !=
        ERROR_SUCCESS) {
        return {};
    }
    std::string found;
    // Walks the subkeys to match the name without regard to case, and keeps the registry's own
    // spelling for opening the record. The size is set again on each round because the call
    // overwrites it with the length of the name found.
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(monitors, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        if (strcasecmp(name, monitor.c_str()) == 0) {
            found = name;
            break;
        }
    }
    RegCloseKey(monitors);
    if (found.empty()) {
        return {};
    }
    char module[MAX_PATH] = {};
    // One byte is held back so that the zeroed buffer stays terminated even if the stored value
    // has no terminator.
    DWORD size = sizeof module - 1, type = 0;
    HKEY k = nullptr;
    std::string key = std::string(spool::kMonitorsKey) + "\\" + found;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
        return {};
    }
    LONG rc = RegQueryValueEx(k, "Driver", nullptr, &type, reinterpret_cast<BYTE*>(module), &size);
    RegCloseKey(k);
    // The record names a module of the system folder, never a path elsewhere.
    if (rc != ERROR_SUCCESS || !acceptableInfFileName(module) ||
        std::string(module).find('\\') != std::string::npos) {
        return {};
    }
    char system[MAX_PATH] = {};
    GetSystemDirectory(system, sizeof system);
    fs::path path = fs::path(system) / module;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        return path;
    }
    // No file has that exact path, so the module lookup is asked for one that stands for it; an
    // empty path is returned if there is none.
    std::string mapped = base::findModule(path.string(), "");
    return mapped.empty() ? fs::path() : fs::path(mapped);
}

} // namespace orvia::setupkit

using namespace orvia::setupkit;

extern "C" {

// Null names become empty strings. An empty driver name ends in a failure box and 0, while a
// printer that is not found counts as success.
int Orv_UninstallSelectedPrinter(HWND owner, const char* printerName, const char* driverName) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_UninstallSelectedPrinter() start.", 0);
        return uninstallSelected(owner, printerName ? printerName : "",
                                 driverName ? driverName : "");
    });
}

int Orv_UninstallFaxDriver(HWND owner, const char* driverName) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_UninstallFaxDriver() start.", 0);
        if (!driverName || !*driverName) {
            return 0;
        }
        int removed = 0;
        if (auto printers = localPrinters()) {
            for (const auto& p : *printers) {
                // The printer list is a snapshot, so deleting while looping is fine.
                // uninstallSelected takes the driver along once its last printer has gone.
                if (p.driver == driverName && uninstallSelected(owner, p.name, p.driver)) {
                    removed = 1;
                    Sleep(1000);
                }
            }
        }
        // The driver is handled directly below only if no printer was removed, which covers a
        // driver installed without a printer.
        if (removed) {
            return 1;
        }
        const std::string& environment = library().environment;
        if (auto drivers = installedDrivers(environment)) {
            for (const auto& d : *drivers) {
                if (d.name != driverName) {
                    continue;
                }
                // There is no break after a match, so further entries with the same name, such as
                // other versions, are handled too.
                if (removeDriver(d.name, d.version, environment)) {
                    removed = 1;
                    if (!d.monitorName.empty() && strcasecmp(d.monitorName.c_str(), "Local Port") &&
                        !IsMonitorUsedByDriver(d.monitorName)) {
                        DeleteMonitor(nullptr, const_cast<LPSTR>(environment.c_str()),
                                      const_cast<LPSTR>(d.monitorName.c_str()));
                        deleteTree(std::string(orvia::spool::kMonitorsKey) + "\\" + d.monitorName);
                    }
                }
            }
        }
        return removed;
    });
}

int Orv_UninstallAllPrinter(const char* driverName) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_UninstallAllPrinter() start.", 0);
        // Without the INI file nothing is removed, even when the caller names a driver.
        if (addDrvInfoIniPath().empty()) {
            return 0;
        }
        int result = 0;
        for (const std::string& driver : driverNamesFor(driverName)) {
            // The list is read again for each driver name, so printers deleted in an earlier round
            // are not tried twice. If it cannot be read, the result so far is returned.
            auto printers = localPrinters();
            if (!printers) {
                break;
            }
            for (const auto& p : *printers) {
                // A printer that fails shows its message box and the loop goes on; one success is
                // enough for a result of 1. The driver itself stays installed.
                if (p.driver == driver && DeleteAPrinter(p.name.c_str())) {
                    result = 1;
                }
            }
        }
        return result;
    });
}

int Orv_RemovePrinterDriver(const char* driverName) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_RemovePrinterDriver() start.", 0);
        if (addDrvInfoIniPath().empty()) {
            return 0;
        }
        // Printers go first because removeDriver refuses a driver that is still in use. The result
        // is ignored: there may be no printers, and a driver whose printer survived is skipped
        // later.
        Orv_UninstallAllPrinter(driverName);
        const std::string& environment = library().environment;
        std::vector<RemovalRecord> records;
        auto drivers = installedDrivers(environment);
        for (const std::string& name : driverNamesFor(driverName)) {
            for (const auto& d : drivers.value_or(std::vector<InstalledDriver>{})) {
                if (d.name == name) {
                    records.push_back(
                        {d, d.monitorName.empty() ? fs::path() : GetMonitorDllPath(d.monitorName)});
                    break;
                }
            }
        }
        // The suite's spooler keeps no driver file open between jobs: no restart is needed
        // before the files go.
        int result = 0;
        for (const RemovalRecord& r : records) {
            // A driver that stays keeps its files and monitor as well.
            if (!removeDriver(r.driver.name, r.driver.version, environment)) {
                continue;
            }
            std::vector<std::string> files{r.driver.configFile, r.driver.dataFile,
                                           r.driver.driverPath, r.driver.helpFile};
            files.insert(files.end(), r.driver.dependentFiles.begin(),
                         r.driver.dependentFiles.end());
            for (const auto& f : files) {
                // The driver list is read anew for each file, so files shared by two drivers on
                // the removal list are handled correctly. If A and B share a file, it survives A's
                // turn because B is still installed, and goes in B's turn.
                if (!f.empty() && !IsFileUsedByOtherDriver(f, r.driver.name)) {
                    deleteDriverFile(f);
                }
            }
            if (!r.driver.monitorName.empty() && !IsMonitorUsedByDriver(r.driver.monitorName)) {
                if (!DeleteMonitor(nullptr, const_cast<LPSTR>(environment.c_str()),
                                   const_cast<LPSTR>(r.driver.monitorName.c_str()))) {
                    deleteTree(std::string(orvia::spool::kMonitorsKey) + "\\" +
                               r.driver.monitorName);
                }
                std::error_code ec;
                if (!r.monitorDll.empty()) {
                    // Uses the path resolved earlier, as the monitor's record no longer exists.
                    // The error code form keeps a failed deletion from throwing and stopping the
                    // remaining records.
                    fs::remove(r.monitorDll, ec);
                }
            }
            result = 1;
        }
        return result;
    });
}

// Returns 1 whether or not ports were found or deleted, also when the ports key does not exist.
int Orv_DeleteAllOrvPort() {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_DeleteAllOrvPort() start.", 0);
        HKEY ports = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kTcpPortsKey, 0, KEY_READ, &ports) != ERROR_SUCCESS) {
            return 1;
        }
        for (DWORD i = 0;;) {
            char name[256];
            DWORD size = sizeof name;
            if (RegEnumKeyEx(ports, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            std::string key = std::string(kTcpPortsKey) + "\\" + name;
            char mac[64] = {};
            DWORD macSize = sizeof mac - 1, type = 0;
            bool suites = false;
            HKEY k = nullptr;
            if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
                // A non-empty "Orv MACAddress" value marks a port as the suite's own; other TCP/IP
                // ports are left alone.
                suites = RegQueryValueEx(k, "Orv MACAddress", nullptr, &type,
                                         reinterpret_cast<BYTE*>(mac), &macSize) == ERROR_SUCCESS &&
                         *mac;
                RegCloseKey(k);
            }
            // Deleting shifts the later subkeys down: with ports A, B and C, removing A at index 0
            // puts B there, and advancing would skip it. A port that is foreign, in use or not
            // deletable moves the index on, so the loop always ends.
            if (suites && !anyPrinterUses(name, &LocalPrinter::port) && deleteTree(key)) {
                continue; // the same index holds the next port now
            }
            ++i;
        }
        RegCloseKey(ports);
        return 1;
    });
}

} // extern "C"
