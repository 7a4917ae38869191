// The module's texts: the table of text ids and INI keys (section "Message" of the module's
// language INI file), with the English defaults of the texts the source's own logic shows.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::scan {

struct ModuleText {
    UINT id;
    const char* key;
    const char* text; // the default, or null for a dialog label the dialogs own
};

inline constexpr int kModuleTextCount = 62;
extern const ModuleText kModuleTexts[kModuleTextCount];

// The module's language INI: its folder, its file name without extension, ".INI"; empty when
// the module's file cannot be found.
std::string GetModuleIniPath();
void InitIniFile(const std::string& path);
// The text of the id: the INI's when present, else the default (empty for an unknown id).
std::string LoadText(UINT id);

} // namespace orvia::scan
