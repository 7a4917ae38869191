// modelprefs' run: the Device List, the series folders and their links, the manuals, the
// history.
#include "setup/modelprefs/model_prefs.h"

#include "common/OrvInfo.h"
#include "common/ResIni.h"
#include "platform/base/errors.h"
#include "platform/base/locale.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace orvia::modelprefs {

namespace {

constexpr const char* kDeviceList = "Software\\Arventa\\Orvia\\Device List";
constexpr const char* kOrvia = "Software\\Arventa\\Orvia";
constexpr const char* kProductKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{9E4B2C71-36D8-4A5F-B0E2-"
    "5C7D18A3F694}";
constexpr const char* kProductCode = "{9E4B2C71-36D8-4A5F-B0E2-5C7D18A3F694}";
constexpr const char* kOiKey = "Software\\Arventa\\OrviaOI";

// Fallback texts, indexed by the same id as kKeys: id 15 is "%s Series" here and "IDS_SERIES"
// there. Index 0 is a blank filler because ids start at 1. An entry added or moved in one table
// must be added or moved in the other, and the ids used in kRows and in the calls of text must
// follow.
const char* const kDefaults[] = {"",
                                 "0009",
                                 "Uninstall",
                                 "Orvalis",
                                 "Remote Control",
                                 "Scan",
                                 "Settings",
                                 "Help",
                                 "PC FAX",
                                 "Support Web Page",
                                 "Usage Tips",
                                 "Viewer",
                                 "IP Address Checker",
                                 "Consumable Order System",
                                 "Operating Instructions",
                                 "%s Series",
                                 "Replacement Supplies Information.htm",
                                 "Consumables Order System"};
// Keys of the texts in the "Message" section. run registers ids 1 to 17, so a longer table also
// needs a higher loop bound there.
const char* const kKeys[] = {
    "",           "IDS_LANGID",  "IDS_UNINST",    "IDS_LAUNCHER", "IDS_RMTCTRL",
    "IDS_SCAN",   "IDS_SETTING", "IDS_HELP",      "IDS_PCFAX",    "IDS_WEB",
    "IDS_UTIPS",  "IDS_VIEWER",  "IDS_IPCHANGE",  "IDS_COS",      "IDS_OI",
    "IDS_SERIES", "IDS_COSHELP", "IDS_COS_FOLDER"};

// These names serve twice: as value names under "ScanSettingsSupport" in the registry and, behind
// a prefix, as keys of the model file.
const char* const kScanSettings[] = {
    "SCANTYPE_TEXT",   "SCANTYPE_GRAPHIC", "SCANTYPE_PHOTO", "SCANTYPE_COLOR", "SCANSIZE_A4",
    "SCANSIZE_LETTER", "SCANSIZE_LEGAL",   "FILETYPE_PDF",   "FILETYPE_JPEG",  "FILETYPE_TIFF",
    "FILETYPE_BMP",    "RESOLUTION_100",   "RESOLUTION_200", "RESOLUTION_300", "RESOLUTION_600"};

// One menu link. text is an id into kDefaults and also picks out the uninstall row (2), which gets
// special treatment. device rows depend on the scanner component and are remade for the current
// printer; the others are made once and then left alone. network rows need a network name in the
// Device List, and consumables rows go into a subfolder under further conditions.
struct Row {
    int text;
    const char* target;
    const char* args; // one %s: the printer
    bool device, network, consumables;
    const char* icon;
};
const Row kRows[] = {
    {2, "setup", "-l%s ORVUNINST", false, false, false, nullptr},
    {3, "hubstart", "-drv|%s", true, false, false, nullptr},
    {4, "devconsole", "-drv|%s", true, false, false, nullptr},
    {5, "capturer", "-D%s", true, false, false, nullptr},
    {6, "prefsapp", "-drv|%s", true, false, false, nullptr},
    {8, "telesend", "", true, false, false, nullptr},
    {11, "Viewer", "", true, false, false, nullptr},
    {12, "addrcheck", "", true, true, false, nullptr},
    {9, "browsego", "", false, false, false, nullptr},
    {7, "Orvia.chm", "", false, false, false, nullptr},
    {10, "docshow", "-c", false, false, false, "UsageTips.ico"},
    {13, "sitecfg", "", true, true, true, nullptr},
    {16, "Replacement_Supplies_Information.htm", "", true, true, true, nullptr},
};

// What one run shares among its steps: the texts, the model file, the target folders and the
// printer named on the command line. run must fill it before a step uses it, because the lookups
// below read modelFile and texts directly.
struct Context {
    CResIni texts;
    fs::path modelFile;
    Folders folders;
    std::string printer;

    // A text that is missing or empty in the ini file falls back to kDefaults, so id must be an
    // index of that table.
    std::string text(int id) {
        std::string t = static_cast<const char*>(texts.LoadStringEX(UINT(id), nullptr));
        return t.empty() ? kDefaults[id] : t;
    }
    std::string key(int model, const char* name) {
        char value[256] = {};
        GetPrivateProfileString(("MODEL" + std::to_string(model)).c_str(), name, "", value,
                                sizeof value, modelFile.c_str());
        return value;
    }
    int number(int model, const char* name) {
        return int(GetPrivateProfileInt(("MODEL" + std::to_string(model)).c_str(), name, 0,
                                        modelFile.c_str()));
    }
    // The model of a driver (exact name); 0 when none.
    int modelOf(const std::string& driver, bool withCase = true) {
        // Models are numbered without gaps: the first section lacking PrinterDriverModelName ends
        // the search. With MODEL1, MODEL2 and MODEL4 present, MODEL4 is not reached. The other
        // loops over driver names stop in the same way.
        for (int n = 1; n <= 127; ++n) {
            std::string name = key(n, "PrinterDriverModelName");
            if (name.empty()) {
                return 0;
            }
            if (withCase ? name == driver : strcasecmp(name.c_str(), driver.c_str()) == 0) {
                return n;
            }
        }
        return 0;
    }
    // Stops at the first section without a folder name. Models that share a folder yield it more
    // than once, which the callers tolerate because removing a folder that is already gone does
    // nothing.
    std::vector<std::string> folderNames() {
        std::vector<std::string> names;
        for (int n = 1; n <= 127; ++n) {
            std::string f = key(n, "DEVLST_FolderName");
            if (f.empty()) {
                break;
            }
            names.push_back(f);
        }
        return names;
    }
    // With the format "%s Series", the folder name "QV-MRW310" gives "QV-MRW310 Series" inside the
    // maker folder. The first %s is replaced by hand and not by a printf call, so other percent
    // signs in the translated text stay as they are.
    fs::path seriesFolder(const std::string& folderName) {
        std::string format = text(15);
        std::string name = format;
        if (std::size_t at = format.find("%s"); at != std::string::npos) {
            name = format.substr(0, at) + folderName + format.substr(at + 2);
        }
        // A folder name is one path part.
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        return folders.makerFolder / name;
    }
};

void deleteTree(HKEY root, const std::string& key) {
    if (RegDeleteTree(root, key.c_str()) == ERROR_SUCCESS) {
        RegDeleteKey(root, key.c_str());
    }
}

void setNumber(HKEY key, const char* name, DWORD value) {
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void setText(HKEY key, const char* name, const std::string& value) {
    // The stored size includes the terminating NUL, as REG_SZ data should.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  DWORD(value.size() + 1));
}

bool keyOpens(HKEY root, const std::string& path) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(k);
    return true;
}

struct Printer {
    std::string name, driver, port;
};

// Asks twice: the first call, without a buffer, reports the size needed, and the second fills it.
// nullopt means the list could not be read, which run must tell apart from a system with no
// printers, since it deletes the old Device List only in the second case. The names are copied out
// because the structures point to memory that ends with the buffer.
std::optional<std::vector<Printer>> listPrinters() {
    DWORD needed = 0, returned = 0;
    EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed ? needed : 1);
    std::vector<Printer> list;
    if (!EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed,
                      &returned)) {
        return std::nullopt;
    }
    auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        list.push_back({p[i].pPrinterName ? p[i].pPrinterName : "",
                        p[i].pDriverName ? p[i].pDriverName : "",
                        p[i].pPortName ? p[i].pPortName : ""});
    }
    return list;
}

