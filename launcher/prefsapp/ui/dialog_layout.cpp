/*
 * Loads the section's font first because the title and the controls are set with it; without one,
 * the same calls are made with a null font and flag 0.
 */
#include "launcher/prefsapp/ui/dialog_layout.h"

#include "common/DialogTexts.h"

namespace orvia::launcher {

CFont* ApplyLayout(CResIni& ini, const res::DialogLayout& layout, CFont& font, CDialog* dialog,
                   bool withTitle) {
    CFont* used = orvia::common::LoadDialogFont(ini, {0, layout.section, "ID_FONT"}, font);
    const int flag = used ? 1 : 0;
    if (withTitle)
        ini.SetDlgMain({0, layout.section, "ID_TITLE"}, used, flag, dialog);
    for (const _res_def& def : layout.controls)
        ini.SetDlgCtrl(def, used, flag, dialog);
    return used;
}

} // namespace orvia::launcher
