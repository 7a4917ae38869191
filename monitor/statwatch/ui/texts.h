// statwatch's texts and layouts: the language file (CResIni of the monitors) with the
// program's own texts behind it.
#pragma once

#include "common/ResIni.h"

#include <utility>

#include <string>
#include <vector>

namespace orvia::monitor::statwatch {

struct TextEntry {
    int id;
    const char* key;
    const char* fallback;
};
const std::vector<TextEntry>& textTable();

class MonitorTexts {
public:
    // False when the file cannot be read.
    bool load(const std::string& languageFile);
    // The key's text in section "Message", else the program's own; empty for an unknown id.
    std::string text(int id) const;
    // A value of the language file, a leading double quote removed.
    std::string value(const char* section, const char* key) const;
    // The text part of a "text,number" value (list columns, group names) and its number.
    std::string columnText(const char* section, const char* key, int* width = nullptr) const;
    CResIni& ini() { return m_ini; }
    // Font and control places of a dialog or page from its section ("ID_FONT" and one layout
    // key per control), for a dialog its title and size ("ID_TITLE") first; what the file does
    // not give stays as the template has it.
    void applyLayout(CDialog& dialog, const char* section,
                     const std::vector<std::pair<int, const char*>>& controls, CFont& font,
                     bool withTitle = false);

private:
    mutable CResIni m_ini;
};

} // namespace orvia::monitor::statwatch
