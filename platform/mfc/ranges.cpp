// Controls that show a position in a range: the progress bar, the trackbar (slider) and the
// up-down (spin) control. The slider and the spin report to their parent with WM_HSCROLL or
// WM_VSCROLL; the spin asks first with UDN_DELTAPOS and may write its buddy's text.
#include "platform/mfc/controls_impl.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvia::mfc {

// Each control pairs a Win32 window handle with a Qt widget and translates both ways: window
// messages come in through handle and become widget calls or field changes, and user input comes
// back as messages to the parent window. The progress bar keeps its position and range in the Qt
// widget and only answers messages. The slider does the same but also reports movement, so it must
// tell a user's drag from a change made by a message. The spin control holds its own position and
// limits, because its widget is just two arrow buttons, and each click runs ask, move, show,
// report in that order.
ProgressControl::ProgressControl(HWND hwnd, QWidget* parent, const CREATESTRUCT&)
    : Control(hwnd, new QProgressBar(parent)) {
    auto* bar = static_cast<QProgressBar*>(widget());
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
}

LRESULT ProgressControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* bar = static_cast<QProgressBar*>(widget());
    handled = true;
    int old = bar->value();
    // QProgressBar ignores a value outside its range, so clamping first makes such a request land
    // on the nearest limit.
    auto setClamped = [&](int v) { bar->setValue(std::clamp(v, bar->minimum(), bar->maximum())); };
    switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // Packed before setRange runs, because the reply is the previous range: minimum in the low
        // word, maximum in the high word, 16 bits each.
        LRESULT before = MAKELONG(WORD(bar->minimum()), WORD(bar->maximum()));
        if (msg == PBM_SETRANGE) {
            bar->setRange(LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)));
        } else {
            bar->setRange(int(static_cast<int>(wParam)), int(lParam));
        }
        return before;
    }
    case PBM_SETPOS:
        setClamped(int(static_cast<int>(wParam)));
        return old;
    case PBM_DELTAPOS:
        setClamped(old + int(static_cast<int>(wParam)));
        return old;
    case PBM_SETSTEP: {
        int before = m_step;
        m_step = int(static_cast<int>(wParam));
        return before;
    }
    case PBM_STEPIT: {
        int next = old + m_step;
        // Windows starts over from the bottom when a step passes the top.
        if (next > bar->maximum()) {
            // With range 0 to 100, position 95 and step 10, next is 105 and becomes 0 + (105 -
            // 100) = 5. Landing exactly on 100 does not wrap.
            next = bar->minimum() + (next - bar->maximum());
        }
        setClamped(next);
        return old;
    }
    case PBM_GETPOS:
        return old;
    case PBM_GETRANGE:
        return wParam ? bar->minimum() : bar->maximum();
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

SliderControl::SliderControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, new QSlider(cs.style & TBS_VERT ? Qt::Vertical : Qt::Horizontal, parent)) {
    auto* slider = static_cast<QSlider*>(widget());
    slider->setRange(0, 100);
    if (cs.style & TBS_AUTOTICKS) {
        slider->setTickPosition(QSlider::TicksBelow);
    }
    // Qt emits valueChanged for a drag and for setValue alike. The m_programmatic test keeps
    // changes made by handle from reaching the parent as if the user had moved the thumb.
    QObject::connect(slider, &QSlider::valueChanged, context(), [this] {
        if (!m_programmatic && ready()) {
            scroll(TB_THUMBTRACK);
        }
    });
    QObject::connect(slider, &QSlider::sliderReleased, context(), [this] { scroll(TB_ENDTRACK); });
}

// The message follows the slider's orientation. Its high word carries only the low 16 bits of the
// position; TBM_GETPOS returns the whole value.
void SliderControl::scroll(WORD code) {
    auto* slider = static_cast<QSlider*>(widget());
    HWND parent = GetParent(hwnd());
    UINT msg = (style() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(parent, msg, MAKEWPARAM(code, WORD(slider->value())),
                reinterpret_cast<LPARAM>(hwnd()));
}

LRESULT SliderControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* slider = static_cast<QSlider*>(widget());
    // Held until the function returns, so it covers range messages as well as TBM_SETPOS.
    // Shrinking the range to 0 to 50 while the value is 80 makes Qt pull the value to 50 and emit
    // valueChanged, which must not turn into a scroll message.
    Programmatic guard(this);
    handled = true;
    switch (msg) {
    case TBM_GETPOS:
        return slider->value();
    case TBM_SETPOS:
        slider->setValue(int(lParam));
        return 0;
    case TBM_GETRANGEMIN:
        return slider->minimum();
    case TBM_GETRANGEMAX:
        return slider->maximum();
    case TBM_SETRANGE:
        slider->setRange(LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)));
        return 0;
    case TBM_SETRANGEMIN:
        slider->setMinimum(int(lParam));
        return 0;
    case TBM_SETRANGEMAX:
        slider->setMaximum(int(lParam));
        return 0;
    case TBM_SETTICFREQ:
        slider->setTickInterval(int(static_cast<int>(wParam)));
        return 0;
    case TBM_SETPAGESIZE: {
        int old = slider->pageStep();
        slider->setPageStep(int(lParam));
        return old;
    }
    case TBM_SETLINESIZE: {
        int old = slider->singleStep();
        slider->setSingleStep(int(lParam));
        return old;
    }
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

