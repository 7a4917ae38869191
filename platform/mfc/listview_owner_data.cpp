// SysListView32 with LVS_OWNERDATA: the owner keeps the rows. The list holds only how many there
// are and which are selected and focused, and asks its parent for a cell's text or picture
// (LVN_GETDISPINFO) when it draws or is asked for it, so a list of any length costs what its
// visible rows cost. Owner-drawn (LVS_OWNERDRAWFIXED) rows are drawn by the parent, as in the
// list that keeps its items.
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/owner_draw_impl.h"

#include "platform/mfc/image_list.h"
#include "platform/mfc/listview_columns.h"

#include <QAbstractTableModel>
#include <QCursor>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPixmap>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvia::mfc {

namespace {

// Rows past this are refused: the list never holds more than an int can count.
constexpr int kMostRows = 100'000'000;

// The model calls back into the list and the list holds the model by value, so the model's methods
// that use the list are defined after both classes.
class OwnerDataListControl;

// The Qt face of the owner's rows. It stores just the two counts; cell texts and pictures are
// fetched through the list's ask() each time the view wants them, and titles and alignment come
// from the list's column records.
class OwnerDataRows : public QAbstractTableModel {
public:
    explicit OwnerDataRows(OwnerDataListControl& list) : m_list(list) {}

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The view begins a drag only from items carrying this flag, so without it startDrag would
        // not run and the owner would get no LVN_BEGINDRAG.
        return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    }

    // In this and the methods below, the count changes between the begin and end calls. Qt relies
    // on that pairing to move or drop selections, the current index and header sections along with
    // the rows and columns.
    void resetTo(int rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    void insertRowAt(int at) {
        beginInsertRows({}, at, at);
        ++m_rows;
        endInsertRows();
    }
    void appendRows(int count) {
        // The range is inclusive: 3 rows plus 2 more announces rows 3 to 4. `count` must be at
        // least 1, which setCount ensures by calling this just when the list grows.
        beginInsertRows({}, m_rows, m_rows + count - 1);
        m_rows += count;
        endInsertRows();
    }
    void removeRowsAt(int first, int last) {
        beginRemoveRows({}, first, last);
        // Both ends are removed, so first 3 and last 5 take away 5 - 3 + 1 = 3 rows.
        m_rows -= last - first + 1;
        endRemoveRows();
    }
    void insertColumnAt(int at) {
        beginInsertColumns({}, at, at);
        ++m_columns;
        endInsertColumns();
    }
    void removeColumnAt(int at) {
        beginRemoveColumns({}, at, at);
        --m_columns;
        endRemoveColumns();
    }
    void headerChanged(int column) { Q_EMIT headerDataChanged(Qt::Horizontal, column, column); }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

private:
    OwnerDataListControl& m_list;
    int m_rows{0};
    // Must match the size of the list's own column vector; the insert and delete column messages
    // change both together.
    int m_columns{0};
};

// Owner-drawn rows: one WM_DRAWITEM per row across every column, as the Windows control sends.
// The start of a drag of rows is told to the owner, which does the drag itself, as the Windows
// control leaves it.
class OwnerDataView : public QTreeView {
public:
    OwnerDataView(HWND hwnd, bool ownerDrawn, QWidget* parent)
        : QTreeView(parent), m_hwnd(hwnd), m_ownerDrawn(ownerDrawn) {}
    std::function<void(int row, QPoint at)> dragStarted;

protected:
    // The base version is not called, so Qt runs no drag of its own. The row is the current one,
    // and the point is the cursor's position in viewport coordinates at this moment.
    void startDrag(Qt::DropActions) override {
        const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
        const QModelIndex index = currentIndex();
        if (dragStarted && index.isValid())
            dragStarted(index.row(), at);
    }
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        if (!m_ownerDrawn) {
            QTreeView::drawRow(painter, option, index);
            return;
        }
        const int row = index.row();
        // The rectangle covers all columns and not just the visible part: scrolled right by 40
        // pixels, a row starts at x = -40 and is as wide as the whole header.
        const QRect rect(-header()->offset(), option.rect.top(), header()->length(),
                         option.rect.height());
        UINT state = 0;
        if (selectionModel()->isRowSelected(row, {}))
            state |= ODS_SELECTED;
        // The focus mark needs both the current row and keyboard focus in the view, so it goes
        // away while another control has the focus.
        if (currentIndex().isValid() && currentIndex().row() == row && hasFocus())
            state |= ODS_FOCUS;
        painter->drawImage(rect.topLeft(),
                           drawItemImage(m_hwnd, ODT_LISTVIEW, row, state, rect, 0));
    }

private:
    HWND m_hwnd;
    bool m_ownerDrawn;
};

