// CMenu, and the menus' Qt side: a window's menu bar is a QMenuBar across the top of its
// widget (above the client area); pop-ups are QMenus filled from the window layer's items
// each time they open, after WM_INITMENUPOPUP let the owner enable and check them; the owner
// hears each highlighted item (WM_MENUSELECT) and the menu closing. Owner-drawn items of pop-ups
// show what their owner window draws.
#include "platform/mfc/menu.h"

#include "platform/mfc/control.h"
#include "platform/mfc/owner_draw_impl.h"
#include "platform/mfc/wnd.h"
#include "platform/window/message.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QWidgetAction>
#include <map>
#include <memory>
#include <mutex>

namespace orvia::mfc {

namespace {

constexpr const char* kMenuBarName = "orviaMenuBar";
constexpr const char* kMenuOpenProperty = "orviaMenuOpen";

QString itemText(const window::MenuItemInfo& item) {
    return qs(item.text); // '&' marks and a "\t" shortcut column read the same in Qt
}

void fillMenu(QMenu* qmenu, HMENU menu, HWND owner);

// The owner hears which item is highlighted (WM_MENUSELECT), then that the menu waits
// (WM_ENTERIDLE). The Qt items stand one for one, in order, for the menu's items.
void selectItem(HWND owner, HMENU menu, int position) {
    window::MenuItemInfo item;
    if (position < 0 || !IsWindow(owner) || !window::menuItem(menu, position, item)) {
        return;
    }
    UINT flags = (item.flags & 0xFFFF) | MF_HILITE;
    UINT id = item.id;
    if (item.popup) {
        flags |= MF_POPUP;
        id = UINT(position);
    }
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(WORD(id), WORD(flags)),
                reinterpret_cast<LPARAM>(menu));
    if (IsWindow(owner)) {
        SendMessage(owner, WM_ENTERIDLE, MSGF_MENU, 0);
    }
}

void menuClosed(HWND owner) {
    if (IsWindow(owner)) {
        SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    }
}

// A sub-menu: before it opens, the owner hears WM_INITMENUPOPUP and the items are read anew.
void addPopup(QMenu* sub, HMENU popup, int position, HWND owner, bool notify) {
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, popup, position, owner, notify] {
        if (notify && IsWindow(owner)) {
            SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                        MAKELPARAM(WORD(position), FALSE));
        }
        fillMenu(sub, popup, owner);
    });
    if (notify) {
        QObject::connect(sub, &QMenu::hovered, sub, [sub, popup, owner](QAction* action) {
            selectItem(owner, popup, int(sub->actions().indexOf(action)));
        });
    }
}

// An owner-drawn item: its owner sizes it (WM_MEASUREITEM) and draws it (WM_DRAWITEM) each
// time it shows. Mouse events pass through to the menu, which chooses it like any item.
class OwnerDrawnItem : public QWidget {
public:
    OwnerDrawnItem(HWND owner, HMENU menu, const window::MenuItemInfo& item, QAction* action,
                   QWidget* parent)
        : QWidget(parent), m_owner(owner), m_menu(menu), m_id(item.id), m_data(item.data),
          m_action(action) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_size = measureMenuItem(owner, menu, m_id, m_data, QSize(0, fontMetrics().height()));
        setFixedSize(m_size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!IsWindow(m_owner)) {
            return;
        }
        auto* menu = qobject_cast<QMenu*>(parentWidget());
        UINT state = (menu && menu->activeAction() == m_action ? ODS_SELECTED : 0) |
                     (m_action->isEnabled() ? 0 : ODS_GRAYED | ODS_DISABLED) |
                     (m_action->isChecked() ? ODS_CHECKED : 0);
        // A change of selection alone redraws for it; anything else entirely.
        UINT action =
            m_drawn && (state ^ m_lastState) == ODS_SELECTED ? ODA_SELECT : ODA_DRAWENTIRE;
        m_drawn = true;
        m_lastState = state;
        QPainter(this).drawImage(
            0, 0, drawMenuItemImage(m_owner, m_menu, m_id, action, state, m_size, m_data));
    }

private:
    HWND m_owner;
    HMENU m_menu;
    UINT m_id;
    ULONG_PTR m_data;
    QAction* m_action;
    QSize m_size;
    UINT m_lastState{0};
    bool m_drawn{false};
};

