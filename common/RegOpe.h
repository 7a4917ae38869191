// CRegOpe: the small registry wrapper of the common classes. An object keeps at most one open
// subkey below its root, so a caller can ask a value's size, leave the key open and read the
// value from it with a second call; the destructor closes what is still open.
#pragma once

#include "platform/base/registry.h"
#include "platform/base/types.h"

class ORVIA_EXPORT CRegOpe {
public:
    CRegOpe();
    explicit CRegOpe(HKEY root);
    // A copy takes the root only: an open key is owned by one object and closed once.
    CRegOpe(const CRegOpe& other);
    CRegOpe& operator=(const CRegOpe& other);
    virtual ~CRegOpe();

    void SetDefaultRoot(HKEY root);

    // A NULL subkey uses the key left open by the previous call; close != 0 closes the key
    // before returning.
    DWORD GetKeyValueSize(const char* subKey, const char* valueName, int close);
    BOOL GetKeyValue(const char* subKey, const char* valueName, DWORD* type, BYTE* data,
                     DWORD* size, int close);
    BOOL SetKeyValue(const char* subKey, const char* valueName, DWORD type, const BYTE* data,
                     DWORD size, int close);

    // These open the given subkey themselves and always close it.
    BOOL QueryInfoKey(const char* subKey, DWORD* subKeyCount, DWORD* maxSubKeyLen,
                      DWORD* valueCount, DWORD* maxValueNameLen);
    BOOL EnumKey(const char* subKey, DWORD index, char* name, DWORD* nameSize);
    BOOL DeleteKey(const char* subKey, const char* keyToDelete);
    BOOL DeleteKeyValue(const char* subKey, const char* valueName);

    DWORD GetLastError();

private:
    void CloseKeyProc();
    BOOL OpenKey(const char* subKey, REGSAM access);

    HKEY m_hOpenKey{nullptr};
    HKEY m_hRootKey{HKEY_CURRENT_USER};
};