// The list's record of one column, kept at the column's index and not at its shown place. The
// width is not here: the header holds it.
struct OwnerDataColumn {
    QString title;
    int fmt{LVCFMT_LEFT};
};

// Translates between LVM_ messages and a QTreeView over OwnerDataRows. Messages arrive in handle()
// and change the model, the header or the selection model; Qt's signals go back to the parent as
// notifications. Selection and focus live solely in the view's selection model, so a change by the
// user and one by message are reported along the same path.
class OwnerDataListControl : public Control {
public:
    OwnerDataListControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
        : Control(hwnd, new OwnerDataView(hwnd, cs.style & LVS_OWNERDRAWFIXED, parent)),
          m_rows(*this) {
        // The model has to be set before the connections below, because setModel gives the view a
        // new selection model and connections to an earlier one would report nothing.
        view()->setModel(&m_rows);
        view()->setRootIsDecorated(false);
        view()->setItemsExpandable(false);
        // Lets the view measure one row and use that height for the rest. Otherwise it would need
        // a size hint for row after row, and each hint asks the owner for texts, which a list of
        // millions cannot afford.
        view()->setUniformRowHeights(true);
        view()->setSelectionMode(cs.style & LVS_SINGLESEL ? QAbstractItemView::SingleSelection
                                                          : QAbstractItemView::ExtendedSelection);
        view()->setSelectionBehavior(QAbstractItemView::SelectRows);
        // A tree view's header stretches its last section by default, which would override the
        // width the program gave that column.
        view()->header()->setStretchLastSection(false);
        prepareHeader(*view()->header());
        view()->header()->setSectionsClickable(!(cs.style & LVS_NOSORTHEADER));
        // The other view modes are shown with the same tree view, just without its header.
        if ((cs.style & LVS_TYPEMASK) != LVS_REPORT || (cs.style & LVS_NOCOLUMNHEADER))
            view()->setHeaderHidden(true);
        reportContextMenus(view());
        QObject::connect(view()->selectionModel(), &QItemSelectionModel::selectionChanged,
                         context(), [this](const QItemSelection& on, const QItemSelection& off) {
                             reportSelection(on, LVIS_SELECTED);
                             reportSelection(off, 0);
                         });
        // This fires after the current index has moved, so stateOf() gives the new state and the
        // former one is rebuilt by putting the focus bit back or taking it away. When focus leaves
        // row 2, which stays selected, the owner hears selected and focused as the old state and
        // selected as the new one.
        QObject::connect(view()->selectionModel(), &QItemSelectionModel::currentRowChanged,
                         context(), [this](const QModelIndex& now, const QModelIndex& before) {
                             if (before.isValid())
                                 reportItem(before.row(), stateOf(before.row()) | LVIS_FOCUSED);
                             if (now.isValid())
                                 reportItem(now.row(), stateOf(now.row()) & ~LVIS_FOCUSED);
                         });
        auto activate = [this](const QModelIndex& index, UINT code) {
            NMITEMACTIVATE nm{};
            nm.iItem = index.row();
            nm.iSubItem = index.column();
            notify(nm.hdr, code);
        };
        QObject::connect(view(), &QAbstractItemView::clicked, context(),
                         [activate](const QModelIndex& i) { activate(i, NM_CLICK); });
        QObject::connect(view(), &QAbstractItemView::doubleClicked, context(),
                         [activate](const QModelIndex& i) { activate(i, NM_DBLCLK); });
        // Drags may start here but nothing can be dropped on the view; OwnerDataView::startDrag
        // hands the start to the callback set below.
        view()->setDragEnabled(true);
        view()->setDragDropMode(QAbstractItemView::DragOnly);
        static_cast<OwnerDataView*>(view())->dragStarted = [this](int row, QPoint at) {
            NMLISTVIEW nm{};
            nm.iItem = row;
            nm.ptAction = POINT{at.x(), at.y()};
            notify(nm.hdr, LVN_BEGINDRAG);
        };
        QObject::connect(view()->header(), &QHeaderView::sectionClicked, context(),
                         [this](int column) {
                             NMLISTVIEW nm{};
                             nm.iItem = -1;
                             nm.iSubItem = column;
                             notify(nm.hdr, LVN_COLUMNCLICK);
                         });
    }

    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

