/*
 * Converts tab stops from dialog template units to pixels and paints list items with them.
 * tabStopsOf checks a request and fills a TabStops through unitsToPixels; applyTabStops later
 * copies that into a QTextOption, as either explicit positions or one repeating distance.
 * FixedHeightDelegate::paint uses the stored stops only while its owner window has
 * LBS_USETABSTOPS, and otherwise leaves the item to the base delegate.
 */
#include "platform/mfc/tab_stops.h"

#include "platform/mfc/dialog.h"
#include "platform/mfc/owner_draw_impl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace orvia::mfc {

namespace {

constexpr int kDefaultTabUnits = 32;
// WPARAM is unsigned, so a count of -1 arrives as a huge number and fails this limit before units
// is read.
constexpr WPARAM kMostTabStops = 256;

// Horizontal template units in pixels, by the dialog's base units when the control is on one.
qreal unitsToPixels(HWND control, const QWidget* widget, int units) {
    RECT r{0, 0, units, 0};
    if (MapDialogRect(GetParent(control), &r)) {
        return r.right;
    }
    // Without a dialog mapping, four units make one average character: at the default 6 pixels, 32
    // units give 32 * 6 / 4 = 48.
    const int average = widget ? QFontMetrics(widget->font()).averageCharWidth() : 6;
    return qreal(units) * average / 4;
}

} // namespace

bool tabStopsOf(HWND control, const QWidget* widget, WPARAM count, const int* units,
                TabStops& stops) {
    if ((count > 0 && !units) || count > kMostTabStops) {
        return false;
    }
    // Filled aside, so a refused request leaves the caller's stops as they were.
    TabStops out;
    if (count <= 1) {
        const int every = count == 1 ? units[0] : kDefaultTabUnits;
        if (every <= 0) {
            return false;
        }
        out.distance = unitsToPixels(control, widget, every);
    } else {
        for (WPARAM i = 0; i < count; ++i) {
            // Zero passes here, but not as the single repeating distance above.
            if (units[i] < 0) {
                return false;
            }
            out.positions.push_back(unitsToPixels(control, widget, units[i]));
        }
    }
    stops = out;
    return true;
}

void FixedHeightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (!tabOwner || !(GetWindowLongPtr(tabOwner, GWL_STYLE) & LBS_USETABSTOPS)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The item without its text, then the text with the list's tab stops.
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QString text = item.text;
    // The style would otherwise draw the text too, under the tabbed copy painted below.
    item.text.clear();
    const QWidget* view = item.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
    QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
    layout.setWrapMode(QTextOption::NoWrap);
    applyTabStops(layout, tabs);
    // The view's painter is shared between items, so font and pen must not leak into the next one.
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(
        item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
        item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRectF(area), text, layout);
    painter->restore();
}

void applyTabStops(QTextOption& option, const TabStops& stops) {
    // Explicit positions win over the distance; with neither, the option keeps its own tab
    // setting.
    if (!stops.positions.isEmpty()) {
        option.setTabArray(stops.positions);
    } else if (stops.distance > 0) {
        option.setTabStopDistance(stops.distance);
    }
}

} // namespace orvia::mfc
