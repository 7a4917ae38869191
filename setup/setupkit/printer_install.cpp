// Printer installation from an INF (the Orv_InstallPrinterFromInf family).
#include "setup/setupkit/printer_install.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/base/system.h"
#include "platform/base/timing.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "setup/setupkit/cups_queue.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/failure_box.h"
#include "setup/setupkit/inf_reading.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/spool_lookup.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace orvia::setupkit {

namespace fs = std::filesystem;

namespace {

// Installs a printer from an INF in the order the spooler needs: print processor, language
// monitor, local port, driver, printer, then the CUPS queue. The exported functions go through
// installWithBuffer, which turns the caller's buffer into an Installation, to installPrinter,
// where the first failed step leaves a text in `failure` that leads to the message and the
// undoing. The mono variants then set two words in the printer's devmode and a registry value. An
// environment other than the machine's own gets the driver alone, with no printer or queue.
constexpr const char* kMonitorsKey = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
// The two devmode words of the driver's private part that make a printer print in grey.
constexpr std::size_t kColorModeOffset = 296;
constexpr std::size_t kGreyOffset = 302;

// Text beyond 1023 characters is cut. A pattern with a single %s simply leaves `b` unused.
std::string format(const char* pattern, const std::string& a, const std::string& b = {}) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
    return text;
}

// The driver folder of the environment, as the spooler names it; empty when there is none.
fs::path driverDirectory(const std::string& environment) {
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (GetPrinterDriverDirectory(nullptr, const_cast<LPSTR>(environment.c_str()), 1,
                                  reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed)) {
        return folder;
    }
    char system[MAX_PATH] = {};
    if (GetSystemDirectory(system, sizeof system) == 0) {
        return {};
    }
    // Reached when the spooler gives no folder: the path is built below the system directory, with
    // the last part chosen by library().wow64.
    return fs::path(system) / "spool" / "drivers" / (library().wow64 ? "x64" : "w32x86");
}

bool printProcessorListed(const std::string& name, const std::string& environment) {
    DWORD needed = 0, returned = 0;
    LPSTR env = const_cast<LPSTR>(environment.c_str());
    // The first call has no buffer and serves only to learn the size in `needed`. The buffer gets
    // at least one byte so that data() is a real address even when nothing was reported.
    EnumPrintProcessors(nullptr, env, 1, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!EnumPrintProcessors(nullptr, env, 1, buffer.data(), DWORD(buffer.size()), &needed,
                             &returned)) {
        return false;
    }
    auto* p = reinterpret_cast<PRINTPROCESSOR_INFO_1A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        if (p[i].pName && strcasecmp(p[i].pName, name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

// A registered language monitor whose module is missing is removed, so it is added again.
bool IsLanguageMonitorInstalled(const std::string& monitor) {
    HKEY monitors = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMonitorsKey, 0, KEY_READ, &monitors) != ERROR_SUCCESS) {
        return false;
    }
    std::string found;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(monitors, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        if (strcasecmp(name, monitor.c_str()) == 0) {
            // The registry's own spelling is kept, since the match ignores case and the key path
            // below is built from it.
            found = name;
            break;
        }
    }
    // The enumeration is finished and its handle closed before the monitor's own key may be
    // deleted further down.
    RegCloseKey(monitors);
    if (found.empty()) {
        return false;
    }
    const std::string key = std::string(kMonitorsKey) + "\\" + found;
    char module[MAX_PATH] = {};
    // One byte less than the array is offered, so a value stored without its ending zero is still
    // terminated by the zeroed last byte.
    DWORD size = sizeof module - 1, type = 0;
    HKEY k = nullptr;
    bool present = false;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        if (RegQueryValueEx(k, "Driver", nullptr, &type, reinterpret_cast<BYTE*>(module), &size) ==
                ERROR_SUCCESS &&
            *module) {
            char system[MAX_PATH] = {};
            GetSystemDirectory(system, sizeof system);
            // The module counts as present when the file lies in the system directory or the
            // module loader finds a library for that name.
            present =
                fs::exists(fs::path(system) / module) || !base::findModule(module, system).empty();
        }
        RegCloseKey(k);
    }
    // A key that cannot be opened or has an empty "Driver" value ends up here too. Returning false
    // makes installPrinter call AddMonitor, which then starts without the stale key.
    if (!present) {
        RegDeleteTree(HKEY_LOCAL_MACHINE, key.c_str());
        RegDeleteKey(HKEY_LOCAL_MACHINE, key.c_str());
    }
    return present;
}