    // LVN_GETDISPINFO for one cell; `mask` LVIF_TEXT and/or LVIF_IMAGE / LVIF_PARAM.
    LVITEM ask(int row, int column, UINT mask, std::string* text) {
        char buffer[1024] = "";
        NMLVDISPINFO info{};
        info.item.mask = mask;
        info.item.iItem = row;
        info.item.iSubItem = column;
        info.item.pszText = buffer;
        info.item.cchTextMax = int(sizeof buffer);
        notify(info.hdr, LVN_GETDISPINFO);
        if (text && (mask & LVIF_TEXT)) {
            const char* given = info.item.pszText;
            // The owner may either write into the buffer or point pszText at a string of its own.
            // The buffer is terminated by hand in case the owner filled all 1024 bytes.
            if (given == buffer) {
                buffer[sizeof buffer - 1] = '\0';
                *text = buffer;
            } else if (given && given != LPSTR_TEXTCALLBACK) {
                *text = given; // the owner's own text, in this process
            } else {
                // Null and LPSTR_TEXTCALLBACK both mean no text here; the latter is a marker value
                // and not an address that can be read.
                text->clear();
            }
        }
        return info.item;
    }
    QIcon icon(int image) {
        if (!m_smallImages || image < 0)
            return {};
        auto found = m_icons.find(image);
        if (found == m_icons.end()) {
            // The result is cached under its image index even when there is no picture, so a
            // missing one is not looked up again at each paint.
            const QImage picture = imageListPicture(m_smallImages, image);
            found =
                m_icons
                    .emplace(image, picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)))
                    .first;
        }
        return found->second;
    }
    bool subItemImages() const { return extendedStyles(hwnd()) & LVS_EX_SUBITEMIMAGES; }
    const std::vector<OwnerDataColumn>& columns() const { return m_columns; }

