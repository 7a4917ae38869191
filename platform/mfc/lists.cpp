// The ListBox and ComboBox classes. Item data lives beside each item; sorted lists insert in
// case-insensitive order, sorted owner-drawn lists without strings in the order the parent
// gives on WM_COMPAREITEM. Only the user's changes of selection are notified, as on Windows;
// the parent of an owner-drawn list hears of every item that goes (WM_DELETEITEM), also when
// the list is destroyed.
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/owner_draw_impl.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <cstring>

namespace orvia::mfc {

namespace {
// Not in control_ids.h: only the combo box answers them.
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr WORD CBN_EDITUPDATE = 6;
// The text field of an editable combo box, as on Windows.
constexpr int kComboEditId = 1001;

// Keys the box gets while its field edits go to the field, so the field's window sees them as
// it would on Windows; the box keeps the arrows that walk its list.
class ComboKeysToField : public QObject {
public:
    ComboKeysToField(QLineEdit* field, QObject* parent) : QObject(parent), m_field(field) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A key the field ignores travels up to its parent, the box, and arrives here again while
        // sendEvent is still running. `m_inField` lets that second pass through to the box;
        // without it the key would be sent back to the field without end.
        if (event->type() != QEvent::KeyPress || m_inField || !m_field || watched == m_field)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown || key == Qt::Key_F4 || key == Qt::Key_Escape ||
            key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
            key == Qt::Key_Backtab)
            return false;
        m_inField = true;
        // The event is delivered at once, within this call, and the true returned below keeps the
        // box from handling the same key a second time.
        QCoreApplication::sendEvent(m_field, event);
        m_inField = false;
        return true;
    }

private:
    // Turns null when the field is deleted, after which the filter lets the box have its keys.
    QPointer<QLineEdit> m_field;
    bool m_inField{false};
};

constexpr int kDataRole = kItemDataRole;

// Stops at the first item greater than the text, so an equal item stays in front of the new one:
// "pear" put into "Apple", "Pear", "Plum" gets position 2. The items must already be in this
// order.
int sortedPosition(const QStringList& items, const QString& text) {
    int i = 0;
    while (i < items.size() && QString::compare(items[i], text, Qt::CaseInsensitive) <= 0) {
        ++i;
    }
    return i;
}

// LB_FINDSTRING / CB_FINDSTRING: the first item after `start` that begins with (or equals)
// the text, ignoring case, wrapping around.
int findItem(const QStringList& items, int start, const QString& text, bool exact) {
    // The item at `start` is looked at last: with 3 items and start 1 the order is 2, 0, 1. A
    // negative start begins at item 0. An empty list never enters the loop, so there is no
    // division by zero.
    int n = int(items.size());
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        if (start < 0) {
            i = k - 1;
        }
        bool match = exact ? QString::compare(items[i], text, Qt::CaseInsensitive) == 0
                           : items[i].startsWith(text, Qt::CaseInsensitive);
        if (match) {
            return i;
        }
    }
    return -1;
}

QStringList listTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        out << list->item(i)->text();
    }
    return out;
}

// Both classes use the same bits, which lets the helpers below and both reportDeleted() methods
// test one mask; the assertion stops the build if that changes.
constexpr DWORD kOwnerDrawStyles = LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE;
static_assert(kOwnerDrawStyles == (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE));

// An owner-drawn list without strings keeps the value given as "string" as its item data.
bool dataInsteadOfText(DWORD style, DWORD hasStrings) {
    // The "has strings" bit is passed in because list boxes and combo boxes have different ones. A
    // list that is not owner-drawn keeps its strings whatever that bit says.
    return (style & kOwnerDrawStyles) && !(style & hasStrings);
}

