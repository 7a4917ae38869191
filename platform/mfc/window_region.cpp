// SetWindowRgn as a mask on the window's widget (which shows the client area).
#include "platform/mfc/window_region.h"

#include "platform/gdi/qt_bridge.h"
#include "platform/mfc/control.h"

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    QWidget* widget = orvia::mfc::hostWidget(hwnd);
    if (widget == nullptr) {
        return 0;
    }
    if (region == nullptr) {
        widget->clearMask();
        return 1;
    }
    QRegion shape = orvia::gdi::qregionOf(region);
    DeleteObject(region); // the window owns it from here
    RECT window{};
    GetWindowRect(hwnd, &window);
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    widget->setMask(shape.translated(window.left - client.x, window.top - client.y));
    if (redraw) {
        widget->update();
    }
    return 1;
}
