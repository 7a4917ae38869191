// The SysTabControl32 class: a strip of tabs over a framed display area. The pages are other
// windows; the parent shows and hides them on TCN_SELCHANGE. TCN_SELCHANGING may refuse a
// change, and a message (TCM_SETCURSEL) changes the tab without notifications.
#include "platform/mfc/controls_impl.h"

#include <QFrame>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvia::mfc {

namespace {
// Builds the tab control from a QTabBar above a QFrame and turns TCM_ messages into calls on the
// bar. The values in m_params run parallel to the tabs, so an insertion or removal must change
// both at the same index. A user's click arrives in onCurrentChanged, which asks the parent before
// it switches; changes made by handle run under a Programmatic guard, so there the new index is
// only recorded.
QTabBar* tabBarOf(QWidget* w) {
    return w->findChild<QTabBar*>();
}
} // namespace

TabControl::TabControl(HWND hwnd, QWidget* parent, const CREATESTRUCT&)
    : Control(hwnd, new QWidget(parent)) {
    auto* layout = new QVBoxLayout(widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QTabBar(widget());
    bar->setDrawBase(false);
    bar->setExpanding(false);
    auto* frame = new QFrame(widget());
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    layout->addWidget(bar);
    // The stretch of 1 gives the frame all the height the tabs leave.
    layout->addWidget(frame, 1);
    QObject::connect(bar, &QTabBar::currentChanged, context(),
                     [this](int index) { onCurrentChanged(index); });
}

void TabControl::onCurrentChanged(int index) {
    if (m_programmatic || !ready()) {
        m_current = index;
        return;
    }
    auto* bar = tabBarOf(widget());
    int wanted = index;
    {
        // While the parent is asked, the old tab is still the current one.
        Programmatic guard(this);
        // This emits currentChanged again; under the guard the nested call only records the index
        // instead of asking the parent a second time.
        bar->setCurrentIndex(m_current);
    }
    NMHDR nm{};
    // Any answer but 0 refuses the change. The old tab is already back, so nothing has to be
    // undone.
    if (notify(nm, TCN_SELCHANGING) != 0) {
        return;
    }
    {
        Programmatic guard(this);
        bar->setCurrentIndex(wanted);
    }
    m_current = wanted;
    // Sent after the switch, so a parent that asks for TCM_GETCURSEL now gets the new tab; during
    // TCN_SELCHANGING it gets the old one.
    notify(nm, TCN_SELCHANGE);
}

LRESULT TabControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* bar = tabBarOf(widget());
    Programmatic guard(this);
    handled = true;
    int index = static_cast<int>(wParam);
    int count = bar->count();
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (msg) {
    case TCM_INSERTITEM: {
        const auto* item = reinterpret_cast<const TCITEM*>(lParam);
        // An index out of range goes to the nearest end: with three tabs, 99 inserts at 3 and -1
        // at 0.
        int at = std::clamp(index, 0, count);
        bar->insertTab(at,
                       (item->mask & TCIF_TEXT) ? withoutMnemonics(qs(item->pszText)) : QString());
        m_params.insert(m_params.begin() + at, (item->mask & TCIF_PARAM) ? item->lParam : 0);
        // Read back from the bar, because the first tab inserted becomes current by itself and one
        // inserted before the current tab shifts its index.
        m_current = bar->currentIndex();
        bar->setMinimumHeight(bar->sizeHint().height()); // the layout would squeeze it to 0
        // Applies the new height at once instead of when the event loop next runs.
        widget()->layout()->activate();
        return at;
    }
    case TCM_SETITEM:
    case TCM_GETITEM: {
        auto* item = reinterpret_cast<TCITEM*>(lParam);
        if (!valid(index)) {
            return FALSE;
        }
        if (msg == TCM_GETITEM) {
            if (item->mask & TCIF_TEXT) {
                // The caller's buffer size limits the copy; a negative size counts as 0.
                copyOut(bar->tabText(index), item->pszText,
                        std::size_t(std::max(item->cchTextMax, 0)));
            }
            if (item->mask & TCIF_PARAM) {
                item->lParam = m_params[std::size_t(index)];
            }
            return TRUE;
        }
        if (item->mask & TCIF_TEXT) {
            bar->setTabText(index, withoutMnemonics(qs(item->pszText)));
        }
        if (item->mask & TCIF_PARAM) {
            m_params[std::size_t(index)] = item->lParam;
        }
        return TRUE;
    }
    case TCM_DELETEITEM:
        if (!valid(index)) {
            return FALSE;
        }
        bar->removeTab(index);
        m_params.erase(m_params.begin() + index);
        // When the current tab is removed the bar picks another, so the index is read back. The
        // parent gets no notification.
        m_current = bar->currentIndex();
        return TRUE;
    case TCM_DELETEALLITEMS:
        while (bar->count() > 0) {
            bar->removeTab(0);
        }
        m_params.clear();
        m_current = -1;
        return TRUE;
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_GETCURSEL:
        return bar->currentIndex();
    case TCM_SETCURSEL: {
        int old = bar->currentIndex();
        if (!valid(index)) {
            // The same value as the old selection of a bar without tabs.
            return -1;
        }
        bar->setCurrentIndex(index);
        m_current = index;
        return old;
    }
    case TCM_ADJUSTRECT: {
        // wParam FALSE: from the control's rectangle to its display area; TRUE: the reverse.
        auto* r = reinterpret_cast<RECT*>(lParam);
        // With tabs 24 high, the rectangle 0, 0, 200, 150 becomes 4, 28, 196, 146 (left, top,
        // right, bottom), and the reverse call restores it.
        int top = bar->sizeHint().height();
        int sign = wParam ? -1 : 1;
        r->left += sign * 4;
        r->right -= sign * 4;
        r->top += sign * (top + 4);
        r->bottom -= sign * 4;
        return 0;
    }
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

} // namespace orvia::mfc
