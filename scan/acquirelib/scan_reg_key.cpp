/*
 * Keeps small settings in the registry, one value per call: each read or write opens the key, does
 * its work and closes it again, so no handle stays open in between. A read that finds no value
 * hands out the default and stores it through the matching write method, which opens the key anew.
 */
#include "scan/acquirelib/scan_reg_key.h"

#include "platform/base/errors.h"

#include <cstring>
#include <string>

BOOL CScanRegKey::Open(LPCSTR subkey) {
    // The object holds a single handle, so a key still open would leak if it were replaced.
    Close();
    const std::string path =
        std::string("Software\\") + "Arventa\\Orvia" + "\\" + "Orvia Viewer" + "\\" + subkey;
    return RegCreateKey(m_hRoot, path.c_str(), &m_hKey) == ERROR_SUCCESS ? TRUE : FALSE;
}

void CScanRegKey::Close() {
    if (m_hKey != nullptr) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

BOOL CScanRegKey::WriteBytes(LPCSTR subkey, LPCSTR name, const void* buffer, DWORD length) {
    if (!Open(subkey))
        return FALSE;
    const LONG rc =
        RegSetValueEx(m_hKey, name, 0, REG_BINARY, static_cast<const BYTE*>(buffer), length);
    Close();
    return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CScanRegKey::ReadBytes(LPCSTR subkey, LPCSTR name, void* buffer, DWORD length,
                            const void* defaults) {
    if (!Open(subkey))
        return FALSE;
    DWORD size = length;
    const LONG rc =
        RegQueryValueEx(m_hKey, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &size);
    Close();
    if (rc == ERROR_SUCCESS)
        return TRUE;
    // Only a missing value brings in the default. A stored value longer than `length` gives
    // ERROR_MORE_DATA and ends here, with the registry left as it is.
    if (rc != ERROR_FILE_NOT_FOUND)
        return FALSE;
    std::memcpy(buffer, defaults, length);
    return WriteBytes(subkey, name, defaults, length);
}

BOOL CScanRegKey::WriteDword(LPCSTR subkey, LPCSTR name, const int* value) {
    if (!Open(subkey))
        return FALSE;
    const LONG rc = RegSetValueEx(m_hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(value),
                                  sizeof(DWORD));
    Close();
    return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CScanRegKey::ReadDword(LPCSTR subkey, LPCSTR name, int* out, int defaultValue) {
    if (!Open(subkey))
        return FALSE;
    DWORD size = sizeof(DWORD);
    int read = 0;
    const LONG rc =
        RegQueryValueEx(m_hKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size);
    Close();
    // The value is read into a local and its size checked, so a stored value that is not four
    // bytes long gives FALSE and leaves `out` alone.
    if (rc == ERROR_SUCCESS && size == sizeof(DWORD)) {
        *out = read;
        return TRUE;
    }
    if (rc != ERROR_FILE_NOT_FOUND)
        return FALSE;
    *out = defaultValue;
    return WriteDword(subkey, name, &defaultValue);
}
