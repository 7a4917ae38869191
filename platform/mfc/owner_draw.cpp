// The Qt side of owner-drawn controls: the widget shows what the parent drew on WM_DRAWITEM.
// Buttons and statics draw into their window picture (their own DC); list and combo box items
// each draw into a memory DC whose origin puts rcItem where the item lies.
#include "platform/mfc/owner_draw_impl.h"

#include "platform/base/locale.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/paint.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QStylePainter>

namespace orvia::mfc {

namespace {

RECT toRect(const QRect& r) {
    // QRect's right() and bottom() name the last pixel inside, while RECT's name the first one
    // outside, hence the + 1. QRect(10, 5, 20, 8) has right 29 and bottom 12 and becomes {10, 5,
    // 30, 13}.
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

UINT controlIdOf(HWND hwnd) {
    return UINT(GetDlgCtrlID(hwnd));
}

LRESULT sendToParent(HWND control, UINT msg, LPARAM data) {
    HWND parent = GetParent(control);
    // Without a parent the answer is 0: a comparison then reads as equal, and a measure record
    // keeps the sizes it was filled with.
    return parent ? SendMessage(parent, msg, WPARAM(controlIdOf(control)), data) : 0;
}

UINT buttonState(QWidget* w) {
    UINT state = 0;
    // The cast gives null for a widget that is not a button, so the pressed and default bits just
    // stay clear.
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isDown()) {
        state |= ODS_SELECTED;
    }
    if (auto* p = qobject_cast<QPushButton*>(w); p && p->isDefault()) {
        state |= ODS_DEFAULT;
    }
    if (w->hasFocus()) {
        state |= ODS_FOCUS;
    }
    if (!w->isEnabled()) {
        state |= ODS_DISABLED;
    }
    return state;
}

// Paints a button or static from its window picture after the parent drew into it.
class OwnerDrawnPaint : public QObject {
public:
    OwnerDrawnPaint(HWND hwnd, UINT type, QObject* parent)
        : QObject(parent), m_hwnd(hwnd), m_type(type) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint || !IsWindow(m_hwnd)) {
            // Other events pass through, and once the window is gone the widget paints itself
            // again.
            return false;
        }
        auto* w = static_cast<QWidget*>(watched);
        UINT state = m_type == ODT_BUTTON ? buttonState(w) : (w->isEnabled() ? 0 : ODS_DISABLED);
        // The XOR keeps only the bits that differ from the last paint. Going from ODS_FOCUS (0x10)
        // to focused and pressed (0x11) leaves 0x01, so the action is ODA_SELECT. A press wins
        // when focus changed too, and a repaint with no change asks for the whole control.
        UINT changed = state ^ m_lastState;
        // A press or a focus change alone redraws for that change; anything else entirely.
        UINT action = !m_drawn || (changed & ~(ODS_SELECTED | ODS_FOCUS)) ? ODA_DRAWENTIRE
                      : changed & ODS_SELECTED                            ? ODA_SELECT
                      : changed & ODS_FOCUS                               ? ODA_FOCUS
                                                                          : ODA_DRAWENTIRE;
        m_drawn = true;
        m_lastState = state;
        {
            // Drawing into the window picture would otherwise make the widget ask for another
            // paint, and each paint would cause the next.
            PaintingScope scope(m_hwnd);
            HDC dc = GetDC(m_hwnd);
            DRAWITEMSTRUCT dis{m_type, controlIdOf(m_hwnd), 0, action, state, m_hwnd, dc, {}, 0};
            GetClientRect(m_hwnd, &dis.rcItem);
            sendToParent(m_hwnd, WM_DRAWITEM, reinterpret_cast<LPARAM>(&dis));
            ReleaseDC(m_hwnd, dc);
        }
        if (const QImage* picture = orvia::gdi::windowPicture(m_hwnd)) {
            QPainter p(w);
            p.drawImage(0, 0, *picture);
        }
        return true; // the toolkit's own look is not drawn
    }

private:
    HWND m_hwnd;
    UINT m_type;
    UINT m_lastState{0};
    bool m_drawn{false};
};

} // namespace