// For lookups that merely pick a printer, an unreadable list may count as an empty one.
std::vector<Printer> printers() {
    return listPrinters().value_or(std::vector<Printer>{});
}

// Copies one model's settings from the model file into the Device List entry of its driver. kind
// is 0 for a USB port, 1 for a TCP port and 2 for another; it decides whether the product id or
// the network name is stored. False means that no model matched or a registry key could not be
// made.
bool writeEntry(Context& c, const std::string& driver, int kind) {
    for (int n = 1; n <= 127; ++n) {
        std::string name = c.key(n, "PrinterDriverModelName");
        if (name.empty()) {
            return false;
        }
        if (strcasecmp(name.c_str(), driver.c_str()) != 0) {
            continue;
        }
        HKEY list = nullptr, entry = nullptr;
        if (RegCreateKey(HKEY_LOCAL_MACHINE, kDeviceList, &list) != ERROR_SUCCESS) {
            continue;
        }
        if (RegCreateKey(list, driver.c_str(), &entry) != ERROR_SUCCESS) {
            RegCloseKey(list);
            return false;
        }
        setText(entry, "Driver Name", driver);
        if (auto s = c.key(n, "DEVLST_SearchName"); !s.empty()) {
            setText(entry, "Search Name", s);
        }
        if (kind == 0 && c.number(n, "DEVLST_ProductID") != 0) {
            // The flag on the list key itself records that at least one USB device was entered;
            // "Network" below does the same for network devices.
            setNumber(entry, "Product ID", DWORD(c.number(n, "DEVLST_ProductID")));
            setNumber(list, "USB", 1);
        }
        if (kind == 1) {
            if (auto s = c.key(n, "DEVLST_NetworkName"); !s.empty()) {
                setText(entry, "Network Name", s);
                setNumber(list, "Network", 1);
            }
        }
        const std::pair<const char*, const char*> numbers[] = {
            {"PcFax", "DEVLST_PcFaxSupport"},
            {"Devconsole", "DEVLST_DevconsoleSupport"},
            {"Scan", "DEVLST_ScanSupport"},
            {"Network", "DEVLST_NetworkSupport"},
            {"COS", "DEVLST_COSSupport"}};
        for (const auto& [value, ini] : numbers) {
            setNumber(entry, value, DWORD(c.number(n, ini)));
        }
        if (auto s = c.key(n, "DEVLST_FolderName"); !s.empty()) {
            setText(entry, "Folder Name", s);
        }
        setNumber(entry, "BwContrast", DWORD(c.number(n, "DEVLST_BwContrast")));
        HKEY scan = nullptr;
        bool ok = RegCreateKey(entry, "ScanSettingsSupport", &scan) == ERROR_SUCCESS;
        if (ok) {
            for (const char* s : kScanSettings) {
                // For "SCANSIZE_A4" the key read is "SCANSETTTING_SCANSIZE_A4". A missing key is
                // stored as 0.
                setNumber(scan, s, DWORD(c.number(n, ("SCANSETTTING_" + std::string(s)).c_str())));
            }
            RegCloseKey(scan);
        }
        RegCloseKey(entry);
        RegCloseKey(list);
        return ok;
    }
    return false;
}

