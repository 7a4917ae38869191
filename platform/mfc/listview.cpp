// The SysListView32 class in report view: columns, items with sub-item texts, item data and
// states (selection, focus and, with LVS_EX_CHECKBOXES, the check box as state image). Every change
// of an item's state, by the user or by a message, is told to the parent with LVN_ITEMCHANGED, as
// the Windows control does.
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/owner_draw_impl.h"

#include "platform/gdi/qt_bridge.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/listview_columns.h"

#include <QCursor>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace orvia::mfc {

namespace {
// Backs a report list with a QTreeWidget whose top-level items are the rows and whose columns are
// the sub-items; column 0 also carries the item data under kDataRole and the check box. Messages
// arrive in handle(), toolkit signals in the constructor's lambdas, and both rely on stateOf() to
// read a row's present state. m_states keeps the last known state of each shown row, and
// reportSelectionChanges() sends LVN_ITEMCHANGED where the two differ. Appended rows wait in
// m_pendingRows until flushPendingRows() hands them to the tree in one batch, so code that looks
// up tree rows must run after that flush.
constexpr int kDataRole = Qt::UserRole + 1;

// A report list that tells its owner when the user starts dragging rows (the toolkit's drag
// start), and leaves the drag itself to the owner, as the Windows control does.
class Report : public QTreeWidget {
public:
    explicit Report(QWidget* parent) : QTreeWidget(parent) {}
    std::function<void(int row, QPoint at)> dragStarted;

protected:
    // The base implementation is not called, so the toolkit starts no drag of its own. The row
    // reported is the current one, even when several are selected, and the point is in viewport
    // coordinates.
    void startDrag(Qt::DropActions) override {
        const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
        const QModelIndex index = currentIndex();
        if (dragStarted && index.isValid())
            dragStarted(index.row(), at);
    }
};

// A report list whose owner draws each whole row (LVS_OWNERDRAWFIXED): one WM_DRAWITEM per
// row with the row's rectangle across every column, as the Windows control sends it.
class OwnerDrawnReport : public Report {
public:
    OwnerDrawnReport(HWND hwnd, QWidget* parent) : Report(parent), m_hwnd(hwnd) {}

protected:
    // The base implementation is not called, so neither cells nor selection are painted by the
    // toolkit: the returned image is the whole row.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        const int row = index.row();
        // The left edge follows the horizontal scrolling. With columns of 100 and 50 pixels
        // scrolled by 30, the rectangle starts at -30 and is 150 wide.
        const QRect rect(-header()->offset(), option.rect.top(), header()->length(),
                         option.rect.height());
        UINT state = 0;
        if (selectionModel()->isRowSelected(row, index.parent()))
            state |= ODS_SELECTED;
        // The current row counts as focused only while the list itself has the keyboard focus.
        if (currentIndex().isValid() && currentIndex().row() == row && hasFocus())
            state |= ODS_FOCUS;
        const ULONG_PTR data = ULONG_PTR(topLevelItem(row)->data(0, kDataRole).toLongLong());
        painter->drawImage(rect.topLeft(),
                           drawItemImage(m_hwnd, ODT_LISTVIEW, row, state, rect, data));
    }

private:
    HWND m_hwnd;
};

// A free function because the constructor calls it while the Control base is still being
// initialised. Both results derive from Report, which the constructor's cast to Report depends on.
Report* makeReport(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs) {
    if (cs.style & LVS_OWNERDRAWFIXED)
        return new OwnerDrawnReport(hwnd, parent);
    return new Report(parent);
}

} // namespace

