#include "platform/mfc/wait_cursor.h"

#include <QApplication>
#include <QCursor>

CWaitCursor::CWaitCursor() {
    // Without a widget application there is no cursor to change.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_shown = true;
    }
}

CWaitCursor::~CWaitCursor() {
    if (m_shown && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::restoreOverrideCursor();
}