// Enters the printers whose driver the model file knows. Two printers with one driver share an
// entry, and since writeEntry sets values without clearing others, their ports add up: one on USB
// and one on TCP can leave both a product id and a network name.
void rebuildDeviceList(Context& c, const std::vector<Printer>& installed) {
    for (const Printer& p : installed) {
        if (!c.modelOf(p.driver)) {
            continue;
        }
        // The port name decides first: "USB001" contains "USB0" and gives 0. Otherwise a key for
        // the port under the TCP monitor gives 1, and a port that fits neither, such as a parallel
        // one, gives 2.
        int kind =
            p.port.find("USBPT") != std::string::npos || p.port.find("USB0") != std::string::npos
                ? 0
            : keyOpens(HKEY_LOCAL_MACHINE, spool::portKey(spool::kTcpPortMonitor, p.port)) ? 1
                                                                                           : 2;
        writeEntry(c, p.driver, kind);
    }
}

std::string expandPrinter(const char* format, const std::string& printer) {
    std::string f = format;
    if (std::size_t at = f.find("%s"); at != std::string::npos) {
        f.replace(at, 2, printer);
    }
    return f;
}

// The arguments of a row: "|" separates words, so a printer name stays one argument.
std::vector<std::string> rowArgs(const Row& row, const std::string& value) {
    std::vector<std::string> args;
    std::string text = row.args;
    if (text.empty()) {
        return args;
    }
    // The text is split before the printer name is put in, so blanks or bars in the name cannot
    // split it: "-drv|%s" with "Office 2" gives "-drv" and "Office 2".
    std::size_t start = 0;
    while (true) {
        std::size_t bar = text.find('|', start);
        std::string word =
            text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        args.push_back(expandPrinter(word.c_str(), value));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    if (row.text == 2) {
        // "-l<language> ORVUNINST": two words.
        std::string first = args[0];
        // The uninstall row has a blank in place of a bar: "-l%s ORVUNINST" with "0009" gives
        // "-l0009" and "ORVUNINST".
        std::size_t blank = first.find(' ');
        args = {first.substr(0, blank), first.substr(blank + 1)};
    }
    return args;
}

fs::path linkOf(const fs::path& folder, const std::string& name) {
    return folder / (name + ".desktop");
}

// Picks the printer that a driver's links open. The one named on the command line wins if it uses
// this driver; next comes the first printer not marked monochrome only. If they are all marked,
// the last of them is taken, and with no printer on the driver the result is empty.
std::string printerForDriver(Context& c, const std::string& driver) {
    if (!c.printer.empty()) {
        for (const Printer& p : printers()) {
            if (strcasecmp(p.name.c_str(), c.printer.c_str()) == 0 && p.driver == driver) {
                return p.name;
            }
        }
    }
    std::string mono;
    for (const Printer& p : printers()) {
        if (p.driver != driver) {
            continue;
        }
        HKEY key = nullptr;
        DWORD value = 0, size = sizeof value, type = 0;
        bool monoOnly = false;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, spool::printerKey(p.name).c_str(), 0, KEY_READ,
                         &key) == ERROR_SUCCESS) {
            // Only a DWORD of 1 marks the printer. A missing key, a missing value or another type
            // leaves it unmarked.
            monoOnly = RegQueryValueEx(key, "ORV_MonoMode", nullptr, &type,
                                       reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                       type == REG_DWORD && value == 1;
            RegCloseKey(key);
        }
        if (!monoOnly) {
            return p.name;
        }
        mono = p.name;
    }
    return mono;
}

