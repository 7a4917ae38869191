// What the script asks of the spooler's ports, printers and drivers before it installs, renames
// or removes, and the small changes it asks for: a printer's name, the default printer, a name
// in a driver's file list.
#include "setup/setupkit/printer_queries.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "setup/setupkit/cups_queue.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/spool_lookup.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using namespace orvia::setupkit;

namespace {

// Answers the setup script's questions about ports, printers and drivers, and makes small changes
// to them. Most exported functions check their pointers, then read the spooler through
// localPrinters and its companions or open a registry key, and return 1 or 0. Texts go out whole
// or not at all, into buffers the caller must size: MAX_PATH for a name, kPrinterListBuffer for a
// list. Two calls form a pair: Orv_CreateUsingPrinterListReg records a driver's printers before an
// installation, and Orv_GetNewCreatePrinterName later finds the one not recorded.
constexpr const char* kLocalPortsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Ports";

// A text that does not fit with its ending zero leaves `out` untouched: with a size of 260, 259
// characters still fit and 260 do not.
bool copyOut(const std::string& text, char* out, std::size_t size) {
    if (!out || text.size() >= size) {
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

bool keyOpens(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Driver names are compared with case. If the spooler's list cannot be read, the result is empty,
// the same as for a driver without printers.
std::vector<LocalPrinter> printersOfDriver(const std::string& driver) {
    std::vector<LocalPrinter> found;
    if (auto list = localPrinters()) {
        for (auto& p : *list) {
            if (p.driver == driver) {
                found.push_back(std::move(p));
            }
        }
    }
    return found;
}

// Appends `name` and its separator while the whole list fits `size` characters with its end.
bool appendBounded(std::string& list, const std::string& name, char separator, std::size_t size) {
    // The 2 stands for the separator and the ending zero: with size 10 and an empty list, a name
    // of 8 characters just fits. A refused name leaves the list as it was.
    if (list.size() + name.size() + 2 > size) {
        return false;
    }
    list += name;
    list += separator;
    return true;
}

} // namespace

namespace orvia::setupkit {

// A backslash in the name would make the path reach into a deeper key, so such a name is refused
// before the registry is asked.
bool HasSuitePortKey(const std::string& port) {
    return !port.empty() && port.find('\\') == std::string::npos &&
           keyOpens(HKEY_LOCAL_MACHINE, orvia::spool::portKey(orvia::spool::kTcpPortMonitor, port));
}

bool IsDeviceInDeviceList(const std::string& modelName, const std::string& portName) {
    {
        HKEY list = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDeviceListPath, 0, KEY_READ, &list) !=
            ERROR_SUCCESS) {
            return 0;
        }
        int found = 0;
        char name[256];
        for (DWORD i = 0; RegEnumKey(list, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
            // The key only has to contain the model name, with case; it need not equal it.
            if (!std::strstr(name, modelName.c_str())) {
                continue;
            }
            HKEY device = nullptr;
            if (RegOpenKeyEx(list, name, 0, KEY_READ, &device) == ERROR_SUCCESS) {
                // Values are read as "Port 0", "Port 1" and so on until one is missing, so a gap
                // in the numbering ends the search.
                for (int n = 0;; ++n) {
                    char value[MAX_PATH] = {};
                    DWORD size = sizeof value - 1, type = 0;
                    std::string valueName = "Port " + std::to_string(n);
                    if (RegQueryValueEx(device, valueName.c_str(), nullptr, &type,
                                        reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS) {
                        break;
                    }
                    // Containing the port name is enough here too: "LPT1" is also found in a value
                    // "LPT1:".
                    if (std::strstr(value, portName.c_str())) {
                        found = 1;
                        break;
                    }
                }
                RegCloseKey(device);
            }
            break; // only the first key that names the model
        }
        RegCloseKey(list);
        return found != 0;
    }
}

// An empty result means the printer could not be opened or read, which callers must keep apart
// from a count of 0.
std::optional<int> printerJobCount(const std::string& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinter(printer.c_str(), &h, nullptr)) {
        return std::nullopt;
    }
    DWORD needed = 0;
    GetPrinter(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    std::optional<int> count;
    if (GetPrinter(h, 2, buffer.data(), DWORD(buffer.size()), &needed)) {
        count = int(reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->cJobs);
    }
    ClosePrinter(h);
    return count;
}

// Changes the name through the level 4 printer information, then moves the CUPS queue along. The
// return value speaks of the spooler's rename alone; what happens to the queue does not alter it.
bool RenameSuitePrinter(const std::string& oldName, const std::string& newName) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinter(oldName.c_str(), &h, &all)) {
        return false;
    }
    DWORD needed = 0;
    GetPrinter(h, 4, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    bool ok = GetPrinter(h, 4, buffer.data(), DWORD(buffer.size()), &needed);
    std::string previous;
    if (ok) {
        auto* info = reinterpret_cast<PRINTER_INFO_4A*>(buffer.data());
        // The spooler's own form of the name is copied before the pointer is replaced, as the old
        // queue is looked up by it afterwards.
        previous = info->pPrinterName ? info->pPrinterName : oldName;
        // The buffer now points into newName, which must stay alive until SetPrinter has returned.
        info->pPrinterName = const_cast<LPSTR>(newName.c_str());
        ok = SetPrinter(h, 4, buffer.data(), 0);
    }
    ClosePrinter(h);
    // Renaming a printer to the name it already has must not touch the queue, or it would be
    // removed and made again for nothing.
    if (ok && previous != newName) {
        // The CUPS queue names its printer: the old one goes, the new name gets its own.
        if (removeCupsQueue(previous) == QueueResult::Removed) {
            ensureCupsQueue(newName);
        }
    }
    return ok;
}

} // namespace orvia::setupkit

extern "C" {

int Orv_IsPortInstalled(const char* portName) {
    return guarded([&]() -> int { return portName && portListed(portName) ? 1 : 0; });
}

// Trims the caller's buffer in place before asking, so the script gets the name back without its
// trailing spaces. A null, empty or all-space name returns 0.
int Orv_IsExistLocalPort(char* portName) {
    return guarded([&]() -> int {
        if (!Orv_RemoveLastSpace(portName)) {
            return 0;
        }
        return Orv_IsPortInstalled(portName);
    });
}

// Returns 1 as soon as one local printer has the port, without regard to case. 0 also stands for a
// printer list that could not be read.
int Orv_IsPortUsing(const char* portName) {
    return guarded([&]() -> int {
        if (!portName) {
            return 0;
        }
        if (auto list = localPrinters()) {
            for (const auto& p : *list) {
                if (strcasecmp(p.port.c_str(), portName) == 0) {
                    return 1;
                }
            }
        }
        return 0;
    });
}

int Orv_DeleteLocalPort(const char* portName) {
    return guarded([&]() -> int {
        if (!portName || !*portName) {
            return 0;
        }
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kLocalPortsKey, 0, KEY_ALL_ACCESS, &key) !=
            ERROR_SUCCESS) {
            return 0;
        }
        // Each local port is a value of this key, with the port name as the value's name. Whether
        // a printer still uses the port is not asked here; Orv_IsPortUsing answers that.
        LONG rc = RegDeleteValue(key, portName);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? 1 : 0;
    });
}

int Orv_OrvLPRPort(HWND owner) {
    return guarded([&]() -> int {
        return AddPort(nullptr, owner, const_cast<LPSTR>("OrvLPR Port Monitor")) ? 1 : 0;
    });
}

int Orv_IsPrintDriverInstalled(const char* driverName, const char* environment) {
    return guarded([&]() -> int {
        return driverName && driverInstalled(driverName, environmentOr(environment)) ? 1 : 0;
    });
}

// Looks by printer name first and, failing that, by driver name, and fills in the other of the
// two. Both buffers serve as input and output, so they need room for MAX_PATH characters. The
// count covers all local printers and is set even when nothing matches.
int Orv_IsPrinterInstalled(int* printerCount, char* printerName, char* driverName,
                           int* networkFlag) {
    return guarded([&]() -> int {
        auto list = localPrinters();
        if (printerCount) {
            *printerCount = list ? int(list->size()) : 0;
        }
        if (!list) {
            return 0;
        }
        std::optional<LocalPrinter> found;
        if (printerName && *printerName) {
            if ((found = printerNamed(printerName)) && driverName) {
                copyOut(found->driver, driverName, MAX_PATH);
            }
        }
        // Tried only when the printer name gave nothing, so driverName still holds what the caller
        // passed in.
        if (!found && driverName && *driverName) {
            if ((found = firstPrinterOfDriver(driverName)) && printerName) {
                copyOut(found->name, printerName, MAX_PATH);
            }
        }
        if (!found) {
            return 0;
        }
        if (networkFlag) {
            *networkFlag = (found->attributes & PRINTER_ATTRIBUTE_NETWORK) ? 1 : 0;
        }
        return 1;
    });
}

int Orv_GetPrinterNameFromDriverName(char* printerName, const char* driverName) {
    return guarded([&]() -> int {
        if (!driverName) {
            return 0;
        }
        auto found = firstPrinterOfDriver(driverName);
        // A null printerName or a name too long for the buffer makes copyOut fail, and the call
        // returns 0.
        return found && copyOut(found->name, printerName, MAX_PATH) ? 1 : 0;
    });
}

int Orv_GetPrinterListUsingDriver(const char* driverName, char* list) {
    return guarded([&]() -> int {
        if (!list) {
            return 0;
        }
        *list = '\0';
        if (!driverName) {
            return 0;
        }
        std::string names;
        int count = 0;
        for (const auto& p : printersOfDriver(driverName)) {
            if (!appendBounded(names, p.name, '\r', kPrinterListBuffer)) {
                break; // the names that do not fit are left off, never cut
            }
            ++count;
        }
        // The list holds each name followed by a carriage return, as in "A\rB\r". It is gathered
        // in a string first; appendBounded has already made sure that it fits with its ending
        // zero.
        std::memcpy(list, names.c_str(), names.size() + 1);
        return count > 0 ? 1 : 0;
    });
}

int Orv_CreateUsingPrinterListReg(const char* driverName, const char* keyPath) {
    return guarded([&]() -> int {
        if (!driverName || !keyPath || !*keyPath) {
            return 0;
        }
        HKEY key = nullptr;
        // Opens the key if it exists and creates it otherwise. Values already in it are not
        // cleared, so names recorded earlier still count as known.
        if (RegCreateKey(HKEY_CURRENT_USER, keyPath, &key) != ERROR_SUCCESS) {
            return 0;
        }
        int written = 0;
        for (const auto& p : printersOfDriver(driverName)) {
            // The printer's name is the value's name; the data is only an empty string, whose
            // single byte is its ending zero.
            if (RegSetValueEx(key, p.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(""),
                              1) == ERROR_SUCCESS) {
                written = 1;
            }
        }
        RegCloseKey(key);
        return written;
    });
}

// The list is read where Orv_CreateUsingPrinterListReg wrote it, under the current user: read
// from the machine's hive it would never be found and no printer would ever be new.
int Orv_GetNewCreatePrinterName(char* printerName, const char* driverName, const char* keyPath) {
    return guarded([&]() -> int {
        if (!printerName || !driverName || !keyPath || !*keyPath) {
            return 0;
        }
        for (const auto& p : printersOfDriver(driverName)) {
            HKEY key = nullptr;
            // Without a recorded list no printer counts as new, and the call ends with 0.
            if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
                continue;
            }
            DWORD type = 0, size = 0;
            // Only the existence of the value matters, so no buffer is given for its data.
            bool listed = RegQueryValueEx(key, p.name.c_str(), nullptr, &type, nullptr, &size) ==
                          ERROR_SUCCESS;
            RegCloseKey(key);
            if (!listed) {
                // The first printer missing from the list ends the search; a name too long for the
                // buffer gives 0.
                return copyOut(p.name, printerName, MAX_PATH) ? 1 : 0;
            }
        }
        return 0;
    });
}