bool InstallLocalPort(const std::string& port) {
    PORT_INFO_1A info{const_cast<LPSTR>(port.c_str())};
    return AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&info),
                     const_cast<LPSTR>(spool::kLocalPortMonitor));
}

// The printer's key is opened, not created, so this works only once the spooler has the printer;
// an unknown name returns false.
bool writeMonoMode(const std::string& printer) {
    const std::string key = std::string(spool::kPrintersKey) + "\\" + printer;
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) {
        return false;
    }
    DWORD one = 1;
    LONG rc = RegSetValueEx(k, "ORV_MonoMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                            sizeof one);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

// The input of one installPrinter call. `printerName` points at a string of the caller that must
// outlive the call: an empty one is filled with the model name. `owner` is the window handed to
// the failure message, and `environment` may be empty for the machine's own.
struct Installation {
    HWND owner;
    bool networkPort;
    int* usbPortFlag;
    std::string driverName;
    std::string* printerName; // in/out
    std::string portName;
    std::string infPath;
    std::string environment;
};

// Runs the steps inside a lambda so that each failure can set its text and return, and one place
// afterwards closes the INF and undoes the work. An empty `failure` is the only sign of success,
// so every early return for an error must set it first.
int installPrinter(Installation& in) {
    if (in.usbPortFlag) {
        *in.usbPortFlag = 0;
    }
    const LibraryFacts& facts = library();
    // True only for a named environment that differs from the machine's own, without regard to
    // case. An empty one means the machine's own.
    bool additional = !in.environment.empty() &&
                      strcasecmp(in.environment.c_str(), facts.environment.c_str()) != 0;
    const std::string environment = additional ? in.environment : facts.environment;
    // Decides whether dependent files missing from the driver folder are dropped. For the
    // machine's own environment it follows facts.nt; for an additional one the name must be
    // exactly "Windows NT x86".
    bool filter = additional ? in.environment == "Windows NT x86" : facts.nt;

    // Each flag is set only after this call itself added the item. What was there before keeps its
    // flag false and so survives a failure.
    bool addedProcessor = false, addedMonitor = false, addedDriver = false;
    InfDriverInfo info;
    HINF inf = INVALID_HANDLE_VALUE_HINF;
    std::string failure;

    [&] {
        inf = SetupOpenInfFile(in.infPath.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
        if (inf == INVALID_HANDLE_VALUE_HINF) {
            failure = format("Failed SetupOpenInfFile '%s'", in.infPath);
            return;
        }
        std::string model = in.driverName, install;
        if (!InfGetDriverInfo(inf, nullptr, model, install, info)) {
            failure = "Failed InfGetDriverInfo";
            return;
        }
        if (!InfGetCustomInfo(in.infPath.c_str(), "Custom", info)) {
            failure = "Failed InfGetCustomInfo";
            return;
        }
        fs::path folder = driverDirectory(environment);
        if (folder.empty()) {
            failure = "Failed to get printer driver directory";
            return;
        }
        // This has to happen before the driver is added, because the list handed to the spooler is
        // packed from info.dependentFiles.
        if (filter) {
            info.dependentFiles = filesPresent(info.dependentFiles, folder);
        }
        if (!additional) {
            // An INF that names no print processor gets WinPrint, which is taken as present and
            // neither looked up nor added. Another name is added only when the spooler does not
            // list it for this environment.
            if (info.printProcessor.empty()) {
                info.printProcessor = "WinPrint";
            } else if (strcasecmp(info.printProcessor.c_str(), "WINPRINT") != 0 &&
                       !printProcessorListed(info.printProcessor, environment)) {
                if (!AddPrintProcessor(nullptr, const_cast<LPSTR>(environment.c_str()),
                                       info.printProcessorDll.data(), info.printProcessor.data())) {
                    failure = format("Failed AddPrintProcessor '%s,%s'", info.printProcessor,
                                     info.printProcessorDll);
                    return;
                }
                addedProcessor = true;
            }
            // On a network port the monitor name is cleared, not just skipped, because the driver
            // entry below takes its pMonitorName from the same field.
            if (info.monitorName.empty() || in.networkPort) {
                info.monitorName.clear();
            } else if (!IsLanguageMonitorInstalled(info.monitorName)) {
                MONITOR_INFO_2A m{info.monitorName.data(), const_cast<LPSTR>(environment.c_str()),
                                  info.monitorDll.data()};
                if (!AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&m))) {
                    failure =
                        format("Failed AddMonitor '%s,%s'", info.monitorName, info.monitorDll);
                    return;
                }
                addedMonitor = true;
            }
            // AddPrinter needs an existing port, so a local one is added first. Network ports are
            // not added here, and a COM placeholder is left for the AddPrinter loop, which looks
            // for a port that works.
            if (!in.portName.empty() && !in.networkPort && !isComPlaceholder(in.portName) &&
                !portListed(in.portName)) {
                if (!InstallLocalPort(in.portName)) {
                    failure = format("Failed InstallPort '%s'", in.portName);
                    return;
                }
            }
        } else {
            // No monitor is installed for an additional environment, so the driver must not name
            // one.
            info.monitorName.clear();
        }
        // A driver already installed is used as it is, and since addedDriver stays false, a later
        // failure does not remove it.
        if (!driverInstalled(info.modelName, environment)) {
            // The spooler expects the names one after another, each ended by a zero, with one more
            // zero at the end: "a.dll" and "b.dll" become "a.dll\0b.dll\0\0". An empty list is
            // packed as a lone zero.
            std::string files;
            for (const auto& f : info.dependentFiles) {
                files += f;
                files += '\0';
            }
            files += '\0';
            // Modules carry no version resource here: the spooler keeps its version-3 drivers.
            DRIVER_INFO_3A d{};
            d.cVersion = 0;
            d.pName = info.modelName.data();
            d.pEnvironment = const_cast<LPSTR>(environment.c_str());
            d.pDriverPath = info.driverPath.data();
            d.pDataFile = info.dataFile.data();
            d.pConfigFile = info.configFile.data();
            d.pHelpFile = info.helpFile.data();
            d.pDependentFiles = files.data();
            d.pMonitorName = info.monitorName.data();
            d.pDefaultDataType = info.defaultDataType.data();
            BOOL ok = AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
            // Only a refused data type earns a second try, with RAW in its place; other errors
            // fail at once.
            if (!ok && GetLastError() == DWORD(ERROR_INVALID_DATATYPE)) {
                d.pDefaultDataType = const_cast<LPSTR>("RAW");
                ok = AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
            }
            if (!ok) {
                failure = format("Failed AddPrinterDriver '%s'", info.modelName);
                return;
            }
            addedDriver = true;
        }
        // Returning with `failure` empty counts as success, so the INF is closed and 1 returned
        // without a printer being made.
        if (additional) {
            return;
        }
        // The model name serves as printer name when the caller gave none.
        std::string printer = in.printerName->empty() ? info.modelName : *in.printerName;
        // A printer that already has this name is left alone, driver and port included; only its
        // queue is looked after below.
        if (!printerNamed(printer)) {
            char defaultPrinter[MAX_PATH] = {};
            DWORD size = sizeof defaultPrinter;
            // The default printer is remembered so it can be set again after AddPrinter, and the
            // new printer does not take its place. Without a default, or below major version 5,
            // nothing is restored.
            bool hadDefault = facts.majorVersion >= 5 && GetDefaultPrinter(defaultPrinter, &size);
            Sleep(500);
            std::string port = in.portName;
            PRINTER_INFO_2A p{};
            p.pPrinterName = printer.data();
            p.pDriverName = info.modelName.data();
            p.pPrintProcessor = info.printProcessor.data();
            // No data type of its own: the spooler's default.
            p.pDatatype = info.defaultDataType.empty() ? nullptr : info.defaultDataType.data();
            p.Attributes = info.attributes;
            bool added = false;
            const bool placeholder = isComPlaceholder(port);
            // A placeholder gets nine tries, each on another port. From "COM3:" with facts.nt and
            // major version 5 they are COM3, COM2, COM1, USB001, then COM8 down to COM4, so each
            // is tried once. A real port gets ten tries on the same name with 200 ms after each
            // failure, about two seconds in all.
            for (int attempt = 0; attempt < (placeholder ? 9 : 10) && !added; ++attempt) {
                // Set anew in each pass, because assigning to `port` may move its characters and
                // leave the old pointer dangling.
                p.pPortName = port.data();
                if (HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p))) {
                    ClosePrinter(h);
                    added = true;
                } else if (placeholder) {
                    // A printer that exists by now counts as added; trying further ports could not
                    // change that answer.
                    if (GetLastError() == DWORD(ERROR_PRINTER_ALREADY_EXISTS)) {
                        added = true;
                    } else {
                        port = nextPlaceholderPort(port, facts);
                    }
                } else {
                    Sleep(200);
                }
            }
            if (!added) {
                failure =
                    format("Failed AddPrinter '%s' to port '%s'", info.modelName, in.portName);
                return;
            }
            if (hadDefault) {
                SetDefaultPrinter(defaultPrinter);
            }
        }
        // The name goes back to the caller only when none was given, and only after the printer is
        // known to exist.
        if (in.printerName->empty()) {
            *in.printerName = info.modelName;
        }
        // The printer's CUPS queue, made again when it went missing.
        std::string why;
        // Only Failed stops the installation; the other results pass. This runs for a printer that
        // was already there as well.
        if (ensureCupsQueue(printer, nullptr, &why) == QueueResult::Failed) {
            failure = format("Failed CUPS queue '%s': %s", cupsQueueName(printer), why);
            return;
        }
    }();

    if (failure.empty()) {
        SetupCloseInfFile(inf);
        return 1;
    }
    showFailure(in.owner, failure);
    // Undone in reverse order: the driver may name the language monitor, so it goes before the
    // monitor does.
    if (addedDriver) {
        DeletePrinterDriver(nullptr, const_cast<LPSTR>(environment.c_str()), info.modelName.data());
    }
    if (addedMonitor) {
        DeleteMonitor(nullptr, const_cast<LPSTR>(environment.c_str()), info.monitorName.data());
        // The monitor's registry key is removed as well, so that a later
        // IsLanguageMonitorInstalled does not come upon a leftover.
        const std::string key = std::string(kMonitorsKey) + "\\" + info.monitorName;
        RegDeleteTree(HKEY_LOCAL_MACHINE, key.c_str());
        RegDeleteKey(HKEY_LOCAL_MACHINE, key.c_str());
    }
    if (addedProcessor) {
        DeletePrintProcessor(nullptr, const_cast<LPSTR>(environment.c_str()),
                             info.printProcessor.data());
    }
    SetupCloseInfFile(inf);
    return 0;
}

