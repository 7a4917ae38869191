// CRegOpe: every registry access of the common classes goes through here. Failures are
// reduced to 0 results; the registry itself is never left half-written by this class.
#include "common/RegOpe.h"

#include "platform/base/errors.h"

// Wraps the registry calls around a root key and at most one open key below it. A method given a
// subkey closes the open key and opens that one; the value methods also take a null subkey and
// then go on with the key left open by an earlier call with close 0. The enumerating, counting and
// deleting methods need a subkey and close it before they return. Without a root key these methods
// all fail.
CRegOpe::CRegOpe() = default;

CRegOpe::CRegOpe(HKEY root) : m_hRootKey(root) {}

// Copies the root only: two objects holding the same open handle would both close it.
CRegOpe::CRegOpe(const CRegOpe& other) : m_hRootKey(other.m_hRootKey) {}

CRegOpe& CRegOpe::operator=(const CRegOpe& other) {
    if (this != &other) {
        CloseKeyProc();
        m_hRootKey = other.m_hRootKey;
    }
    return *this;
}

CRegOpe::~CRegOpe() {
    CloseKeyProc();
}

// An open key belongs to the former root, so it is closed before the root changes.
void CRegOpe::SetDefaultRoot(HKEY root) {
    CloseKeyProc();
    m_hRootKey = root;
}

void CRegOpe::CloseKeyProc() {
    if (m_hOpenKey != nullptr) {
        RegCloseKey(m_hOpenKey);
        // Clearing the handle makes a second call harmless, such as the destructor's after an
        // explicit close.
        m_hOpenKey = nullptr;
    }
}

// With a subkey, replaces the open key by that subkey opened with the access asked; without
// one, the open key is used as it is.
BOOL CRegOpe::OpenKey(const char* subKey, REGSAM access) {
    // The access asked for is not compared with that of the open key, which keeps the rights it
    // was opened with.
    if (subKey == nullptr) {
        return m_hOpenKey != nullptr;
    }
    // Closing first means that a failed open leaves no key behind, so a following call with a null
    // subkey fails instead of using the previous key.
    CloseKeyProc();
    HKEY key = nullptr;
    if (RegOpenKeyEx(m_hRootKey, subKey, 0, access, &key) != ERROR_SUCCESS) {
        return FALSE;
    }
    m_hOpenKey = key;
    return TRUE;
}

// A result of 0 can mean a missing key, a missing value or an empty one.
DWORD CRegOpe::GetKeyValueSize(const char* subKey, const char* valueName, int close) {
    if (m_hRootKey == nullptr) {
        return 0;
    }
    DWORD size = 0;
    if (OpenKey(subKey, KEY_READ)) {
        if (RegQueryValueEx(m_hOpenKey, valueName, nullptr, nullptr, nullptr, &size) !=
            ERROR_SUCCESS) {
            size = 0;
        }
    }
    if (close) {
        CloseKeyProc();
    }
    return size;
}

// On entry size is the capacity of data, on success the number of bytes stored. A buffer that is
// too small makes the call fail.
BOOL CRegOpe::GetKeyValue(const char* subKey, const char* valueName, DWORD* type, BYTE* data,
                          DWORD* size, int close) {
    if (m_hRootKey == nullptr || size == nullptr) {
        return FALSE;
    }
    BOOL ok = FALSE;
    if (OpenKey(subKey, KEY_READ)) {
        ok = RegQueryValueEx(m_hOpenKey, valueName, nullptr, type, data, size) == ERROR_SUCCESS;
    }
    if (close) {
        CloseKeyProc();
    }
    return ok;
}

// With a subkey, missing keys along the path are created. Without one, the open key must come from
// an earlier SetKeyValue with close 0: a key opened by the reading methods has no right to write,
// and one opened here has none to read.
BOOL CRegOpe::SetKeyValue(const char* subKey, const char* valueName, DWORD type, const BYTE* data,
                          DWORD size, int close) {
    if (m_hRootKey == nullptr || valueName == nullptr || data == nullptr) {
        return FALSE;
    }
    BOOL ok = FALSE;
    bool haveKey = true;
    if (subKey != nullptr) {
        CloseKeyProc();
        HKEY key = nullptr;
        DWORD disposition = 0;
        haveKey = RegCreateKeyEx(m_hRootKey, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                 nullptr, &key, &disposition) == ERROR_SUCCESS;
        if (haveKey) {
            m_hOpenKey = key;
        }
    } else {
        haveKey = m_hOpenKey != nullptr;
    }
    if (haveKey) {
        ok = RegSetValueEx(m_hOpenKey, valueName, 0, type, data, size) == ERROR_SUCCESS;
    }
    if (close) {
        CloseKeyProc();
    }
    return ok;
}

// The two lengths are counted without the final NUL, so a name buffer needs one character more.
BOOL CRegOpe::QueryInfoKey(const char* subKey, DWORD* subKeyCount, DWORD* maxSubKeyLen,
                           DWORD* valueCount, DWORD* maxValueNameLen) {
    if (m_hRootKey == nullptr || subKey == nullptr || !OpenKey(subKey, KEY_READ)) {
        return FALSE;
    }
    BOOL ok =
        RegQueryInfoKey(m_hOpenKey, nullptr, nullptr, nullptr, subKeyCount, maxSubKeyLen, nullptr,
                        valueCount, maxValueNameLen, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    CloseKeyProc();
    return ok;
}

// Callers count index up from 0 until FALSE, which any other failure returns as well. nameSize
// goes in as capacity with the NUL and comes back as length without it. Deleting keys during such
// a walk shifts the indexes.
BOOL CRegOpe::EnumKey(const char* subKey, DWORD index, char* name, DWORD* nameSize) {
    if (m_hRootKey == nullptr || subKey == nullptr || !OpenKey(subKey, KEY_READ)) {
        return FALSE;
    }
    BOOL ok = RegEnumKeyEx(m_hOpenKey, index, name, nameSize, nullptr, nullptr, nullptr, nullptr) ==
              ERROR_SUCCESS;
    CloseKeyProc();
    return ok;
}

BOOL CRegOpe::DeleteKey(const char* subKey, const char* keyToDelete) {
    if (m_hRootKey == nullptr || subKey == nullptr || keyToDelete == nullptr) {
        return FALSE;
    }
    if (!OpenKey(subKey, KEY_ALL_ACCESS)) {
        return FALSE;
    }
    // Removes keyToDelete with everything below it; subKey itself stays.
    BOOL ok = RegDeleteTree(m_hOpenKey, keyToDelete) == ERROR_SUCCESS;
    CloseKeyProc();
    return ok;
}

// A null valueName is passed on and means the key's default value.
BOOL CRegOpe::DeleteKeyValue(const char* subKey, const char* valueName) {
    if (m_hRootKey == nullptr || subKey == nullptr) {
        return FALSE;
    }
    if (!OpenKey(subKey, KEY_ALL_ACCESS)) {
        return FALSE;
    }
    BOOL ok = RegDeleteValue(m_hOpenKey, valueName) == ERROR_SUCCESS;
    CloseKeyProc();
    return ok;
}

DWORD CRegOpe::GetLastError() {
    return ::GetLastError();
}