// Reads back the value that writeEntry stores for TCP ports, so the answer is current only after
// rebuildDeviceList has run.
bool hasNetworkName(const std::string& driver) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, (std::string(kDeviceList) + "\\" + driver).c_str(), 0,
                     KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    char value[256] = {};
    DWORD size = sizeof value - 1, type = 0;
    bool has = RegQueryValueEx(key, "Network Name", nullptr, &type, reinterpret_cast<BYTE*>(value),
                               &size) == ERROR_SUCCESS &&
               value[0];
    RegCloseKey(key);
    return has;
}

bool scannerComponent() {
    return GetPrivateProfileInt("Orvalis software", "Scanner and Applications", 0,
                                (base::windowsDirectory() / "MeroMRTR7Q.ini").c_str()) != 0;
}

// Language, country and model must all agree. If the country cannot be read, the buffer stays
// empty, atoi gives 0 and the answer is no.
bool consumablesApply(Context& c, int model) {
    COrvInfo info;
    DWORD language = info.GetAppLanguage();
    char country[16] = {};
    GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, country, sizeof country);
    return (language == 0 || language == 8 || language == 9) && std::atoi(country) == 1 &&
           c.number(model, "DEVLST_COSSupport") == 1;
}

// Brings one driver's series folder in line with the current state. With the scanner component,
// device links are remade or withdrawn; without it they are removed. The remaining links are then
// added where missing. It expects the Device List to be rebuilt already, because hasNetworkName
// reads it.
void makeDeviceShortcuts(Context& c, const std::string& driver) {
    int model = c.modelOf(driver);
    std::error_code ec;
    fs::path series = c.seriesFolder(model ? c.key(model, "DEVLST_FolderName") : std::string());
    fs::create_directories(series, ec);
    fs::path consumables = series / c.text(17);
    if (scannerComponent()) {
        std::string printer = printerForDriver(c, driver);
        bool network = hasNetworkName(driver);
        for (const Row& row : kRows) {
            if (!row.device) {
                continue;
            }
            fs::path folder = series;
            if (row.consumables) {
                if (!model || !consumablesApply(c, model)) {
                    continue;
                }
                folder = consumables;
            }
            fs::path link = linkOf(folder, c.text(row.text));
            // Without a printer there is nothing better to write, so an existing link is kept as
            // it is.
            if (!printer.empty() && fs::exists(link)) {
                fs::remove(link, ec); // made again with the current printer
            }
            // The device has no network name, so a link that needs the network must go. For a
            // consumables row the whole subfolder goes, which loses nothing wanted because both
            // consumables rows need the network.
            bool unwanted = row.network && !network;
            if (fs::exists(link)) {
                if (unwanted) {
                    fs::remove(link, ec);
                    if (row.consumables) {
                        fs::remove_all(consumables, ec);
                    }
                }
                continue;
            }
            if (unwanted) {
                if (row.consumables) {
                    fs::remove_all(consumables, ec);
                }
                continue;
            }
            fs::create_directories(folder, ec);
            writeDesktopEntry(link, c.text(row.text), c.folders.installFolder / row.target,
                              rowArgs(row, printer), c.folders.installFolder, "");
        }
    } else {
        // No scanner component: the device links go, whether or not they would apply to this
        // model. The other rows are still handled below.
        for (const Row& row : kRows) {
            if (row.device) {
                fs::remove(linkOf(row.consumables ? consumables : series, c.text(row.text)), ec);
            }
        }
    }
    for (const Row& row : kRows) {
        if (row.device) {
            continue;
        }
        fs::path link = linkOf(series, c.text(row.text));
        // These links do not depend on the printer, so an existing file is left alone, along with
        // changes made to it.
        if (fs::exists(link)) {
            continue;
        }
        if (row.text == 2) {
            // The uninstaller lies in its own folder and takes the language text (id 1) where the
            // device rows take a printer.
            writeDesktopEntry(link, c.text(2), c.folders.uninstallFolder / row.target,
                              rowArgs(row, c.text(1)), c.folders.uninstallFolder, "");
        } else {
            writeDesktopEntry(link, c.text(row.text), c.folders.installFolder / row.target,
                              rowArgs(row, ""), c.folders.installFolder,
                              row.icon ? (c.folders.installFolder / row.icon).string() : "");
        }
    }
}