QWidget* makeComboWidget(HWND hwnd, DWORD style, QWidget* parent) {
    // The low two bits are the kind of box. The kinds with an edit field get a plain QComboBox
    // even when owner-drawn; for them the constructor's item delegate does the owner drawing.
    if ((style & kOwnerDrawStyles) && (style & 3) == CBS_DROPDOWNLIST) {
        return new OwnerDrawCombo(hwnd, parent);
    }
    return new QComboBox(parent);
}

// Text and data of a new item, and its height when items differ in height.
struct NewItem {
    QString text;
    qlonglong data{0};
};
// Decides whether lParam is a value or a pointer to text. A value must not be read as a string, so
// LB_ADDSTRING and CB_ADDSTRING go through here before they touch it. Items with text start with
// data 0.
NewItem newItem(DWORD style, DWORD hasStrings, LPARAM lParam) {
    if (dataInsteadOfText(style, hasStrings)) {
        return {QString(), qlonglong(lParam)};
    }
    return {qs(reinterpret_cast<const char*>(lParam)), 0};
}

// The item's text as LB_GETTEXT gives it: its data for a list without strings.
LRESULT copyItemText(DWORD style, DWORD hasStrings, const QString& text, qlonglong data,
                     LPARAM out) {
    // Copied byte by byte, as the caller's buffer is a character pointer that need not be aligned
    // for a ULONG_PTR.
    if (dataInsteadOfText(style, hasStrings)) {
        auto value = ULONG_PTR(data);
        std::memcpy(reinterpret_cast<void*>(out), &value, sizeof value);
        return LRESULT(sizeof value);
    }
    // The message carries no buffer size, so nothing limits the copy; the caller has to ask for
    // the length first and provide the room.
    return copyOut(text, reinterpret_cast<char*>(out), SIZE_MAX);
}

// Item heights are a byte on Windows.
constexpr UINT kMaxItemHeight = 255;

QStringList comboTexts(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) {
        out << combo->itemText(i);
    }
    return out;
}

} // namespace

