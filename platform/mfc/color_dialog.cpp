// The colour dialog on QColorDialog (Qt's own, so it works offscreen too).
#include "platform/mfc/color_dialog.h"

#include "platform/mfc/control.h"

#include <QColorDialog>

// Runs Qt's modal colour dialog on the caller's record, unpacking COLORREFs into QColors
// beforehand and packing them back only on acceptance, so a cancel leaves the record untouched.
BOOL ChooseColorA(CHOOSECOLORA* choose) {
    if (!choose) {
        return FALSE;
    }
    // Must precede the dialog: a widget needs a QApplication.
    orvia::mfc::ensureMfc();
    QWidget* owner = choose->hwndOwner ? orvia::mfc::widgetOf(choose->hwndOwner) : nullptr;
    QColorDialog dialog(owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const COLORREF start = choose->Flags & CC_RGBINIT ? choose->rgbResult : 0;
    // Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
    dialog.setCurrentColor(
        QColor(int(start & 0xFF), int((start >> 8) & 0xFF), int((start >> 16) & 0xFF)));
    // Qt's custom colours are static, shared by its colour dialogs, so the caller's are loaded
    // before this one runs.
    if (choose->lpCustColors) {
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
            const COLORREF c = choose->lpCustColors[i];
            QColorDialog::setCustomColor(
                i, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        }
    }
    if (dialog.exec() != QDialog::Accepted) {
        return FALSE;
    }
    const QColor chosen = dialog.selectedColor();
    choose->rgbResult =
        COLORREF(chosen.red()) | (COLORREF(chosen.green()) << 8) | (COLORREF(chosen.blue()) << 16);
    if (choose->lpCustColors) {
        // 16 bounds the caller's array, customCount() Qt's.
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
            const QColor c = QColorDialog::customColor(i);
            choose->lpCustColors[i] =
                COLORREF(c.red()) | (COLORREF(c.green()) << 8) | (COLORREF(c.blue()) << 16);
        }
    }
    return TRUE;
}