// Drawn over a key colour that then becomes transparent.
QImage imageListPicture(HIMAGELIST list, int index) {
    int cx = 0, cy = 0;
    // An index outside the list, such as -1 for no image, gives a null picture, which setImage()
    // turns into an empty icon.
    if (index < 0 || index >= ImageList_GetImageCount(list) ||
        !ImageList_GetIconSize(list, &cx, &cy)) {
        return {};
    }
    // A pixel of the picture that has exactly this colour becomes transparent as well, so the key
    // must be one that icons hardly use.
    constexpr COLORREF kKey = RGB(255, 0, 254);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH key = CreateSolidBrush(kKey);
    RECT all{0, 0, cx, cy};
    FillRect(dc, &all, key);
    DeleteObject(key);
    // ILD_TRANSPARENT leaves the masked pixels untouched, so they keep the key colour from the
    // fill.
    ImageList_Draw(list, index, dc, 0, 0, ILD_TRANSPARENT);
    // The bitmap must be out of the device context before it is read and deleted, and the context
    // needs its first bitmap back before it is deleted itself.
    SelectObject(dc, old);
    DeleteDC(dc);
    QImage out = orvia::gdi::imageOfBitmap(bitmap).convertToFormat(QImage::Format_ARGB32);
    DeleteObject(bitmap);
    const QRgb transparent = qRgb(255, 0, 254);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // The mask drops the alpha byte, so a key pixel is found whatever alpha the conversion
            // gave it.
            if ((out.pixel(x, y) & 0xFFFFFF) == (transparent & 0xFFFFFF)) {
                out.setPixel(x, y, 0);
            }
        }
    }
    return out;
}

ListViewControl::ListViewControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, makeReport(hwnd, parent, cs)) {
    auto* tree = static_cast<QTreeWidget*>(widget());
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    // A new QTreeWidget has one column; with zero, the first LVM_INSERTCOLUMN really creates
    // column 0.
    tree->setColumnCount(0);
    tree->setSelectionMode(cs.style & LVS_SINGLESEL ? QAbstractItemView::SingleSelection
                                                    : QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A stretched last section would change its width with the window, and the widths set and read
    // by messages would no longer agree.
    tree->header()->setStretchLastSection(false);
    prepareHeader(*tree->header());
    tree->header()->setSectionsClickable(!(cs.style & LVS_NOSORTHEADER));
    if ((cs.style & LVS_TYPEMASK) != LVS_REPORT || (cs.style & LVS_NOCOLUMNHEADER)) {
        tree->setHeaderHidden(true);
    }
    reportContextMenus(tree);
    // The signal does not say which rows changed, so the handler compares all rows with m_states.
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, context(),
                     [this] { reportSelectionChanges(); });
    // The user's tick or untick of a row's box.
    QObject::connect(tree, &QTreeWidget::itemChanged, context(), [this] {
        // itemChanged also fires for texts, icons and item data. Those leave stateOf() unchanged,
        // so the comparison finds nothing to tell; without check boxes the walk through the rows
        // is spared.
        if (m_checkBoxes && !m_programmatic)
            reportSelectionChanges();
    });
    auto activate = [this](QTreeWidgetItem* item, int column, UINT code) {
        NMITEMACTIVATE nm{};
        nm.iItem = static_cast<QTreeWidget*>(widget())->indexOfTopLevelItem(item);
        nm.iSubItem = column;
        // hdr is the first member of the structure, so the receiver can cast the header's address
        // back to the full NMITEMACTIVATE.
        notify(nm.hdr, code);
    };
    QObject::connect(tree, &QTreeWidget::itemClicked, context(),
                     [activate](QTreeWidgetItem* i, int c) { activate(i, c, NM_CLICK); });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, context(),
                     [activate](QTreeWidgetItem* i, int c) { activate(i, c, NM_DBLCLK); });
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, context(), [this](int column) {
        NMLISTVIEW nm{};
        // A header click belongs to no row, hence -1; iSubItem names the column.
        nm.iItem = -1;
        nm.iSubItem = column;
        notify(nm.hdr, LVN_COLUMNCLICK);
    });
    // The view calls startDrag() only when dragging is enabled; DragOnly keeps it from accepting
    // drops.
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    static_cast<Report*>(tree)->dragStarted = [this](int row, QPoint at) {
        NMLISTVIEW nm{};
        nm.iItem = row;
        nm.ptAction = POINT{at.x(), at.y()};
        notify(nm.hdr, LVN_BEGINDRAG);
    };
}