SpinControl::SpinControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, new QWidget(parent)) {
    bool horizontal = cs.style & UDS_HORZ;
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(widget()))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(widget()));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(widget());
    auto* down = new QToolButton(widget());
    up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    for (auto* b : {up, down}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Holding a button down repeats its clicked signal, so every repeat runs a full step,
        // including the question to the parent.
        b->setAutoRepeat(true);
    }
    // Layout order is left to right or top to bottom, so the increasing arrow ends up at the right
    // or at the top.
    layout->addWidget(horizontal ? down : up);
    layout->addWidget(horizontal ? up : down);
    QObject::connect(up, &QToolButton::clicked, context(), [this] { step(+1); });
    QObject::connect(down, &QToolButton::clicked, context(), [this] { step(-1); });
    if (cs.style & UDS_AUTOBUDDY) {
        // The automatic buddy is the previous sibling window, so it has to exist before the spin
        // control is created.
        setBuddy(GetWindow(hwnd, GW_HWNDPREV));
    }
}

// Performs one arrow click. Nothing is changed until the parent has answered UDN_DELTAPOS. With
// lower limit 100 and upper limit 0, "up" gives a delta of -1, so 50 becomes 49.
void SpinControl::step(int direction) {
    // "Up" moves towards the upper end of the range, whichever way round the range is.
    int delta = (m_upper >= m_lower ? 1 : -1) * direction;
    NMUPDOWN nm{};
    nm.iPos = m_pos;
    nm.iDelta = delta;
    if (notify(nm.hdr, UDN_DELTAPOS) != 0) {
        return; // the parent refused the change
    }
    int lo = std::min(m_lower, m_upper), hi = std::max(m_lower, m_upper);
    // Reads the delta back from nm instead of using the local one, so a value the parent wrote
    // there during the notification counts.
    int next = m_pos + nm.iDelta;
    if (next > hi || next < lo) {
        if (!(style() & UDS_WRAP)) {
            return;
        }
        // Wrapping lands on the opposite limit and carries no remainder: in 0 to 10, a step from
        // 10 to 11 gives 0, and one from 0 to -1 gives 10.
        next = next > hi ? lo : hi;
    }
    m_pos = next;
    // The buddy's text is written before the scroll messages, so a parent that reads it in its
    // handler finds the new number.
    showOnBuddy();
    UINT msg = (style() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    SendMessage(GetParent(hwnd()), msg, MAKEWPARAM(SB_THUMBPOSITION, WORD(m_pos)),
                reinterpret_cast<LPARAM>(hwnd()));
    SendMessage(GetParent(hwnd()), msg, MAKEWPARAM(SB_ENDSCROLL, WORD(m_pos)),
                reinterpret_cast<LPARAM>(hwnd()));
}

void SpinControl::showOnBuddy() {
    if (m_buddy && (style() & UDS_SETBUDDYINT)) {
        SetWindowText(m_buddy, std::to_string(m_pos).c_str());
    }
}

// Stores the buddy even when nothing has to move; null detaches the current one. Only the
// alignment styles make the two windows share the buddy's rectangle.
void SpinControl::setBuddy(HWND buddy) {
    m_buddy = buddy;
    if (!buddy || !(style() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
        return;
    }
    // The spin takes its place at the buddy's edge, inside the buddy's old rectangle.
    RECT b{}, me{};
    GetWindowRect(buddy, &b);
    GetWindowRect(hwnd(), &me);
    POINT tl{b.left, b.top};
    // GetWindowRect gives screen coordinates while MoveWindow on a child expects the parent's
    // client coordinates, hence the conversion of the corner.
    ScreenToClient(GetParent(hwnd()), &tl);
    int w = me.right - me.left, bw = b.right - b.left, bh = b.bottom - b.top;
    if (style() & UDS_ALIGNRIGHT) {
        // For a buddy 100 wide at x = 10 and a spin 16 wide, the buddy shrinks to 84 and the spin
        // goes to 10 + 100 - 16 = 94.
        MoveWindow(buddy, tl.x, tl.y, bw - w, bh, TRUE);
        MoveWindow(hwnd(), tl.x + bw - w, tl.y, w, bh, TRUE);
    } else {
        MoveWindow(hwnd(), tl.x, tl.y, w, bh, TRUE);
        MoveWindow(buddy, tl.x + w, tl.y, bw - w, bh, TRUE);
    }
}

LRESULT SpinControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (msg) {
    case UDM_SETRANGE:
        // The upper limit is in the low word and the lower in the high word. The cast to short
        // restores the sign: 0xFFFF is -1, not 65535.
        m_upper = static_cast<short>(LOWORD(DWORD_PTR(lParam)));
        m_lower = static_cast<short>(HIWORD(DWORD_PTR(lParam)));
        return 0;
    case UDM_SETRANGE32:
        m_lower = int(static_cast<int>(wParam));
        m_upper = int(lParam);
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(WORD(m_upper), WORD(m_lower));
    case UDM_GETRANGE32:
        if (wParam) {
            *reinterpret_cast<int*>(wParam) = m_lower;
        }
        if (lParam) {
            *reinterpret_cast<int*>(lParam) = m_upper;
        }
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = m_pos;
        int v = msg == UDM_SETPOS ? static_cast<short>(LOWORD(DWORD_PTR(lParam))) : int(lParam);
        // The limits may be reversed, and std::clamp requires its low bound not to exceed the high
        // one, so they are ordered first. Unlike a click, this path sends the parent no
        // notification or scroll message.
        m_pos = std::clamp(v, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
        showOnBuddy();
        return old;
    }
    case UDM_GETPOS:
        return MAKELONG(WORD(m_pos), 0);
    case UDM_GETPOS32:
        // The BOOL is the error flag. It is FALSE because the position comes from m_pos and is not
        // parsed from the buddy's text.
        if (lParam) {
            *reinterpret_cast<BOOL*>(lParam) = FALSE;
        }
        return m_pos;
    case UDM_SETBUDDY: {
        HWND old = m_buddy;
        setBuddy(reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(m_buddy);
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

} // namespace orvia::mfc
