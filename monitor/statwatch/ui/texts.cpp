/*
 * Answers text and layout lookups from the language file, and falls back to the built-in table for
 * message texts that the file does not give. load has to come first, since the other methods read
 * through the same m_ini.
 */
#include "monitor/statwatch/ui/texts.h"

#include <cstdlib>

namespace orvia::monitor::statwatch {

bool MonitorTexts::load(const std::string& languageFile) {
    return m_ini.InitIniFile(languageFile.c_str()) == 0;
}

std::string MonitorTexts::value(const char* section, const char* key) const {
    char buffer[1024] = {};
    m_ini.GetIniString(section, key, "", buffer, sizeof buffer);
    return buffer;
}

void MonitorTexts::applyLayout(CDialog& dialog, const char* section,
                               const std::vector<std::pair<int, const char*>>& controls,
                               CFont& font, bool withTitle) {
    // Without a font of its own the section passes on a null pointer and a zero made; title and
    // places are still applied.
    const int made = m_ini.GetDlgFont({0, section, "ID_FONT"}, &font);
    CFont* used = made ? &font : nullptr;
    if (withTitle) {
        m_ini.SetDlgMain({0, section, "ID_TITLE"}, used, made, &dialog);
    }
    for (const auto& [id, key] : controls) {
        m_ini.SetDlgCtrl({UINT(id), section, key}, used, made, &dialog);
    }
}

std::string MonitorTexts::text(int id) const {
    for (const TextEntry& e : textTable()) {
        if (e.id == id) {
            const std::string v = value("Message", e.key);
            return v.empty() ? e.fallback : v;
        }
    }
    return {};
}

std::string MonitorTexts::columnText(const char* section, const char* key, int* width) const {
    _column_info info{};
    if (m_ini.SetListColumn(_res_def{0, section, key}, &info) && info.text[0] != '\0') {
        if (width) {
            *width = info.width;
        }
        return info.text;
    }
    const std::string v = value(section, key);
    // The last comma splits the value, so the text may hold commas itself: "Size, type,80" gives
    // "Size, type" and 80. Without a comma the number is 0.
    const std::size_t comma = v.rfind(',');
    if (width) {
        *width = comma == std::string::npos ? 0 : std::atoi(v.c_str() + comma + 1);
    }
    return comma == std::string::npos ? v : v.substr(0, comma);
}

} // namespace orvia::monitor::statwatch