void installOwnerDrawnPaint(HWND hwnd, QWidget* widget, UINT type) {
    // The widget is the filter's parent, so the filter is deleted along with it.
    widget->installEventFilter(new OwnerDrawnPaint(hwnd, type, widget));
}

namespace {

// Sends WM_DRAWITEM to `receiver` with a memory DC whose origin puts dis.rcItem (= `rect`)
// where the item lies; the picture of `rect` as drawn.
QImage drawIntoImage(HWND receiver, DRAWITEMSTRUCT dis, const QRect& rect) {
    // A bitmap needs at least one pixel each way, so an empty rectangle gives a 1 x 1 picture.
    int w = std::max(1, rect.width()), h = std::max(1, rect.height());
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all{0, 0, w, h};
    // The background is filled while the origin is still at 0,0. After the shift below, the same
    // rectangle would miss the bitmap for an item further down the list.
    FillRect(mem, &all, GetSysColorBrush(COLOR_WINDOW));
    // The owner draws at the item's place in the list, and the shift brings that to the bitmap's
    // corner. For an item at y 40 and 20 high, the origin is -40, so y 40 lands on row 0 and y 59
    // on row 19.
    SetViewportOrgEx(mem, -rect.left(), -rect.top(), nullptr);
    dis.hDC = mem;
    dis.rcItem = toRect(rect);
    if (receiver) {
        SendMessage(receiver, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
    }
    // The bitmap leaves the DC before it is read and deleted, since GDI does not delete a bitmap
    // that is still selected.
    SelectObject(mem, old);
    DeleteDC(mem);
    QImage image = orvia::gdi::imageOfBitmap(bitmap);
    DeleteObject(bitmap);
    return image;
}

// The menu whose WM_MEASUREITEM is being answered on this thread, null outside measureMenuItem.
// The measure record has no field for the menu, so a handler can learn it only here.
thread_local HMENU t_measuredMenu = nullptr;

} // namespace

QImage drawItemImage(HWND control, UINT type, int item, UINT state, const QRect& rect,
                     ULONG_PTR data) {
    // An item of -1 turns into 0xFFFFFFFF, the id of an empty list. The DC and the rectangle are
    // left blank for drawIntoImage to fill.
    DRAWITEMSTRUCT dis{
        type, controlIdOf(control), UINT(item), ODA_DRAWENTIRE, state, control, nullptr, {}, data};
    return drawIntoImage(GetParent(control), dis, rect);
}

QImage drawMenuItemImage(HWND owner, HMENU menu, UINT id, UINT action, UINT state, QSize size,
                         ULONG_PTR data) {
    // A menu item's hwndItem is its menu, as Windows programs expect.
    DRAWITEMSTRUCT dis{ODT_MENU, 0,  id,  action, state, reinterpret_cast<HWND>(menu),
                       nullptr,  {}, data};
    return drawIntoImage(owner, dis, QRect(QPoint(0, 0), size));
}

QSize measureMenuItem(HWND owner, HMENU menu, UINT id, ULONG_PTR data, QSize fallback) {
    // The record starts out with the fallback size, so an owner that does not answer leaves it in
    // place.
    MEASUREITEMSTRUCT mis{
        ODT_MENU, 0, id, UINT(std::max(0, fallback.width())), UINT(std::max(1, fallback.height())),
        data};
    // Saved and put back, so that a handler which measures another menu's item meanwhile finds its
    // own menu again afterwards.
    HMENU saved = t_measuredMenu;
    t_measuredMenu = menu;
    if (owner) {
        SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    }
    t_measuredMenu = saved;
    // Both sides are held to 1..4096. The fields are unsigned, so an owner that stores -1 ends up
    // with 4096.
    return {int(std::min<UINT>(std::max<UINT>(mis.itemWidth, 1), 4096)),
            int(std::min<UINT>(std::max<UINT>(mis.itemHeight, 1), 4096))};
}

HMENU menuBeingMeasured() {
    return t_measuredMenu;
}

int measureItem(HWND control, UINT type, int item, ULONG_PTR data, int height, int width) {
    MEASUREITEMSTRUCT mis{
        type, controlIdOf(control), UINT(item), UINT(std::max(0, width)), UINT(std::max(1, height)),
        data};
    sendToParent(control, WM_MEASUREITEM, reinterpret_cast<LPARAM>(&mis));
    return int(std::min<UINT>(std::max<UINT>(mis.itemHeight, 1), 255 * 16));
}

int compareNewItem(HWND control, UINT type, ULONG_PTR data, int item, ULONG_PTR itemData) {
    // The new item is item 1 and the existing one item 2, so a negative answer means that the new
    // item goes before it.
    COMPAREITEMSTRUCT cis{type, controlIdOf(control), control,  UINT(-1),
                          data, UINT(item),           itemData, LOCALE_USER_DEFAULT};
    return int(sendToParent(control, WM_COMPAREITEM, reinterpret_cast<LPARAM>(&cis)));
}

void deleteItem(HWND control, UINT type, int item, ULONG_PTR data) {
    DELETEITEMSTRUCT dis{type, controlIdOf(control), UINT(item), control, data};
    sendToParent(control, WM_DELETEITEM, reinterpret_cast<LPARAM>(&dis));
}

int comparedPosition(HWND control, UINT type, int count, ULONG_PTR data,
                     const std::function<ULONG_PTR(int)>& dataOf) {
    // A binary search over a list the parent keeps in its order.
    int low = 0, high = count;
    // The new item goes after all items below `low` and before those from `high` on. An equal
    // answer moves `low` up, so duplicates keep their order of arrival. For 20 into 10, 20, 20,
    // 30, position 2 is equal (low 3), position 3 sorts after (high 3), and the result is 3. An
    // empty list gives 0 without asking the parent.
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (compareNewItem(control, type, data, middle, dataOf(middle)) < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

OwnerDrawDelegate::OwnerDrawDelegate(HWND hwnd, UINT type, bool variable, QObject* parent)
    : QStyledItemDelegate(parent), m_hwnd(hwnd), m_type(type), m_variable(variable) {}

void OwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    UINT state = 0;
    if (option.state & QStyle::State_Selected) {
        state |= ODS_SELECTED;
    }
    if (option.state & QStyle::State_HasFocus) {
        state |= ODS_FOCUS;
    }
    if (!(option.state & QStyle::State_Enabled)) {
        state |= ODS_DISABLED;
    }
    // An item without stored data reads as 0.
    ULONG_PTR data = ULONG_PTR(index.data(kItemDataRole).toULongLong());
    painter->drawImage(option.rect.topLeft(),
                       drawItemImage(m_hwnd, m_type, index.row(), state, option.rect, data));
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // A variable list reads the height stored with each item, and an item without one reads 0,
    // which becomes 1 below.
    int height = m_variable ? index.data(kItemHeightRole).toInt()
                            : fixedHeight(option.fontMetrics.height(), option.rect.width());
    return {std::max(1, option.rect.width()), std::max(1, height)};
}

int OwnerDrawDelegate::fixedHeight(int fontHeight, int width) const {
    // Negative means not known yet. A height given through setFixedHeight beforehand keeps the
    // parent from being asked.
    if (m_fixedHeight < 0) {
        // Asked once, for item 0, as the list sizes all its items alike.
        m_fixedHeight = measureItem(m_hwnd, m_type, 0, 0, fontHeight, width);
    }
    return m_fixedHeight;
}

OwnerDrawCombo::OwnerDrawCombo(HWND hwnd, QWidget* parent) : QComboBox(parent), m_hwnd(hwnd) {}

void OwnerDrawCombo::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are emptied so that the style draws only the frame and the arrow; the field's
    // content comes from the parent.
    option.currentText.clear();
    option.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, option);
    QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // With nothing selected this is -1, so the parent gets the item id 0xFFFFFFFF and item data 0.
    int current = currentIndex();
    UINT state = ODS_COMBOBOXEDIT | (hasFocus() ? ODS_SELECTED | ODS_FOCUS : 0) |
                 (isEnabled() ? 0 : ODS_DISABLED);
    ULONG_PTR data = current >= 0 ? ULONG_PTR(itemData(current, kItemDataRole).toULongLong()) : 0;
    p.drawImage(field.topLeft(), drawItemImage(m_hwnd, ODT_COMBOBOX, current, state, field, data));
}

} // namespace orvia::mfc
