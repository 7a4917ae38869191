// The spooler's model in the registry (see model.h).
#include "platform/spool/model.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/names.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace orvia::spool {

namespace {

// Reads and writes printers, drivers, ports and forms as registry keys under HKEY_LOCAL_MACHINE.
// Key holds an open key for the length of a scope, and the functions below turn its values into
// records, with defaults for what is missing. No record is cached between calls, so each call sees
// the registry as it then stands. Printer and driver names are checked before they become part of
// a key path. Renaming a printer copies its whole key first and removes the old one last.
class Key {
public:
    // Opens for reading, or creates the key if needed with full access when create is set. On
    // failure the object is empty and the last error holds the registry's code, so callers must
    // test it before using get.
    Key(HKEY root, const std::string& path, bool create = false) {
        LONG rc = create ? RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &m_key, nullptr)
                         : RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &m_key);
        if (rc != ERROR_SUCCESS) {
            m_key = nullptr;
            SetLastError(DWORD(rc));
        }
    }
    ~Key() {
        if (m_key) {
            RegCloseKey(m_key);
        }
    }
    // Not copyable: two objects holding one handle would close it twice.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    explicit operator bool() const { return m_key != nullptr; }
    HKEY get() const { return m_key; }

    std::vector<std::string> subkeys() const {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            // Set anew on each turn, because RegEnumKeyEx replaces the buffer size with the length
            // of the name it returned. A key name has at most 255 characters, so 256 leaves room
            // for the terminator.
            DWORD size = sizeof name;
            if (RegEnumKeyEx(m_key, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            names.emplace_back(name, size);
        }
        return names;
    }
    // Stores the text's bytes without adding a terminator; readString and KeyValues::text accept
    // that form. The same overload writes binary and multi-string data when given another type.
    bool set(const char* value, const std::string& text, DWORD type = REG_SZ) {
        return RegSetValueEx(m_key, value, 0, type, reinterpret_cast<const BYTE*>(text.data()),
                             DWORD(text.size())) == ERROR_SUCCESS;
    }
    bool set(const char* value, DWORD number) {
        return RegSetValueEx(m_key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                             sizeof number) == ERROR_SUCCESS;
    }

private:
    HKEY m_key{nullptr};
};