// The caller's printer-name buffer (MAX_PATH) in and out.
int installWithBuffer(HWND owner, int network, int* usbFlag, const char* driver, char* printer,
                      const char* port, const char* inf, const char* environment) {
    if (!printer) {
        return 0;
    }
    // Reads at most MAX_PATH - 1 characters, so a buffer without an ending zero is not read past
    // its size.
    std::string name(printer, strnlen(printer, MAX_PATH - 1));
    // Null texts become empty strings here, which lets installPrinter test for empty alone.
    Installation in{owner, network != 0,     usbFlag,        driver ? driver : "",
                    &name, port ? port : "", inf ? inf : "", environment ? environment : ""};
    int result = installPrinter(in);
    // Written back only into a buffer that came in empty, and only when the name fits with its
    // ending zero. A name given by the caller stays untouched.
    if (!*printer && !name.empty() && name.size() < MAX_PATH) {
        std::memcpy(printer, name.c_str(), name.size() + 1);
    }
    return result;
}

} // namespace

// The length test comes first, which makes port[4] valid. "COM10:" has six characters and is
// therefore treated as a real port.
bool isComPlaceholder(const std::string& port) {
    return port.size() == 5 && strncasecmp(port.c_str(), "COM", 3) == 0 && port[4] == ':';
}

