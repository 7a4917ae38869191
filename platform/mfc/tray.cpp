// Notification-area icons on Qt's QSystemTrayIcon where the desktop has a tray; the layer's own
// list of icons is kept either way, so the program works the same without one.
#include "platform/mfc/tray.h"

#include "platform/gdi/qt_bridge.h"
#include "platform/mfc/control.h"
#include "platform/mfc/controls_impl.h"
#include "platform/window/message.h"

#include "platform/base/module.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <QSystemTrayIcon>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace orvia::mfc {
namespace {

// Keeps a process-wide list of tray icons, found by window and id, and mirrors them on the desktop
// where a tray exists. Shell_NotifyIcon adds, changes and removes entries, and clickTrayIcon posts
// a click to the entry's window, whether Qt or a direct caller reports it. g_lock guards the list;
// findEntry, apply and showOnDesktop don't take it themselves, so their callers must hold it.
struct Entry {
    TrayIcon icon;
    HICON image{};
    std::unique_ptr<QSystemTrayIcon> shown;
};

std::mutex g_lock;
std::vector<Entry>& entries() {
    // The list is never freed, so no tray icon is destroyed during static destruction, when the
    // QApplication may already be gone.
    static auto* e = new std::vector<Entry>;
    return *e;
}

std::vector<Entry>::iterator findEntry(HWND hwnd, UINT id) {
    auto& list = entries();
    return std::find_if(list.begin(), list.end(),
                        [&](const Entry& e) { return e.icon.hwnd == hwnd && e.icon.id == id; });
}

// Takes over only the fields flagged in uFlags: a change with NIF_TIP alone keeps the callback
// message and the image.
void apply(Entry& e, const NOTIFYICONDATA& d) {
    if (d.uFlags & NIF_MESSAGE) {
        e.icon.callbackMessage = d.uCallbackMessage;
    }
    if (d.uFlags & NIF_TIP) {
        // The length is bounded because szTip may fill its array without a terminator.
        e.icon.tip.assign(d.szTip, strnlen(d.szTip, sizeof d.szTip));
    }
    if (d.uFlags & NIF_ICON) {
        e.image = d.hIcon;
    }
    if (!e.shown) {
        return;
    }
    e.shown->setToolTip(qs(e.icon.tip));
    const QImage picture = iconImage(e.image);
    // An image that can't be converted leaves the previous desktop icon in place.
    if (!picture.isNull()) {
        e.shown->setIcon(QIcon(QPixmap::fromImage(picture)));
    }
}

void showOnDesktop(Entry& e) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    e.shown = std::make_unique<QSystemTrayIcon>();
    // The handler captures copies, since a reference to the entry would dangle once the vector
    // grows or erases.
    HWND hwnd = e.icon.hwnd;
    UINT id = e.icon.id;
    QObject::connect(e.shown.get(), &QSystemTrayIcon::activated,
                     [hwnd, id](QSystemTrayIcon::ActivationReason why) {
                         if (why == QSystemTrayIcon::Trigger) {
                             clickTrayIcon(hwnd, id, WM_LBUTTONUP);
                         } else if (why == QSystemTrayIcon::Context) {
                             clickTrayIcon(hwnd, id, WM_RBUTTONUP);
                         }
                     });
    e.shown->show();
}

} // namespace

std::vector<TrayIcon> trayIcons() {
    std::lock_guard g(g_lock);
    std::vector<TrayIcon> out;
    for (const auto& e : entries()) {
        out.push_back(e.icon);
        out.back().icon = e.image;
    }
    return out;
}

bool clickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage) {
    // Only the lookup runs under the lock, and the callback is copied out for the post. A callback
    // of 0 means the program asked for no messages, and the click reports false.
    UINT callback = 0;
    {
        std::lock_guard g(g_lock);
        auto it = findEntry(hwnd, id);
        if (it == entries().end()) {
            return false;
        }
        callback = it->icon.callbackMessage;
    }
    return callback != 0 && PostMessage(hwnd, callback, id, mouseMessage);
}

} // namespace orvia::mfc

using namespace orvia::mfc;

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data) {
    if (data == nullptr || !IsWindow(data->hWnd)) {
        return FALSE;
    }
    ensureMfc();
    std::unique_ptr<QSystemTrayIcon> gone; // deleted outside the lock
    {
        std::lock_guard g(g_lock);
        auto it = findEntry(data->hWnd, data->uID);
        switch (message) {
        case NIM_ADD:
            if (it != entries().end()) {
                return FALSE;
            }
            entries().push_back(Entry{TrayIcon{data->hWnd, data->uID, 0, {}}, nullptr, nullptr});
            // Must come before apply, which sets the tooltip and picture only on an existing
            // desktop icon.
            showOnDesktop(entries().back());
            apply(entries().back(), *data);
            return TRUE;
        case NIM_MODIFY:
            if (it == entries().end()) {
                return FALSE;
            }
            apply(*it, *data);
            return TRUE;
        case NIM_DELETE:
            if (it == entries().end()) {
                return FALSE;
            }
            // Erasing alone would destroy the desktop icon under g_lock, which is not recursive; a
            // path from there back to clickTrayIcon would deadlock.
            gone = std::move(it->shown);
            entries().erase(it);
            break;
        default:
            return FALSE;
        }
    }
    return TRUE;
}