ListBoxControl::ListBoxControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, new QListWidget(parent)) {
    auto* list = static_cast<QListWidget*>(widget());
    DWORD s = DWORD(cs.style);
    // The extended style is tested first and wins if both styles are set.
    list->setSelectionMode(s & LBS_EXTENDEDSEL   ? QAbstractItemView::ExtendedSelection
                           : s & LBS_MULTIPLESEL ? QAbstractItemView::MultiSelection
                                                 : QAbstractItemView::SingleSelection);
    if (s & kOwnerDrawStyles) {
        m_ownerDraw =
            new OwnerDrawDelegate(hwnd, ODT_LISTBOX, (s & LBS_OWNERDRAWVARIABLE) != 0, list);
        list->setItemDelegate(m_ownerDraw);
    }
    // The style is read when the selection changes, not when the control is made. Changes made
    // while handle() works on a message are held back by `m_programmatic`.
    QObject::connect(list, &QListWidget::itemSelectionChanged, context(), [this] {
        if (!m_programmatic && ready() && (style() & LBS_NOTIFY)) {
            command(LBN_SELCHANGE);
        }
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, context(), [this] {
        if (style() & LBS_NOTIFY) {
            command(LBN_DBLCLK);
        }
    });
}

LRESULT ListBoxControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* list = static_cast<QListWidget*>(widget());
    // Covers the whole message, so that selection signals raised by the calls below do not reach
    // the parent as LBN_SELCHANGE.
    Programmatic guard(this);
    handled = true;
    // Taken before the message changes anything; code that adds or removes items must ask the list
    // again if it needs the new number, as LB_DELETESTRING does.
    int count = list->count();
    int index = static_cast<int>(wParam);
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (msg) {
    case LB_SETTABSTOPS: {
        // Kept for the items the list draws itself; an owner-drawn list's parent draws its own.
        TabStops stops;
        if (!tabStopsOf(hwnd(), list, wParam, reinterpret_cast<const int*>(lParam), stops)) {
            return FALSE;
        }
        if (!m_ownerDraw) {
            // The delegate is made here with height -1, meaning no height was set, and
            // itemHeight() then uses the font's. LB_SETITEMHEIGHT later changes this same
            // delegate, so the tab stops survive it.
            if (!m_fixedHeight) {
                m_fixedHeight = new FixedHeightDelegate(-1, list);
                list->setItemDelegate(m_fixedHeight);
            }
            m_fixedHeight->tabOwner = hwnd();
            m_fixedHeight->tabs = stops;
            list->viewport()->update();
        }
        return TRUE;
    }
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        auto [text, data] = newItem(style(), LBS_HASSTRINGS, lParam);
        int at = count;
        if (msg == LB_INSERTSTRING) {
            // LB_INSERTSTRING ignores the sort style. An index outside the list appends: with 3
            // items, both -1 and 7 give position 3.
            at = index < 0 || index > count ? count : index;
        } else if ((style() & LBS_SORT) && dataInsteadOfText(style(), LBS_HASSTRINGS)) {
            // There is no text to compare, so the position comes from comparing item data; the
            // callback supplies the data of the items already there.
            at = comparedPosition(hwnd(), ODT_LISTBOX, count, ULONG_PTR(data), [list](int i) {
                return ULONG_PTR(list->item(i)->data(kDataRole).toLongLong());
            });
        } else if (style() & LBS_SORT) {
            at = sortedPosition(listTexts(list), text);
        }
        // Made without a parent list, because an item constructed with one is appended at once and
        // could not go to `at`.
        auto* item = new QListWidgetItem(text);
        item->setData(kDataRole, data);
        if (style() & LBS_OWNERDRAWVARIABLE) {
            // Measured and stored before the item goes in, so its height is there at the first
            // layout. `at` is the index the item is about to get.
            item->setData(kItemHeightRole,
                          measureItem(hwnd(), ODT_LISTBOX, at, ULONG_PTR(data),
                                      list->fontMetrics().height(), list->viewport()->width()));
        }
        list->insertItem(at, item);
        return at;
    }
    case LB_DELETESTRING:
        if (!valid(index)) {
            return LB_ERR;
        }
        // Must come before the item is taken out, since the report reads the item's data.
        reportDeleted(index, index);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete list->takeItem(index);
        return list->count();
    case LB_RESETCONTENT:
        // On an empty list the last index is -1 and nothing is reported.
        reportDeleted(0, count - 1);
        list->clear();
        return 0;
    case LB_SETITEMHEIGHT:
        return setItemHeight(index, lParam);
    case LB_GETITEMHEIGHT:
        return itemHeight(index);
    case WM_DESTROY:
        // The items still exist at this point, so the parent of an owner-drawn list can free what
        // it tied to them; the base class handles the message afterwards.
        reportDeleted(0, count - 1);
        return Control::handle(msg, wParam, lParam, handled);
    case LB_GETCOUNT:
        return count;
    case LB_GETCURSEL: {
        // With several selections allowed the answer is the row with the focus, selected or not. A
        // single-selection list looks at the selection itself, because Qt keeps a current row
        // after clearSelection().
        if (list->selectionMode() != QAbstractItemView::SingleSelection) {
            return list->currentRow();
        }
        auto sel = list->selectedItems();
        return sel.isEmpty() ? LB_ERR : list->row(sel.first());
    }
    case LB_SETCURSEL:
        // Any index outside the list clears the selection, but only -1, the regular way to ask for
        // that, returns 0.
        if (!valid(index)) {
            list->clearSelection();
            return index == -1 ? 0 : LB_ERR;
        }
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        return index;
    case LB_SETSEL: { // wParam: select or not; lParam: index or -1 for all
        int i = int(lParam);
        // An index outside the list matches no item, so nothing changes and LB_ERR comes back; -1
        // succeeds even on an empty list.
        for (int k = 0; k < count; ++k) {
            if (i == -1 || k == i) {
                list->item(k)->setSelected(wParam != 0);
            }
        }
        return (i == -1 || valid(i)) ? 0 : LB_ERR;
    }
    case LB_GETSEL:
        return valid(index) ? (list->item(index)->isSelected() ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT:
        return list->selectedItems().size();
    case LB_GETSELITEMS: {
        int n = 0;
        auto* out = reinterpret_cast<int*>(lParam);
        // `index` is the caller's wParam, here the room in its array. With items 1, 3 and 4
        // selected and room for 2, it writes 1 and 3 and returns 2.
        for (int k = 0; k < count && n < index; ++k) {
            if (list->item(k)->isSelected()) {
                out[n++] = k;
            }
        }
        return n;
    }
    case LB_GETTEXT:
        return valid(index) ? copyItemText(style(), LBS_HASSTRINGS, list->item(index)->text(),
                                           list->item(index)->data(kDataRole).toLongLong(), lParam)
                            : LB_ERR;
    case LB_GETTEXTLEN:
        if (!valid(index)) {
            return LB_ERR;
        }
        // Counts UTF-8 bytes, not characters, so "é" is 2. For a list without strings it is the
        // size copyItemText() writes.
        return dataInsteadOfText(style(), LBS_HASSTRINGS)
                   ? LRESULT(sizeof(ULONG_PTR))
                   : LRESULT(list->item(index)->text().toUtf8().size());
    case LB_GETITEMDATA:
        // Stored data of -1 looks the same as LB_ERR to the caller.
        return valid(index) ? list->item(index)->data(kDataRole).toLongLong() : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(index)) {
            return LB_ERR;
        }
        // In a list without strings this also changes what LB_GETTEXT returns, since the data is
        // the item.
        list->item(index)->setData(kDataRole, qlonglong(lParam));
        return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        // `index` is the item to start after; -1 searches from the top.
        return findItem(listTexts(list), index, qs(reinterpret_cast<const char*>(lParam)),
                        msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int found =
            findItem(listTexts(list), index, qs(reinterpret_cast<const char*>(lParam)), false);
        // When nothing matches, the selection stays as it was and the -1 returned is LB_ERR.
        if (found >= 0) {
            list->setCurrentRow(found, QItemSelectionModel::ClearAndSelect);
        }
        return found;
    }
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

LRESULT ListBoxControl::itemHeight(int index) const {
    auto* list = static_cast<QListWidget*>(widget());
    // Heights belong to single items here, so the index must be valid; the other kinds of list
    // ignore it.
    if (style() & LBS_OWNERDRAWVARIABLE) {
        return index >= 0 && index < list->count()
                   ? list->item(index)->data(kItemHeightRole).toInt()
                   : LB_ERR;
    }
    if (m_ownerDraw) {
        return m_ownerDraw->fixedHeight(list->fontMetrics().height(), list->viewport()->width());
    }
    // A delegate made just for tab stops has height -1 and falls through to the font's height.
    return m_fixedHeight && m_fixedHeight->height >= 0 ? m_fixedHeight->height
                                                       : list->fontMetrics().height();
}

// A variable-height list sets one item; every other list all of them.
LRESULT ListBoxControl::setItemHeight(int index, LPARAM lParam) {
    auto* list = static_cast<QListWidget*>(widget());
    // The height is the low word alone, so 300 is refused by the byte limit while 0 is accepted.
    UINT height = LOWORD(lParam);
    if (height > kMaxItemHeight) {
        return LB_ERR;
    }
    if (style() & LBS_OWNERDRAWVARIABLE) {
        if (index < 0 || index >= list->count()) {
            return LB_ERR;
        }
        list->item(index)->setData(kItemHeightRole, int(height));
    } else if (m_ownerDraw) {
        m_ownerDraw->setFixedHeight(int(height));
    } else if (m_fixedHeight) {
        m_fixedHeight->height = int(height);
    } else {
        // Reached for a list with neither delegate yet; later calls change the height in place
        // through the branch above.
        m_fixedHeight = new FixedHeightDelegate(int(height), list);
        list->setItemDelegate(m_fixedHeight);
    }
    // Changing the delegate or an item's stored height does not by itself move the rows, so the
    // layout is redone.
    list->doItemsLayout();
    return 0;
}

// Both ends are included, and `last` may lie past the end or below `first`. Call it while the
// items are still in the list.
void ListBoxControl::reportDeleted(int first, int last) const {
    if (!(style() & kOwnerDrawStyles)) {
        return;
    }
    auto* list = static_cast<QListWidget*>(widget());
    for (int i = first; i <= last && i < list->count(); ++i) {
        deleteItem(hwnd(), ODT_LISTBOX, i, ULONG_PTR(list->item(i)->data(kDataRole).toLongLong()));
    }
}

ComboBoxControl::ComboBoxControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, makeComboWidget(hwnd, DWORD(cs.style), parent)) {
    auto* combo = static_cast<QComboBox*>(widget());
    DWORD kind = DWORD(cs.style) & 3;
    if (DWORD(cs.style) & kOwnerDrawStyles) {
        m_ownerDraw = new OwnerDrawDelegate(hwnd, ODT_COMBOBOX,
                                            (DWORD(cs.style) & CBS_OWNERDRAWVARIABLE) != 0, combo);
        combo->setItemDelegate(m_ownerDraw);
    }
    // A drop-down list stays without an edit field, and the methods that work on the field test
    // for that.
    combo->setEditable(kind == CBS_SIMPLE || kind == CBS_DROPDOWN);
    // By default Qt adds the typed text as a new item when Enter is pressed; the list must change
    // by messages alone.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Qt also changes the index when items are inserted or removed; the test keeps those changes,
    // made inside handle(), from being reported as the user's.
    QObject::connect(combo, &QComboBox::currentIndexChanged, context(), [this] {
        if (!m_programmatic && ready()) {
            command(CBN_SELCHANGE);
        }
    });
    if (combo->lineEdit()) {
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, context(), [this] {
            // Speaks for Qt's own field while the box has no Edit window. Once `m_edit` exists,
            // editNotice() reports the changes, and the test prevents a double CBN_EDITCHANGE.
            if (!m_edit && !m_programmatic && ready()) {
                command(CBN_EDITCHANGE);
            }
        });
    }
}

