// The font dialog on QFontDialog (Qt's own, so it works offscreen too).
#include "platform/mfc/font_dialog.h"

#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/control.h"

#include <QFontDialog>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Translates between LOGFONT and QFont around a modal QFontDialog. ChooseFontA finds the
// resolution, optionally seeds the dialog through fontOf, and writes the choice back over the
// caller's LOGFONT. The same dpi serves both directions, so a size left unchanged comes back as
// the same height apart from rounding. Without a device context, or when it reports no resolution,
// 96 is used.
int pixelsPerInch(HDC hdc) {
    const int dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : 96;
}

QFont fontOf(const LOGFONT& lf, int dpi) {
    // The face name may fill its array without a terminator, so its length is bounded.
    QFont font(QString::fromUtf8(lf.lfFaceName, int(strnlen(lf.lfFaceName, LF_FACESIZE))));
    // At 96 dpi a height of -16 becomes 16 * 72 / 96 = 12 points. Height 0 leaves Qt's default
    // size, as weight 0 below leaves its default weight.
    if (lf.lfHeight != 0) {
        // A negative height is the character height, a positive one the cell's: close enough
        // for a starting size.
        font.setPointSizeF(std::abs(double(lf.lfHeight)) * 72.0 / dpi);
    }
    if (lf.lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp(int(lf.lfWeight), 100, 900)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

} // namespace

BOOL ChooseFontA(CHOOSEFONTA* choose) {
    if (!choose || !choose->lpLogFont) {
        return FALSE;
    }
    orvia::mfc::ensureMfc();
    const int dpi = pixelsPerInch(choose->hDC);
    QWidget* owner = choose->hwndOwner ? orvia::mfc::widgetOf(choose->hwndOwner) : nullptr;
    QFontDialog dialog(owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (choose->Flags & (CF_TTONLY | CF_NOVECTORFONTS)) {
        dialog.setOption(QFontDialog::ScalableFonts);
    }
    if (choose->Flags & CF_INITTOLOGFONTSTRUCT) {
        dialog.setCurrentFont(fontOf(*choose->lpLogFont, dpi));
    }
    // Cancelling returns before anything is written, so the caller's LOGFONT and iPointSize stay
    // as they were.
    if (dialog.exec() != QDialog::Accepted) {
        return FALSE;
    }
    const QFont font = dialog.selectedFont();
    LOGFONT& lf = *choose->lpLogFont;
    // Qt reports -1 as the point size of a font set in pixels; 10 points stand in for it.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    choose->iPointSize = int(std::lround(points * 10));
    // 12 points at 96 dpi give -16, with iPointSize 120. The negative sign marks a character
    // height, matching what fontOf reads.
    lf.lfHeight = -LONG(std::lround(points * dpi / 72.0));
    lf.lfWidth = 0;
    lf.lfWeight = LONG(font.weight());
    lf.lfItalic = font.italic() ? 1 : 0;
    // Without CF_EFFECTS underline and strikeout are cleared, even if the starting font had them.
    const bool effects = choose->Flags & CF_EFFECTS;
    lf.lfUnderline = effects && font.underline() ? 1 : 0;
    lf.lfStrikeOut = effects && font.strikeOut() ? 1 : 0;
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    orvia::base::copyTruncatedUtf8(lf.lfFaceName, sizeof lf.lfFaceName,
                                   font.family().toStdString());
    return TRUE;
}
