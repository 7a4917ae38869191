// The language INI operations that CResIni and CResIniForSDK share: text tables, layout,
// column and font values, accelerators. Each works on a loaded line list (IniEngine.h).
#pragma once

#include "common/ResIni.h"

#include <string>

namespace orvia::common::resini {

// Builds a table of one entry per definition from the INI (at most 517 bytes a text). With a
// loader, an empty text is loaded from the string resources of module instead. nullptr when
// memory runs out.
using ResourceLoader = int (*)(HINSTANCE module, UINT id, LPSTR buffer, int size);
RESINI_TEXT* BuildTextTable(INI_ENTRY* ini, const _res_def* defs, int count, ResourceLoader loader,
                            HINSTANCE module);
// Replaces table (and its count) by one built as above: 1 when it was built or count is 0,
// else 0 and an empty table.
int ReplaceTextTable(RESINI_TEXT*& table, int& tableCount, INI_ENTRY* ini, const _res_def* defs,
                     int count, ResourceLoader loader, HINSTANCE module);
const RESINI_TEXT* FindText(const RESINI_TEXT* table, int count, UINT id);
// Copies at most size - 1 bytes and a NUL, never splitting a character.
void CopyText(const char* text, char* buffer, int size);

int GetIniString(INI_ENTRY* ini, const char* section, const char* key, const char* defaultText,
                 char* buffer, int size);
int GetWndInfo(const char* value, _wnd_info* info);
int GetFontInfo(const char* description, LOGFONT* font);
int SetListColumn(INI_ENTRY* ini, const _res_def& def, _column_info* info);
// The text of a complete layout value; false when the value is missing or incomplete.
bool LoadCtrlString(INI_ENTRY* ini, const char* section, const char* key, std::string* text);
ACCEL* InitAcceleratorTable(INI_ENTRY* ini, const _res_def* defs, int count);
BYTE GetSpecialKey(const char* word);

// Live windows: a dialog resized at its place, a control moved within its dialog; the font is
// given by WM_SETFONT when setFont.
int SetDlgMain(INI_ENTRY* ini, const _res_def& def, HFONT font, bool setFont, HWND dialog);
int SetDlgCtrl(INI_ENTRY* ini, const _res_def& def, HFONT font, bool setFont, HWND dialog);
// The logical font of a description, parsed into a zeroed record; false when the description
// is missing or incomplete.
bool ReadDlgFont(INI_ENTRY* ini, const _res_def& def, LOGFONT* font);
// The layout value's text; false when it is missing or malformed.
bool ReadLayout(INI_ENTRY* ini, const char* section, const char* key, _wnd_info* info);

// The program's current resource module: the program itself.
HINSTANCE CurrentResourceModule();

} // namespace orvia::common::resini