// Steps through the candidates as a ring: the fourth character counts down, and after '1' comes
// the base name or '8' again, depending on the system. "COM2:" gives "COM1:", that gives "USB001"
// where the base follows, and "USB001" gives "COM8:".
std::string nextPlaceholderPort(const std::string& current, const LibraryFacts& facts) {
    const bool win95or98 = !facts.nt && facts.minorVersion != 90;
    const std::string base = win95or98 ? "PCUSB1" : "USB001";
    // Must come before the digit handling: "USB001" has '0' as its fourth character and would
    // otherwise be counted down to "USB/01".
    if (current == base) {
        return "COM8:";
    }
    std::string next = current;
    if (next.size() >= 4 && next[3] == '1') {
        bool baseFollows =
            (facts.nt && facts.majorVersion >= 5) || (!facts.nt && facts.minorVersion > 9);
        if (baseFollows) {
            return base;
        }
        next[3] = '8';
        return next;
    }
    if (next.size() >= 4) {
        --next[3];
    }
    return next;
}

std::vector<std::string> filesPresent(const std::vector<std::string>& files,
                                      const fs::path& folder) {
    std::vector<std::string> kept;
    for (const auto& f : files) {
        std::string native = f;
        for (char& c : native) {
            // Only this copy is changed for the lookup; the name kept in the result has its
            // original backslashes.
            c = c == '\\' ? '/' : c;
        }
        fs::path p = folder / native;
        // With an error code, fs::exists reports an unreadable path as absent instead of throwing.
        std::error_code ec;
        // The name must be longer than the extension, so ".dll" alone is no module.
        bool module =
            native.size() > 4 && strcasecmp(native.c_str() + native.size() - 4, ".dll") == 0;
        if (fs::exists(p, ec) || (module && !base::findModule(p.string(), "").empty())) {
            kept.push_back(f);
        }
    }
    return kept;
}

} // namespace orvia::setupkit

