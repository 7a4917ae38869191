/*
 * Keeps in each window's record a list of disjoint rectangles waiting to be painted and a flag for
 * erasing the background. Invalidating stores rectangles as given and then notifies the peer on
 * the owner's thread; clipping to the client area waits until the region is read, so a resize in
 * between is taken into account. Peeking and taking share one reader, and taking also empties the
 * record. The table lock guards the records, a separate lock the default erase and paint
 * functions; both are released before a peer or such a function is called.
 */
#include "platform/window/update_region.h"

#include "platform/base/errors.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_table.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace orvia::window {

namespace {

// The whole client area, whatever size it has when the region is read.
constexpr RECT kWholeClient{0, 0, INT_MAX / 2, INT_MAX / 2};

bool emptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// For rectangles that do not overlap the result is inverted or has no area, so callers test it
// with emptyRect. {0,0,10,10} and {10,0,20,10} give left 10 and right 10: sharing an edge is not
// overlapping.
RECT intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

std::vector<RECT> clipped(const std::vector<RECT>& rects, const RECT& client) {
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        RECT c = intersect(r, client);
        if (!emptyRect(c)) {
            out.push_back(c);
        }
    }
    return out;
}

// Runs `f` on the window's record under the table lock; false when there is none.
template <class F> bool withRecord(HWND hwnd, F&& f) {
    auto& table = WindowTable::instance();
    std::lock_guard g(table.lock());
    Window* w = table.find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    f(*w);
    return true;
}

// An unknown window yields an empty area. With a client area of 300 by 200, a stored kWholeClient
// comes out as {0,0,300,200}. Taking clears the whole list, including parts that lay outside the
// client area.
UpdateArea readArea(HWND hwnd, bool take) {
    RECT client{};
    GetClientRect(hwnd, &client);
    UpdateArea area;
    withRecord(hwnd, [&](Window& w) {
        area.rects = clipped(w.update, client);
        area.erase = w.eraseUpdate && !area.rects.empty();
        if (take) {
            w.update.clear();
            w.eraseUpdate = false;
        }
    });
    return area;
}

std::mutex g_defaultsLock;
PaintDefaults& defaults() {
    // Allocated once and not destroyed, so painting late in process exit still finds it.
    static auto* d = new PaintDefaults;
    return *d;
}

} // namespace

RECT boundsOf(const std::vector<RECT>& rects) {
    if (rects.empty()) {
        return {};
    }
    RECT b = rects.front();
    for (const RECT& r : rects) {
        b = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
             std::max(b.bottom, r.bottom)};
    }
    return b;
}

// A rectangle that misses the cut is kept whole. {0,0,10,10} without {2,3,5,7} becomes {0,0,10,3},
// {0,7,10,10}, {0,3,2,7} and {5,3,10,7}: the upper and lower pieces take the full width, so the
// side pieces span just the cut's height and nothing overlaps.
std::vector<RECT> subtractRect(const std::vector<RECT>& rects, const RECT& cut) {
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        RECT i = intersect(r, cut);
        if (emptyRect(i)) {
            out.push_back(r);
            continue;
        }
        // Up to four pieces around the cut: above, below, left, right.
        RECT pieces[] = {{r.left, r.top, r.right, i.top},
                         {r.left, i.bottom, r.right, r.bottom},
                         {r.left, i.top, i.left, i.bottom},
                         {i.right, i.top, r.right, i.bottom}};
        for (const RECT& p : pieces) {
            if (!emptyRect(p)) {
                out.push_back(p);
            }
        }
    }
    return out;
}

UpdateArea updateArea(HWND hwnd) {
    return readArea(hwnd, false);
}

UpdateArea takeUpdateArea(HWND hwnd) {
    return readArea(hwnd, true);
}

void invalidateRects(HWND hwnd, const std::vector<RECT>& rects, bool erase) {
    bool changed = false;
    withRecord(hwnd, [&](Window& w) {
        for (const RECT& r : rects) {
            if (emptyRect(r)) {
                continue;
            }
            // Cutting the new rectangle out before adding it keeps the list disjoint, and
            // invalidating the same area twice does not make it grow.
            w.update = subtractRect(w.update, r);
            w.update.push_back(r);
            changed = true;
        }
        // A pending erase survives later calls that do not ask for one.
        w.eraseUpdate = w.eraseUpdate || (changed && erase);
    });
    if (changed) {
        // The peer (a widget) is told on the window's own thread.
        runOnOwner(hwnd, [hwnd] {
            // Looked up again here, since the window or its peer may have gone before the owner's
            // thread gets to run this.
            WindowPeer* peer = nullptr;
            withRecord(hwnd, [&](Window& w) { peer = w.peer; });
            if (peer) {
                peer->invalidated();
            }
        });
    }
}

bool takeErase(HWND hwnd) {
    bool erase = false;
    withRecord(hwnd, [&](Window& w) {
        erase = w.eraseUpdate && !w.update.empty();
        w.eraseUpdate = false;
    });
    return erase;
}

void validateRects(HWND hwnd, const std::vector<RECT>& rects) {
    withRecord(hwnd, [&](Window& w) {
        for (const RECT& r : rects) {
            w.update = subtractRect(w.update, r);
        }
        // With nothing left to paint, an old erase request must not carry over to the next
        // invalidation.
        if (w.update.empty()) {
            w.eraseUpdate = false;
        }
    });
}

void setPaintDefaults(PaintDefaults d) {
    std::lock_guard g(g_defaultsLock);
    defaults() = std::move(d);
}

LRESULT defaultEraseBackground(HWND hwnd, HDC hdc) {
    std::function<LRESULT(HWND, HDC)> erase;
    {
        std::lock_guard g(g_defaultsLock);
        // Copied so that the function runs without the lock and may itself call setPaintDefaults.
        erase = defaults().eraseBackground;
    }
    return erase ? erase(hwnd, hdc) : 0;
}

void defaultPaint(HWND hwnd) {
    std::function<void(HWND)> paint;
    {
        std::lock_guard g(g_defaultsLock);
        paint = defaults().paint;
    }
    if (paint) {
        paint(hwnd);
    } else {
        // Without a painter the region has to be emptied here, or updateArea would go on reporting
        // it.
        ValidateRect(hwnd, nullptr);
    }
}

} // namespace orvia::window

using namespace orvia::window;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    invalidateRects(hwnd, {rect ? *rect : kWholeClient}, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    validateRects(hwnd, {rect ? *rect : kWholeClient});
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    // WM_PAINT is sent directly, so painting is done on return; a region wholly outside the client
    // area sends nothing.
    if (!updateArea(hwnd).empty()) {
        SendMessage(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}
