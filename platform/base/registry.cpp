// Registry hives on SQLite. A key is a row with its parent's id; names are compared by their
// upper-case fold, which is also the order RegEnumKeyEx returns subkeys in. Values keep the
// row order of their first write, the order RegEnumValue returns them in. Key ids are never
// reused, so a handle to a deleted key keeps failing with ERROR_KEY_DELETED.
#include "platform/base/registry.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/registry_store.h"
#include "platform/base/timing.h"

#include <algorithm>
#include <cstring>

using namespace orvia::base;
using orvia::base::registry::Hive;
using orvia::base::registry::KeyRef;

namespace {

// Yields a hive and key id without checking that the key's row still exists. A handle to a deleted
// key therefore passes here, and it is the store call after it that notices. HKEY_CLASSES_ROOT
// resolves through createKey on the HKLM hive, so if that fails the caller gets
// ERROR_INVALID_HANDLE.
LONG resolve(HKEY key, KeyRef* out) {
    if (!registry::resolveHandle(key, out)) {
        return ERROR_INVALID_HANDLE;
    }
    return ERROR_SUCCESS;
}

// Each call registers an entry of its own, even for a key that is already open, so every
// successful open or create needs its own RegCloseKey.
HKEY newHandle(const KeyRef& ref) {
    return reinterpret_cast<HKEY>(registry::registerKey(ref));
}

bool isStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Copies a name into a caller's character buffer whose size counts the terminator.
LONG copyName(const std::string& name, LPSTR out, LPDWORD size) {
    if (out == nullptr || size == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // "Run" needs *size to be at least 4; on success *size becomes 3, without the terminator. When
    // the buffer is too short *size stays as it was, unlike in copyData, so the caller has to pick
    // a larger one itself.
    if (name.size() + 1 > *size) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    *size = DWORD(name.size());
    return ERROR_SUCCESS;
}

// The data rule of RegQueryValueEx and RegEnumValue: a null buffer asks for the size; a short
// one gets ERROR_MORE_DATA and the size needed. A string that was stored without its
// terminator gets one when the buffer has room for it.
LONG copyData(const registry::Value& v, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    // Set before the size checks, so the caller learns the type even when it only asks for the
    // size or gets ERROR_MORE_DATA.
    if (type) {
        *type = v.type;
    }
    // With data and dataSize both null this still succeeds, which makes the call a plain test that
    // the value exists.
    if (data == nullptr) {
        if (dataSize) {
            *dataSize = DWORD(v.data.size());
        }
        return ERROR_SUCCESS;
    }
    if (dataSize == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (*dataSize < v.data.size()) {
        *dataSize = DWORD(v.data.size());
        return ERROR_MORE_DATA;
    }
    if (!v.data.empty()) {
        std::memcpy(data, v.data.data(), v.data.size());
    }
    // "abc" stored as 3 bytes and read into a 4-byte buffer gets data[3] = 0, while *dataSize
    // still reports 3. With a buffer of exactly 3 bytes the call succeeds and adds no terminator,
    // so callers must go by the size. Only one zero byte is added, for REG_MULTI_SZ too.
    if (isStringType(v.type) && *dataSize > v.data.size() &&
        (v.data.empty() || v.data.back() != 0)) {
        data[v.data.size()] = 0;
    }
    *dataSize = DWORD(v.data.size());
    return ERROR_SUCCESS;
}

} // namespace

// The unnamed parameters are ignored: options, access mask and security attributes have no effect
// on the stored key or on the handle.
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR keyClass, DWORD, REGSAM,
                    SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    KeyRef parent;
    if (LONG rc = resolve(key, &parent); rc != ERROR_SUCCESS) {
        return rc;
    }
    KeyRef created;
    bool isNew = false;
    // Missing keys along the path are created as well, but the class goes only to the last one,
    // and only if it is new. isNew is set when any part was created. An empty path gives another
    // handle to the parent itself.
    LONG rc = registry::createKey(parent, subKey ? subKey : "", keyClass ? keyClass : "", &created,
                                  &isNew);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    *result = newHandle(created);
    if (disposition) {
        *disposition = isNew ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result) {
    return RegCreateKeyEx(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    KeyRef parent;
    if (LONG rc = resolve(key, &parent); rc != ERROR_SUCCESS) {
        return rc;
    }
    KeyRef found;
    LONG rc = registry::openKey(parent, subKey ? subKey : "", &found);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    *result = newHandle(found);
    return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result) {
    return RegOpenKeyEx(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCloseKey(HKEY key) {
    // The roots are constants with no entry in the handle table, so closing one does nothing and
    // it stays usable.
    if (registry::isPredefined(key)) {
        return ERROR_SUCCESS;
    }
    return registry::closeKey(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                     LPDWORD dataSize) {
    KeyRef ref;
    if (LONG rc = resolve(key, &ref); rc != ERROR_SUCCESS) {
        return rc;
    }
    registry::Value v;
    if (LONG rc = registry::getValue(ref, valueName ? valueName : "", &v); rc != ERROR_SUCCESS) {
        return rc;
    }
    // The copy is made after the store's transaction has ended. Asking for the size and then
    // fetching the data are two transactions, so a value that grew in between can still give
    // ERROR_MORE_DATA on the second call.
    return copyData(v, type, data, dataSize);
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                   DWORD dataSize) {
    // A null pointer with size 0 is accepted and stores an empty value.
    if (data == nullptr && dataSize != 0) {
        return ERROR_NOACCESS;
    }
    KeyRef ref;
    if (LONG rc = resolve(key, &ref); rc != ERROR_SUCCESS) {
        return rc;
    }
    registry::Value v;
    v.name = valueName ? valueName : "";
    v.type = type;
    v.data.assign(data, data + dataSize);
    return registry::setValue(ref, v);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass,
                  LPDWORD classSize, FILETIME* lastWrite) {
    KeyRef ref;
    if (LONG rc = resolve(key, &ref); rc != ERROR_SUCCESS) {
        return rc;
    }
    registry::KeyInfo sub;
    // The index counts positions in the current list. Once subkey 0 is deleted, the former subkey
    // 1 answers to index 0, so a loop that deletes as it goes must not advance its index.
    if (LONG rc = registry::subKeyAt(ref, index, &sub); rc != ERROR_SUCCESS) {
        return rc;
    }
    // Overwrites *nameSize with the name's length, so an enumeration loop must set it back to the
    // buffer's size before each call.
    if (LONG rc = copyName(sub.name, name, nameSize); rc != ERROR_SUCCESS) {
        return rc;
    }
    if (keyClass && classSize) {
        if (LONG rc = copyName(sub.keyClass, keyClass, classSize); rc != ERROR_SUCCESS) {
            return rc;
        }
    }
    if (lastWrite) {
        *lastWrite = fileTimeFromUnixNanos(sub.modified);
    }
    return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
    // nameSize is this function's own copy, so the length written back does not reach the caller,
    // who relies on the terminator.
    return RegEnumKeyEx(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD,
                  LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    KeyRef ref;
    if (LONG rc = resolve(key, &ref); rc != ERROR_SUCCESS) {
        return rc;
    }
    registry::Value v;
    if (LONG rc = registry::valueAt(ref, index, &v); rc != ERROR_SUCCESS) {
        return rc;
    }
    // The name is copied before the data. If the data buffer is then too short, *valueNameSize
    // already holds the name's length and must be reset before a retry.
    if (LONG rc = copyName(v.name, valueName, valueNameSize); rc != ERROR_SUCCESS) {
        return rc;
    }
    return copyData(v, type, data, dataSize);
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
    KeyRef ref;
    if (LONG rc = resolve(key, &ref); rc != ERROR_SUCCESS) {
        return rc;
    }
    if (subKey == nullptr || *subKey == 0) {
        return ERROR_BADKEY; // a key cannot delete itself through an empty name
    }
    return registry::deleteKey(ref, subKey, false);
}

LONG RegDeleteTree(HKEY key, LPCSTR subKey) {
    KeyRef ref;
    if (LONG rc = resolve(key, &ref); rc != ERROR_SUCCESS) {
        return rc;
    }
    // With a null or empty name the key loses its values and subkeys but stays, and its handle
    // remains valid. With a name, the named key goes too.
    return registry::deleteKey(ref, subKey ? subKey : "", true);
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName) {
    KeyRef ref;
    if (LONG rc = resolve(key, &ref); rc != ERROR_SUCCESS) {
        return rc;
    }
    return registry::deleteValue(ref, valueName ? valueName : "");
}

LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys,
                     LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                     LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD, FILETIME* lastWrite) {
    KeyRef ref;
    if (LONG rc = resolve(key, &ref); rc != ERROR_SUCCESS) {
        return rc;
    }
    registry::KeyStats stats;
    // All figures come from one transaction, so they agree with each other. Name lengths are in
    // bytes without the terminator: if the longest subkey is "Settings", maxSubKeyLen is 8 and
    // RegEnumKeyEx needs a buffer of 9.
    if (LONG rc = registry::keyStats(ref, &stats); rc != ERROR_SUCCESS) {
        return rc;
    }
    // The class comes first, so a class buffer that is too short returns before any of the counts
    // are written.
    if (keyClass && classSize) {
        if (LONG rc = copyName(stats.keyClass, keyClass, classSize); rc != ERROR_SUCCESS) {
            return rc;
        }
    }
    if (subKeys) {
        *subKeys = stats.subKeys;
    }
    if (maxSubKeyLen) {
        *maxSubKeyLen = stats.maxSubKeyLen;
    }
    if (maxClassLen) {
        *maxClassLen = stats.maxClassLen;
    }
    if (values) {
        *values = stats.values;
    }
    if (maxValueNameLen) {
        *maxValueNameLen = stats.maxValueNameLen;
    }
    if (maxValueLen) {
        *maxValueLen = stats.maxValueLen;
    }
    if (lastWrite) {
        *lastWrite = fileTimeFromUnixNanos(stats.modified);
    }
    return ERROR_SUCCESS;
}

// Each write commits its own transaction before its call returns, so no change is waiting here and
// only the handle is checked.
LONG RegFlushKey(HKEY key) {
    KeyRef ref;
    return resolve(key, &ref);
}

namespace orvia::base {

LONG registryValues(HKEY key, std::vector<RegistryValue>* out) {
    KeyRef ref;
    if (LONG rc = resolve(key, &ref); rc != ERROR_SUCCESS) {
        return rc;
    }
    out->clear();
    // values() returns a copy of the cached snapshot, so moving the strings and data out leaves
    // the cache intact.
    for (registry::Value& v : registry::values(ref)) {
        out->push_back({std::move(v.name), v.type, std::move(v.data)});
    }
    return ERROR_SUCCESS;
}

std::int64_t registryChangeCount(HKEY key) {
    KeyRef ref;
    if (!registry::resolveHandle(key, &ref)) {
        return -1;
    }
    // The count covers the whole hive, so a change to an unrelated key alters it too. Take the
    // number before reading what is to be cached; taken afterwards, it could hide a change made in
    // between.
    return registry::changeCount(ref.hive);
}

} // namespace orvia::base
