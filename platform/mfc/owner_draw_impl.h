// Owner drawing inside the MFC layer's controls (owner_draw.cpp).
#pragma once

#include "platform/mfc/owner_draw.h"
#include "platform/mfc/tab_stops.h"

#include <QComboBox>
#include <QImage>
#include <QStyledItemDelegate>
#include <algorithm>
#include <functional>

namespace orvia::mfc {

// Item data and the measured height beside each list or combo box item.
inline constexpr int kItemDataRole = Qt::UserRole + 1;
inline constexpr int kItemHeightRole = Qt::UserRole + 2;

// A button or static whose parent draws it: each paint sends WM_DRAWITEM with the control's
// own DC and shows what was drawn.
void installOwnerDrawnPaint(HWND hwnd, QWidget* widget, UINT type);
// WM_DRAWITEM for one item (ODA_DRAWENTIRE), drawn into a memory DC: the picture of `rect`.
QImage drawItemImage(HWND control, UINT type, int item, UINT state, const QRect& rect,
                     ULONG_PTR data);
// A menu item of `menu` drawn by `owner` into a picture of `size` (ODT_MENU; hwndItem is the
// menu handle, as on Windows).
QImage drawMenuItemImage(HWND owner, HMENU menu, UINT id, UINT action, UINT state, QSize size,
                         ULONG_PTR data);
// WM_MEASUREITEM for a menu item: its size, `fallback` unless the owner sets it.
QSize measureMenuItem(HWND owner, HMENU menu, UINT id, ULONG_PTR data, QSize fallback);
// WM_MEASUREITEM: the item's height, `height` unless the parent changes it.
int measureItem(HWND control, UINT type, int item, ULONG_PTR data, int height, int width);
// WM_COMPAREITEM: the parent's order of a new item (id -1) against item `item`.
int compareNewItem(HWND control, UINT type, ULONG_PTR data, int item, ULONG_PTR itemData);
// WM_DELETEITEM for an item that is about to go.
void deleteItem(HWND control, UINT type, int item, ULONG_PTR data);
// The position in a sorted owner-drawn list without strings where a new item with `data`
// goes, by the parent's WM_COMPAREITEM answers: after the items it does not sort before.
int comparedPosition(HWND control, UINT type, int count, ULONG_PTR data,
                     const std::function<ULONG_PTR(int)>& dataOf);

// Items of an owner-drawn list (a list box or a combo box's drop-down list).
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(HWND hwnd, UINT type, bool variable, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The height of every item of a fixed-height list: asked of the parent once, or set.
    int fixedHeight(int fontHeight, int width) const;
    void setFixedHeight(int height) { m_fixedHeight = height; }

private:
    HWND m_hwnd;
    UINT m_type;
    bool m_variable;
    mutable int m_fixedHeight{-1};
};

// Items of a list that is not owner-drawn, given one height by LB_SETITEMHEIGHT/CB_SETITEMHEIGHT
// (a negative height keeps the text's own), and the tab stops of a list box whose style asks
// for them (LBS_USETABSTOPS on `tabOwner`).
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent)
        : QStyledItemDelegate(parent), height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        return {natural.width(), height < 0 ? natural.height() : std::max(1, height)};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    int height;
    HWND tabOwner{};
    TabStops tabs;
};

// A drop-down list combo whose selection field the parent draws (ODS_COMBOBOXEDIT).
class OwnerDrawCombo : public QComboBox {
public:
    OwnerDrawCombo(HWND hwnd, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HWND m_hwnd;
};

} // namespace orvia::mfc