using namespace orvia::setupkit;

namespace {

// Sets both devmode words in the printer's default devmode; 1 when written back.
int changeToGrey(const char* printerName) {
    if (!printerName || !*printerName) {
        return 0;
    }
    // Full access is asked for because SetPrinter below writes to the printer.
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinter(printerName, &printer, &access)) {
        return 0;
    }
    int result = 0;
    DWORD needed = 0;
    GetPrinter(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (GetPrinter(printer, 2, buffer.data(), DWORD(buffer.size()), &needed)) {
        auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
        DEVMODEA* dm = info->pDevMode;
        // The words lie in the driver's private part; a devmode too short for them is refused.
        if (dm && dm->dmDriverExtra >= kGreyOffset + sizeof(WORD)) {
            // The private part starts right after the public one, whose length is dmSize, so both
            // offsets count from there.
            BYTE* priv = reinterpret_cast<BYTE*>(dm) + dm->dmSize;
            WORD one = 1;
            std::memcpy(priv + kColorModeOffset, &one, sizeof one);
            std::memcpy(priv + kGreyOffset, &one, sizeof one);
            // The devmode lies within `buffer`, so handing the same buffer back carries the two
            // changed words.
            result = SetPrinter(printer, 2, buffer.data(), 0) ? 1 : 0;
        }
    }
    ClosePrinter(printer);
    return result;
}

} // namespace

extern "C" {

int Orv_InstallPrinterFromInf(HWND owner, int networkPort, int* usbPortFlag, const char* driverName,
                              char* printerName, const char* portName, const char* infPath,
                              const char* environment) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_InstallPrinterFromInf() start.", 0);
        return installWithBuffer(owner, networkPort, usbPortFlag, driverName, printerName, portName,
                                 infPath, environment);
    });
}

int Orv_InstallPrinterFromInfForMono(HWND owner, int networkPort, int* usbPortFlag,
                                     const char* driverName, char* printerName,
                                     const char* portName, const char* infPath,
                                     const char* environment) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_InstallPrinterFromInfForMono() start.", 0);
        int flag = 0;
        int result = installWithBuffer(owner, networkPort, &flag, driverName, printerName, portName,
                                       infPath, environment);
        if (flag && usbPortFlag) {
            *usbPortFlag = 1;
        }
        if (!result) {
            return 0;
        }
        // The printer's name is certain by now, because installWithBuffer refuses a null buffer
        // and fills an empty one. The results of both steps are not looked at: once the printer is
        // installed, the call returns 1.
        changeToGrey(printerName);
        writeMonoMode(printerName);
        return 1;
    });
}

// Installs two printers from the same INF, colour first, and turns only the second one grey. If
// the colour one fails, the mono one is not tried; if the mono one fails, the call returns 0 and
// the colour printer stays.
int Orv_InstallPrinterFromInfSeparateColorAndMono(HWND owner, int networkPort, int* usbPortFlag,
                                                  const char* driverName, char* colorPrinterName,
                                                  char* monoPrinterName, const char* portName,
                                                  const char* infPath, const char* environment) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_InstallPrinterFromInfSeparateColorAndMono() start.", 0);
        int flag = 0;
        int colour = installWithBuffer(owner, networkPort, &flag, driverName, colorPrinterName,
                                       portName, infPath, environment);
        if (flag && usbPortFlag) {
            *usbPortFlag = 1;
        }
        if (!colour) {
            return 0;
        }
        flag = 0;
        // The driver is already installed by the colour pass, so this pass does not count it as
        // its own and a failure here does not take it from the colour printer.
        int mono = installWithBuffer(owner, networkPort, &flag, driverName, monoPrinterName,
                                     portName, infPath, environment);
        if (flag && usbPortFlag) {
            *usbPortFlag = 1;
        }
        if (!mono) {
            return 0;
        }
        changeToGrey(monoPrinterName);
        writeMonoMode(monoPrinterName);
        return 1;
    });
}

int Orv_ChangeColorModeToGray(HWND, const char* printerName) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_ChangeColorModeToGray() start.", 0);
        return changeToGrey(printerName);
    });
}

} // extern "C"