// Asks for the size first and then for the data. If the value grows between the two calls, the
// second one fails and the result is nullopt; if it shrinks, the final resize drops the unused
// tail. An existing empty value gives an empty string, not nullopt.
std::optional<std::string> readBytes(HKEY key, const char* value, DWORD* type) {
    DWORD size = 0;
    if (RegQueryValueEx(key, value, nullptr, type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::string data(size, '\0');
    if (RegQueryValueEx(key, value, nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    data.resize(size);
    return data;
}

// A missing value and one of a non-text type both read as an empty string, so callers cannot tell
// these from a stored empty text.
std::string text(HKEY key, const char* value) {
    return readString(key, value).value_or("");
}

// The fallback also applies when the value exists but is not a proper REG_DWORD.
DWORD number(HKEY key, const char* value, DWORD fallback = 0) {
    return readDword(key, value).value_or(fallback);
}

// A key's values read at once, looked up by name as RegQueryValueEx would (case ignored), with
// the same rules as readString and readDword.
class KeyValues {
public:
    explicit KeyValues(const std::vector<orvia::base::RegistryValue>& values) : m_values(values) {}

    std::optional<std::string> bytes(const char* name) const {
        const auto* v = find(name);
        if (!v) {
            return std::nullopt;
        }
        // Takes the data whatever its type and keeps embedded NULs, as a binary value such as the
        // default devmode needs.
        return std::string(v->data.begin(), v->data.end());
    }
    std::optional<std::string> text(const char* name) const {
        const auto* v = find(name);
        if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) {
            return std::nullopt;
        }
        std::string t(v->data.begin(), v->data.end());
        // Cuts at the first NUL: the four stored bytes of "RAW" with its terminator become a text
        // of length 3, and the three bytes without it stay as they are.
        t.resize(std::char_traits<char>::length(t.c_str()));
        return t;
    }
    std::optional<DWORD> number(const char* name) const {
        const auto* v = find(name);
        // The size must match exactly before the copy below, which would otherwise read past the
        // end of shorter data.
        if (!v || v->type != REG_DWORD || v->data.size() != sizeof(DWORD)) {
            return std::nullopt;
        }
        DWORD n = 0;
        std::memcpy(&n, v->data.data(), sizeof n);
        return n;
    }

private:
    const orvia::base::RegistryValue* find(const char* name) const {
        for (const auto& v : m_values) {
            if (strcasecmp(v.name.c_str(), name) == 0) {
                return &v;
            }
        }
        return nullptr;
    }
    // A reference, not a copy: the vector passed in must outlive this object.
    const std::vector<orvia::base::RegistryValue>& m_values;
};

// The port monitors built into the spooler.
constexpr std::array kPortMonitors{kLocalPortMonitor, kTcpPortMonitor, kUsbPortMonitor,
                                   kCupsPortMonitor};

} // namespace

std::optional<std::string> readString(HKEY key, const char* value) {
    DWORD type = 0;
    auto data = readBytes(key, value, &type);
    if (!data || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // Stored without or with its terminator: either way the text ends at the first NUL.
    data->resize(std::char_traits<char>::length(data->c_str()));
    return data;
}

std::optional<DWORD> readDword(HKEY key, const char* value) {
    DWORD type = 0;
    DWORD v = 0;
    DWORD size = sizeof v;
    // Type and size are both checked, since the query also succeeds for other types and for data
    // shorter than a DWORD, which would fill v only in part.
    if (RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof v) {
        return std::nullopt;
    }
    return v;
}

// These are the names of the subkeys, which can differ from the "Name" value that loadPrinter
// reports. A missing printers key gives an empty list.
std::vector<std::string> printerNames() {
    Key key(HKEY_LOCAL_MACHINE, kPrintersKey);
    return key ? key.subkeys() : std::vector<std::string>{};
}

std::optional<PrinterRecord> loadPrinter(const std::string& name) {
    if (!validPrinterName(name)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return std::nullopt;
    }
    Key key(HKEY_LOCAL_MACHINE, printerKey(name));
    // Replaces the registry code Key has set: whatever the reason the key did not open, callers
    // see an unknown printer name.
    if (!key) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return std::nullopt;
    }
    // All of the key's values in one read: a printer is looked up on every device request.
    std::vector<orvia::base::RegistryValue> all;
    if (LONG rc = orvia::base::registryValues(key.get(), &all); rc != ERROR_SUCCESS) {
        SetLastError(DWORD(rc));
        return std::nullopt;
    }
    KeyValues values{all};
    PrinterRecord p;
    // The key's own spelling is the printer's name.
    p.name = values.text("Name").value_or(name);
    p.port = values.text("Port").value_or("");
    p.driver = values.text("Printer Driver").value_or("");
    p.shareName = values.text("Share Name").value_or("");
    p.comment = values.text("Description").value_or("");
    p.location = values.text("Location").value_or("");
    p.sepFile = values.text("Separator File").value_or("");
    // The defaults here and below apply when a value is absent or of the wrong type. A stored
    // empty text is kept, so an empty "Datatype" loads as empty and not as "RAW".
    p.printProcessor = values.text("Print Processor").value_or("winprint");
    p.datatype = values.text("Datatype").value_or("RAW");
    p.parameters = values.text("Parameters").value_or("");
    p.devmode = values.bytes("Default DevMode").value_or("");
    p.attributes = values.number("Attributes").value_or(0);
    p.priority = values.number("Priority").value_or(1);
    p.defaultPriority = values.number("Default Priority").value_or(0);
    p.startTime = values.number("StartTime").value_or(0);
    p.untilTime = values.number("UntilTime").value_or(0);
    p.status = values.number("Status").value_or(0);
    p.objectGuid = values.text("Object GUID").value_or("");
    p.publicationAction = values.number("Publication Action").value_or(0);
    p.publicationUpdates = values.number("Publication Updates").value_or(0);
    return p;
}

// Creates the printer's key or updates the one that is there. Values and subkeys not named here
// are left alone. A value added to PrinterRecord has to be written here and read in loadPrinter
// under the same name.
bool savePrinter(const PrinterRecord& p) {
    if (!validPrinterName(p.name)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    Key key(HKEY_LOCAL_MACHINE, printerKey(p.name), true);
    if (!key) {
        return false;
    }
    // The chain stops at the first write that fails. Values written before it stay, so a false
    // result does not mean the key is unchanged.
    bool ok = key.set("Name", p.name) && key.set("Port", p.port) &&
              key.set("Printer Driver", p.driver) && key.set("Share Name", p.shareName) &&
              key.set("Description", p.comment) && key.set("Location", p.location) &&
              key.set("Separator File", p.sepFile) &&
              key.set("Print Processor", p.printProcessor) && key.set("Datatype", p.datatype) &&
              key.set("Parameters", p.parameters) && key.set("Attributes", p.attributes) &&
              key.set("Priority", p.priority) && key.set("Default Priority", p.defaultPriority) &&
              key.set("StartTime", p.startTime) && key.set("UntilTime", p.untilTime) &&
              key.set("Status", p.status) && key.set("Object GUID", p.objectGuid) &&
              key.set("Publication Action", p.publicationAction) &&
              key.set("Publication Updates", p.publicationUpdates);
    // An empty devmode is not written, so a "Default DevMode" already stored stays in place.
    if (ok && !p.devmode.empty()) {
        ok = key.set("Default DevMode", p.devmode, REG_BINARY);
    }
    if (!ok) {
        SetLastError(ERROR_CANTWRITE);
    }
    return ok;
}

bool removePrinter(const std::string& name) {
    if (!validPrinterName(name)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    // Success is decided by the tree deletion. RegDeleteKey then takes the key itself if it is
    // still there, and its result is ignored.
    LONG rc = RegDeleteTree(HKEY_LOCAL_MACHINE, printerKey(name).c_str());
    if (rc == ERROR_SUCCESS) {
        RegDeleteKey(HKEY_LOCAL_MACHINE, printerKey(name).c_str());
        return true;
    }
    SetLastError(DWORD(rc));
    return false;
}

namespace {

// Every value and subkey of `from` written into `to`.
bool copyKeyTree(HKEY from, HKEY to) {
    for (DWORD i = 0;; ++i) {
        // Value names can be up to 16383 characters long, far longer than key names, plus the
        // terminator.
        char name[16384];
        DWORD nameSize = sizeof name, type = 0, size = 0;
        // This first call passes no data buffer and only learns the type and size; the second one,
        // further down, fetches the data into a string of that size.
        LONG rc = RegEnumValue(from, i, name, &nameSize, nullptr, &type, nullptr, &size);
        // The only normal end of the loop. Another error falls through to the check below and
        // fails the copy, so that a partial copy is not taken for a whole one.
        if (rc == ERROR_NO_MORE_ITEMS) {
            break;
        }
        std::string data(size, '\0');
        // The first call has overwritten nameSize with the name's length, so the full buffer size
        // must be restored before the name is read again.
        nameSize = sizeof name;
        if (rc != ERROR_SUCCESS ||
            RegEnumValue(from, i, name, &nameSize, nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS ||
            RegSetValueEx(to, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), size) !=
                ERROR_SUCCESS) {
            return false;
        }
    }
    char child[256];
    for (DWORD i = 0; RegEnumKey(from, i, child, sizeof child) == ERROR_SUCCESS; ++i) {
        HKEY a = nullptr, b = nullptr;
        // Each step runs only if the one before it succeeded, and copyKeyTree calls itself for the
        // child's own values and subkeys. Handles start as null so that the closing code below
        // releases just those that were opened, before a failure is returned.
        bool ok = RegOpenKeyEx(from, child, 0, KEY_READ, &a) == ERROR_SUCCESS &&
                  RegCreateKey(to, child, &b) == ERROR_SUCCESS && copyKeyTree(a, b);
        if (a) {
            RegCloseKey(a);
        }
        if (b) {
            RegCloseKey(b);
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

bool renamePrinterRecord(const std::string& from, const std::string& to) {
    if (!validPrinterName(from) || !validPrinterName(to)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    HKEY source = nullptr, target = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, printerKey(from).c_str(), 0, KEY_READ, &source) !=
        ERROR_SUCCESS) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    // "Name" is written after the copy because the copy brings the old name along, and loadPrinter
    // prefers that value to the key's name. The size here counts the terminator, unlike in
    // Key::set; the readers accept both forms.
    bool ok = RegCreateKey(HKEY_LOCAL_MACHINE, printerKey(to).c_str(), &target) == ERROR_SUCCESS &&
              copyKeyTree(source, target) &&
              RegSetValueEx(target, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(to.c_str()),
                            DWORD(to.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(source);
    if (target) {
        RegCloseKey(target);
    }
    if (!ok) {
        // The old record stays whole; the half-made copy goes.
        RegDeleteTree(HKEY_LOCAL_MACHINE, printerKey(to).c_str());
        RegDeleteKey(HKEY_LOCAL_MACHINE, printerKey(to).c_str());
        SetLastError(ERROR_CANTWRITE);
        return false;
    }
    // The old key goes only now that the new one is complete. If removal fails, the result is
    // false and both the new record and what is left of the old one exist.
    return removePrinter(from);
}

bool setPrinterStatus(const std::string& name, DWORD status) {
    if (!validPrinterName(name)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    // This read-only open tests that the printer exists, so an unknown one is reported as
    // ERROR_INVALID_PRINTER_NAME.
    Key key(HKEY_LOCAL_MACHINE, printerKey(name));
    if (!key) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    HKEY writable = nullptr;
    // Opens and does not create, so setting a status cannot bring a printer key into being. Only
    // "Status" is written, which spares the other values the rewrite that savePrinter would do.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, printerKey(name).c_str(), 0, KEY_ALL_ACCESS, &writable) !=
        ERROR_SUCCESS) {
        return false;
    }
    LONG rc = RegSetValueEx(writable, "Status", 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&status), sizeof status);
    RegCloseKey(writable);
    return rc == ERROR_SUCCESS;
}

std::optional<DriverRecord> loadDriver(const std::string& name) {
    if (!validModelName(name)) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return std::nullopt;
    }
    Key key(HKEY_LOCAL_MACHINE, driverKey(name));
    if (!key) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return std::nullopt;
    }
    DriverRecord d;
    // The record keeps the caller's spelling of the name, where loadPrinter prefers the stored
    // one.
    d.name = name;
    // A driver key without a usable "Version" counts as version 3.
    d.version = number(key.get(), "Version", 3);
    d.driverPath = text(key.get(), "Driver");
    d.dataFile = text(key.get(), "Data File");
    d.configFile = text(key.get(), "Configuration File");
    d.helpFile = text(key.get(), "Help File");
    d.monitorName = text(key.get(), "Monitor");
    d.defaultDataType = text(key.get(), "Datatype");
    DWORD type = 0;
    if (auto files = readBytes(key.get(), "Dependent Files", &type);
        files && type == REG_MULTI_SZ) {
        size_t start = 0;
        // Splits a list of NUL-ended strings that an empty string closes. For "a.dll", NUL,
        // "b.dll", NUL, NUL the pieces start at 0 and 6; at 12 the next NUL is found at once, and
        // the loop ends. If the last string has no terminator, the end of the data serves as one.
        while (start < files->size()) {
            size_t end = files->find('\0', start);
            if (end == std::string::npos) {
                end = files->size();
            }
            if (end == start) {
                break;
            }
            d.dependentFiles.push_back(files->substr(start, end - start));
            start = end + 1;
        }
    }
    return d;
}

std::vector<std::string> driverNames() {
    Key key(HKEY_LOCAL_MACHINE, kDriversKey);
    return key ? key.subkeys() : std::vector<std::string>{};
}

// Loads each printer in turn and compares driver names without case. A printer that fails to load
// is passed over, and the result holds the key names from printerNames.
std::vector<std::string> printersOfDriver(const std::string& driver) {
    std::vector<std::string> users;
    for (const auto& name : printerNames()) {
        auto p = loadPrinter(name);
        if (p && strcasecmp(p->driver.c_str(), driver.c_str()) == 0) {
            users.push_back(name);
        }
    }
    return users;
}

bool saveDriver(const DriverRecord& d) {
    if (!validModelName(d.name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    Key key(HKEY_LOCAL_MACHINE, driverKey(d.name), true);
    if (!key) {
        return false;
    }
    // Each file name gets its own NUL and one more closes the list, the form loadDriver splits
    // again. With no files the data is a single NUL, which loads as an empty list.
    std::string files;
    for (const auto& f : d.dependentFiles) {
        files += f;
        files.push_back('\0');
    }
    files.push_back('\0');
    bool ok = key.set("Version", d.version) && key.set("Driver", d.driverPath) &&
              key.set("Data File", d.dataFile) && key.set("Configuration File", d.configFile) &&
              key.set("Help File", d.helpFile) && key.set("Monitor", d.monitorName) &&
              key.set("Datatype", d.defaultDataType) &&
              key.set("Dependent Files", files, REG_MULTI_SZ);
    if (!ok) {
        SetLastError(ERROR_CANTWRITE);
    }
    return ok;
}

std::vector<PortRecord> allPorts() {
    // "FILE:" is always present and first, with or without a registry key. The loop below skips a
    // key of that name so that it is not listed twice.
    std::vector<PortRecord> ports{{"FILE:", kLocalPortMonitor}};
    for (const char* monitor : kPortMonitors) {
        Key key(HKEY_LOCAL_MACHINE, monitorKey(monitor) + "\\Ports");
        if (!key) {
            continue;
        }
        for (auto& name : key.subkeys()) {
            // Ports come out grouped by monitor, in the order of kPortMonitors. That order matters
            // to portMonitorOf, which takes the first match.
            if (name != "FILE:") {
                ports.push_back({std::move(name), monitor});
            }
        }
    }
    return ports;
}

std::optional<std::string> portMonitorOf(const std::string& port) {
    if (!validPortName(port)) {
        return std::nullopt;
    }
    for (const auto& p : allPorts()) {
        // Registry names compare without case, and so do port names.
        if (strcasecmp(p.name.c_str(), port.c_str()) == 0) {
            return p.monitor;
        }
    }
    return std::nullopt;
}

// Gives an empty string when the port's key or the value is missing.
std::string portValue(const std::string& monitor, const std::string& port, const char* value) {
    Key key(HKEY_LOCAL_MACHINE, portKey(monitor, port));
    return key ? text(key.get(), value) : std::string();
}

// The fallback covers a missing port key as well as a missing or unsuitable value.
DWORD portNumber(const std::string& monitor, const std::string& port, const char* value,
                 DWORD fallback) {
    Key key(HKEY_LOCAL_MACHINE, portKey(monitor, port));
    return key ? number(key.get(), value, fallback) : fallback;
}

// The monitor's name becomes part of a key path, so an invalid one yields an empty result before
// the registry is touched.
std::string monitorModule(const std::string& monitor) {
    if (!validModelName(monitor)) {
        return {};
    }
    Key key(HKEY_LOCAL_MACHINE, monitorKey(monitor));
    return key ? text(key.get(), "Driver") : std::string();
}

std::vector<FormRecord> allForms() {
    // The forms every spooler knows, in thousandths of a millimetre.
    std::vector<FormRecord> forms{
        {"Letter", 1, 215900, 279400, 0, 0, 215900, 279400},
        {"Legal", 1, 215900, 355600, 0, 0, 215900, 355600},
        {"Executive", 1, 184150, 266700, 0, 0, 184150, 266700},
        {"A4", 1, 210000, 297000, 0, 0, 210000, 297000},
        {"A5", 1, 148000, 210000, 0, 0, 148000, 210000},
        {"B5 (JIS)", 1, 182000, 257000, 0, 0, 182000, 257000},
        {"Envelope #10", 1, 104775, 241300, 0, 0, 104775, 241300},
        {"Envelope DL", 1, 110000, 220000, 0, 0, 110000, 220000},
    };
    // User forms: a binary value per form of six LONGs (width, height, imageable area).
    Key key(HKEY_LOCAL_MACHINE, kFormsKey);
    if (key) {
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD nameSize = sizeof name;
            LONG values[6]{};
            // Reset on each turn, as RegEnumValue overwrites it with the size of the data it
            // stored; the check below relies on that.
            DWORD size = sizeof values;
            DWORD type = 0;
            if (RegEnumValue(key.get(), i, name, &nameSize, nullptr, &type,
                             reinterpret_cast<BYTE*>(values), &size) != ERROR_SUCCESS) {
                break;
            }
            // Values of another type or with fewer bytes than six LONGs are skipped, so a record
            // is never built from partly filled numbers.
            if (type == REG_BINARY && size == sizeof values) {
                // User forms follow the built-in ones and carry 0 in the second member, where
                // those have 1. A user form with a built-in's name is added beside it and does not
                // replace it.
                forms.push_back({std::string(name, nameSize), 0, values[0], values[1], values[2],
                                 values[3], values[4], values[5]});
            }
        }
    }
    return forms;
}

} // namespace orvia::spool