private:
    QTreeView* view() const { return static_cast<QTreeView*>(widget()); }
    int count() const { return m_rows.rows(); }
    bool valid(int row) const { return row >= 0 && row < count(); }
    QModelIndex cell(int row, int column = 0) const { return m_rows.index(row, column); }

    UINT stateOf(int row) const {
        // A row outside the count has no state, so reporting a row that is no longer there gives 0
        // instead of asking the selection model about it.
        if (!valid(row))
            return 0;
        const QModelIndex current = view()->selectionModel()->currentIndex();
        return (view()->selectionModel()->isRowSelected(row, {}) ? LVIS_SELECTED : 0) |
               (current.isValid() && current.row() == row ? LVIS_FOCUSED : 0);
    }
    void reportItem(int row, UINT before) {
        if (!ready())
            return;
        NMLISTVIEW nm{};
        nm.iItem = row;
        nm.uNewState = stateOf(row);
        nm.uOldState = before;
        nm.uChanged = LVIF_STATE;
        notify(nm.hdr, LVN_ITEMCHANGED);
    }
    // One row changed is told with LVN_ITEMCHANGED, a run of rows with LVN_ODSTATECHANGED.
    void reportSelection(const QItemSelection& ranges, UINT nowSelected) {
        if (!ready())
            return;
        for (const QItemSelectionRange& range : ranges) {
            if (range.left() != 0)
                continue; // the rest of a row already told
            if (range.top() == range.bottom()) {
                // The row already has its new state, so the old one is the same with the selected
                // bit the other way. A focused row that has just been selected reports selected
                // and focused as new, and focused as old.
                const UINT now = stateOf(range.top());
                reportItem(range.top(), nowSelected ? now & ~LVIS_SELECTED : now | LVIS_SELECTED);
                continue;
            }
            NMLVODSTATECHANGE nm{};
            nm.iFrom = range.top();
            nm.iTo = range.bottom();
            nm.uNewState = nowSelected;
            // The exclusive or yields the opposite of the new state: selected becomes 0, and 0
            // becomes selected.
            nm.uOldState = nowSelected ^ LVIS_SELECTED;
            notify(nm.hdr, LVN_ODSTATECHANGED);
        }
    }
    // Changes the bits named in stateMask and leaves the others as they are. Row -1 stands for all
    // rows, so the caller must make sure there is at least one. The signals connected in the
    // constructor tell the owner what really changed.
    void setState(int row, const LVITEM& item) {
        QItemSelectionModel* selection = view()->selectionModel();
        const int last = std::max(0, m_rows.columns() - 1);
        if (item.stateMask & LVIS_SELECTED) {
            const QItemSelection rows(cell(row == -1 ? 0 : row),
                                      cell(row == -1 ? count() - 1 : row, last));
            selection->select(rows, (item.state & LVIS_SELECTED ? QItemSelectionModel::Select
                                                                : QItemSelectionModel::Deselect) |
                                        QItemSelectionModel::Rows);
        }
        // Just one row can have the focus, so a request for all rows leaves it alone. NoUpdate
        // moves the focus without touching the selection.
        if ((item.stateMask & LVIS_FOCUSED) && row != -1) {
            if (item.state & LVIS_FOCUSED)
                selection->setCurrentIndex(cell(row), QItemSelectionModel::NoUpdate);
            else if (selection->currentIndex().row() == row)
                selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        }
    }
    // Finds the lowest selected row after `after`, or -1. It walks ranges and not rows, so a
    // selection of a million adjoining rows costs little. The ranges come in no particular order,
    // hence the search for the least: with 7 to 9 and 2 to 4 and `after` 3, the candidates are 7
    // and 4, and 4 wins.
    int nextSelected(int after) const {
        int next = -1;
        for (const QItemSelectionRange& range : view()->selectionModel()->selection()) {
            const int first = std::max(range.top(), after + 1);
            if (first <= range.bottom() && (next < 0 || first < next))
                next = first;
        }
        return next;
    }
    RECT rowRect(int row) const {
        const QRect r = view()->visualRect(cell(row));
        // visualRect covers one cell in viewport coordinates. Its top and height are kept, the
        // width is widened to the whole header, and the result is shifted into the widget's
        // coordinates, which begin above the viewport when a header shows.
        const QRect whole =
            QRect(-view()->header()->offset(), r.top(), view()->header()->length(), r.height())
                .translated(view()->viewport()->pos());
        // QRect's right and bottom lie inside the rectangle while RECT's lie just outside: left 0
        // and width 100 give right() 99 and so 100 here.
        return RECT{whole.left(), whole.top(), whole.right() + 1, whole.bottom() + 1};
    }
    // Grows or shrinks at the end, so rows that remain keep their selection and focus, which a
    // model reset would lose.
    void setCount(int rows) {
        rows = std::clamp(rows, 0, kMostRows);
        if (rows > count())
            m_rows.appendRows(rows - count());
        else if (rows < count())
            m_rows.removeRowsAt(rows, count() - 1);
        // Needed even when the count stays the same: the owner may have changed what the rows say,
        // and the model cannot know it.
        view()->viewport()->update();
    }

    OwnerDataRows m_rows;
    std::vector<OwnerDataColumn> m_columns;
    HIMAGELIST m_smallImages{};
    // Icons already built, by image index in m_smallImages; they hold for that image list alone.
    std::map<int, QIcon> m_icons;
};

