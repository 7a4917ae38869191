// The scroll bar control: arrows, page areas and the thumb report WM_VSCROLL or WM_HSCROLL to the
// parent; the bar keeps its position until the parent sets a new one.
#include "platform/mfc/controls_impl.h"

#include <QScrollBar>

namespace orvia::mfc {

// Passes what the user does on a QScrollBar to the parent as scroll messages, and answers the SBM_
// messages that set or read range and position. The position that counts is m_pos, not the
// widget's: onAction puts the slider back to it before telling the parent, so the bar moves only
// once a message such as SBM_SETPOS reaches handle. Both methods hold a Programmatic guard while
// they change the widget.
ScrollBarControl::ScrollBarControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, new QScrollBar(cs.style & SBS_VERT ? Qt::Vertical : Qt::Horizontal, parent)) {
    auto* bar = static_cast<QScrollBar*>(widget());
    bar->setRange(0, 0);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, context(),
                     [this](int action) { onAction(action); });
}

void ScrollBarControl::onAction(int action) {
    auto* bar = static_cast<QScrollBar*>(widget());
    WORD code = SB_ENDSCROLL;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        return;
    }
    // Read before the slider is put back, because the reset below overwrites the place the user
    // dragged it to.
    const int dragged = bar->sliderPosition();
    // The widget would move on its own; the owner decides where the bar stands.
    {
        Programmatic guard(this);
        bar->setSliderPosition(m_pos);
    }
    if (!ready())
        return;
    HWND parent = GetParent(hwnd());
    UINT msg = (style() & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // Only a thumb drag carries a position. The other codes send 0, and the parent works out the
    // step from its own state.
    WORD pos = code == SB_THUMBTRACK ? WORD(dragged) : 0;
    SendMessage(parent, msg, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(hwnd()));
    SendMessage(parent, msg, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(hwnd()));
}

LRESULT ScrollBarControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* bar = static_cast<QScrollBar*>(widget());
    Programmatic guard(this);
    handled = true;
    switch (msg) {
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
        m_min = int(static_cast<int>(wParam));
        m_max = int(lParam);
        // std::clamp needs its low bound not to exceed the high one, so an inverted range
        // collapses to its minimum: 5 to 2 becomes 5 to 5.
        if (m_max < m_min)
            m_max = m_min;
        // A shrinking range pulls the position along: 80 becomes 50 when the range is now 0 to 50.
        m_pos = std::clamp(m_pos, m_min, m_max);
        bar->setRange(m_min, m_max);
        bar->setValue(m_pos);
        return TRUE;
    case SBM_GETRANGE:
        // Either pointer may be null when the caller wants only one of the limits.
        if (wParam)
            *reinterpret_cast<int*>(wParam) = m_min;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = m_max;
        return 0;
    case SBM_SETPOS: {
        const int old = m_pos;
        m_pos = std::clamp(int(static_cast<int>(wParam)), m_min, m_max);
        bar->setValue(m_pos);
        return old;
    }
    case SBM_GETPOS:
        return m_pos;
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

} // namespace orvia::mfc
