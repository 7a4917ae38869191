// Printer data: registry values below the printer's key. "Printer Status" is the one value the
// spooler answers itself, after the printer's language monitor has read the device again.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/model.h"
#include "platform/spool/names.h"
#include "platform/spool/printer_handle.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <strings.h>

using namespace orvia::spool;

namespace {

// Key names below the printer: nested keys with "\" are allowed, but no part may be empty,
// "." or ".." (a key name never leaves the printer's key).
bool validKeyName(LPCSTR key) {
    // The limit of 220 counts the whole path with its separators; validModelName then looks at one
    // part at a time.
    if (!key || !*key || std::strlen(key) > 220) {
        return false;
    }
    std::string_view k(key);
    size_t start = 0;
    // Takes one part per round. For "A\B" the first is "A", then start is 2 and the last is "B".
    // For "A\" start is 2 as well, which is the end of the text, so substr gives an empty part and
    // the key is refused. A leading or doubled backslash fails the same way.
    while (true) {
        size_t end = k.find('\\', start);
        std::string_view part = k.substr(start, end == k.npos ? k.npos : end - start);
        if (part.empty() || part == "." || part == ".." || !validModelName(part)) {
            return false;
        }
        if (end == k.npos) {
            return true;
        }
        start = end + 1;
    }
}

// Asks the spooler even when the caller wants just the size, so on a failed call type and needed
// stay untouched.
DWORD printerStatus(PrinterHandle* h, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
    wire::Message request;
    request.op = DWORD(wire::Op::PrinterStatus);
    request.fields = {h->printer};
    auto status = callSpooler(request);
    if (!status) {
        return GetLastError();
    }
    if (type) {
        *type = REG_DWORD;
    }
    if (needed) {
        *needed = sizeof(DWORD);
    }
    // A size query ends here, as does a short buffer: with size 2 the caller gets needed 4 and
    // ERROR_MORE_DATA.
    if (!data || size < sizeof(DWORD)) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, &*status, sizeof(DWORD));
    return ERROR_SUCCESS;
}

// Reads in two steps, first type and length, then the bytes if the buffer can hold them. The sub
// name goes into the path unchecked, so it has to be a fixed name or one that validKeyName
// accepted.
DWORD queryValue(PrinterHandle* h, const std::string& sub, LPCSTR valueName, LPDWORD type,
                 LPBYTE data, DWORD size, LPDWORD needed) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, (printerKey(h->printer) + "\\" + sub).c_str(), 0,
                           KEY_READ, &key);
    // Whatever stopped the open, the caller is told that the value was not found.
    if (rc != ERROR_SUCCESS) {
        return ERROR_FILE_NOT_FOUND;
    }
    DWORD valueType = 0;
    DWORD length = 0;
    rc = RegQueryValueEx(key, valueName, nullptr, &valueType, nullptr, &length);
    if (rc != ERROR_SUCCESS) {
        RegCloseKey(key);
        return DWORD(rc);
    }
    if (type) {
        *type = valueType;
    }
    if (needed) {
        *needed = length;
    }
    if (!data || size < length) {
        RegCloseKey(key);
        return ERROR_MORE_DATA;
    }
    // The value may change between the two reads, so the second is offered the whole buffer and
    // needed is set again from its answer. If the value has outgrown the buffer, the second read's
    // error is returned.
    DWORD got = size;
    rc = RegQueryValueEx(key, valueName, nullptr, &valueType, data, &got);
    RegCloseKey(key);
    if (needed) {
        *needed = got;
    }
    return DWORD(rc);
}

DWORD setValue(PrinterHandle* h, const std::string& sub, LPCSTR valueName, DWORD type,
               const BYTE* data, DWORD size) {
    // Null data is accepted with size 0, which stores an empty value.
    if (!valueName || (!data && size)) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY key = nullptr;
    // Missing keys are created on the way, nested ones included, so a first value needs no
    // preparation.
    LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, (printerKey(h->printer) + "\\" + sub).c_str(), 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        return DWORD(rc);
    }
    rc = RegSetValueEx(key, valueName, 0, type, data, size);
    RegCloseKey(key);
    return DWORD(rc);
}

} // namespace

DWORD GetPrinterData(HANDLE printer, LPSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                     LPDWORD needed) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return ERROR_INVALID_HANDLE;
    }
    if (!valueName || !needed) {
        return ERROR_INVALID_PARAMETER;
    }
    // Caught before the registry is read, so a stored value of this name is not what the caller
    // gets. GetPrinterDataEx has no such case and reads the registry.
    if (strcasecmp(valueName, "Printer Status") == 0) {
        return printerStatus(h, type, data, size, needed);
    }
    return queryValue(h, kPrinterDataKey, valueName, type, data, size, needed);
}

DWORD SetPrinterData(HANDLE printer, LPSTR valueName, DWORD type, LPBYTE data, DWORD size) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return ERROR_INVALID_HANDLE;
    }
    return setValue(h, kPrinterDataKey, valueName, type, data, size);
}

DWORD GetPrinterDataEx(HANDLE printer, LPCSTR keyName, LPCSTR valueName, LPDWORD type, LPBYTE data,
                       DWORD size, LPDWORD needed) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return ERROR_INVALID_HANDLE;
    }
    if (!validKeyName(keyName) || !valueName || !needed) {
        return ERROR_INVALID_PARAMETER;
    }
    return queryValue(h, keyName, valueName, type, data, size, needed);
}

DWORD SetPrinterDataEx(HANDLE printer, LPCSTR keyName, LPCSTR valueName, DWORD type, LPBYTE data,
                       DWORD size) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return ERROR_INVALID_HANDLE;
    }
    // A null value name is caught later, in setValue.
    if (!validKeyName(keyName)) {
        return ERROR_INVALID_PARAMETER;
    }
    return setValue(h, keyName, valueName, type, data, size);
}

DWORD DeletePrinterData(HANDLE printer, LPSTR valueName) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return ERROR_INVALID_HANDLE;
    }
    HKEY key = nullptr;
    // Looks in the same subkey that GetPrinterData and SetPrinterData use; values written under
    // other keys by SetPrinterDataEx are not reached.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, (printerKey(h->printer) + "\\" + kPrinterDataKey).c_str(),
                     0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return ERROR_FILE_NOT_FOUND;
    }
    LONG rc = RegDeleteValue(key, valueName);
    RegCloseKey(key);
    return DWORD(rc);
}
