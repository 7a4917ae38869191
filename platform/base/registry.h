// The registry: hives kept in SQLite databases under <sysroot>/registry (HKLM, HKU, and one
// HKCU per user), with Windows semantics: case-insensitive names, typed values, subkeys
// enumerated in name order and values in the order they were first set. Several processes
// may read and write at once; each call is one transaction.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

using REGSAM = DWORD;
using PHKEY = HKEY*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(std::uintptr_t(0x80000000)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(std::uintptr_t(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(std::uintptr_t(0x80000002)))
#define HKEY_USERS (reinterpret_cast<HKEY>(std::uintptr_t(0x80000003)))

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

struct SECURITY_ATTRIBUTES;

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                    REGSAM sam, SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM sam, PHKEY result);
LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD dataSize);
LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                  LPSTR keyClass, LPDWORD classSize, FILETIME* lastWrite);
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                  LPDWORD type, LPBYTE data, LPDWORD dataSize);
// Fails with ERROR_ACCESS_DENIED while the key has subkeys, as on NT.
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
// Deletes a key with everything below it.
LONG RegDeleteTree(HKEY key, LPCSTR subKey);
LONG RegDeleteValue(HKEY key, LPCSTR valueName);
LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                     LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                     LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD securityDescriptor,
                     FILETIME* lastWrite);
LONG RegFlushKey(HKEY key);

namespace orvia::base {

// Writes every key below root (e.g. "HKEY_LOCAL_MACHINE\\Software\\Arventa") as text:
// [key] lines, then "name"=value lines with "text", dword:xxxxxxxx, hex:aa,bb or hex(N):... .
// "@" names the default value.
std::string registryExport(const std::string& root);
// Reads text of the same form; returns ERROR_SUCCESS or ERROR_INVALID_DATA with the line.
LONG registryImport(const std::string& text, std::string* errorLine = nullptr);

struct RegistryValue {
    std::string name;
    DWORD type{0};
    std::vector<BYTE> data;
};
// Every value of an open key in enumeration order, read in one go: for a reader of many values
// of one key, one look at the hive instead of one per value.
LONG registryValues(HKEY key, std::vector<RegistryValue>* out);

// A number that differs after any change to the hive holding `key` (a root or an open key),
// made by this process or another: what a reader cached from the hive is still good while the
// number is the same. -1 when the hive cannot be read.
std::int64_t registryChangeCount(HKEY key);

} // namespace orvia::base
