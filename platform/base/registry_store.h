// The storage behind the registry functions: hives as SQLite databases, keys by id.
// Internal to platform/base.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::base::registry {

enum class Hive { LocalMachine, CurrentUser, Users };

struct KeyRef {
    Hive hive{Hive::LocalMachine};
    std::int64_t id{0};
};

struct Value {
    std::string name;
    DWORD type{0};
    std::vector<BYTE> data;
};

struct KeyInfo {
    std::string name;
    std::string keyClass;
    std::int64_t modified{0}; // Unix nanoseconds
};

struct KeyStats {
    std::string keyClass;
    DWORD subKeys{0}, maxSubKeyLen{0}, maxClassLen{0};
    DWORD values{0}, maxValueNameLen{0}, maxValueLen{0};
    std::int64_t modified{0};
};

bool isPredefined(HKEY key);
bool resolveHandle(HKEY key, KeyRef* out);
void* registerKey(const KeyRef& ref);
bool closeKey(HKEY key);

LONG createKey(const KeyRef& parent, const std::string& path, const std::string& keyClass,
               KeyRef* out, bool* created);
LONG openKey(const KeyRef& parent, const std::string& path, KeyRef* out);
LONG deleteKey(const KeyRef& parent, const std::string& path, bool recursive);
LONG getValue(const KeyRef& key, const std::string& name, Value* out);
LONG setValue(const KeyRef& key, const Value& value);
LONG deleteValue(const KeyRef& key, const std::string& name);
LONG subKeyAt(const KeyRef& key, DWORD index, KeyInfo* out);
LONG valueAt(const KeyRef& key, DWORD index, Value* out);
LONG keyStats(const KeyRef& key, KeyStats* out);
// Differs after every change to the hive, by any process; -1 when it cannot be read.
std::int64_t changeCount(Hive hive);

// Splits "HKEY_LOCAL_MACHINE\\Software\\..." (or HKLM\\...) into its root and the rest.
bool parseRoot(const std::string& fullPath, HKEY* root, std::string* rest);
std::vector<KeyInfo> subKeys(const KeyRef& key);
std::vector<Value> values(const KeyRef& key);

} // namespace orvia::base::registry