// Returns 1 when no matching printer has jobs waiting. A null or empty text takes in all local
// printers; otherwise the driver name must contain the text, with case. An unreadable printer list
// returns 0, on the side of caution.
int Orv_CheckRemainPrinterJobs(const char* text) {
    return guarded([&]() -> int {
        auto list = localPrinters();
        if (!list) {
            return 0;
        }
        for (const auto& p : *list) {
            if (text && *text && p.driver.find(text) == std::string::npos) {
                continue;
            }
            auto jobs = printerJobCount(p.name);
            if (!jobs || *jobs > 0) {
                return 0; // a queue that cannot be read counts as one that is not empty
            }
        }
        return 1;
    });
}

int Orv_RenamePrinter(const char* oldName, const char* newName) {
    return guarded([&]() -> int {
        if (!oldName || !newName || !*newName) {
            return 0;
        }
        return RenameSuitePrinter(oldName, newName) ? 1 : 0;
    });
}

int Orv_SetPrinterDefault(const char* printerName) {
    return guarded([&]() -> int {
        if (!printerName || !*printerName) {
            return 0;
        }
        return SetDefaultPrinter(printerName) ? 1 : 0;
    });
}

int Orv_GetDriverFiles(const char* printerName, char* list) {
    return guarded([&]() -> int {
        if (list) {
            *list = '\0';
        }
        // Shows the message and gives 0. The caller's list was emptied beforehand and is filled
        // only at the very end, so after a failure it is still empty.
        auto fail = [] {
            MessageBox(nullptr, "Failed GetDrvFiles", "Setup", MB_ICONINFORMATION);
            return 0;
        };
        if (!printerName || !list) {
            return fail();
        }
        HANDLE h = nullptr;
        if (!OpenPrinter(printerName, &h, nullptr)) {
            return fail();
        }
        std::string environment = library().environment;
        LPSTR env = const_cast<LPSTR>(environment.c_str());
        DWORD needed = 0;
        GetPrinterDriver(h, env, 3, nullptr, 0, &needed);
        // Holds both the structure and the strings it points to, so the printer can be closed
        // before the file names are read.
        std::vector<BYTE> buffer(needed ? needed : 1);
        BOOL ok = GetPrinterDriver(h, env, 3, buffer.data(), DWORD(buffer.size()), &needed);
        ClosePrinter(h);
        if (!ok) {
            return fail();
        }
        std::string files;
        const auto* d = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
        // The names stand one after another, each ended by a zero, and an empty one marks the end.
        // A null pointer means no dependent files and yields an empty list.
        for (const char* f = d->pDependentFiles; f && *f; f += std::strlen(f) + 1) {
            // Unlike the printer list, which stops at the last name that fits, a file list that
            // does not fit fails as a whole.
            if (!appendBounded(files, f, ';', kPrinterListBuffer)) {
                return fail();
            }
        }
        std::memcpy(list, files.c_str(), files.size() + 1);
        return 1;
    });
}

