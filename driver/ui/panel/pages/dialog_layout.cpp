/*
 * Moves, resizes and enables the child controls of a dialog through their window handles. Control
 * rectangles are first turned into the parent's client coordinates, because SetWindowPos places a
 * child window in those. GrowControlToSize reports how far each side moved, and ShiftWindowRect
 * takes that same record, so a control around or beside the first can follow it.
 * ArrangeControlRows shifts the rows after a hidden one through MoveControlBy. The tab-stop
 * helpers work in dialog units, the rest in pixels.
 */
#include "driver/ui/panel/pages/dialog_layout.h"

#include <algorithm>

namespace orvia::panel {

namespace {

// The control's window rectangle in the parent's client coordinates.
RECT clientRect(HWND parent, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

void place(HWND control, const RECT& r) {
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
}

} // namespace

void MoveControlBy(HWND parent, HWND control, int dx, int dy) {
    if (!parent || !control)
        return;
    const RECT r = clientRect(parent, control);
    SetWindowPos(control, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Positions are read from the live windows, and a row shown again by a later call does not push
// the rows below it back down. Example: rows at tops 10, 30 and 50 with the second hidden give an
// offset of 30 - 50 = -20, so the third moves to 30.
void ArrangeControlRows(HWND dialog, const CONTROLROW* rows, int count, bool vertical) {
    if (!dialog || !rows)
        return;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const CONTROLROW& row = rows[i];
        for (std::uint32_t id : row.ids) {
            HWND c = id ? GetDlgItem(dialog, int(id)) : nullptr;
            if (!c)
                continue;
            ShowWindow(c, row.visible ? SW_SHOW : SW_HIDE);
            EnableWindow(c, row.visible ? TRUE : FALSE);
            // Hidden rows stay where they are, so several in a row still measure their original
            // distances and the offsets add up.
            if (row.visible && offset)
                MoveControlBy(dialog, c, vertical ? 0 : offset, vertical ? offset : 0);
        }
        if (row.visible || i + 1 >= count)
            continue;
        // Only the first id of each row is measured. If either is 0 or has no control, the gap
        // stays open.
        HWND here = row.ids[0] ? GetDlgItem(dialog, int(row.ids[0])) : nullptr;
        HWND next = rows[i + 1].ids[0] ? GetDlgItem(dialog, int(rows[i + 1].ids[0])) : nullptr;
        if (!here || !next)
            continue;
        // The next row's first control was not moved yet: the gap is this row's height.
        const RECT a = clientRect(dialog, here), b = clientRect(dialog, next);
        offset -= vertical ? b.top - a.top : b.left - a.left;
    }
}

// Never shrinks: a side that is already large enough adds nothing. When 0 is returned, growth is
// left untouched, so the caller must have initialised it.
int GrowControlToSize(HWND parent, HWND control, int width, int height, GROWTH* growth,
                      int anchor) {
    if (!parent || !control)
        return 0;
    RECT r = clientRect(parent, control);
    GROWTH g;
    const int missingX = width - (r.right - r.left);
    if (missingX > 0) {
        // An odd pixel goes to the right: 5 missing pixels become 2 on the left and 3 on the
        // right.
        g.left = missingX / 2;
        g.right = missingX - g.left;
        // These assignments overwrite all four sides, so the horizontal part has to run before the
        // vertical one.
        if (anchor == 1 || anchor == 3)
            g = {0, 0, missingX, 0};
        else if (anchor == 2 || anchor == 4)
            g = {missingX, 0, 0, 0};
    }
    const int missingY = height - (r.bottom - r.top);
    if (missingY > 0) {
        g.top = missingY / 2;
        g.bottom = missingY - g.top;
        if (anchor == 1 || anchor == 2)
            g.top = 0, g.bottom = missingY;
        else if (anchor == 3 || anchor == 4)
            g.top = missingY, g.bottom = 0;
    }
    if (!g.left && !g.top && !g.right && !g.bottom)
        return 0;
    r = RECT{r.left - g.left, r.top - g.top, r.right + g.right, r.bottom + g.bottom};
    place(control, r);
    if (growth)
        *growth = g;
    return 1;
}

// Both chosen edges move outwards, so the control widens by left + right and heightens by top +
// bottom.
int ShiftWindowRect(HWND parent, HWND control, const GROWTH& g, std::uint32_t edges) {
    if (!parent || !control)
        return 0;
    RECT r = clientRect(parent, control);
    bool moved = false;
    if ((edges & 1) && (g.left || g.right)) {
        r.left -= g.left;
        r.right += g.right;
        moved = true;
    }
    if ((edges & 2) && (g.top || g.bottom)) {
        r.top -= g.top;
        r.bottom += g.bottom;
        moved = true;
    }
    if (moved)
        place(control, r);
    return moved ? 1 : 0;
}

void DisableChildWindows(int sheetKind, std::uint32_t flags, HWND page) {
    const bool readOnly = (sheetKind == 1 && (flags & 0x20)) || (sheetKind == 2 && (flags & 0x1));
    if (!readOnly || !page)
        return;
    // Walks direct children only, and nothing here enables them again.
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(c);
        if (id != IDOK && id != IDCANCEL && id != 23)
            EnableWindow(c, FALSE);
    }
}

int TabStopBetween(HWND dialog, int from, int to) {
    HWND a = ::GetDlgItem(dialog, from), b = ::GetDlgItem(dialog, to);
    if (!a || !b) {
        return 0;
    }
    RECT ra{}, rb{}, four{0, 0, 4, 0};
    ::GetWindowRect(a, &ra);
    ::GetWindowRect(b, &rb);
    ::MapDialogRect(dialog, &four);
    // Example: with 6 pixels to 4 units, controls 90 pixels apart give 90 * 4 / 6 = 60 units.
    const int unit = std::max<int>(four.right, 4);
    return int((rb.left - ra.left) * 4 / unit);
}

void SetListTabStops(HWND list, const int* stops, int count) {
    if (!list) {
        return;
    }
    ::SetWindowLongPtr(list, GWL_STYLE, ::GetWindowLongPtr(list, GWL_STYLE) | LBS_USETABSTOPS);
    ::SendMessage(list, LB_SETTABSTOPS, WPARAM(count), reinterpret_cast<LPARAM>(stops));
}

} // namespace orvia::panel
