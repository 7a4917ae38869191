// A dialog's texts and layout from its section of the language INI: its font (ID_FONT), its
// caption and size (ID_TITLE) and each named control.
#pragma once

#include "common/DialogTexts.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <initializer_list>

namespace orvia::devconsole {

using IniControl = orvia::common::DialogControlKey;

// `font` gets the INI's font when it names one; the dialog and its controls then use it.
void ApplyIniLayout(CDialog& dialog, const char* section,
                    std::initializer_list<IniControl> controls, CFont& font);

} // namespace orvia::devconsole