int OwnerDataRows::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children here. Without this the tree view would
    // find the whole table again beneath each row.
    return parent.isValid() ? 0 : m_rows;
}

int OwnerDataRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant OwnerDataRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        std::string text;
        m_list.ask(index.row(), index.column(), LVIF_TEXT, &text);
        return qs(text);
    }
    case Qt::DecorationRole: {
        // Column 0 may always have a picture; the others need LVS_EX_SUBITEMIMAGES, and without it
        // the owner is not even asked.
        if (index.column() != 0 && !m_list.subItemImages())
            return {};
        const LVITEM item = m_list.ask(index.row(), index.column(), LVIF_IMAGE, nullptr);
        const QIcon icon = m_list.icon(item.iImage);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::TextAlignmentRole: {
        const auto& columns = m_list.columns();
        // The bound matters while a column is being deleted: the list drops its record before the
        // model's count falls, so an index can briefly lie past the end.
        const int fmt = std::size_t(index.column()) < columns.size()
                            ? columns[std::size_t(index.column())].fmt
                            : LVCFMT_LEFT;
        return int((fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                    : fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                           : Qt::AlignLeft) |
                   Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant OwnerDataRows::headerData(int section, Qt::Orientation orientation, int role) const {
    const auto& columns = m_list.columns();
    if (orientation != Qt::Horizontal || section < 0 || std::size_t(section) >= columns.size())
        return {};
    const OwnerDataColumn& column = columns[std::size_t(section)];
    if (role == Qt::DisplayRole)
        return column.title;
    if (role == Qt::TextAlignmentRole)
        return int((column.fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                    : column.fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                  : Qt::AlignLeft) |
                   Qt::AlignVCenter);
    return {};
}

LRESULT OwnerDataListControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Taken as handled from the start; the default branch passes the flag on to Control::handle by
    // reference.
    handled = true;
    const int index = int(wParam);
    switch (msg) {
    case LVM_SETITEMCOUNT:
        setCount(index);
        return TRUE;
    case LVM_GETITEMCOUNT:
        return count();
    case LVM_INSERTCOLUMN: {
        const auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
        if (!col)
            return -1;
        const int at = std::clamp(index, 0, int(m_columns.size()));
        OwnerDataColumn info;
        info.title = (col->mask & LVCF_TEXT) ? qs(col->pszText) : QString();
        info.fmt = (col->mask & LVCF_FMT) ? col->fmt : LVCFMT_LEFT;
        // The order is taken before the header learns of the new column, while it still matches
        // the old count. It is applied after the insert, since showInOrder refuses an order whose
        // length differs from the header's count.
        const std::vector<int> order = orderWithColumnInserted(shownOrder(*view()->header()), at);
        // The record goes in before the model announces the column, because the header may ask for
        // its title and alignment as soon as the insert is announced.
        m_columns.insert(m_columns.begin() + at, info);
        m_rows.insertColumnAt(at);
        showInOrder(*view()->header(), order);
        // resizeSection takes the column's index and not its shown place, so it may follow the
        // reordering. Without LVCF_WIDTH the header's default width stays.
        if (col->mask & LVCF_WIDTH)
            view()->header()->resizeSection(at, std::max(0, col->cx));
        return at;
    }
    case LVM_DELETECOLUMN: {
        if (index < 0 || index >= int(m_columns.size()))
            return FALSE;
        // As with an insert, the order is read at the old count and put back at the new one, so a
        // user's dragged arrangement of the other columns survives.
        const std::vector<int> order = orderWithColumnDeleted(shownOrder(*view()->header()), index);
        m_columns.erase(m_columns.begin() + index);
        m_rows.removeColumnAt(index);
        showInOrder(*view()->header(), order);
        return TRUE;
    }
    case LVM_GETCOLUMN: {
        auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
        if (!col || index < 0 || index >= int(m_columns.size()))
            return FALSE;
        if (col->mask & LVCF_WIDTH)
            col->cx = view()->header()->sectionSize(index);
        if (col->mask & LVCF_FMT)
            col->fmt = m_columns[std::size_t(index)].fmt;
        if (col->mask & LVCF_TEXT)
            copyOut(m_columns[std::size_t(index)].title, col->pszText,
                    std::size_t(std::max(col->cchTextMax, 0)));
        return TRUE;
    }
    case LVM_SETCOLUMNWIDTH:
        if (index < 0 || index >= int(m_columns.size()))
            return FALSE;
        view()->header()->resizeSection(
            index, std::max(0, int(static_cast<short>(LOWORD(DWORD_PTR(lParam))))));
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        return index >= 0 && index < int(m_columns.size()) ? view()->header()->sectionSize(index)
                                                           : 0;
    case LVM_INSERTITEM: {
        // The owner has one more row; only its place among the states is new.
        const auto* item = reinterpret_cast<const LVITEM*>(lParam);
        if (!item || count() >= kMostRows)
            return -1;
        // A place past the end appends: asked for row 10 in a list of 4, the row goes in at 4, and
        // that is the index returned. Selected rows from there on move down by one with their
        // state.
        const int at = std::clamp(item->iItem, 0, count());
        m_rows.insertRowAt(at);
        return at;
    }
    case LVM_DELETEITEM:
        if (!valid(index))
            return FALSE;
        m_rows.removeRowsAt(index, index);
        return TRUE;
    case LVM_DELETEALLITEMS:
        m_rows.resetTo(0);
        return TRUE;
    case LVM_SETITEMTEXT:
    case LVM_SORTITEMS:
        return FALSE; // the owner keeps the texts and the order
    case LVM_GETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item || !valid(index) || item->iSubItem < 0)
            return 0;
        std::string text;
        ask(index, item->iSubItem, LVIF_TEXT, &text);
        return copyOut(qs(text), item->pszText, std::size_t(std::max(item->cchTextMax, 0)));
    }
    case LVM_GETITEM: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item || !valid(item->iItem))
            return FALSE;
        // These parts belong to the owner and are asked for in a single notification. The state
        // below is the list's own and is answered without the owner.
        const UINT fromOwner = item->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
        if (fromOwner) {
            std::string text;
            const LVITEM answer = ask(item->iItem, item->iSubItem, fromOwner, &text);
            if (item->mask & LVIF_TEXT)
                copyOut(qs(text), item->pszText, std::size_t(std::max(item->cchTextMax, 0)));
            if (item->mask & LVIF_IMAGE)
                item->iImage = answer.iImage;
            if (item->mask & LVIF_PARAM)
                item->lParam = answer.lParam;
        }
        if (item->mask & LVIF_STATE)
            item->state = stateOf(item->iItem) & item->stateMask;
        return TRUE;
    }
    case LVM_SETITEM: {
        const auto* item = reinterpret_cast<const LVITEM*>(lParam);
        if (!item || !valid(item->iItem))
            return FALSE;
        if (item->mask & LVIF_STATE)
            setState(item->iItem, *item);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEM*>(lParam);
        if (!item || (index != -1 && !valid(index)))
            return FALSE;
        // In an empty list -1 passes the check above, yet there is no row to select, so the
        // message succeeds and changes nothing.
        if (count() > 0)
            setState(index, *item);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return valid(index) ? LRESULT(stateOf(index) & UINT(lParam)) : 0;
    case LVM_GETNEXTITEM: {
        const UINT flags = UINT(lParam);
        // The search starts after this row, so -1 begins at row 0; lower values are treated alike.
        const int from = std::max(index, -1);
        if (flags & LVNI_SELECTED) {
            // With LVNI_FOCUSED as well, the loop goes on until a selected row also has the focus.
            // It ends because each call returns a later row or -1.
            for (int i = nextSelected(from); i >= 0; i = nextSelected(i)) {
                if (!(flags & LVNI_FOCUSED) || (stateOf(i) & LVIS_FOCUSED))
                    return i;
            }
            return -1;
        }
        if (flags & LVNI_FOCUSED) {
            const QModelIndex current = view()->selectionModel()->currentIndex();
            return current.isValid() && current.row() > from ? current.row() : -1;
        }
        return from + 1 < count() ? from + 1 : -1;
    }
    case LVM_GETSELECTEDCOUNT:
        return view()->selectionModel()->selectedRows().size();
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!valid(index) || !rect)
            return FALSE;
        *rect = rowRect(index);
        return TRUE;
    }
    case LVM_ENSUREVISIBLE:
        if (valid(index))
            view()->scrollTo(cell(index));
        return valid(index);
    case LVM_REDRAWITEMS: {
        // The range is cut to the rows that exist: 5 to 20 in a list of 10 becomes 5 to 9. In an
        // empty list last is -1, and nothing is redrawn.
        const int first = std::max(index, 0), last = std::min(int(lParam), count() - 1);
        if (first > last)
            return TRUE;
        const RECT top = rowRect(first), bottom = rowRect(last);
        // rowRect answers in widget coordinates with outer right and bottom edges, so the
        // viewport's position is taken off again and both edges drop by 1 for QRect.
        view()->viewport()->update(
            QRect(QPoint(top.left, top.top) - view()->viewport()->pos(),
                  QPoint(bottom.right - 1, bottom.bottom - 1) - view()->viewport()->pos()));
        return TRUE;
    }
    case LVM_SETIMAGELIST: {
        if (index != LVSIL_SMALL)
            return 0;
        HIMAGELIST old = m_smallImages;
        m_smallImages = reinterpret_cast<HIMAGELIST>(lParam);
        // The same index means another picture in the new list, so icons built from the former one
        // must go before the next paint.
        m_icons.clear();
        int cx = 16, cy = 16;
        ImageList_GetIconSize(m_smallImages, &cx, &cy);
        view()->setIconSize(QSize(cx, cy));
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // wParam names the styles that change (0: all of them).
        DWORD ex = 0;
        // `ex` receives the whole resulting set and not just the changed bits, so a message that
        // leaves LVS_EX_HEADERDRAGDROP out of its mask keeps header dragging as it was.
        const DWORD old = changeExtendedStyles(hwnd(), wParam, lParam, &ex);
        allowHeaderDrags(*view()->header(), ex & LVS_EX_HEADERDRAGDROP);
        view()->viewport()->update(); // sub-item pictures may come or go
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return LRESULT(extendedStyles(hwnd()));
    case LVM_GETCOLUMNORDERARRAY:
    case LVM_SETCOLUMNORDERARRAY:
        return columnOrderMessage(*view()->header(), msg, wParam, lParam);
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

} // namespace

template <>
Control* makeControl<ListViewControl>(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs) {
    // The kind of list is settled here, from the style at creation; nothing in this class looks at
    // LVS_OWNERDATA afterwards.
    if (cs.style & LVS_OWNERDATA)
        return new OwnerDataListControl(hwnd, parent, cs);
    return new ListViewControl(hwnd, parent, cs);
}

} // namespace orvia::mfc
