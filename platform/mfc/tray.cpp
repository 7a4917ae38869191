// Notification-area icons on Qt's QSystemTrayIcon where the desktop has a tray; the layer's own
// list of icons is kept either way, so the program works the same without one.
#include "platform/mfc/tray.h"

#include "platform/gdi/qt_bridge.h"
#include "platform/mfc/control.h"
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

struct Entry {
    TrayIcon icon;
    HICON image{};
    std::unique_ptr<QSystemTrayIcon> shown;
};

std::mutex g_lock;
std::vector<Entry>& entries() {
    static auto* e = new std::vector<Entry>;
    return *e;
}

// HICON handles of LoadIcon: the bitmap's picture.
std::map<HICON, QImage>& icons() {
    static auto* m = new std::map<HICON, QImage>;
    return *m;
}

std::vector<Entry>::iterator findEntry(HWND hwnd, UINT id) {
    auto& list = entries();
    return std::find_if(list.begin(), list.end(),
                        [&](const Entry& e) { return e.icon.hwnd == hwnd && e.icon.id == id; });
}

void apply(Entry& e, const NOTIFYICONDATA& d) {
    if (d.uFlags & NIF_MESSAGE) {
        e.icon.callbackMessage = d.uCallbackMessage;
    }
    if (d.uFlags & NIF_TIP) {
        e.icon.tip.assign(d.szTip, strnlen(d.szTip, sizeof d.szTip));
    }
    if (d.uFlags & NIF_ICON) {
        e.image = d.hIcon;
    }
    if (!e.shown) {
        return;
    }
    e.shown->setToolTip(qs(e.icon.tip));
    auto it = icons().find(e.image);
    if (it != icons().end()) {
        e.shown->setIcon(QIcon(QPixmap::fromImage(it->second)));
    }
}

void showOnDesktop(Entry& e) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    e.shown = std::make_unique<QSystemTrayIcon>();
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
            gone = std::move(it->shown);
            entries().erase(it);
            break;
        default:
            return FALSE;
        }
    }
    return TRUE;
}

namespace {

// The toolkit's picture of a system icon; a null image for a name that is not one.
QImage systemIconImage(LPCSTR name) {
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    QStyle::StandardPixmap which;
    switch (id) {
    case 32512:
        which = QStyle::SP_DesktopIcon;
        break;
    case 32513:
        which = QStyle::SP_MessageBoxCritical;
        break;
    case 32514:
        which = QStyle::SP_MessageBoxQuestion;
        break;
    case 32515:
        which = QStyle::SP_MessageBoxWarning;
        break;
    case 32516:
        which = QStyle::SP_MessageBoxInformation;
        break;
    default:
        return {};
    }
    ensureMfc();
    return QApplication::style()->standardIcon(which).pixmap(32, 32).toImage();
}

} // namespace

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    QImage picture;
    if (instance == nullptr && IS_INTRESOURCE(name)) {
        picture = systemIconImage(name);
    } else if (HBITMAP bitmap = LoadBitmap(instance, name)) {
        picture = orvia::gdi::imageOfBitmap(bitmap);
        DeleteObject(bitmap);
    }
    if (picture.isNull()) {
        return nullptr;
    }
    std::lock_guard g(g_lock);
    // The same system icon is one handle, however often it is loaded.
    if (instance == nullptr) {
        static std::map<std::uintptr_t, HICON> system;
        auto& handle = system[reinterpret_cast<std::uintptr_t>(name)];
        if (handle == nullptr) {
            handle = reinterpret_cast<HICON>(icons().size() + 1);
            icons()[handle] = picture;
        }
        return handle;
    }
    auto handle = reinterpret_cast<HICON>(icons().size() + 1);
    icons()[handle] = picture;
    return handle;
}

HICON CreateIconIndirect(const ICONINFO* info) {
    if (info == nullptr || info->hbmColor == nullptr) {
        return nullptr;
    }
    QImage picture = orvia::gdi::imageOfBitmap(info->hbmColor);
    if (picture.isNull()) {
        return nullptr;
    }
    std::lock_guard g(g_lock);
    auto handle = reinterpret_cast<HICON>(icons().size() + 1);
    icons()[handle] = picture;
    return handle;
}

namespace orvia::mfc {

QImage iconImage(HICON icon) {
    std::lock_guard g(g_lock);
    auto it = icons().find(icon);
    return it == icons().end() ? QImage() : it->second;
}

} // namespace orvia::mfc