// Makes one link per installed manual. Each value under kOiKey holds a title as its name and a
// document path as its data. When the key is missing, no manuals are installed, and the manuals'
// subfolder is removed from the known series folders.
void makeManualShortcuts(Context& c) {
    std::error_code ec;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kOiKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        for (const auto& f : c.folderNames()) {
            fs::remove_all(c.seriesFolder(f) / c.text(14), ec);
        }
        return;
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        char data[1024] = {};
        // Both sizes are set again on each pass, because RegEnumValue overwrites them with the
        // lengths it found. The byte held back keeps data terminated.
        DWORD nameSize = sizeof name, size = sizeof data - 1, type = 0;
        if (RegEnumValue(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data),
                         &size) != ERROR_SUCCESS) {
            break;
        }
        fs::path document = base::toNativePath(data);
        // A value that is not plain text, or whose document is not on disk, gets no link.
        if (type != REG_SZ || !fs::exists(document, ec)) {
            continue;
        }
        std::string folderName;
        for (int n = 1; n <= 127; ++n) {
            std::string driver = c.key(n, "PrinterDriverModelName");
            if (driver.empty()) {
                break;
            }
            std::string search = c.key(n, "DEVLST_SearchName");
            // The first model whose search name occurs in the title decides the folder: "QV-MRW310
            // Manual" goes to the model searched as "QV-MRW310". If one search name is part of
            // another, the order in the model file settles which wins.
            if (!search.empty() && std::string(name).find(search) != std::string::npos) {
                folderName = c.key(n, "DEVLST_FolderName");
                break;
            }
        }
        std::string linkName = name;
        for (char& ch : linkName) {
            // The slash is replaced in the file name only; the title shown in the menu keeps it.
            ch = ch == '/' ? '_' : ch;
        }
        fs::path folder = c.seriesFolder(folderName) / c.text(14);
        fs::create_directories(folder, ec);
        fs::path link = linkOf(folder, linkName);
        // Unlike the printer-independent links, a manual's link is made anew on each run, so it
        // follows a document that has moved.
        fs::remove(link, ec);
        writeDesktopEntry(link, name, document, {}, c.folders.installFolder, "");
    }
    RegCloseKey(key);
}

