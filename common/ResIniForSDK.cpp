// CResIniForSDK: the language INI for plain-window code (engine, texts, values, tooltips and
// accelerators); the operations on window and font handles are in ResIniForSDKWindows.cpp.
#include "common/ResIniForSDK.h"

#include "common/ResIniShared.h"

namespace resini = orvia::common::resini;
namespace ini = orvia::common::ini;

namespace {

// Serves both as the loader that fills empty table entries and as the direct fallback for ids
// outside the table. A null module stands for the program itself.
int loadFromModule(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = 0; // a missing resource gives an empty text
    }
    return ::LoadString(module ? module : resini::CurrentResourceModule(), id, buffer, size);
}

} // namespace

CResIniForSDK::CResIniForSDK() = default;

CResIniForSDK::~CResIniForSDK() {
    // The line list and both tables belong to this object and are released here; the module handle
    // is only kept, not freed.
    ini::FreeIniEntry(m_pIniEntry);
    delete[] m_pStringTable;
    delete[] m_pToolTipTable;
}

int CResIniForSDK::InitIniFile(const char* path, HINSTANCE module) {
    ini::FreeIniEntry(m_pIniEntry);
    m_pIniEntry = ini::ReadIniFileData(path);
    // The list is already replaced when this test runs. On either failure m_hModule keeps its
    // earlier value, so a later resource fallback still uses the module of the last successful
    // call, or the program if there was none.
    if (m_pIniEntry == nullptr || module == nullptr) {
        return -1;
    }
    m_hModule = module;
    return 0;
}

int CResIniForSDK::IniReadInt(const char* section, const char* key, int defaultValue) {
    return ini::IniReadInt(m_pIniEntry, section, key, defaultValue);
}

DWORD CResIniForSDK::IniReadString(const char* section, const char* key, const char* defaultText,
                                   char* buffer, DWORD size) {
    return ini::IniReadString(m_pIniEntry, section, key, defaultText, buffer, size);
}

DWORD CResIniForSDK::IniEnumSections(char* buffer, DWORD size) {
    return ini::IniEnumSections(m_pIniEntry, buffer, size);
}

int CResIniForSDK::InitStringTable(_res_def* defs, int count) {
    // Uses both the list and the module kept by InitIniFile, so that call comes first. Entries
    // left empty by the INI are filled from m_hModule while the table is built, and a later change
    // of module does not alter them.
    return resini::ReplaceTextTable(m_pStringTable, m_nStringCount, m_pIniEntry, defs, count,
                                    loadFromModule, m_hModule);
}

void CResIniForSDK::GetString(UINT id, char* buffer, int size) {
    // The search ends at an entry with this id even if its text is empty; the module is not asked
    // a second time.
    if (const RESINI_TEXT* entry = resini::FindText(m_pStringTable, m_nStringCount, id)) {
        resini::CopyText(entry->text, buffer, size);
        return;
    }
    loadFromModule(m_hModule, id, buffer, size);
}

CMyString CResIniForSDK::LoadStringEX(UINT id, HINSTANCE module) {
    if (const RESINI_TEXT* entry = resini::FindText(m_pStringTable, m_nStringCount, id)) {
        return CMyString(entry->text);
    }
    char text[260] = {};
    // This takes the module argument and not m_hModule, so the same id can give a different text
    // here than in GetString when the table lacks it. The fallback text holds at most 259 bytes.
    loadFromModule(module, id, text, sizeof text);
    return CMyString(text);
}

int CResIniForSDK::GetIniString(const char* section, const char* key, const char* defaultText,
                                char* buffer, int size) {
    return resini::GetIniString(m_pIniEntry, section, key, defaultText, buffer, size);
}

int CResIniForSDK::GetWndInfo(const char* value, _wnd_info* info) {
    return resini::GetWndInfo(value, info);
}

int CResIniForSDK::GetFontInfo(const char* description, LOGFONT* font) {
    return resini::GetFontInfo(description, font);
}

int CResIniForSDK::SetListColumn(_res_def def, _column_info* info) {
    return resini::SetListColumn(m_pIniEntry, def, info);
}

CMyString CResIniForSDK::LoadCtrlStringEX(const char* section, const char* key) {
    std::string text;
    // The numbers of the layout value must be present although only its text is returned;
    // otherwise the result is an empty string.
    return resini::LoadCtrlString(m_pIniEntry, section, key, &text) ? CMyString(text.c_str())
                                                                    : CMyString();
}

int CResIniForSDK::InitToolTipString(_res_def* defs, int count) {
    // No loader is passed, so a tooltip missing from the INI becomes an entry with an empty text
    // rather than a resource string.
    return resini::ReplaceTextTable(m_pToolTipTable, m_nToolTipCount, m_pIniEntry, defs, count,
                                    nullptr, nullptr);
}

int CResIniForSDK::GetToolTipString(UINT id, char* buffer, int size) {
    const RESINI_TEXT* entry = resini::FindText(m_pToolTipTable, m_nToolTipCount, id);
    // Zero means the id was not in the definitions, and the buffer is unchanged. A defined tooltip
    // without text returns 1.
    if (entry == nullptr) {
        return 0;
    }
    resini::CopyText(entry->text, buffer, size);
    return 1;
}

ACCEL* CResIniForSDK::InitAcceleratorTable(_res_def* defs, int count) {
    return resini::InitAcceleratorTable(m_pIniEntry, defs, count);
}

BYTE CResIniForSDK::GetSpecialKey(const char* word) {
    return resini::GetSpecialKey(word);
}
