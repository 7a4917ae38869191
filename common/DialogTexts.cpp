/*
 * Makes a dialog's font from the language INI, then applies the title and control texts with it.
 * The font returned is the caller's own object.
 */
#include "common/DialogTexts.h"

namespace orvia::common {

CFont* LoadDialogFont(CResIni& texts, const _res_def& def, CFont& font) {
    // A font without a handle counts as none, which makes the flag below 0.
    return texts.GetDlgFont(def, &font) && font.GetSafeHandle() != nullptr ? &font : nullptr;
}

CFont* ApplyDialogTexts(CResIni& texts, const char* section,
                        std::span<const DialogControlKey> controls, CFont& font, CDialog* dialog) {
    CFont* used = LoadDialogFont(texts, {0, section, "ID_FONT"}, font);
    const int flag = used ? 1 : 0;
    texts.SetDlgMain({0, section, "ID_TITLE"}, used, flag, dialog);
    for (const DialogControlKey& control : controls)
        texts.SetDlgCtrl({UINT(control.id), section, control.key}, used, flag, dialog);
    return used;
}

} // namespace orvia::common
