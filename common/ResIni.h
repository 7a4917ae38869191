// CResIni: a program's user-visible texts, dialog fonts, dialog layout, tooltips and
// accelerators from its language INI file (its own name with the extension INI, beside it).
// Missing texts fall back to the program's string resources; missing layout leaves a dialog
// as its template made it.
#pragma once

#include "common/IniEngine.h"
#include "common/PendingPlatform.h"
#include "common/PendingStrings.h"
#include "common/Revision.h"
#include "platform/base/types.h"

// Names one INI entry: a text (id = string id, section "Message", key "IDS_..."), a dialog's
// font or title, a control (id = control id, key "IDC_..."), a tooltip or an accelerator.
struct _res_def {
    unsigned int id;
    const char* section;
    const char* key;
};

// A parsed layout value "text,x,y,cx,cy" (dialog units).
struct _wnd_info {
    int x;
    int y;
    int cx;
    int cy;
    char text[520];
};

// A parsed list column value "text,width" (pixels); the caller zero-fills it.
struct _column_info {
    int width;
    char text[520];
};

// One entry of the string and tooltip tables.
struct RESINI_TEXT {
    DWORD id;
    char text[orvia::common::kTextEntrySize];
};
static_assert(sizeof(RESINI_TEXT) == 4 + orvia::common::kTextEntrySize);

using LOGFONT = orvia::common::pending::LOGFONT;
using ACCEL = orvia::common::pending::ACCEL;

class ORVIA_EXPORT CResIni {
public:
    CResIni();
    CResIni(const CResIni&) = delete;
    CResIni& operator=(const CResIni&) = delete;
    virtual ~CResIni();

    // 0 when loaded; -1 for a null or empty path, an unreadable or empty file, or no memory.
    // What was loaded before is discarded first.
    int InitIniFile(const char* path);
    int IniReadInt(const char* section, const char* key, int defaultValue);
    // Returns the length of the whole value (or default) + 1; the buffer gets at most
    // size - 1 bytes and a NUL.
    DWORD IniReadString(const char* section, const char* key, const char* defaultText, char* buffer,
                        DWORD size);
    DWORD IniEnumSections(char* buffer, DWORD size);

    // Texts: built once from the program's table of definitions, then looked up by id.
    int InitStringTable(_res_def* defs, int count, HINSTANCE module);
    void GetString(UINT id, char* buffer, int size, HINSTANCE module);
    CString LoadStringEX(UINT id, HINSTANCE module);
    int GetIniString(const char* section, const char* key, const char* defaultText, char* buffer,
                     int size);

    // Layout values, list columns, tooltips and accelerators.
    int SetListColumn(_res_def def, _column_info* info);
    CString LoadCtrlStringEX(const char* section, const char* key);
    int InitToolTipString(_res_def* defs, int count);
    int GetToolTipString(UINT id, char* buffer, int size);
    // A new array of count records owned by the caller; a zero record stands for none.
    ACCEL* InitAcceleratorTable(_res_def* defs, int count);

protected:
    int GetWndInfo(const char* value, _wnd_info* info);
    // 1 when all thirteen numbers of the font description were present.
    int GetFontInfo(const char* description, LOGFONT* font);

private:
    BYTE GetSpecialKey(const char* word);

    INI_ENTRY* m_pIniEntry{nullptr};
    int m_nStringCount{0};
    RESINI_TEXT* m_pStringTable{nullptr};
    int m_nToolTipCount{0};
    RESINI_TEXT* m_pToolTipTable{nullptr};
};