// Reads the state from the tree rather than from m_states. State image 1 is an empty box and 2 a
// ticked one, stored from bit 12 up: a selected, ticked row without the focus gives 0x0002 |
// 0x2000 = 0x2002. An index without a row gives 0.
UINT ListViewControl::stateOf(int index) const {
    auto* tree = static_cast<QTreeWidget*>(widget());
    QTreeWidgetItem* item = tree->topLevelItem(index);
    if (!item) {
        return 0;
    }
    UINT check = 0;
    if (m_checkBoxes)
        check = INDEXTOSTATEIMAGEMASK(item->checkState(0) == Qt::Checked ? 2 : 1);
    return (item->isSelected() ? LVIS_SELECTED : 0) |
           (tree->currentItem() == item ? LVIS_FOCUSED : 0) | check;
}

// The flag alone draws no box: the toolkit shows one only when the check state role holds a value,
// so both are set or cleared together. A tick already present is kept; switching the boxes off
// discards it.
void ListViewControl::prepareRow(QTreeWidgetItem* row) const {
    if (m_checkBoxes) {
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        if (row->data(0, Qt::CheckStateRole).isNull())
            row->setCheckState(0, Qt::Unchecked);
    } else {
        row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
        row->setData(0, Qt::CheckStateRole, QVariant());
    }
}

void ListViewControl::setCheckBoxes(bool on) {
    if (on == m_checkBoxes)
        return;
    auto* tree = static_cast<QTreeWidget*>(widget());
    // Must be set before the loop, because prepareRow() and stateOf() both read it.
    m_checkBoxes = on;
    Programmatic guard(this);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        prepareRow(tree->topLevelItem(i));
        if (std::size_t(i) < m_states.size())
            m_states[std::size_t(i)] = stateOf(i); // a new box is no change of the user's
    }
}

// Finds changes by comparison, so it may be called at any time and tells nothing twice.
// Notifications go out in row order: when a single selection moves from row 5 to row 2, the gain
// of row 2 is told before the loss of row 5.
void ListViewControl::reportSelectionChanges() {
    auto* tree = static_cast<QTreeWidget*>(widget());
    int n = tree->topLevelItemCount();
    // Rows without a record start from 0, so whatever state they have counts as a change.
    m_states.resize(std::size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        UINT now = stateOf(i);
        UINT before = m_states[std::size_t(i)];
        if (now == before) {
            continue;
        }
        // Recorded before the parent is told: a handler that changes states in turn re-enters this
        // method and must not find this change still open.
        m_states[std::size_t(i)] = now;
        // A change made while the control is not ready is recorded but not told, and it is not
        // made up for later.
        if (!ready()) {
            continue;
        }
        NMLISTVIEW nm{};
        nm.iItem = i;
        // Both fields hold the full states, not just the changed bits; the receiver compares them
        // to see what changed.
        nm.uNewState = now;
        nm.uOldState = before;
        nm.uChanged = LVIF_STATE;
        nm.lParam = tree->topLevelItem(i)->data(0, kDataRole).toLongLong();
        notify(nm.hdr, LVN_ITEMCHANGED);
    }
}