QAction* addOwnerDrawn(QMenu* into, HMENU menu, const window::MenuItemInfo& item, HWND owner) {
    auto* action = new QWidgetAction(into);
    action->setData(item.id);
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    if (item.flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    action->setDefaultWidget(new OwnerDrawnItem(owner, menu, item, action, into));
    into->addAction(action);
    return action;
}

QAction* addCommand(QWidget* into, const window::MenuItemInfo& item) {
    auto* action = new QAction(itemText(item), into);
    action->setData(item.id);
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    if (item.flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    into->addAction(action);
    return action;
}

void fillMenu(QMenu* qmenu, HMENU menu, HWND owner) {
    qmenu->clear();
    window::MenuItemInfo item;
    for (int i = 0; window::menuItem(menu, i, item); ++i) {
        if (item.flags & MF_SEPARATOR) {
            qmenu->addSeparator();
        } else if (item.popup) {
            QMenu* sub = qmenu->addMenu(itemText(item));
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            addPopup(sub, item.popup, i, owner, true);
        } else if (item.flags & MF_OWNERDRAW) {
            addOwnerDrawn(qmenu, menu, item, owner);
        } else {
            addCommand(qmenu, item);
        }
    }
}

class QtMenus : public window::MenuToolkit {
public:
    void menuBarChanged(HWND hwnd) override {
        QWidget* top = hostWidget(hwnd);
        if (!top) {
            return;
        }
        auto* bar = top->findChild<QMenuBar*>(kMenuBarName, Qt::FindDirectChildrenOnly);
        HMENU menu = GetMenu(hwnd);
        if (!menu) {
            delete bar;
            top->setProperty(kClientTopProperty, 0);
            relayout(hwnd);
            return;
        }
        if (!bar) {
            bar = new QMenuBar(top);
            bar->setObjectName(kMenuBarName);
            bar->setNativeMenuBar(false); // part of the window, as the client area expects
        }
        bar->clear();
        window::MenuItemInfo item;
        for (int i = 0; window::menuItem(menu, i, item); ++i) {
            if (item.flags & MF_SEPARATOR) {
                bar->addSeparator();
            } else if (item.popup) {
                QMenu* sub = bar->addMenu(itemText(item));
                sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
                QObject::connect(sub, &QMenu::aboutToShow, sub, [hwnd, menu, bar, i] {
                    if (IsWindow(hwnd)) {
                        SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
                    }
                    bar->setProperty(kMenuOpenProperty, true);
                    selectItem(hwnd, menu, i);
                });
                // Moving along the bar hides one menu and shows the next in the same turn: the
                // menu closed when, once events settle, none of the bar's menus shows.
                QObject::connect(sub, &QMenu::aboutToHide, bar, [hwnd, bar] {
                    QTimer::singleShot(0, bar, [hwnd, bar] {
                        for (QAction* a : bar->actions()) {
                            if (a->menu() && a->menu()->isVisible()) {
                                return;
                            }
                        }
                        if (bar->property(kMenuOpenProperty).toBool()) {
                            bar->setProperty(kMenuOpenProperty, false);
                            menuClosed(hwnd);
                        }
                    });
                });
                addPopup(sub, item.popup, i, hwnd, true);
            } else {
                addCommand(bar, item);
            }
        }
        QObject::disconnect(bar, &QMenuBar::triggered, bar, nullptr); // one WM_COMMAND a choice
        QObject::connect(bar, &QMenuBar::triggered, bar, [hwnd](QAction* action) {
            if (IsWindow(hwnd) && action->data().isValid()) {
                PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(WORD(action->data().toUInt()), 0), 0);
            }
        });
        top->setProperty(kClientTopProperty, GetSystemMetrics(SM_CYMENU));
        bar->show();
        relayout(hwnd);
    }

    UINT trackPopup(HMENU menu, UINT flags, int x, int y, HWND owner) override {
        QMenu qmenu(hostWidget(owner));
        addPopup(&qmenu, menu, 0, owner, !(flags & TPM_NONOTIFY));
        QAction* chosen = qmenu.exec(QPoint(x, y));
        if (!(flags & TPM_NONOTIFY)) {
            menuClosed(owner);
        }
        return chosen && chosen->data().isValid() ? chosen->data().toUInt() : 0;
    }
};

} // namespace

void installMenus() {
    static QtMenus menus;
    window::setMenuToolkit(&menus);
}

} // namespace orvia::mfc

namespace {

// The CMenu objects attached to menus, so a menu item's drawing reaches the program's object.
std::mutex g_attachedLock;
std::map<HMENU, CMenu*>& attached() {
    static auto* map = new std::map<HMENU, CMenu*>;
    return *map;
}

} // namespace

CMenu::~CMenu() {
    DestroyMenu();
}

CMenu* CMenu::FromHandlePermanent(HMENU menu) {
    std::lock_guard g(g_attachedLock);
    auto it = attached().find(menu);
    return it == attached().end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU menu) {
    if (!menu) {
        return nullptr;
    }
    if (CMenu* own = FromHandlePermanent(menu)) {
        return own;
    }
    static std::mutex lock;
    static auto* wrappers = new std::map<HMENU, std::unique_ptr<CMenu>>;
    std::lock_guard g(lock);
    auto& wrapper = (*wrappers)[menu];
    if (!wrapper) {
        wrapper = std::make_unique<CMenu>();
    }
    wrapper->m_hMenu = menu; // the handle is never destroyed through the wrapper
    return wrapper.get();
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) {
        return FALSE;
    }
    return ::DestroyMenu(Detach());
}

BOOL CMenu::Attach(HMENU menu) {
    if (!menu || m_hMenu) {
        return FALSE;
    }
    m_hMenu = menu;
    std::lock_guard g(g_attachedLock);
    attached()[menu] = this;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    std::lock_guard g(g_attachedLock);
    if (auto it = attached().find(menu); it != attached().end() && it->second == this) {
        attached().erase(it);
    }
    return menu;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    return ::AppendMenu(m_hMenu, flags, idOrPopup, text);
}

CMenu* CMenu::GetSubMenu(int position) const {
    return FromHandle(::GetSubMenu(m_hMenu, position));
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

BOOL CWnd::SetMenu(CMenu* menu) {
    return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr);
}

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

void CWnd::DrawMenuBar() {
    ::DrawMenuBar(m_hWnd);
}
