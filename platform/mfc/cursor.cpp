#include "platform/mfc/cursor.h"

#include "platform/window/message.h"
#include "platform/window/mouse.h"
#include "platform/window/window.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <array>
#include <utility>

namespace {

// System cursors are handles of their own: their id's place in this table, plus one.
struct SystemCursor {
    std::uintptr_t id;
    Qt::CursorShape shape;
};
constexpr std::array<SystemCursor, 8> kSystemCursors = {{
    {32512, Qt::ArrowCursor},
    {32513, Qt::IBeamCursor},
    {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},
    {32646, Qt::SizeAllCursor},
    {32648, Qt::ForbiddenCursor},
    {32649, Qt::PointingHandCursor},
    {32651, Qt::WhatsThisCursor},
}};
constexpr std::uintptr_t kCursorBase = 0xC0500000;

// The window answering WM_SETCURSOR now, and its widget.
thread_local QPointer<QWidget> t_asking;
thread_local HCURSOR t_current = nullptr;
thread_local bool t_holding = false;

bool shapeOf(HCURSOR cursor, Qt::CursorShape& shape) {
    const auto v = reinterpret_cast<std::uintptr_t>(cursor);
    if (v <= kCursorBase || v > kCursorBase + kSystemCursors.size()) {
        return false;
    }
    shape = kSystemCursors[v - kCursorBase - 1].shape;
    return true;
}

} // namespace

HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) {
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (module || id > 0xFFFF) {
        return nullptr;
    }
    for (std::size_t i = 0; i < kSystemCursors.size(); ++i) {
        if (kSystemCursors[i].id == id) {
            return reinterpret_cast<HCURSOR>(kCursorBase + i + 1);
        }
    }
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR before = std::exchange(t_current, cursor);
    QWidget* target = t_asking.data();
    if (!target && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        target = QApplication::widgetAt(QCursor::pos());
    }
    if (target) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (shapeOf(cursor, shape)) {
            target->setCursor(shape);
        } else {
            target->unsetCursor();
        }
    }
    return before;
}

namespace orvia::mfc {

void askCursor(HWND hwnd, QWidget* widget, UINT mouseMessage) {
    // While a window holds the capture the pointer keeps the cursor it has.
    if (!widget || !IsWindow(hwnd) || GetCapture()) {
        return;
    }
    QPointer<QWidget> saved = std::exchange(t_asking, QPointer<QWidget>(widget));
    const LRESULT answered = SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                                         MAKELPARAM(HTCLIENT, WORD(mouseMessage)));
    if (!answered && widget) {
        widget->unsetCursor();
    }
    t_asking = saved;
}

void holdCursor(HCURSOR cursor) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    if (std::exchange(t_holding, false)) {
        QApplication::restoreOverrideCursor();
    }
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (cursor && shapeOf(cursor, shape)) {
        QApplication::setOverrideCursor(QCursor(shape));
        t_holding = true;
    }
}

} // namespace orvia::mfc
