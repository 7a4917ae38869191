// WM_PAINT on Qt's paint events. The picture of a window lives in the graphics layer; a paint
// event first lets the program redraw it (WM_PAINT, while its update region is not empty), then
// draws it over the widget's background.
#include "platform/mfc/paint.h"

#include "platform/gdi/qt_bridge.h"
#include "platform/mfc/control.h"
#include "platform/window/message.h"
#include "platform/window/update_region.h"
#include "platform/window/window.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <mutex>
#include <set>

namespace orvia::mfc {

namespace {

std::mutex g_lock;
std::multiset<HWND>& painting() {
    static auto* s = new std::multiset<HWND>;
    return *s;
}

bool beingPainted(HWND hwnd) {
    std::lock_guard g(g_lock);
    return painting().count(hwnd) > 0;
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
            if (IsWindow(m_hwnd) && !orvia::window::updateArea(m_hwnd).empty()) {
                PaintingScope scope(m_hwnd);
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
            if (QWidget* w = widgetOf(hwnd); w && !beingPainted(hwnd)) {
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
    InvalidateRect(hwnd, nullptr, TRUE);
}

} // namespace orvia::mfc

namespace orvia::mfc {

PaintingScope::PaintingScope(HWND hwnd) : m_hwnd(hwnd) {
    std::lock_guard g(g_lock);
    painting().insert(hwnd);
}

PaintingScope::~PaintingScope() {
    std::lock_guard g(g_lock);
    painting().erase(painting().find(m_hwnd));
}

} // namespace orvia::mfc
