// The module's texts: the table of text ids and INI keys (section "Message" of the module's
// language INI file), with the English defaults of the texts the source's own logic shows.
#pragma once

#include "platform/base/types.h"

#include <string>

struct _res_def;
class CDialog;
class CFont;

namespace orvia::scan {

struct ModuleText {
    UINT id;
    const char* key;
    const char* text; // the English default, or null
};

inline constexpr int kModuleTextCount = 62;
extern const ModuleText kModuleTexts[kModuleTextCount];

// The module's language INI: its folder, its file name without extension, ".INI"; empty when
// the module's file cannot be found.
std::string GetModuleIniPath();
void InitIniFile(const std::string& path);
// The text of the id: the INI's when present, else the default (empty for an unknown id).
std::string LoadText(UINT id);
// A window's font and layout from the module's language INI: the font from `font` (when given)
// into `fontObject`, the window from `dialog`, then each control in order until one has no
// entry. 0 without a dialog entry or a language file; otherwise the last result.
int ApplyDialogLayout(const _res_def* font, CFont* fontObject, const _res_def* dialog,
                      const _res_def* controls, int count, CDialog* window);

} // namespace orvia::scan
