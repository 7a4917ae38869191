// CResIni: a program's user-visible texts, dialog fonts, dialog layout, tooltips and
// accelerators from its language INI file (its own name with the extension INI, beside it).
// Missing texts fall back to the program's string resources; missing layout leaves a dialog
// as its template made it.
#pragma once

#include "common/IniEngine.h"
#include "common/IniForm.h"
#include "platform/base/types.h"
#include "platform/mfc/accel.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"
#include "platform/mfc/propsheet.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/string_array.h"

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

    // The dialog font of a font description ("ID_FONT"): 1 when the description was complete
    // (the font object may still be empty when the system refuses the font), else 0.
    int GetDlgFont(_res_def def, CFont* font);

    // Layout applied to live windows ("ID_TITLE" of a dialog, "IDC_" keys of its controls):
    // 0 when the dialog is missing or the value missing or malformed. A nonzero flag gives the
    // dialog the font (NULL: the system font); a control gets it for a flag of 1.
    int SetDlgMain(_res_def def, CFont* font, int flag, CDialog* dialog);
    int SetDlgMain(_res_def def, CFont* font, int flag, HWND dialog);
    int SetDlgCtrl(_res_def def, CFont* font, int flag, CDialog* dialog);
    int SetDlgCtrl(_res_def def, CFont* font, int flag, HWND dialog);
    // The page's title from its "ID_TITLE", for a page not yet added to its sheet; buffer (518
    // bytes) lives as long as the page.
    int SetPropPageCaption(_res_def def, CPropertyPage* page, char* buffer);
    // The sheet's tab control to the rectangle of "ID_TABCTRL", its active page laid out again.
    int SetPropPageSize(_res_def def, CTabCtrl* tab, CPropertySheet* sheet);

    // List columns, control texts, tooltips and accelerators.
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
