// WM_PAINT on Qt's paint events. The picture of a window lives in the graphics layer; a paint
// event first lets the program redraw it (WM_PAINT, when the window was invalidated), then
// draws it over the widget's background.
#include "platform/mfc/paint.h"

#include "platform/gdi/qt_bridge.h"
#include "platform/mfc/control.h"
#include "platform/window/message.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <mutex>
#include <set>

namespace orvia::mfc {

namespace {

std::mutex g_lock;
std::set<HWND>& dirty() {
    static auto* s = new std::set<HWND>;
    return *s;
}

bool takeDirty(HWND hwnd) {
    std::lock_guard g(g_lock);
    return dirty().erase(hwnd) > 0;
}

class PaintFilter : public QObject {
public:
    PaintFilter(HWND hwnd, QObject* parent) : QObject(parent), m_hwnd(hwnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize) {
            markNeedsPaint(m_hwnd);
        } else if (e->type() == QEvent::Paint && !m_inPaint) {
            m_inPaint = true;
            if (takeDirty(m_hwnd) && IsWindow(m_hwnd)) {
                SendMessage(m_hwnd, WM_PAINT, 0, 0);
            }
            if (const QImage* picture = orvia::gdi::windowPicture(m_hwnd)) {
                auto* w = static_cast<QWidget*>(watched);
                QPainter p(w);
                p.drawImage(0, w->property(kClientTopProperty).toInt(),
                            *picture); // below a menu bar
            }
            m_inPaint = false;
        } else if (e->type() == QEvent::Destroy) {
            orvia::gdi::forgetWindow(m_hwnd);
        }
        return false;
    }

private:
    HWND m_hwnd;
    bool m_inPaint{false};
};

void ensureHook() {
    static std::once_flag once;
    std::call_once(once, [] {
        orvia::gdi::setWindowChangedHook([](HWND hwnd) {
            if (QWidget* w = widgetOf(hwnd)) {
                w->update(); // shows the new picture; no WM_PAINT unless invalidated
            }
        });
    });
}

} // namespace

void installPainting(HWND hwnd, QWidget* widget) {
    ensureHook();
    markNeedsPaint(hwnd);
    widget->installEventFilter(new PaintFilter(hwnd, widget));
}

void markNeedsPaint(HWND hwnd) {
    std::lock_guard g(g_lock);
    dirty().insert(hwnd);
}

} // namespace orvia::mfc
