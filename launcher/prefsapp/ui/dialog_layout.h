// A settings dialog's or page's texts from its section of the language INI, by its layout table.
#pragma once

#include "common/ResIni.h"
#include "launcher/prefsapp/setting_resources.h"

namespace orvia::launcher {

// The section's font made into `font`, then the dialog's "ID_TITLE" (unless it is a page, whose
// title its sheet shows) and each control of the layout, in that font; the font applied, or null.
CFont* ApplyLayout(CResIni& ini, const res::DialogLayout& layout, CFont& font, CDialog* dialog,
                   bool withTitle = true);

} // namespace orvia::launcher