// The picture is rendered here from the image list set at this moment, so the list has to be set
// before the rows get their images. An invalid index removes the icon.
void ListViewControl::setImage(QTreeWidgetItem* row, int column, int image) {
    const QImage picture = imageListPicture(m_smallImages, image);
    row->setIcon(column, picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
}

ListViewControl::~ListViewControl() {
    // Rows still waiting have no tree that would delete them. Those already flushed belong to the
    // tree and are no longer in this list.
    qDeleteAll(m_pendingRows);
}

// Hands all waiting rows to the tree at once, which costs one model change instead of one for each
// row. With 3 rows shown and 2 waiting, first is 3 and m_states grows from 3 to 5 entries.
void ListViewControl::flushPendingRows() {
    if (m_pendingRows.isEmpty())
        return;
    auto* tree = static_cast<QTreeWidget*>(widget());
    const int first = tree->topLevelItemCount();
    {
        Programmatic guard(this);
        // The exchange empties the member before the tree takes the rows, so no row has two owners
        // and a nested call finds nothing left to flush.
        tree->addTopLevelItems(std::exchange(m_pendingRows, {}));
    }
    m_states.resize(std::size_t(first));
    // The new rows' states are recorded as already known, so their arrival is not told as a
    // change.
    for (int i = first; i < tree->topLevelItemCount(); ++i)
        m_states.push_back(stateOf(i));
}

LRESULT ListViewControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* tree = static_cast<QTreeWidget*>(widget());
    // Assumed for every case below; the default branch passes the flag on to the base class.
    handled = true;
    // Taken before any flush, because the tests below need the border between shown and waiting
    // rows. With 10 shown and 3 waiting, an insert at 13 or more is an append, while one at 12
    // flushes first and goes into the tree.
    const int shown = tree->topLevelItemCount();
    int index = static_cast<int>(wParam);
    // Appending a row and setting the texts of a row not yet shown keep the rows waiting; every
    // other message sees the list whole.
    const bool appending =
        msg == LVM_INSERTITEM && lParam &&
        reinterpret_cast<const LVITEM*>(lParam)->iItem >= shown + int(m_pendingRows.size());
    const bool pendingText =
        msg == LVM_SETITEMTEXT && index >= shown && index < shown + int(m_pendingRows.size());
    if (!appending && !pendingText)
        flushPendingRows();
    // Waiting rows count too. After a flush there are none, so for all messages but the two
    // exceptions a valid index is a row of the tree.
    int count = tree->topLevelItemCount() + int(m_pendingRows.size());
    auto valid = [&](int i) { return i >= 0 && i < count; };
    // Takes the present states as the known ones without telling the parent. Needed when rows
    // change places, since m_states is matched by position.
    auto syncStates = [&] {
        m_states.resize(std::size_t(tree->topLevelItemCount()));
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            m_states[std::size_t(i)] = stateOf(i);
        }
    };
    switch (msg) {
    case LVM_INSERTCOLUMN: {
        const auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
        if (!col)
            return -1;
        int columns = tree->columnCount();
        int at = std::clamp(index, 0, columns);
        // The shown order is read before the column count changes, then put back by showInOrder()
        // once the new column exists.
        const std::vector<int> order = orderWithColumnInserted(shownOrder(*tree->header()), at);
        QStringList labels;
        for (int c = 0; c < columns; ++c) {
            labels << tree->headerItem()->text(c);
        }
        labels.insert(at, (col->mask & LVCF_TEXT) ? qs(col->pszText) : QString());
        tree->setColumnCount(columns + 1);
        tree->setHeaderLabels(labels);
        showInOrder(*tree->header(), order);
        if (col->mask & LVCF_WIDTH) {
            tree->setColumnWidth(at, col->cx);
        }
        if (col->mask & LVCF_FMT) {
            tree->headerItem()->setTextAlignment(at, col->fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                                                     : col->fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                                 : Qt::AlignLeft);
        }
        return at;
    }
    case LVM_DELETECOLUMN: {
        const int columns = tree->columnCount();
        if (index < 0 || index >= columns) {
            return FALSE;
        }
        // Every later column (title, width, cells) moves one place to the left; the others stay
        // where they are shown.
        const std::vector<int> order = orderWithColumnDeleted(shownOrder(*tree->header()), index);
        QTreeWidgetItem* header = tree->headerItem();
        // setColumnCount() can only drop columns at the end, so the contents move left first.
        // Deleting column 1 of A, B, C, D copies C to 1 and D to 2, and then the last column goes.
        for (int c = index; c + 1 < columns; ++c) {
            header->setText(c, header->text(c + 1));
            header->setTextAlignment(c, Qt::Alignment(header->textAlignment(c + 1)));
            tree->setColumnWidth(c, tree->columnWidth(c + 1));
        }
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* row = tree->topLevelItem(i);
            for (int c = index; c + 1 < columns; ++c) {
                row->setText(c, row->text(c + 1));
            }
        }
        tree->setColumnCount(columns - 1);
        showInOrder(*tree->header(), order);
        return TRUE;
    }
    case LVM_GETCOLUMN: {
        auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
        if (!col || index < 0 || index >= tree->columnCount()) {
            return FALSE;
        }
        if (col->mask & LVCF_WIDTH) {
            col->cx = tree->columnWidth(index);
        }
        if (col->mask & LVCF_FMT) {
            // Alignment is kept as toolkit flags; anything neither right nor centred is reported
            // as left.
            const int align = tree->headerItem()->textAlignment(index);
            col->fmt = align & Qt::AlignRight     ? LVCFMT_RIGHT
                       : align & Qt::AlignHCenter ? LVCFMT_CENTER
                                                  : LVCFMT_LEFT;
        }
        if (col->mask & LVCF_TEXT) {
            // A negative cchTextMax would turn into a huge size when cast, so it is raised to 0.
            copyOut(tree->headerItem()->text(index), col->pszText,
                    std::size_t(std::max(col->cchTextMax, 0)));
        }
        return TRUE;
    }
    case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare) {
            return FALSE;
        }
        const LPARAM sortParam = LPARAM(wParam);
        Programmatic guard(this);
        // The rows are sorted outside the tree and returned in one step, sparing a model update
        // for each move. Until addChildren() the rows have no owner but this list.
        QList<QTreeWidgetItem*> rows = tree->invisibleRootItem()->takeChildren();
        // The callback receives the two rows' item data, not their indexes or texts, and must
        // order them consistently. Rows it calls equal keep their relative order.
        std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            return compare(LPARAM(a->data(0, kDataRole).toLongLong()),
                           LPARAM(b->data(0, kDataRole).toLongLong()), sortParam) < 0;
        });
        tree->invisibleRootItem()->addChildren(rows);
        // Each position may now hold another row; old entries would be compared with the wrong
        // rows and told as changes.
        syncStates();
        return TRUE;
    }
    case LVM_SETCOLUMNWIDTH:
        tree->setColumnWidth(index, int(static_cast<short>(LOWORD(DWORD_PTR(lParam)))));
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        return tree->columnWidth(index);
    case LVM_INSERTITEM: {
        const auto* item = reinterpret_cast<const LVITEM*>(lParam);
        // Any index past the end means append. With 10 rows shown and 3 waiting, 99 becomes 13,
        // which is also the index returned.
        int at = std::clamp(item->iItem, 0, count);
        auto* row = new QTreeWidgetItem;
        if (item->mask & LVIF_TEXT) {
            row->setText(0, qs(item->pszText));
        }
        if (item->mask & LVIF_IMAGE) {
            setImage(row, 0, item->iImage);
        }
        row->setData(0, kDataRole, qlonglong((item->mask & LVIF_PARAM) ? item->lParam : 0));
        // Done while the row is outside the tree, so setting up the box raises no itemChanged
        // signal.
        prepareRow(row);
        // prepareRow() has left the box empty, so only state image 2, the tick, needs work here.
        if (m_checkBoxes && (item->mask & LVIF_STATE) && (item->stateMask & LVIS_STATEIMAGEMASK) &&
            (item->state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)) {
            row->setCheckState(0, Qt::Checked);
        }
        if (appending) {
            m_pendingRows.push_back(row);
            // One timer serves a whole run of appends and fires when control returns to the event
            // loop. If another message has flushed the rows by then, it finds an empty list and
            // does nothing.
            if (!m_flushQueued) {
                m_flushQueued = true;
                QTimer::singleShot(0, context(), [this] {
                    m_flushQueued = false;
                    flushPendingRows();
                });
            }
            return at;
        }
        {
            // Reached only after a flush, so the tree holds all rows and the position refers to
            // the tree itself.
            Programmatic guard(this);
            tree->insertTopLevelItem(at, row);
        }
        // Only the new row's state is new: the others keep theirs, one place further on.
        m_states.resize(std::size_t(count));
        // With 4 rows and an insert at 1, entries 1 to 3 move to 2 to 4, just as the rows do.
        m_states.insert(m_states.begin() + at, stateOf(at));
        return at;
    }
    case LVM_SETITEMTEXT:
    case LVM_GETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!valid(index) || item->iSubItem < 0) {
            return msg == LVM_SETITEMTEXT ? FALSE : 0;
        }
        if (msg == LVM_SETITEMTEXT) {
            if (item->iSubItem >= tree->columnCount()) {
                return FALSE;
            }
            // With 10 rows shown, index 11 is the second waiting row, m_pendingRows[1]. Setting
            // its text there keeps the usual pattern of insert and then set texts from forcing a
            // flush for each row.
            QTreeWidgetItem* row =
                pendingText ? m_pendingRows[index - shown] : tree->topLevelItem(index);
            row->setText(item->iSubItem, qs(item->pszText));
            return TRUE;
        }
        return copyOut(tree->topLevelItem(index)->text(item->iSubItem), item->pszText,
                       std::size_t(std::max(item->cchTextMax, 0)));
    }
    case LVM_GETITEM:
    case LVM_SETITEM: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        // These two messages name the row in the structure, not in wParam.
        if (!valid(item->iItem)) {
            return FALSE;
        }
        QTreeWidgetItem* row = tree->topLevelItem(item->iItem);
        if (msg == LVM_GETITEM) {
            if (item->mask & LVIF_TEXT) {
                copyOut(row->text(item->iSubItem), item->pszText,
                        std::size_t(std::max(item->cchTextMax, 0)));
            }
            if (item->mask & LVIF_PARAM) {
                item->lParam = row->data(0, kDataRole).toLongLong();
            }
            if (item->mask & LVIF_STATE) {
                // Only the bits asked for in stateMask are returned.
                item->state = stateOf(item->iItem) & item->stateMask;
            }
            return TRUE;
        }
        if (item->mask & LVIF_TEXT) {
            row->setText(item->iSubItem, qs(item->pszText));
        }
        if ((item->mask & LVIF_IMAGE) && item->iSubItem >= 0) {
            setImage(row, item->iSubItem, item->iImage);
        }
        if (item->mask & LVIF_PARAM) {
            row->setData(0, kDataRole, qlonglong(item->lParam));
        }
        if (item->mask & LVIF_STATE) {
            // Goes through the window's own message so that state changes and their notifications
            // are handled in one place.
            SendMessage(hwnd(), LVM_SETITEMSTATE, WPARAM(item->iItem), lParam);
        }
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEM*>(lParam);
        for (int i = 0; i < count; ++i) {
            // Index -1 addresses every row.
            if (index != -1 && i != index) {
                continue;
            }
            QTreeWidgetItem* row = tree->topLevelItem(i);
            if (item->stateMask & LVIS_SELECTED) {
                // The toolkit's selection signal can already report this change; the call after
                // the loop then finds it recorded and adds only what is left, such as focus and
                // ticks.
                row->setSelected(item->state & LVIS_SELECTED);
            }
            if ((item->stateMask & LVIS_FOCUSED) && (item->state & LVIS_FOCUSED)) {
                // NoUpdate moves the focus alone; the default command would change the selection
                // with it.
                tree->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
            }
            // Counts only bits present in both state and stateMask. 0x2000 under the mask 0xF000
            // gives 2 and ticks the box, 0x1000 gives 1 and clears it, and 0 leaves it alone.
            const UINT image = (item->state & item->stateMask & LVIS_STATEIMAGEMASK) >> 12;
            if (m_checkBoxes && (image == 1 || image == 2)) {
                // Keeps the itemChanged handler quiet, so the change is reported after the loop.
                Programmatic guard(this);
                row->setCheckState(0, image == 2 ? Qt::Checked : Qt::Unchecked);
            }
        }
        reportSelectionChanges(); // programmatic changes are told too
        return (index == -1 || valid(index)) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
        return valid(index) ? LRESULT(stateOf(index) & UINT(lParam)) : 0;
    case LVM_GETNEXTITEM: {
        UINT flags = UINT(lParam);
        // The search starts behind the given index, so -1 starts at row 0 and a caller passes back
        // each result to go on. With rows 1 and 4 selected, LVNI_SELECTED yields 1, 4 and then -1.
        // If both flags are given, a row must meet both.
        for (int i = index + 1; i < count; ++i) {
            UINT s = stateOf(i);
            if ((!(flags & LVNI_SELECTED) || (s & LVIS_SELECTED)) &&
                (!(flags & LVNI_FOCUSED) || (s & LVIS_FOCUSED))) {
                return i;
            }
        }
        return -1;
    }
    case LVM_GETSELECTEDCOUNT:
        return tree->selectedItems().size();
    case LVM_GETITEMCOUNT:
        return count;
    case LVM_DELETEITEM:
        if (!valid(index)) {
            return FALSE;
        }
        {
            Programmatic guard(this);
            // takeTopLevelItem() passes the row's ownership to the caller, so it is deleted here.
            delete tree->takeTopLevelItem(index);
        }
        // The rows behind the deleted one move up, so their recorded states must move too.
        syncStates();
        return TRUE;
    case LVM_DELETEALLITEMS: {
        Programmatic guard(this);
        tree->clear();
    }
        // Without this, rows added later would be compared with the states of deleted ones.
        m_states.clear();
        return TRUE;
    case LVM_GETITEMRECT: {
        // The item's whole row in the list's client coordinates (the header included above).
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!valid(index) || rect == nullptr) {
            return FALSE;
        }
        // visualItemRect() counts from the viewport, so its position is added. QRect's right and
        // bottom are the last pixels inside, while RECT's lie one past them: under a header of 24
        // pixels, a first row 20 high gives top 24 and bottom 44.
        const QRect r =
            tree->visualItemRect(tree->topLevelItem(index)).translated(tree->viewport()->pos());
        *rect = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        return TRUE;
    }
    case LVM_ENSUREVISIBLE:
        if (valid(index)) {
            tree->scrollToItem(tree->topLevelItem(index));
        }
        return valid(index);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD ex = 0;
        const DWORD old = changeExtendedStyles(hwnd(), wParam, lParam, &ex);
        // Every feature is set from ex each time, so a style that is removed also switches its
        // feature off.
        allowHeaderDrags(*tree->header(), ex & LVS_EX_HEADERDRAGDROP);
        setCheckBoxes(ex & LVS_EX_CHECKBOXES);
        tree->setAlternatingRowColors(false);
        tree->setStyleSheet(ex & LVS_EX_GRIDLINES ? "QTreeView::item { border-right: 1px solid "
                                                    "#d0d0d0; border-bottom: 1px solid #d0d0d0; }"
                                                  : "");
        return old;
    }
    case LVM_SETIMAGELIST: {
        // Only the small image list is kept; a request for another kind changes nothing.
        if (index != LVSIL_SMALL) {
            return 0;
        }
        HIMAGELIST old = m_smallImages;
        m_smallImages = reinterpret_cast<HIMAGELIST>(lParam);
        int cx = 16, cy = 16;
        ImageList_GetIconSize(m_smallImages, &cx, &cy);
        tree->setIconSize(QSize(cx, cy));
        // The previous list is returned, not destroyed: the control does not own its image lists.
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return LRESULT(extendedStyles(hwnd()));
    case LVM_GETCOLUMNORDERARRAY:
    case LVM_SETCOLUMNORDERARRAY:
        return columnOrderMessage(*tree->header(), msg, wParam, lParam);
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

} // namespace orvia::mfc
