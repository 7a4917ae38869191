// The SysTreeView32 class. Item handles are the Qt items themselves; a handle that is not
// (or no longer) an item of this tree is refused, never used.
#include "platform/mfc/controls_impl.h"

#include <QTreeWidget>

namespace orvia::mfc {

namespace {
// Wraps a QTreeWidget so that a program drives it with TVM_ messages and hears of selection and
// expansion through TVN_ notifications. Messages arrive in handle(), where an incoming item handle
// is checked by item() against m_items, the set of live items, before it is dereferenced.
// Insertion adds to that set, and deletion has to take a whole subtree out of it. Changes made on
// the program's behalf run under a Programmatic guard, and the Qt signal handlers read
// m_programmatic to tell them from the user's own.
constexpr int kDataRole = Qt::UserRole + 1;
HTREEITEM handleOf(QTreeWidgetItem* item) {
    return reinterpret_cast<HTREEITEM>(item);
}
} // namespace

TreeViewControl::TreeViewControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, new QTreeWidget(parent)) {
    auto* tree = static_cast<QTreeWidget*>(widget());
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // TVS_LINESATROOT decides whether top-level items get an expand arrow; deeper levels show
    // theirs either way.
    tree->setRootIsDecorated(cs.style & TVS_LINESATROOT);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, context(),
                     [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                         // A change that comes before ready() holds is dropped, not kept for
                         // later.
                         if (!ready()) {
                             return;
                         }
                         NMTREEVIEW nm{};
                         nm.action = m_programmatic ? TVC_UNKNOWN : TVC_BYMOUSE;
                         nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
                         // The item being left may be on its way out: TVM_DELETEITEM forgets an
                         // item before deleting it. A pointer no longer in m_items is not read,
                         // and itemOld keeps a null hItem.
                         if (before && m_items.count(before)) {
                             fillItem(nm.itemOld, before);
                         }
                         if (now) {
                             fillItem(nm.itemNew, now);
                         }
                         notify(nm.hdr, TVN_SELCHANGED);
                     });
    // The user's expansion or collapse is asked of the parent first (TVN_ITEMEXPANDING); a
    // non-zero answer undoes it.
    auto expanding = [this](QTreeWidgetItem* it, UINT action) {
        if (m_programmatic || !ready()) {
            return;
        }
        NMTREEVIEW nm{};
        nm.action = action;
        nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        fillItem(nm.itemNew, it);
        // Qt signals after the item has opened or closed, so a refusal is carried out by reversing
        // it: closed again after TVE_EXPAND, opened again after TVE_COLLAPSE. Under the guard the
        // signal from that reversal returns early; without it the parent would be asked about the
        // undo as well.
        if (notify(nm.hdr, TVN_ITEMEXPANDING) != 0) {
            Programmatic guard(this);
            it->setExpanded(action != TVE_EXPAND);
        }
    };
    reportContextMenus(tree);
    QObject::connect(tree, &QTreeWidget::itemExpanded, context(),
                     [expanding](QTreeWidgetItem* it) { expanding(it, TVE_EXPAND); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, context(),
                     [expanding](QTreeWidgetItem* it) { expanding(it, TVE_COLLAPSE); });
}

// Compares the pointer with the set without dereferencing it, so the handle of a deleted item
// gives null instead of a read of freed memory. TVI_ROOT and the other special values are not in
// the set, so callers test for them first.
QTreeWidgetItem* TreeViewControl::item(HTREEITEM h) const {
    auto* p = reinterpret_cast<QTreeWidgetItem*>(h);
    return m_items.count(p) ? p : nullptr;
}

// Walks the whole subtree because deleting a QTreeWidgetItem deletes its descendants too; a child
// left in m_items would let item() hand out a dead pointer. Must run while the item still exists.
void TreeViewControl::forget(QTreeWidgetItem* it) {
    for (int i = 0; i < it->childCount(); ++i) {
        forget(it->child(i));
    }
    m_items.erase(it);
}