// Replaces the first entry equal to oldName, without regard to case, in a registry value holding
// one or more strings. Returns 1 only when an entry was found and the new value was written.
int Orv_ChangePtrDrvDependFiles(const char* keyPath, const char* valueName, const char* newName,
                                const char* oldName) {
    return guarded([&]() -> int {
        if (!keyPath || !valueName || !newName || !oldName || !*newName) {
            return 0;
        }
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
            return 0;
        }
        DWORD type = 0, size = 0;
        int replaced = 0;
        if (RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_MULTI_SZ || type == REG_SZ)) {
            // The two extra zero bytes end the last string and the list even when the stored data
            // lacks its own zeros, so the walk below stays within the buffer.
            std::vector<char> data(size + 2, '\0');
            if (RegQueryValueEx(key, valueName, nullptr, &type,
                                reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS) {
                std::vector<std::string> entries;
                for (const char* e = data.data(); *e; e += std::strlen(e) + 1) {
                    entries.emplace_back(e);
                }
                for (auto& e : entries) {
                    if (strcasecmp(e.c_str(), oldName) == 0) {
                        e = newName;
                        replaced = 1;
                        break;
                    }
                }
                if (replaced) {
                    // The value is packed afresh because the new name may differ in length:
                    // "a.dll" and "b.dll" with the second replaced by "long.dll" become
                    // "a.dll\0long.dll\0\0".
                    std::string packed;
                    for (const auto& e : entries) {
                        packed += e;
                        packed += '\0';
                    }
                    packed += '\0';
                    if (RegSetValueEx(key, valueName, 0, type,
                                      reinterpret_cast<const BYTE*>(packed.data()),
                                      DWORD(packed.size())) != ERROR_SUCCESS) {
                        // A failed write must not be reported as a replacement.
                        replaced = 0;
                    }
                }
            }
        }
        RegCloseKey(key);
        return replaced;
    });
}

} // extern "C"
