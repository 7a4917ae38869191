// Creation and destruction, the window tree, text, focus and window longs of this process's
// windows.
// State lives in the window table; a peer (a Qt widget) mirrors it on the window's thread.
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/window/delivery.h"
#include "platform/window/message.h"
#include "platform/window/mouse.h"
#include "platform/window/queue.h"
#include "platform/window/update_region.h"
#include "platform/window/window_access.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace orvia::window;

namespace {

// As an int this is the smallest value, so it must be replaced before any arithmetic: adding it to
// itself as x + width would overflow.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Each thread has its own focus window. SetFocus and notePeerFocus set it, and DestroyWindow
// clears it when that window goes.
thread_local HWND t_focus = nullptr;

// The peer's live text, when it offers one, wins over the copy in the record. The peer is asked
// after the table lock is released, so it can call back into the table.
std::string currentText(HWND hwnd) {
    WindowPeer* peer = nullptr;
    std::string text;
    {
        std::lock_guard g(table().lock());
        Window* w = table().find(hwnd);
        if (!w) {
            return {};
        }
        peer = w->peer;
        text = w->text;
    }
    if (peer) {
        if (auto live = peer->liveText()) {
            return *live;
        }
    }
    return text;
}

// Stores the text and passes it on. `notifyPeer` is false when the text came from the peer itself,
// which keeps a change from being echoed back to it. A top-level window is published again because
// other processes read its title from the published record, as GetWindowText does.
void setTextInternal(HWND hwnd, const std::string& text, bool notifyPeer) {
    WindowPeer* peer = nullptr;
    bool top = false;
    {
        std::lock_guard g(table().lock());
        Window* w = table().find(hwnd);
        if (!w) {
            return;
        }
        w->text = text;
        peer = notifyPeer ? w->peer : nullptr;
        top = isTopLevel(w);
    }
    if (peer) {
        peer->textChanged(text);
    }
    if (top) {
        publishWindows();
    }
}

// Lists a window before its descendants, depth first: if A has children B and C, and B has D, the
// result is A, B, D, C. DestroyWindow and EnumChildWindows depend on this order. The lock is held
// just while one child list is copied, so the result is a snapshot, and handles in it may be gone
// by the time they are used. An unknown handle is still listed itself.
void collectSubtree(HWND hwnd, std::vector<HWND>& out) {
    out.push_back(hwnd);
    std::vector<HWND> children;
    {
        std::lock_guard g(table().lock());
        if (Window* w = table().find(hwnd)) {
            children = w->children;
        }
    }
    for (HWND c : children) {
        collectSubtree(c, out);
    }
}

// A closed window leaves the screen before its program hears of the closing: whatever it
// then spends in WM_DESTROY and WM_NCDESTROY (storing its placement, joining threads) or in
// ending the process is not spent in front of the user. Only the top-level window is hidden;
// its children go off the screen with it and hear nothing, and no WM_SHOWWINDOW is sent, so
// the window's rectangle and its minimized or maximized state stay what the user left.
void hideForDestruction(HWND hwnd) {
    WindowPeer* peer = nullptr;
    {
        std::lock_guard g(table().lock());
        Window* w = table().find(hwnd);
        if (!w || !isTopLevel(w) || !(w->style & WS_VISIBLE)) {
            return;
        }
        w->style &= ~WS_VISIBLE;
        peer = w->peer;
    }
    if (peer) {
        peer->visibleChanged(false);
    }
    publishWindows();
}

} // namespace

