// Helpers of the MFC tests: the Qt widget behind a dialog item, and running a modal dialog
// while a script acts as the user.
#pragma once

#include "platform/mfc/control.h"
#include "platform/mfc/mfc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace mfctest {

template <class W = QWidget> W* widget(HWND dialog, int id) {
    return qobject_cast<W*>(orvia::mfc::widgetOf(::GetDlgItem(dialog, id)));
}

// Clicks a button where a person would: on the box of a check box or radio button (only
// the box and label take clicks), in the middle of a push button.
inline void click(HWND dialog, int id) {
    auto* button = widget<QAbstractButton>(dialog, id);
    if (!button) {
        ADD_FAILURE() << "no button " << id;
        return;
    }
    bool box = button->inherits("QCheckBox") || button->inherits("QRadioButton");
    QPoint at = box ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

// Runs `script` from inside the dialog's modal loop, then returns what DoModal returned.
inline INT_PTR runModal(CDialog& dialog, std::function<void()> script) {
    QTimer::singleShot(0, [script] { script(); });
    return dialog.DoModal();
}

// The widget's picture as it paints now, once pending events are handled.
inline QImage pictureOf(QWidget* w) {
    QApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace mfctest