// Works from the driver's model, so for a driver the model file does not know, the folder cannot
// be told and nothing is removed.
void removeSeriesFolderOf(Context& c, const std::string& driver) {
    int model = c.modelOf(driver);
    if (!model) {
        return;
    }
    // Exactly the model's series folder: a folder whose name only holds the model's name may be
    // another model's.
    std::error_code ec;
    fs::path series = c.seriesFolder(c.key(model, "DEVLST_FolderName"));
    if (fs::is_directory(series, ec)) {
        fs::remove_all(series, ec);
    }
}

void removeAllSeriesFolders(Context& c) {
    std::error_code ec;
    for (const auto& f : c.folderNames()) {
        fs::remove_all(c.seriesFolder(f), ec);
    }
    // The maker folder itself goes only when nothing is left in it, so files from elsewhere keep
    // it alive.
    if (fs::is_empty(c.folders.makerFolder, ec)) {
        fs::remove(c.folders.makerFolder, ec);
    }
}

// Last step of run in all modes: it clears away series folders that the earlier steps left without
// links.
void removeEmptySeriesFolders(Context& c) {
    std::error_code ec;
    for (const auto& f : c.folderNames()) {
        fs::path series = c.seriesFolder(f);
        if (fs::is_directory(series, ec) && fs::is_empty(series, ec)) {
            fs::remove(series, ec);
        }
    }
}

// Links the installer left that start it for uninstalling or adding printers.
void removeInstallerShortcuts(Context& c) {
    std::error_code ec;
    // The paths are collected first and deleted after the walk, so that the iterator does not move
    // through folders that are changing under it.
    std::vector<fs::path> doomed;
    for (auto it = fs::recursive_directory_iterator(c.folders.makerFolder, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec || !it->is_regular_file(ec) || it->path().extension() != ".desktop") {
            continue;
        }
        std::ifstream in(it->path());
        std::string line;
        while (std::getline(in, line)) {
            // Both the product code and one of the two words must be present. The suite's own
            // uninstall link passes "ORVUNINST", which contains neither word, and so survives even
            // though its path can hold the product code.
            if (line.rfind("Exec=", 0) == 0 && line.find(kProductCode) != std::string::npos &&
                (line.find("UNINSTALL") != std::string::npos ||
                 line.find("ADDPRINTER") != std::string::npos)) {
                doomed.push_back(it->path());
            }
        }
    }
    for (const auto& p : doomed) {
        fs::remove(p, ec);
    }
}

// Gives the file's modification time in local time. A file that cannot be examined yields a fixed
// text, so it still gets a line in the history.
std::string dateText(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return "No date info";
    }
    std::tm t{};
    localtime_r(&st.st_mtime, &t);
    char text[32];
    if (std::strftime(text, sizeof text, "%Y_%m_%d %H:%M:%S", &t) == 0) {
        return "No date info";
    }
    return text;
}

// Records one file under its bare name. A path without a folder is looked up in the given one, so
// "scansource.ds" becomes a file in the TWAIN folder. Since the key has no folder part, two files
// of the same name in one section share a line and the later one stays.
void writeFileHistory(const std::string& file, const std::string& section, const fs::path& folder,
                      const fs::path& history) {
    if (file.empty()) {
        return;
    }
    fs::path path = base::toNativePath(file);
    if (!path.has_parent_path()) {
        path = folder / path;
    }
    // Programs built here carry no version resource.
    std::string value = "No version info {" + dateText(path) + "}";
    WritePrivateProfileString(section.c_str(), path.filename().c_str(), value.c_str(),
                              history.c_str());
}

