// Print processors: the built-in "winprint" (every job is RAW here) and the records an installer
// adds, a name and its module under the environment's "Print Processors" key.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/info_buffer.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Keeps the list of print processors: one built-in name that needs no record, and a subkey for
// each added one, whose Driver value names its module. Adding writes such a subkey, deleting
// removes it, and enumeration puts the built-in name before those found in the registry. The entry
// points check their arguments first and the environment next; the built-in name can be neither
// added nor deleted. No list is kept in memory, so an enumeration shows the registry as it is at
// that moment.
constexpr const char* kProcessorsKey =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Print Processors";
constexpr const char* kBuiltInProcessor = "winprint";

// A null or empty environment stands for the one supported here. Otherwise the name must match it
// without regard to case: "windows X64" passes, "Windows NT x86" does not.
bool processorEnvironmentOk(LPSTR environment) {
    return !environment || !*environment ||
           strcasecmp(environment, orvia::spool::kEnvironment) == 0;
}

std::string processorKey(const char* name) {
    return std::string(kProcessorsKey) + "\\" + name;
}

// A parent key that cannot be opened gives an empty list, not an error: that is the state before a
// first processor is added.
std::vector<std::string> addedProcessors() {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProcessorsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD i = 0;; ++i) {
        // Added names have at most 220 bytes, so 256 hold one with its terminator. The size is set
        // anew in each round because RegEnumKeyEx overwrites it with the length of the name it
        // returned.
        char name[256];
        DWORD size = sizeof name;
        // Any failure ends the loop, not just the end of the list; the names read so far are kept.
        if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

} // namespace

BOOL AddPrintProcessor(LPSTR serverName, LPSTR environment, LPSTR pathName,
                       LPSTR printProcessorName) {
    using orvia::spool::validModelName;
    // The module passes the same check as a name, so it is a bare file name without directories.
    if ((serverName && *serverName) || !pathName || !printProcessorName ||
        !validModelName(pathName) || !validModelName(printProcessorName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!processorEnvironmentOk(environment)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (strcasecmp(printProcessorName, kBuiltInProcessor) == 0) {
        SetLastError(ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED);
        return FALSE;
    }
    HKEY key = nullptr;
    // An existing key is opened, so adding a name again replaces its module.
    LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, processorKey(printProcessorName).c_str(), 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        SetLastError(DWORD(rc));
        return FALSE;
    }
    rc = RegSetValueEx(key, "Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(pathName),
                       DWORD(std::strlen(pathName)));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        SetLastError(DWORD(rc));
        return FALSE;
    }
    return TRUE;
}

BOOL EnumPrintProcessors(LPSTR serverName, LPSTR environment, DWORD level, LPBYTE buffer,
                         DWORD size, LPDWORD needed, LPDWORD returned) {
    using orvia::spool::PackedRecord;
    if ((serverName && *serverName) || !needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!processorEnvironmentOk(environment)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::vector<std::string> names{kBuiltInProcessor};
    for (auto& n : addedProcessors()) {
        names.push_back(std::move(n));
    }
    std::vector<PackedRecord<PRINTPROCESSOR_INFO_1A>> records;
    for (const auto& n : names) {
        PackedRecord<PRINTPROCESSOR_INFO_1A> r;
        r.text(offsetof(PRINTPROCESSOR_INFO_1A, pName), n);
        records.push_back(std::move(r));
    }
    return orvia::spool::packRecords(records, buffer, size, needed, returned);
}

BOOL DeletePrintProcessor(LPSTR serverName, LPSTR environment, LPSTR printProcessorName) {
    if ((serverName && *serverName) || !printProcessorName ||
        !orvia::spool::validModelName(printProcessorName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!processorEnvironmentOk(environment)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    HKEY key = nullptr;
    // The open only tests that the record exists. For the built-in name it is skipped, and the
    // function returns before the null key could be closed.
    if (strcasecmp(printProcessorName, kBuiltInProcessor) == 0 ||
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, processorKey(printProcessorName).c_str(), 0, KEY_READ,
                     &key) != ERROR_SUCCESS) {
        SetLastError(ERROR_UNKNOWN_PRINTPROCESSOR);
        return FALSE;
    }
    RegCloseKey(key);
    // The tree delete decides the outcome; the result of the second delete is ignored.
    LONG rc = RegDeleteTree(HKEY_LOCAL_MACHINE, processorKey(printProcessorName).c_str());
    RegDeleteKey(HKEY_LOCAL_MACHINE, processorKey(printProcessorName).c_str());
    if (rc != ERROR_SUCCESS) {
        SetLastError(DWORD(rc));
        return FALSE;
    }
    return TRUE;
}
