/*
 * Loads up to four bitmaps for an owner-drawn button and copies the one that fits the button's
 * state into its rectangle on each draw request. LoadBitmaps has to succeed first, since sizing
 * and drawing do nothing without the normal bitmap. The drawing code also records the handle it
 * used, which stays owned by the bitmap members.
 */
#include "platform/mfc/bitmap_button.h"

#include "platform/mfc/owner_draw.h"

namespace {

HBITMAP loadBitmap(UINT id) {
    if (id == 0) {
        return nullptr;
    }
    if (HINSTANCE module = AfxGetResourceHandle()) {
        if (HBITMAP b = LoadBitmap(module, MAKEINTRESOURCE(id))) {
            return b;
        }
    }
    return LoadBitmap(nullptr, MAKEINTRESOURCE(id));
}

} // namespace

BOOL CBitmapButton::LoadBitmaps(UINT normal, UINT selected, UINT focus, UINT disabled) {
    m_normal.DeleteObject();
    m_selected.DeleteObject();
    m_focus.DeleteObject();
    m_disabled.DeleteObject();
    // The recorded handle may belong to a bitmap just deleted.
    m_shown = nullptr;
    const struct {
        CBitmap& bitmap;
        UINT id;
    } all[] = {
        {m_normal, normal}, {m_selected, selected}, {m_focus, focus}, {m_disabled, disabled}};
    for (const auto& b : all) {
        if (HBITMAP h = loadBitmap(b.id)) {
            b.bitmap.Attach(h);
        }
    }
    return m_normal.m_hObject != nullptr;
}

void CBitmapButton::SizeToContent() {
    BITMAP bm{};
    if (m_normal.m_hObject != nullptr && m_normal.GetBitmap(&bm)) {
        SetWindowPos(nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
    }
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT item) {
    if (item == nullptr || m_normal.m_hObject == nullptr) {
        return;
    }
    CBitmap* shown = &m_normal;
    // Pressed wins over focused, and focused over disabled. A pressed button with the focus but no
    // pressed bitmap therefore shows its focus bitmap.
    if ((item->itemState & ODS_SELECTED) && m_selected.m_hObject) {
        shown = &m_selected;
    } else if ((item->itemState & ODS_FOCUS) && m_focus.m_hObject) {
        shown = &m_focus;
    } else if ((item->itemState & ODS_DISABLED) && m_disabled.m_hObject) {
        shown = &m_disabled;
    }
    BITMAP bm{};
    shown->GetBitmap(&bm);
    HDC memory = CreateCompatibleDC(item->hDC);
    HGDIOBJ old = SelectObject(memory, HBITMAP(*shown));
    const RECT& r = item->rcItem;
    ::BitBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, which a later LoadBitmaps
    // needs to do.
    SelectObject(memory, old);
    DeleteDC(memory);
    m_shown = HBITMAP(*shown);
}