// Lists the files of installed drivers that the model file knows, plus the TWAIN source if
// present. Like listPrinters, it asks for the size first and then for the data. If the drivers
// cannot be listed, the TWAIN part is still done.
void writeInstallHistory(Context& c) {
    fs::path history = c.folders.installFolder / "ORVHistory.ini";
    DWORD needed = 0, returned = 0;
    EnumPrinterDrivers(nullptr, nullptr, 3, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (EnumPrinterDrivers(nullptr, nullptr, 3, buffer.data(), DWORD(buffer.size()), &needed,
                           &returned)) {
        char folder[MAX_PATH] = {};
        DWORD size = 0;
        GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                  sizeof folder, &size);
        auto* d = reinterpret_cast<DRIVER_INFO_3A*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i) {
            if (!d[i].pName || !c.modelOf(d[i].pName)) {
                continue;
            }
            std::string section = std::string("DriverFilesVersion - ") + d[i].pName;
            for (const char* f :
                 {d[i].pConfigFile, d[i].pDataFile, d[i].pDriverPath, d[i].pHelpFile}) {
                writeFileHistory(f ? f : "", section, folder, history);
            }
            // The dependent files are a run of NUL-terminated names closed by an empty one:
            // "a.dll", NUL, "b.dll", NUL, NUL gives two files. The step past each NUL lands on the
            // next name or on the end.
            for (const char* f = d[i].pDependentFiles; f && *f; f += std::strlen(f) + 1) {
                writeFileHistory(f, section, folder, history);
            }
            std::string wia = c.key(c.modelOf(d[i].pName), "WIA_FileName");
            if (!wia.empty() && fs::exists(base::systemDirectory() / wia)) {
                writeFileHistory(wia, section, base::systemDirectory(), history);
            }
        }
    }
    fs::path twain = base::windowsDirectory() / "twain_32" / "TvkOrv";
    if (fs::exists(twain / "scansource.ds")) {
        writeFileHistory("scansource.ds", "TWAIN", twain, history);
    }
}

// A word of Exec, quoted as the desktop entry format quotes.
std::string execWord(const std::string& word) {
    // The text is unescaped twice by its reader, once as a string value and once as a quoted
    // argument, so an escaping backslash is written doubled. A dollar sign becomes two backslashes
    // and the sign, and a backslash becomes four. A percent sign is doubled because a single one
    // starts a field code.
    std::string out = "\"";
    for (char ch : word) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') {
            out += "\\\\";
            if (ch == '\\') {
                out += "\\\\";
                continue;
            }
        }
        if (ch == '%') {
            out += '%';
        }
        out += ch;
    }
    return out + "\"";
}

// Decides between a program entry and a link entry. "devconsole" has no extension and counts as a
// program, while "Orvia.chm" and the .htm page become links that the desktop opens.
bool isProgram(const fs::path& target) {
    std::string ext = target.extension().string();
    for (auto& ch : ext) {
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    }
    return ext.empty() || ext == ".exe";
}

} // namespace

// Option names match in either case, and unknown words are skipped. -drv takes the next word
// whatever it is, so "-drv -UNINST" names a printer "-UNINST" and leaves the mode alone. -UNINST
// and -INSTOI end the parsing, so a -drv must come before them.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (strcasecmp(args[i].c_str(), "-drv") == 0) {
            c.printer = i + 1 < args.size() ? args[++i] : "";
        } else if (strcasecmp(args[i].c_str(), "-UNINST") == 0) {
            c.mode = Mode::Uninstall;
            break;
        } else if (strcasecmp(args[i].c_str(), "-INSTOI") == 0) {
            c.mode = Mode::ManualsOnly;
            break;
        }
    }
    return c;
}

fs::path defaultMakerFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An XDG_DATA_HOME that is set but empty counts as not set, which leads to .local/share under
    // HOME.
    fs::path data = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : "/") / ".local" / "share";
    return data / "applications" / "Arventa";
}

