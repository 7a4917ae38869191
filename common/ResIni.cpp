// CResIni: the language INI of a program (engine, texts, layout values, tooltips and
// accelerators). The operations on live dialogs and fonts are in ResIniWindows.cpp.
#include "common/ResIni.h"

#include "common/ResIniShared.h"

namespace resini = orvia::common::resini;
namespace ini = orvia::common::ini;
using orvia::common::kIniValueSize;

namespace {

// The string-resource fallback of the text table.
int loadResourceString(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = 0; // a missing resource gives an empty text
    }
    // A null module means the program itself, so callers without a separate resource module can
    // pass nullptr.
    return ::LoadString(module ? module : resini::CurrentResourceModule(), id, buffer, size);
}

} // namespace

CResIni::CResIni() = default;

CResIni::~CResIni() {
    // The object owns the line list and both tables; the tables hold copies of their texts, so the
    // order of release does not matter.
    ini::FreeIniEntry(m_pIniEntry);
    delete[] m_pStringTable;
    delete[] m_pToolTipTable;
}

int CResIni::InitIniFile(const char* path) {
    // The old list goes before the new file is read, so a failed load leaves no list to fall back
    // on. Tables built earlier keep their copied texts until InitStringTable or InitToolTipString
    // is called again.
    ini::FreeIniEntry(m_pIniEntry);
    m_pIniEntry = ini::ReadIniFileData(path);
    return m_pIniEntry != nullptr ? 0 : -1;
}

int CResIni::IniReadInt(const char* section, const char* key, int defaultValue) {
    return ini::IniReadInt(m_pIniEntry, section, key, defaultValue);
}

DWORD CResIni::IniReadString(const char* section, const char* key, const char* defaultText,
                             char* buffer, DWORD size) {
    return ini::IniReadString(m_pIniEntry, section, key, defaultText, buffer, size);
}

DWORD CResIni::IniEnumSections(char* buffer, DWORD size) {
    return ini::IniEnumSections(m_pIniEntry, buffer, size);
}

int CResIni::InitStringTable(_res_def* defs, int count, HINSTANCE module) {
    // Texts are read from the list now, not at lookup, so InitIniFile has to come first. The table
    // pointer and count are passed by reference and replaced together.
    return resini::ReplaceTextTable(m_pStringTable, m_nStringCount, m_pIniEntry, defs, count,
                                    loadResourceString, module);
}

void CResIni::GetString(UINT id, char* buffer, int size, HINSTANCE module) {
    // A table entry wins even when its text is empty; the resources are asked only for ids that
    // the table does not hold.
    if (const RESINI_TEXT* entry = resini::FindText(m_pStringTable, m_nStringCount, id)) {
        resini::CopyText(entry->text, buffer, size);
        return;
    }
    loadResourceString(module, id, buffer, size);
}

CString CResIni::LoadStringEX(UINT id, HINSTANCE module) {
    if (const RESINI_TEXT* entry = resini::FindText(m_pStringTable, m_nStringCount, id)) {
        return CString(entry->text);
    }
    // The resource fallback is limited to 259 bytes and a NUL, while a text found in the table is
    // returned at its full stored length.
    char text[260] = {};
    loadResourceString(module, id, text, sizeof text);
    return CString(text);
}

int CResIni::GetIniString(const char* section, const char* key, const char* defaultText,
                          char* buffer, int size) {
    return resini::GetIniString(m_pIniEntry, section, key, defaultText, buffer, size);
}

int CResIni::GetWndInfo(const char* value, _wnd_info* info) {
    return resini::GetWndInfo(value, info);
}

int CResIni::GetFontInfo(const char* description, LOGFONT* font) {
    return resini::GetFontInfo(description, font);
}

int CResIni::SetListColumn(_res_def def, _column_info* info) {
    return resini::SetListColumn(m_pIniEntry, def, info);
}

CString CResIni::LoadCtrlStringEX(const char* section, const char* key) {
    std::string text;
    // A missing or incomplete layout value gives an empty string, the same result as a complete
    // value whose text part is empty.
    return resini::LoadCtrlString(m_pIniEntry, section, key, &text) ? CString(text) : CString();
}

int CResIni::InitToolTipString(_res_def* defs, int count) {
    // Without a loader, a tooltip absent from the INI keeps its entry with an empty text.
    return resini::ReplaceTextTable(m_pToolTipTable, m_nToolTipCount, m_pIniEntry, defs, count,
                                    nullptr, nullptr);
}

int CResIni::GetToolTipString(UINT id, char* buffer, int size) {
    const RESINI_TEXT* entry = resini::FindText(m_pToolTipTable, m_nToolTipCount, id);
    // For an unknown id the buffer is left untouched, so callers must test the result before using
    // it. An entry with an empty text still returns 1.
    if (entry == nullptr) {
        return 0;
    }
    resini::CopyText(entry->text, buffer, size);
    return 1;
}

ACCEL* CResIni::InitAcceleratorTable(_res_def* defs, int count) {
    return resini::InitAcceleratorTable(m_pIniEntry, defs, count);
}

BYTE CResIni::GetSpecialKey(const char* word) {
    return resini::GetSpecialKey(word);
}
