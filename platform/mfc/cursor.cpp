/*
 * Hands out cursor handles and shows them on Qt widgets. A handle is a number from one of two
 * ranges, system shapes or module resources, and cursorOf turns it into a Qt cursor when it is to
 * be shown. askCursor notes the widget in t_asking while it sends WM_SETCURSOR, so a SetCursor
 * call made in the answer reaches that widget. holdCursor works apart from this, through the
 * application's override cursor. The module tables are shared between threads under a lock, while
 * the asking, current and holding states belong to each thread.
 */
#include "platform/mfc/cursor.h"

#include "platform/mfc/icon_file.h"
#include "platform/mfc/resources.h"
#include "platform/window/message.h"
#include "platform/window/mouse.h"
#include "platform/window/window.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <map>
#include <mutex>
#include <utility>

namespace {

// System cursors are handles of their own: their id's place in this table, plus one.
struct SystemCursor {
    // The number behind the IDC_ constant of the same shape, such as 32512 for IDC_ARROW.
    std::uintptr_t id;
    Qt::CursorShape shape;
};
constexpr std::array<SystemCursor, 8> kSystemCursors = {{
    {32512, Qt::ArrowCursor},
    {32513, Qt::IBeamCursor},
    {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},
    {32646, Qt::SizeAllCursor},
    {32648, Qt::ForbiddenCursor},
    {32649, Qt::PointingHandCursor},
    {32651, Qt::WhatsThisCursor},
}};
// The base itself is no handle: the eight system cursors are 0xC0500001 to 0xC0500008, well below
// the module range that starts 0x1000 higher.
constexpr std::uintptr_t kCursorBase = 0xC0500000;

// The window answering WM_SETCURSOR now, and its widget.
thread_local QPointer<QWidget> t_asking;
// What SetCursor was last given on this thread, kept so that the next call can return it.
thread_local HCURSOR t_current = nullptr;
// True while an override cursor set by holdCursor is in force, so that exactly that one is taken
// back.
thread_local bool t_holding = false;

// A module's cursors: one handle per resource, its picture with the hot spot.
constexpr std::uintptr_t kModuleCursorBase = kCursorBase + 0x1000;
// Guards both module maps; hold it for each access to either.
std::mutex g_moduleLock;
// Keyed by the resource's address, so a bundle's cursor entries must stay where they are. The map
// is never deleted, so it can still be used while static objects are destroyed.
std::map<const CursorResource*, HCURSOR>& moduleCursorHandles() {
    static auto* m = new std::map<const CursorResource*, HCURSOR>;
    return *m;
}
// The picture is kept, not a Qt cursor: a program without a GUI application (a driver's host)
// may load a cursor it never shows.
struct ModuleCursor {
    QImage picture;
    QPoint hotspot;
};
std::map<HCURSOR, ModuleCursor>& moduleCursors() {
    static auto* m = new std::map<HCURSOR, ModuleCursor>;
    return *m;
}

HCURSOR loadModuleCursor(HINSTANCE module, UINT id) {
    const ResourceBundle* bundle = orvia::mfc::bundleOf(module);
    if (!bundle) {
        return nullptr;
    }
    for (const CursorResource& r : bundle->cursors) {
        if (r.id != id) {
            continue;
        }
        std::lock_guard g(g_moduleLock);
        // operator[] adds a null entry for a resource seen for the first time. That entry has to
        // go again if decoding fails.
        HCURSOR& handle = moduleCursorHandles()[&r];
        if (!handle) {
            const auto images = orvia::mfc::iconFileImages(r.curFile);
            // The first image's width sets the size asked for, as width and height alike; 32
            // serves when the file lists no images.
            const int size = images.empty() ? 32 : images.front().width;
            const orvia::mfc::DecodedIcon d = orvia::mfc::decodeIconFile(r.curFile, size, size);
            if (d.picture.isNull()) {
                moduleCursorHandles().erase(&r);
                return nullptr;
            }
            // Entries are not removed from moduleCursors, so its size plus one is a new number
            // each time: the first handle is 0xC0501001.
            handle = reinterpret_cast<HCURSOR>(kModuleCursorBase + moduleCursors().size() + 1);
            moduleCursors()[handle] = ModuleCursor{d.picture, d.hotspot};
        }
        return handle;
    }
    return nullptr;
}

// The Qt cursor of a handle; false for null or an unknown handle.
bool cursorOf(HCURSOR cursor, QCursor& out) {
    const auto v = reinterpret_cast<std::uintptr_t>(cursor);
    // Handle 0xC0500003 lies in the system range and gives index 2, the wait cursor.
    if (v > kCursorBase && v <= kCursorBase + kSystemCursors.size()) {
        out = QCursor(kSystemCursors[v - kCursorBase - 1].shape);
        return true;
    }
    std::lock_guard g(g_moduleLock);
    auto it = moduleCursors().find(cursor);
    if (it == moduleCursors().end()) {
        return false;
    }
    // A QPixmap needs a GUI application, so without one a known module cursor also gives false.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return false;
    }
    out = QCursor(QPixmap::fromImage(it->second.picture), it->second.hotspot.x(),
                  it->second.hotspot.y());
    return true;
}

} // namespace

HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) {
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    // Only numeric ids, carried in the pointer's value, are looked up; a real string pointer lies
    // above 0xFFFF and gives null.
    if (id > 0xFFFF) {
        return nullptr;
    }
    if (module) {
        return loadModuleCursor(module, UINT(id));
    }
    for (std::size_t i = 0; i < kSystemCursors.size(); ++i) {
        if (kSystemCursors[i].id == id) {
            return reinterpret_cast<HCURSOR>(kCursorBase + i + 1);
        }
    }
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    // The cursor is recorded even when no widget is there to show it, so the returned value stays
    // right.
    const HCURSOR before = std::exchange(t_current, cursor);
    QWidget* target = t_asking.data();
    if (!target && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        target = QApplication::widgetAt(QCursor::pos());
    }
    if (target) {
        QCursor shape;
        if (cursorOf(cursor, shape)) {
            target->setCursor(shape);
        } else {
            // An unset widget takes its parent's cursor.
            target->unsetCursor();
        }
    }
    return before;
}

namespace orvia::mfc {

void askCursor(HWND hwnd, QWidget* widget, UINT mouseMessage) {
    // While a window holds the capture the pointer keeps the cursor it has.
    if (!widget || !IsWindow(hwnd) || GetCapture()) {
        return;
    }
    // The previous asker is put back at the end, so a question asked while another is being
    // answered does not lose the outer widget.
    QPointer<QWidget> saved = std::exchange(t_asking, QPointer<QWidget>(widget));
    const LRESULT answered = SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                                         MAKELPARAM(HTCLIENT, WORD(mouseMessage)));
    if (!answered && widget) {
        widget->unsetCursor();
    }
    t_asking = saved;
}

void holdCursor(HCURSOR cursor) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    // The earlier hold ends before a new one starts. Qt stacks override cursors, so without this a
    // second hold would need two restores. A null or unknown cursor just ends the hold.
    if (std::exchange(t_holding, false)) {
        QApplication::restoreOverrideCursor();
    }
    QCursor shape;
    if (cursor && cursorOf(cursor, shape)) {
        QApplication::setOverrideCursor(shape);
        t_holding = true;
    }
}

} // namespace orvia::mfc