namespace orvia::window {

namespace {
// Forks seen in this process: a child's thread and process ids are new ones.
std::atomic<unsigned> g_forkCount{0};
// Registered as the child handler of pthread_atfork, so it runs in the new process and the
// parent's count stays as it was. The changed count is what tells currentThreadId and
// currentProcessId that their cached ids belong to the parent.
void countFork() {
    g_forkCount.fetch_add(1, std::memory_order_relaxed);
}
const bool g_forkCounted = (pthread_atfork(nullptr, nullptr, &countFork), true);
} // namespace

// Asked on every message sent: the kernel is asked once per thread (and after a fork).
DWORD currentThreadId() {
    thread_local unsigned forks = ~0u;
    thread_local DWORD tid = 0;
    const unsigned now = g_forkCount.load(std::memory_order_relaxed);
    // The initial ~0u differs from a count of 0, so a thread's first call asks the kernel. After a
    // fork the child sees 1 against a cached 0 and asks again. Before g_forkCounted is initialized
    // forks would go unnoticed, so until then the id is fetched on every call.
    if (forks != now || !g_forkCounted) {
        tid = static_cast<DWORD>(syscall(SYS_gettid));
        forks = now;
    }
    return tid;
}

pid_t currentProcessId() {
    static std::atomic<unsigned> forks{~0u};
    static std::atomic<pid_t> pid{0};
    const unsigned now = g_forkCount.load(std::memory_order_relaxed);
    if (forks.load(std::memory_order_acquire) != now) {
        pid.store(getpid(), std::memory_order_relaxed);
        // The count is stored last, with release order, and read with acquire order above: a
        // thread that sees the new count also sees the new pid. Threads racing here store the same
        // values, so no lock is needed.
        forks.store(now, std::memory_order_release);
    }
    return pid.load(std::memory_order_relaxed);
}

bool isLocalWindow(HWND hwnd) {
    std::lock_guard g(table().lock());
    return table().find(hwnd) != nullptr;
}

// Dispatches a message on the calling thread, which must own the window; otherwise `found` is
// false and nothing runs. The procedure is copied under the lock and called without it, so it may
// create, destroy or look up windows. Because it is read for each message, a procedure set through
// SetWindowLongPtr takes effect with the next one. The private messages are handled first and do
// not reach the window procedure.
LRESULT callWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* found) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard g(table().lock());
        Window* w = table().find(hwnd);
        if (!w || w->threadId != currentThreadId()) {
            *found = false;
            return 0;
        }
        proc = w->proc;
    }
    *found = true;
    if (msg == kInvokeMessage) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    if (msg == kUserInputMessage) {
        deliverUserInput(hwnd, wParam, lParam);
        return 0;
    }
    if (msg == kStateRequestMessage) {
        if (wParam == kForegroundRequest) {
            SetForegroundWindow(hwnd);
        } else if (wParam <= SW_MAX) {
            ShowWindow(hwnd, int(wParam));
        }
        return 0;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// Runs `fn` before returning, directly if the caller owns the window, otherwise by a message to
// the owner. This is why the function can be passed by address. If the window is not in this
// process's table, `fn` is not run. The lock is released first, since the owner may need it to
// make progress.
void runOnOwner(HWND hwnd, const std::function<void()>& fn) {
    DWORD owner = 0;
    {
        std::lock_guard g(table().lock());
        Window* w = table().find(hwnd);
        if (!w) {
            return;
        }
        owner = w->threadId;
    }
    if (owner == currentThreadId()) {
        fn();
    } else {
        SendMessage(hwnd, kInvokeMessage, 0, reinterpret_cast<LPARAM>(&fn));
    }
}

WindowPeer* peerOf(HWND hwnd) {
    std::lock_guard g(table().lock());
    Window* w = table().find(hwnd);
    return w ? w->peer : nullptr;
}

void setWindowPeer(HWND hwnd, WindowPeer* peer) {
    withWindow(hwnd, [&](Window& w) {
        w.peer = peer;
        return true;
    });
}

void notePeerText(HWND hwnd, const std::string& text) {
    setTextInternal(hwnd, text, false);
}

// Takes over a focus change that began in the peer, so peer->focused() is not called here. A
// window that already has the focus is ignored, which stops the round trip when a peer reports the
// focus SetFocus has just given it. The new focus is recorded before the messages go out, so a
// WM_KILLFOCUS handler on this thread already sees it in GetFocus.
void notePeerFocus(HWND hwnd) {
    HWND old = t_focus;
    if (hwnd == old || !isLocalWindow(hwnd)) {
        return;
    }
    t_focus = hwnd;
    if (old && isLocalWindow(old)) {
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

void notePeerRect(HWND hwnd, const RECT& rect) {
    withWindow(hwnd, [&](Window& w) {
        w.rect = rect;
        return true;
    });
}

} // namespace orvia::window

// Checks class and parent, fills in the record, adds it to the table and then sends WM_NCCREATE
// and WM_CREATE. The handle is valid during both messages, so the window procedure can use it with
// the other functions. The `created` mark and, for a top-level window, publication follow once
// both have succeeded.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param) {
    auto w = std::make_unique<Window>();
    {
        std::lock_guard g(table().lock());
        const WindowClass* cls = className ? table().findClass(className) : nullptr;
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        w->className = cls->name;
        w->proc = cls->info.lpfnWndProc;
        if ((style & WS_CHILD) && !table().find(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    // A default x also replaces y, and a default width also replaces the height. With both
    // defaulted the rectangle is {0, 0, 640, 480}; with x 10 and width 100 its right edge is 110.
    if (x == CW_USEDEFAULT) {
        x = y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    w->text = windowName ? windowName : "";
    w->rect = RECT{x, y, x + width, y + height};
    w->style = style;
    w->exStyle = exStyle;
    w->instance = instance;
    w->threadId = currentThreadId();
    w->createdNs = monotonicNs();
    // The style decides what two arguments mean: for a child, `parent` is the tree parent and
    // `menu` carries the control id; for any other window they are the owner and the menu. An
    // owned window is therefore not in its owner's child list.
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
        w->owner = parent;
        w->menu = menu;
    }
    currentQueue()->ensurePump();
    HWND hwnd;
    {
        std::lock_guard g(table().lock());
        hwnd = table().add(std::move(w));
        if (style & WS_CHILD) {
            table().find(parent)->children.push_back(hwnd);
        }
    }
    CREATESTRUCT cs{param, instance, menu,        parent,     height,    width,
                    y,     x,        LONG(style), windowName, className, exStyle};
    // WM_NCCREATE refuses with zero, WM_CREATE with -1. The window is already in the table by
    // then, so it is taken down through DestroyWindow, and the last error is set afterwards so
    // that the teardown cannot overwrite it.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    withWindow(hwnd, [](Window& created) {
        created.created = true;
        return true;
    });
    if (!(style & WS_CHILD)) {
        startTransport();
        publishWindows();
    }
    return hwnd;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu,
                          instance, param);
}

// Tears down a window and its descendants on the owner's thread. WM_DESTROY goes from parent to
// child, WM_NCDESTROY and removal from child to parent: for A with children B and C, and D under
// B, the first order is A, B, D, C and the second C, D, B, A. During WM_DESTROY the program can
// thus still reach the whole tree, and a parent's record outlives its children's.
BOOL DestroyWindow(HWND hwnd) {
    {
        std::lock_guard g(table().lock());
        Window* w = table().find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->threadId != currentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler that calls DestroyWindow again on the same window, for example from
        // WM_DESTROY, gets TRUE at once instead of starting a second teardown.
        if (w->destroying) {
            return TRUE;
        }
        w->destroying = true;
    }
    hideForDestruction(hwnd);
    std::vector<HWND> subtree;
    collectSubtree(hwnd, subtree);
    bool top = false;
    for (HWND h : subtree) {
        SendMessage(h, WM_DESTROY, 0, 0);
    }
    auto queue = currentQueue();
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SendMessage(*it, WM_NCDESTROY, 0, 0);
        queue->killTimersOf(*it);
        if (t_focus == *it) {
            t_focus = nullptr;
        }
        // Keeps the record alive after it leaves the table, so that the peer can be told and the
        // menu freed outside the lock, when lookups no longer find the window.
        std::unique_ptr<Window> gone;
        {
            std::lock_guard g(table().lock());
            gone = table().remove(*it);
            if (gone) {
                top = top || isTopLevel(gone.get());
                if (Window* p = table().find(gone->parent)) {
                    std::erase(p->children, *it);
                }
            }
        }
        if (gone && gone->peer) {
            gone->peer->windowDestroyed();
        }
        if (gone && isTopLevel(gone.get())) {
            destroyWindowMenu(gone->menu);
        }
    }
    if (top) {
        publishWindows();
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (hwnd == nullptr) {
        return FALSE;
    }
    if (isLocalWindow(hwnd)) {
        return TRUE;
    }
    // A handle that names this process but is missing from the table belongs to a window that is
    // gone, so no other process needs to be asked.
    if (windowProcess(hwnd) == getpid()) {
        return FALSE;
    }
    return GetWindowThreadProcessId(hwnd, nullptr) != 0;
}

// Default handling for messages a window procedure passes on. WM_NCCREATE must answer TRUE here,
// since CreateWindowEx takes zero as a refusal. Text messages work on the record and the peer, and
// erasing and painting go to the functions set with setPaintDefaults.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT:
        setTextInternal(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "", true);
        return TRUE;
    case WM_GETTEXT: {
        // wParam counts the terminating zero, and a zero count would wrap around in wParam - 1. A
        // size of 6 leaves 5 bytes for text, so "Settings" is returned as "Setti" with length 5.
        if (wParam == 0 || lParam == 0) {
            return 0;
        }
        std::string text = currentText(hwnd);
        std::size_t n = utf8Cut(text, wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(currentText(hwnd).size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETFONT:
        withWindow(hwnd, [&](Window& w) {
            w.font = reinterpret_cast<HFONT>(wParam);
            return true;
        });
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(withWindow(hwnd, [](Window& w) { return w.font; }));
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ERASEBKGND:
        return orvia::window::defaultEraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
        orvia::window::defaultPaint(hwnd);
        return 0;
    case WM_RBUTTONUP: {
        // The context menu follows the release; a window answering WM_RBUTTONUP itself has none.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The mouse message carries client coordinates, WM_CONTEXTMENU screen coordinates.
        ClientToScreen(hwnd, &pt);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                    pointToLParam(pt.x, pt.y));
        return 0;
    }
    case WM_SETCURSOR:
        // The parent chooses first; without a choice the window shows its class's arrow.
        if (HWND parent = GetParent(hwnd);
            parent && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) {
            return SendMessage(parent, msg, wParam, lParam);
        }
        return FALSE;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
    case WM_HELP:
        // A child that does not use the wheel, offer a menu or help of its own passes the
        // message to its parent.
        if (HWND parent = GetParent(hwnd);
            parent && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) {
            return SendMessage(parent, msg, wParam, lParam);
        }
        // A top-level window without help of its own asks its owner, a window of this process.
        if (HWND owner = GetParent(hwnd);
            msg == WM_HELP && owner && owner != hwnd && isLocalWindow(owner)) {
            return SendMessage(owner, WM_HELP, wParam, lParam);
        }
        return msg == WM_HELP ? TRUE : 0;
    default:
        return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Returns the tree parent for a WS_CHILD window and the owner for any other, so callers that need
// a true parent must check the style too.
HWND GetParent(HWND hwnd) {
    return withWindow(hwnd, [](Window& w) { return (w.style & WS_CHILD) ? w.parent : w.owner; });
}

// Moves a window from one child list to the end of another under a single lock, so no other thread
// sees it in both or in neither. A null `newParent` just detaches it. The style is left alone:
// without WS_CHILD, GetParent still answers with the owner.
HWND SetParent(HWND child, HWND newParent) {
    std::lock_guard g(table().lock());
    Window* w = table().find(child);
    Window* p = table().find(newParent);
    if (!w || (newParent && !p)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old = w->parent;
    if (Window* op = table().find(old)) {
        std::erase(op->children, child);
    }
    w->parent = newParent;
    if (p) {
        p->children.push_back(child);
    }
    return old;
}

// Siblings are found through the parent's child list, in the order in which they were added. For
// children A, B, C, the next of B is C, while the previous of A and the next of C are null. A
// window without a parent has no siblings here and gets null.
HWND GetWindow(HWND hwnd, UINT cmd) {
    std::lock_guard g(table().lock());
    Window* w = table().find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (cmd == GW_CHILD) {
        return w->children.empty() ? nullptr : w->children.front();
    }
    if (cmd == GW_OWNER) {
        return w->owner;
    }
    Window* p = table().find(w->parent);
    if (!p) {
        return nullptr;
    }
    const auto& sib = p->children;
    auto it = std::find(sib.begin(), sib.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST:
        return sib.front();
    case GW_HWNDLAST:
        return sib.back();
    case GW_HWNDNEXT:
        return (it == sib.end() || it + 1 == sib.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == sib.begin() || it == sib.end()) ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

// Climbs the parent chain as long as the windows are WS_CHILD. It stops at the top-level window,
// so ownership does not count, and the comparison starts with the parent, so a window is not its
// own child.
BOOL IsChild(HWND parent, HWND hwnd) {
    std::lock_guard g(table().lock());
    Window* w = table().find(hwnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = table().find(w->parent);
    }
    return FALSE;
}

// Searches direct children and not deeper levels; if several share the id, the first in the child
// list wins.
HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard g(table().lock());
    Window* d = table().find(dialog);
    if (!d) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND c : d->children) {
        if (Window* w = table().find(c); w && w->id == id) {
            return c;
        }
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    return static_cast<int>(withWindow(hwnd, [](Window& w) { return w.id; }));
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> all;
    collectSubtree(parent, all);
    // Entry 0 is the parent itself. The list was taken beforehand, so each handle is checked again
    // in case an earlier callback destroyed it. A callback returning FALSE ends the enumeration,
    // but the result is still TRUE.
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (IsWindow(all[i]) && !proc(all[i], lParam)) {
            break;
        }
    }
    return TRUE;
}

// Goes through WM_SETTEXT rather than straight to the record, so a window procedure can handle or
// refuse the new text. A null text is sent as an empty one.
BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) {
        return 0;
    }
    // Emptied first, so the caller finds a terminated string even when the window does not exist.
    // `size` includes the terminator.
    buffer[0] = 0;
    if (!isLocalWindow(hwnd)) {
        // Another process's title is read from its record, without asking it (it may hang).
        if (auto title = publishedTitle(hwnd)) {
            std::size_t n = utf8Cut(*title, static_cast<std::size_t>(size - 1));
            std::memcpy(buffer, title->data(), n);
            buffer[n] = 0;
            return static_cast<int>(n);
        }
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    // As in GetWindowText, a published title is used without waiting for the other process; the
    // length is in bytes, without a terminator.
    if (!isLocalWindow(hwnd)) {
        if (auto title = publishedTitle(hwnd)) {
            return static_cast<int>(title->size());
        }
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Moves the calling thread's focus and returns the window that had it; null takes the focus away.
// A window outside this process is refused before anything changes. WM_KILLFOCUS goes out while
// t_focus still names the old window, unlike in notePeerFocus.
HWND SetFocus(HWND hwnd) {
    HWND old = t_focus;
    if (hwnd == old) {
        return old;
    }
    WindowPeer* peer = hwnd ? withWindow(hwnd, [](Window& w) { return w.peer; }) : nullptr;
    if (hwnd && !isLocalWindow(hwnd)) {
        return nullptr;
    }
    if (old) {
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    // Must precede peer->focused(): if the peer reports the focus back through notePeerFocus, it
    // is then recognised as already set and no second pair of messages is sent.
    t_focus = hwnd;
    if (hwnd) {
        if (peer) {
            peer->focused();
        }
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() {
    return t_focus;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    return withWindow(hwnd, [&](Window& w) -> LONG_PTR {
        switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w.proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w.instance);
        // Gives the owner, even for a child window; the tree parent comes from GetParent.
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w.owner);
        case GWLP_ID:
            return w.id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w.style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w.exStyle);
        case GWLP_USERDATA:
            return w.userData;
        case DWLP_MSGRESULT:
            return w.dialogResult;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    });
}

// Swaps a value in the record and returns the old one, which lets a caller that replaces the
// procedure pass messages on to the previous one with CallWindowProc. An index not listed here
// changes nothing, sets the last error and returns 0. As 0 can also be a genuine old value, the
// result alone does not show failure.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return withWindow(hwnd, [&](Window& w) -> LONG_PTR {
        LONG_PTR old = 0;
        switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w.proc);
            w.proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_ID:
            old = w.id;
            w.id = value;
            break;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(w.style);
            // Changes the record and nothing else: the peer is not told from here. Toggling
            // WS_CHILD also changes whether GetParent answers with parent or owner.
            w.style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(w.exStyle);
            w.exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_USERDATA:
            old = w.userData;
            w.userData = value;
            break;
        case DWLP_MSGRESULT:
            old = w.dialogResult;
            w.dialogResult = value;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return old;
    });
}