// Fills handle, parameter and state whatever out.mask says; the callers set the mask or pick out
// what was asked for. A selected, bold, closed item gets TVIS_SELECTED | TVIS_BOLD.
void TreeViewControl::fillItem(TVITEM& out, QTreeWidgetItem* it) const {
    out.hItem = handleOf(it);
    out.lParam = it->data(0, kDataRole).toLongLong();
    out.state = (it->isSelected() ? TVIS_SELECTED : 0) | (it->isExpanded() ? TVIS_EXPANDED : 0) |
                (it->font(0).bold() ? TVIS_BOLD : 0);
}

LRESULT TreeViewControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* tree = static_cast<QTreeWidget*>(widget());
    handled = true;
    switch (msg) {
    case TVM_INSERTITEM: {
        const auto* ins = reinterpret_cast<const TVINSERTSTRUCT*>(lParam);
        QTreeWidgetItem* parent = nullptr;
        if (ins->hParent && ins->hParent != TVI_ROOT) {
            parent = item(ins->hParent);
            // An unknown parent is refused before the new item is allocated, so nothing has to be
            // freed.
            if (!parent) {
                return 0;
            }
        }
        auto* it = new QTreeWidgetItem;
        if (ins->item.mask & TVIF_TEXT) {
            it->setText(0, qs(ins->item.pszText));
        }
        it->setData(0, kDataRole, qlonglong((ins->item.mask & TVIF_PARAM) ? ins->item.lParam : 0));
        int count = parent ? parent->childCount() : tree->topLevelItemCount();
        auto childAt = [&](int i) { return parent ? parent->child(i) : tree->topLevelItem(i); };
        int at = count;
        if (ins->hInsertAfter == TVI_FIRST) {
            at = 0;
        } else if (ins->hInsertAfter == TVI_SORT) {
            // Steps past every sibling that sorts before or equal to the new text, ignoring case.
            // With "apple" and "Pear" present, "pear" passes both and lands at 2, so equal texts
            // keep the order of insertion.
            at = 0;
            while (at < count &&
                   QString::compare(childAt(at)->text(0), it->text(0), Qt::CaseInsensitive) <= 0) {
                ++at;
            }
        } else if (ins->hInsertAfter != TVI_LAST && ins->hInsertAfter) {
            // A handle that is unknown or belongs to another parent matches no sibling; at then
            // stays at count and the item is appended.
            QTreeWidgetItem* after = item(ins->hInsertAfter);
            for (int i = 0; i < count; ++i) {
                if (childAt(i) == after) {
                    at = i + 1;
                }
            }
        }
        Programmatic guard(this);
        if (parent) {
            parent->insertChild(at, it);
        } else {
            tree->insertTopLevelItem(at, it);
        }
        m_items.insert(it);
        return reinterpret_cast<LRESULT>(it);
    }
    case TVM_DELETEITEM: {
        Programmatic guard(this);
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        if (h == TVI_ROOT || h == nullptr) {
            tree->clear();
            m_items.clear();
            return TRUE;
        }
        QTreeWidgetItem* it = item(h);
        if (!it) {
            return FALSE;
        }
        // Forget first: it reads the children, which are gone after the delete, and a selection
        // change raised by the delete must not find the dying item in m_items.
        forget(it);
        delete it;
        return TRUE;
    }
    case TVM_EXPAND: {
        QTreeWidgetItem* it = item(reinterpret_cast<HTREEITEM>(lParam));
        if (!it) {
            return FALSE;
        }
        // The low two bits hold the action, and other flags in wParam are masked off. TVE_TOGGLE
        // opens a closed item and closes an open one; for TVE_COLLAPSE both tests fail, which
        // closes it.
        UINT code = UINT(wParam) & 3;
        Programmatic guard(this);
        it->setExpanded(code == TVE_EXPAND || (code == TVE_TOGGLE && !it->isExpanded()));
        return TRUE;
    }
    case TVM_GETCOUNT:
        return LRESULT(m_items.size());
    case TVM_GETNEXTITEM: {
        QTreeWidgetItem* it = item(reinterpret_cast<HTREEITEM>(lParam));
        QTreeWidgetItem* out = nullptr;
        switch (UINT(wParam)) {
        case TVGN_ROOT:
            out = tree->topLevelItem(0);
            break;
        case TVGN_CARET:
            out = tree->currentItem();
            break;
        case TVGN_CHILD:
            // A zero lParam asks for the first top-level item; a non-zero handle that item()
            // refused gives null.
            out = it ? it->child(0) : (lParam == 0 ? tree->topLevelItem(0) : nullptr);
            break;
        case TVGN_PARENT:
            out = it ? it->parent() : nullptr;
            break;
        case TVGN_NEXTVISIBLE:
            out = it ? tree->itemBelow(it) : nullptr;
            break;
        case TVGN_NEXT:
        case TVGN_PREVIOUS:
            if (it) {
                QTreeWidgetItem* p = it->parent();
                // Siblings are found by index. From index 0 TVGN_PREVIOUS asks for -1, for which
                // Qt returns null, as it does past the last one; that ends a caller's walk.
                int i = p ? p->indexOfChild(it) : tree->indexOfTopLevelItem(it);
                i += UINT(wParam) == TVGN_NEXT ? 1 : -1;
                out = p ? p->child(i) : tree->topLevelItem(i);
            }
            break;
        }
        return reinterpret_cast<LRESULT>(out);
    }
    case TVM_HITTEST: {
        auto* hit = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!hit)
            return 0;
        // itemAt() expects viewport coordinates while the caller's point is relative to the tree
        // widget, so it is mapped first. A point outside the viewport counts as no item.
        const QPoint at = tree->viewport()->mapFrom(tree, QPoint(hit->pt.x, hit->pt.y));
        QTreeWidgetItem* it = tree->viewport()->rect().contains(at) ? tree->itemAt(at) : nullptr;
        hit->hItem = it && m_items.count(it) ? handleOf(it) : nullptr;
        hit->flags = hit->hItem ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
        return reinterpret_cast<LRESULT>(hit->hItem);
    }
    case TVM_SELECTITEM: {
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        // A null handle is valid and clears the current item; a non-null one that is not in the
        // tree changes nothing.
        QTreeWidgetItem* it = h ? item(h) : nullptr;
        if (h && !it) {
            return FALSE;
        }
        Programmatic guard(this);
        tree->setCurrentItem(it);
        if (it) {
            it->setSelected(true);
        }
        return TRUE;
    }
    case TVM_GETITEM:
    case TVM_SETITEM: {
        auto* tv = reinterpret_cast<TVITEM*>(lParam);
        QTreeWidgetItem* it = item(tv->hItem);
        if (!it) {
            return FALSE;
        }
        if (msg == TVM_GETITEM) {
            if (tv->mask & TVIF_TEXT) {
                // A negative cchTextMax is raised to 0 before the cast, which would otherwise turn
                // it into a huge buffer size.
                copyOut(it->text(0), tv->pszText, std::size_t(std::max(tv->cchTextMax, 0)));
            }
            if (tv->mask & TVIF_PARAM) {
                tv->lParam = it->data(0, kDataRole).toLongLong();
            }
            if (tv->mask & TVIF_STATE) {
                // State goes through a scratch item so that the caller's hItem and lParam stay
                // untouched, and only the bits in stateMask are returned.
                TVITEM full{};
                fillItem(full, it);
                tv->state = full.state & tv->stateMask;
            }
            if (tv->mask & TVIF_CHILDREN) {
                tv->cChildren = it->childCount() > 0 ? 1 : 0;
            }
            return TRUE;
        }
        if (tv->mask & TVIF_TEXT) {
            it->setText(0, qs(tv->pszText));
        }
        if (tv->mask & TVIF_PARAM) {
            it->setData(0, kDataRole, qlonglong(tv->lParam));
        }
        // Bold is the one state bit applied here, kept in the item's font, where fillItem() reads
        // it back.
        if ((tv->mask & TVIF_STATE) && (tv->stateMask & TVIS_BOLD)) {
            QFont font = it->font(0);
            font.setBold(tv->state & TVIS_BOLD);
            it->setFont(0, font);
        }
        return TRUE;
    }
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

} // namespace orvia::mfc
