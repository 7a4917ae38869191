// CResIniForSDK: the language INI services of CResIni for code that works with plain window
// and font handles, returning texts as CMyString. Same file format, rules, limits and results;
// missing texts come from the module given to InitIniFile.
#pragma once

#include "common/MyString.h"
#include "common/ResIni.h"

class ORVIA_EXPORT CResIniForSDK {
public:
    CResIniForSDK();
    CResIniForSDK(const CResIniForSDK&) = delete;
    CResIniForSDK& operator=(const CResIniForSDK&) = delete;
    virtual ~CResIniForSDK();

    // -1 when loading failed or the module is NULL (a loaded file then stays loaded, but the
    // module is not kept); otherwise keeps the module and returns 0.
    int InitIniFile(const char* path, HINSTANCE module);
    int IniReadInt(const char* section, const char* key, int defaultValue);
    DWORD IniReadString(const char* section, const char* key, const char* defaultText, char* buffer,
                        DWORD size);
    DWORD IniEnumSections(char* buffer, DWORD size);

    int InitStringTable(_res_def* defs, int count);
    void GetString(UINT id, char* buffer, int size);
    // The resource fallback uses exactly the module given (NULL: the program).
    CMyString LoadStringEX(UINT id, HINSTANCE module);
    int GetIniString(const char* section, const char* key, const char* defaultText, char* buffer,
                     int size);

    // The font of a description; the caller owns and deletes the handle.
    int GetDlgFont(_res_def def, HFONT* font);
    int SetDlgMain(_res_def def, HFONT* font, int flag, HWND dialog);
    int SetDlgCtrl(_res_def def, HFONT* font, int flag, HWND dialog);
    // The caption of the tab at index from "ID_TITLE" of the section.
    int SetPropSheetMain(const char* section, HWND tabControl, int index);

    int SetListColumn(_res_def def, _column_info* info);
    CMyString LoadCtrlStringEX(const char* section, const char* key);
    int InitToolTipString(_res_def* defs, int count);
    int GetToolTipString(UINT id, char* buffer, int size);
    ACCEL* InitAcceleratorTable(_res_def* defs, int count);
    BYTE GetSpecialKey(const char* word);

protected:
    int GetFontInfo(const char* description, LOGFONT* font);

private:
    int GetWndInfo(const char* value, _wnd_info* info);

    INI_ENTRY* m_pIniEntry{nullptr};
    int m_nStringCount{0};
    RESINI_TEXT* m_pStringTable{nullptr};
    int m_nToolTipCount{0};
    RESINI_TEXT* m_pToolTipTable{nullptr};
    HINSTANCE m_hModule{nullptr};
};