bool writeDesktopEntry(const fs::path& file, const std::string& name, const fs::path& target,
                       const std::vector<std::string>& args, const fs::path& workingFolder,
                       const std::string& icon) {
    // A line break in the name or icon would begin a new line, and so a new key, in the entry. The
    // check comes before the file is opened, so a refusal leaves an existing file untouched.
    for (const std::string* t : {&name, &icon}) {
        if (t->find_first_of("\r\n") != std::string::npos) {
            return false;
        }
    }
    std::ofstream out(file, std::ios::trunc);
    out << "[Desktop Entry]\n";
    if (isProgram(target)) {
        // The suite's programs carry no ".exe" on this system.
        fs::path program =
            target.extension() == ".exe" ? target.parent_path() / target.stem() : target;
        std::string exec = execWord(program.string());
        for (const auto& a : args) {
            // Quoting word by word keeps a printer name with blanks as one argument.
            exec += " " + execWord(a);
        }
        out << "Type=Application\nName=" << name << "\nExec=" << exec
            << "\nPath=" << workingFolder.string() << "\n";
    } else {
        out << "Type=Link\nName=" << name << "\nURL=file://" << target.string() << "\n";
    }
    if (!icon.empty()) {
        out << "Icon=" << icon << "\n";
    }
    // Closing first writes out what is still buffered, so a full disk, for example, shows in the
    // result.
    out.close();
    return bool(out);
}

std::vector<std::string> deviceListEntries() {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDeviceList, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    char name[256];
    for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        names.emplace_back(name);
    }
    RegCloseKey(key);
    return names;
}

// Sets up the context and then does the steps of the chosen mode. The texts must be registered
// before a step asks for a folder or link name, because those names come from them.
void run(const CommandLine& command, const Folders& folders, bool pause) {
    Context c;
    c.folders = folders;
    c.printer = command.printer;
    c.modelFile = folders.programFolder / "OrvModelInfo.ini";
    c.texts.InitIniFile((folders.programFolder / "modelprefs.ini").c_str());
    std::vector<_res_def> defs;
    for (int id = 1; id <= 17; ++id) {
        defs.push_back({UINT(id), "Message", kKeys[id]});
    }
    c.texts.InitStringTable(defs.data(), int(defs.size()), nullptr);
    HKEY orvia = nullptr;
    // Done in all modes. If the key cannot be opened, the step is skipped.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kOrvia, 0, KEY_ALL_ACCESS, &orvia) == ERROR_SUCCESS) {
        RegDeleteValue(orvia, "ORVPnPInst");
        RegCloseKey(orvia);
    }
    switch (command.mode) {
    case Mode::Install:
        removeInstallerShortcuts(c);
        // Without the product's uninstall key, the Device List and the links made from it stay
        // untouched; removing the installer's links and writing the history happen either way.
        if (keyOpens(HKEY_LOCAL_MACHINE, kProductKey)) {
            // Taken before the list is deleted, since it is the only record of which drivers had
            // folders.
            std::vector<std::string> before = deviceListEntries();
            // A printer list that cannot be read leaves the entries as they were, rather than
            // none at all.
            if (auto installed = listPrinters()) {
                deleteTree(HKEY_LOCAL_MACHINE, kDeviceList);
                rebuildDeviceList(c, *installed);
            }
            std::vector<std::string> after = deviceListEntries();
            // With A and B before and only B after, the folder of A is removed. This must come
            // before the links are made: if A and B share a series folder, it is removed here and
            // filled again for B below.
            for (const auto& name : before) {
                if (std::find(after.begin(), after.end(), name) == after.end()) {
                    removeSeriesFolderOf(c, name);
                }
            }
            for (const auto& name : after) {
                makeDeviceShortcuts(c, name);
            }
            makeManualShortcuts(c);
        }
        writeInstallHistory(c);
        break;
    case Mode::ManualsOnly:
        makeManualShortcuts(c);
        break;
    case Mode::Uninstall:
        // The folder names come from the model file and not from the Device List, so folders of
        // models that have already left the list are removed as well.
        removeAllSeriesFolders(c);
        deleteTree(HKEY_LOCAL_MACHINE, kDeviceList);
        break;
    }
    removeEmptySeriesFolders(c);
    if (pause) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
}

} // namespace orvia::modelprefs