std::optional<std::string> ComboBoxControl::liveText() {
    return static_cast<QComboBox*>(widget())->currentText().toStdString();
}

void ComboBoxControl::rectChanged(const RECT& r) {
    RECT closed = r;
    // The rectangle of a box that drops down includes the open list, so the widget gets the
    // field's height at most. From top 10 to bottom 210 with a field of 24 the bottom becomes 34;
    // a rectangle already lower than the field is kept.
    if ((style() & 3) != CBS_SIMPLE) {
        // Negative means that no field height was set, and Qt's preferred height is used.
        int field = m_fieldHeight >= 0 ? m_fieldHeight : widget()->sizeHint().height();
        closed.bottom = r.top + std::min<LONG>(r.bottom - r.top, field);
    }
    Control::rectChanged(closed);
}

void ComboBoxControl::applyText(const QString& text) {
    auto* combo = static_cast<QComboBox*>(widget());
    if (combo->isEditable()) {
        // Setting the text makes the Edit window send its change notices; while the flag is up,
        // editNotice() does not pass them on. A box without a field ignores the text.
        m_settingEdit = true;
        combo->setEditText(text);
        m_settingEdit = false;
    }
}

void ComboBoxControl::createEditChild() {
    auto* combo = static_cast<QComboBox*>(widget());
    // Runs on WM_CREATE, when the box has the window that the field needs as its parent. The test
    // on `m_edit` stops a second field from being made.
    if (m_edit || !combo->isEditable())
        return;
    // Created with no size, since the combo box places its line edit itself.
    m_edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0, 0,
                            hwnd(), reinterpret_cast<HMENU>(kComboEditId), nullptr, nullptr);
    auto* line = qobject_cast<QLineEdit*>(widgetOf(m_edit));
    // Without a line edit behind the new window the box keeps Qt's own field, and the textEdited
    // handler from the constructor goes on reporting.
    if (!line) {
        if (m_edit)
            DestroyWindow(m_edit);
        m_edit = nullptr;
        return;
    }
    // Read before setLineEdit, which deletes the old field and its limit with it.
    const int limit = combo->lineEdit() ? combo->lineEdit()->maxLength() : 32767;
    line->setFrame(false);
    line->setMaxLength(limit);
    // The box takes the field over; the field's window goes with the box's.
    combo->setLineEdit(line);
    combo->installEventFilter(new ComboKeysToField(line, combo));
}

