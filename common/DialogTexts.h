// A dialog's font, title and controls from its section of the language INI, as a dialog's
// OnInitDialog applies them: the font first, so that the title and the controls get it.
#pragma once

#include "common/ResIni.h"

#include <span>

namespace orvia::common {

// A control of a dialog and its key in the dialog's section ("IDC_...", "IDOK").
struct DialogControlKey {
    int id;
    const char* key;
};

// The font the entry `def` describes, made into `font`; null when the description is
// incomplete or the system gives no such font.
CFont* LoadDialogFont(CResIni& texts, const _res_def& def, CFont& font);

// The dialog's "ID_FONT" of `section` made into `font`, then its "ID_TITLE" and the controls'
// entries applied in that font. The font applied, or null: the dialog keeps its template's.
CFont* ApplyDialogTexts(CResIni& texts, const char* section,
                        std::span<const DialogControlKey> controls, CFont& font, CDialog* dialog);

} // namespace orvia::common
