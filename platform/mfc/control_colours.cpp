/*
 * Recolours a control's widget with the colours its parent window answers to a WM_CTLCOLOR
 * message. installControlColours hangs a filter object on the widget, and a Show or Paint reaching
 * that filter puts the question again, so a changed answer is picked up at the next paint. The
 * palette is touched only when the answer differs from the last one shown, which also ends the
 * cycle of paint, palette change and repaint.
 */
#include "platform/mfc/control_colours.h"

#include "platform/gdi/gdi.h"
#include "platform/mfc/control_ids.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace orvia::mfc {

namespace {

struct Colours {
    COLORREF background;
    COLORREF text;
    bool operator==(const Colours&) const = default;
};

QColor qcolourOf(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

class ColourQuestion : public QObject {
public:
    ColourQuestion(HWND hwnd, QWidget* widget, bool edit)
        : QObject(widget), m_hwnd(hwnd), m_widget(widget), m_edit(edit),
          m_original(widget->palette()), m_originalFill(widget->autoFillBackground()) {}

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show || e->type() == QEvent::Paint) {
            ask();
        }
        // The event is only observed; false passes it on, so the widget still paints itself.
        return false;
    }

private:
    // The parent's answer for the control now; none when it keeps the control's colours.
    std::optional<Colours> answer() const {
        HWND parent = GetParent(m_hwnd);
        if (!parent) {
            return std::nullopt;
        }
        HDC dc = CreateCompatibleDC(nullptr);
        if (!dc) {
            return std::nullopt;
        }
        const bool writable = m_edit && IsWindowEnabled(m_hwnd) &&
                              !(GetWindowLongPtr(m_hwnd, GWL_STYLE) & ES_READONLY);
        // Preset, so a parent that returns a brush but sets no text colour still leaves a sensible
        // one for GetTextColor below.
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(writable ? COLOR_WINDOW : COLOR_BTNFACE));
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessage(parent, writable ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                        reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hwnd)));
        std::optional<Colours> out;
        // Only a solid brush has one colour to give a palette; a hatched or pattern brush counts
        // as no answer.
        LOGBRUSH fill{};
        if (brush && GetObject(brush, sizeof fill, &fill) == int(sizeof fill) &&
            fill.lbStyle == BS_SOLID) {
            out = Colours{fill.lbColor, GetTextColor(dc)};
        }
        DeleteDC(dc);
        return out;
    }

    void ask() {
        // SendMessage runs the parent's handler before returning, and a paint caused there can
        // come back here; the flag stops that nested question.
        if (m_asking || !m_widget || !IsWindow(m_hwnd)) {
            return;
        }
        m_asking = true;
        const std::optional<Colours> now = answer();
        m_asking = false;
        if (now == m_shown) {
            return;
        }
        m_shown = now;
        // Starting from the palette saved at construction lets a withdrawn answer bring back the
        // control's own colours.
        QPalette palette = m_original;
        if (now) {
            const QColor back = qcolourOf(now->background), text = qcolourOf(now->text);
            for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) {
                palette.setColor(role, back);
            }
            for (QPalette::ColorRole role :
                 {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                palette.setColor(role, text);
            }
        }
        m_widget->setPalette(palette);
        // A static fills its own background only while the parent gives it one.
        if (!m_edit) {
            m_widget->setAutoFillBackground(now ? true : m_originalFill);
        }
        m_widget->update();
    }

    HWND m_hwnd;
    QPointer<QWidget> m_widget;
    bool m_edit;
    QPalette m_original;
    bool m_originalFill;
    std::optional<Colours> m_shown;
    bool m_asking{false};
};

} // namespace

void installControlColours(HWND hwnd, QWidget* widget, bool edit) {
    if (!widget) {
        return;
    }
    // The widget is the filter's QObject parent, so Qt deletes both together.
    auto* question = new ColourQuestion(hwnd, widget, edit);
    widget->installEventFilter(question);
    // A scroll area's contents paint on its viewport, whose events do not pass the area's own
    // filters.
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(widget)) {
        scrolled->viewport()->installEventFilter(question);
    }
}

} // namespace orvia::mfc