// The field's notices as the box's own; a text the box sets itself is no edit change.
LRESULT ComboBoxControl::editNotice(WORD code) {
    // Notices sent while the box is still being set up are dropped.
    if (!ready())
        return 0;
    switch (code) {
    case EN_CHANGE:
        // Two flags, for two ways the program changes the text: `m_programmatic` covers messages
        // to the box, `m_settingEdit` covers applyText(). Focus notices below are passed on
        // regardless of both.
        if (!m_programmatic && !m_settingEdit)
            command(CBN_EDITCHANGE);
        break;
    case EN_UPDATE:
        if (!m_programmatic && !m_settingEdit)
            command(CBN_EDITUPDATE);
        break;
    case EN_SETFOCUS:
        command(CBN_SETFOCUS);
        break;
    case EN_KILLFOCUS:
        command(CBN_KILLFOCUS);
        break;
    default:
        break;
    }
    return 0;
}

// Index -1 is the selection field; otherwise as for list boxes.
LRESULT ComboBoxControl::itemHeight(int index) const {
    auto* combo = static_cast<QComboBox*>(widget());
    if (index == -1) {
        return m_fieldHeight >= 0 ? m_fieldHeight : combo->sizeHint().height();
    }
    if (style() & CBS_OWNERDRAWVARIABLE) {
        return index >= 0 && index < combo->count()
                   ? combo->itemData(index, kItemHeightRole).toInt()
                   : CB_ERR;
    }
    if (m_ownerDraw) {
        return m_ownerDraw->fixedHeight(combo->fontMetrics().height(), combo->width());
    }
    // No test for -1 as in the list box: setItemHeight() creates this delegate with a real height.
    return m_fixedHeight ? m_fixedHeight->height : combo->fontMetrics().height();
}

