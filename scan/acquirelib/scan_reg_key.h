// CScanRegKey: values under the Viewer's own key of the current user; a value read for the
// first time is written with its default.
#pragma once

#include "platform/base/registry.h"
#include "platform/mfc/wnd.h"

class CScanRegKey : public CWnd {
public:
    CScanRegKey() = default;
    ~CScanRegKey() override { Close(); }

    // Opens (creates) "Software\Arventa\Orvia\Orvia Viewer\<subkey>".
    BOOL Open(LPCSTR subkey);
    void Close();
    BOOL WriteDword(LPCSTR subkey, LPCSTR name, const int* value);
    // 1 read; a missing value becomes the default (and is written): the write's result; any
    // other failure 0 with `out` unchanged.
    BOOL ReadDword(LPCSTR subkey, LPCSTR name, int* out, int defaultValue);
    BOOL WriteBytes(LPCSTR subkey, LPCSTR name, const void* buffer, DWORD length);
    BOOL ReadBytes(LPCSTR subkey, LPCSTR name, void* buffer, DWORD length, const void* defaults);

private:
    HKEY m_hRoot{HKEY_CURRENT_USER};
    HKEY m_hKey{};
};
