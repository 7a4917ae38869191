// Owner drawing inside the MFC layer's controls (owner_draw.cpp).
#pragma once

#include "platform/mfc/owner_draw.h"

#include <QComboBox>
#include <QImage>
#include <QStyledItemDelegate>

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
// WM_MEASUREITEM: the item's height, `height` unless the parent changes it.
int measureItem(HWND control, UINT type, int item, ULONG_PTR data, int height, int width);

// Items of an owner-drawn list (a list box or a combo box's drop-down list).
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(HWND hwnd, UINT type, bool variable, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int fixedHeight(const QStyleOptionViewItem& option) const;
    HWND m_hwnd;
    UINT m_type;
    bool m_variable;
    mutable int m_fixedHeight{-1};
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