LRESULT ComboBoxControl::setItemHeight(int index, LPARAM lParam) {
    auto* combo = static_cast<QComboBox*>(widget());
    UINT height = LOWORD(lParam);
    if (index == -1) {
        // The field has its own range, 1 to 32767, while items allow 0 to 255.
        if (height == 0 || height > 0x7FFF) {
            return CB_ERR;
        }
        // Stored before syncRect(), because rectChanged() works out the closed height from it.
        m_fieldHeight = int(height);
        syncRect();
        return 0;
    }
    if (height > kMaxItemHeight) {
        return CB_ERR;
    }
    if (style() & CBS_OWNERDRAWVARIABLE) {
        if (index < 0 || index >= combo->count()) {
            return CB_ERR;
        }
        combo->setItemData(index, int(height), kItemHeightRole);
    } else if (m_ownerDraw) {
        m_ownerDraw->setFixedHeight(int(height));
    } else if (m_fixedHeight) {
        m_fixedHeight->height = int(height);
    } else {
        m_fixedHeight = new FixedHeightDelegate(int(height), combo);
        combo->setItemDelegate(m_fixedHeight);
    }
    // The popup's view need not be a QListView; for another kind of view the new height is stored
    // without a new layout here.
    if (auto* view = qobject_cast<QListView*>(combo->view())) {
        view->doItemsLayout();
    }
    return 0;
}

