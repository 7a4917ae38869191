// The work area from the toolkit's primary screen; the screen's size when there is none.
#include "platform/mfc/work_area.h"

#include "platform/window/window.h"

#include <QGuiApplication>
#include <QScreen>

BOOL SystemParametersInfo(UINT action, UINT, void* param, UINT) {
    if (action != SPI_GETWORKAREA || !param) {
        return FALSE;
    }
    auto* area = static_cast<RECT*>(param);
    if (qGuiApp && QGuiApplication::primaryScreen()) {
        const QRect r = QGuiApplication::primaryScreen()->availableGeometry();
        *area = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    }
    *area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}