// Follows the same rules as the list box: inclusive range, clipped at the end, called before the
// items go.
void ComboBoxControl::reportDeleted(int first, int last) const {
    if (!(style() & kOwnerDrawStyles)) {
        return;
    }
    auto* combo = static_cast<QComboBox*>(widget());
    for (int i = first; i <= last && i < combo->count(); ++i) {
        deleteItem(hwnd(), ODT_COMBOBOX, i, ULONG_PTR(combo->itemData(i, kDataRole).toLongLong()));
    }
}

LRESULT ComboBoxControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* combo = static_cast<QComboBox*>(widget());
    // Stands before the Programmatic guard on purpose of order: typing arrives here as WM_COMMAND
    // from the field, and under the guard editNotice() would take it for the program's own change
    // and drop it.
    if (m_edit) {
        // The field's notices, and what Windows hands on to the field.
        if (msg == WM_COMMAND && reinterpret_cast<HWND>(lParam) == m_edit) {
            handled = true;
            return editNotice(HIWORD(wParam));
        }
        // These concern the text, so their answers come straight from the field's window; a box
        // without one lets them run on to the switch.
        if (msg == WM_CHAR || msg == EM_GETSEL || msg == EM_SETSEL) {
            handled = true;
            return SendMessage(m_edit, msg, wParam, lParam);
        }
    }
    if (msg == WM_CREATE)
        createEditChild();
    Programmatic guard(this);
    handled = true;
    int count = combo->count();
    int index = static_cast<int>(wParam);
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (msg) {
    case CB_GETEDITSEL: {
        QLineEdit* edit = combo->lineEdit();
        if (edit == nullptr)
            return CB_ERR;
        // Qt gives -1 as selection start when nothing is selected, so the cursor position serves
        // as both start and end.
        const int start =
            edit->hasSelectedText() ? int(edit->selectionStart()) : int(edit->cursorPosition());
        const int end = edit->hasSelectedText() ? start + int(edit->selectedText().size()) : start;
        // Either pointer may be null. The result repeats both positions as 16-bit words: "ell"
        // selected in "hello" gives start 1, end 4 and 0x00040001.
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(start);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(end);
        return LRESULT(MAKELONG(WORD(start), WORD(end)));
    }
    case CB_SETEDITSEL: {
        // Start and end in the low and high words; -1 as the start removes the selection,
        // an end of -1 (0xFFFF) reaches the end of the text.
        QLineEdit* edit = combo->lineEdit();
        if (edit == nullptr)
            return CB_ERR;
        // The casts to short turn 0xFFFF into -1. For the text "hello", lParam 0xFFFF0002 means
        // start 2 and end -1, which becomes 5, so three characters from position 2 are selected.
        const int start = short(LOWORD(lParam)), end = short(HIWORD(lParam));
        if (start < 0)
            edit->deselect();
        else
            edit->setSelection(start, (end < 0 ? int(edit->text().size()) : end) - start);
        return TRUE;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        auto [text, data] = newItem(style(), CBS_HASSTRINGS, lParam);
        int at = count;
        if (msg == CB_INSERTSTRING) {
            // Same placing as in the list box: an explicit insert ignores sorting, and an index
            // outside the list appends.
            at = index < 0 || index > count ? count : index;
        } else if ((style() & CBS_SORT) && dataInsteadOfText(style(), CBS_HASSTRINGS)) {
            at = comparedPosition(hwnd(), ODT_COMBOBOX, count, ULONG_PTR(data), [combo](int i) {
                return ULONG_PTR(combo->itemData(i, kDataRole).toLongLong());
            });
        } else if (style() & CBS_SORT) {
            at = sortedPosition(comboTexts(combo), text);
        }
        // Remembered before the insertion, which may move Qt's own index. With item 2 selected,
        // inserting at 1 makes it 3 and inserting at 3 leaves it 2; no selection stays no
        // selection.
        int current = combo->currentIndex();
        combo->insertItem(at, text);
        // The item must exist before its data can be set, so here the insertion comes first,
        // unlike in the list box.
        combo->setItemData(at, data, kDataRole);
        if (style() & CBS_OWNERDRAWVARIABLE) {
            combo->setItemData(at,
                               measureItem(hwnd(), ODT_COMBOBOX, at, ULONG_PTR(data),
                                           combo->fontMetrics().height(), combo->width()),
                               kItemHeightRole);
        }
        // Windows has no selection until one is set; Qt selects the first item it gets.
        combo->setCurrentIndex(current < 0 ? -1 : (current >= at ? current + 1 : current));
        return at;
    }
    case CB_DELETESTRING:
        if (!valid(index)) {
            return CB_ERR;
        }
        // The report reads the item's data, so it precedes the removal.
        reportDeleted(index, index);
        combo->removeItem(index);
        return combo->count();
    case CB_RESETCONTENT:
        reportDeleted(0, count - 1);
        combo->clear();
        return 0;
    case CB_SETITEMHEIGHT:
        return setItemHeight(index, lParam);
    case CB_GETITEMHEIGHT:
        return itemHeight(index);
    case WM_DESTROY:
        // Last chance to report the items of an owner-drawn box before the base class deals with
        // the destruction.
        reportDeleted(0, count - 1);
        return Control::handle(msg, wParam, lParam, handled);
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return combo->currentIndex();
    case CB_SETCURSEL:
        // An index outside the list, -1 included, clears the selection and returns CB_ERR;
        // LB_SETCURSEL differs in returning 0 for -1.
        combo->setCurrentIndex(valid(index) ? index : -1);
        return valid(index) ? index : CB_ERR;
    case CB_GETLBTEXT:
        return valid(index) ? copyItemText(style(), CBS_HASSTRINGS, combo->itemText(index),
                                           combo->itemData(index, kDataRole).toLongLong(), lParam)
                            : CB_ERR;
    case CB_GETLBTEXTLEN:
        if (!valid(index)) {
            return CB_ERR;
        }
        // Must agree with what copyItemText() writes for CB_GETLBTEXT, as callers size their
        // buffer by it.
        return dataInsteadOfText(style(), CBS_HASSTRINGS)
                   ? LRESULT(sizeof(ULONG_PTR))
                   : LRESULT(combo->itemText(index).toUtf8().size());
    case CB_GETITEMDATA:
        return valid(index) ? combo->itemData(index, kDataRole).toLongLong() : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid(index)) {
            return CB_ERR;
        }
        combo->setItemData(index, qlonglong(lParam), kDataRole);
        return 0;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return findItem(comboTexts(combo), index, qs(reinterpret_cast<const char*>(lParam)),
                        msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        int found =
            findItem(comboTexts(combo), index, qs(reinterpret_cast<const char*>(lParam)), false);
        // A failed search leaves the selection alone and returns -1, which is CB_ERR.
        if (found >= 0) {
            combo->setCurrentIndex(found);
        }
        return found;
    }
    case CB_LIMITTEXT:
        if (combo->lineEdit()) {
            // Zero stands for the default limit of 32767. On a box without a field the message
            // does nothing but still returns TRUE.
            combo->lineEdit()->setMaxLength(wParam ? int(wParam) : 32767);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        // The list's view sits in a popup window of its own, so that window's visibility tells
        // whether the list is open.
        return combo->view() && combo->view()->window()->isVisible() ? TRUE : FALSE;
    case CB_SHOWDROPDOWN:
        if (wParam) {
            combo->showPopup();
        } else {
            combo->hidePopup();
        }
        return TRUE;
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

} // namespace orvia::mfc
