// CBitmapButton: an owner-drawn button (BS_OWNERDRAW) that shows one of up to four bitmap
// resources by its state: pressed, focused, disabled or normal; a state without a bitmap of
// its own shows the normal one.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/dc.h"

class CBitmapButton : public CButton {
public:
    // The bitmaps by resource id (0: none), from the program's resource module, else its own
    // resources. FALSE when the normal one cannot be loaded.
    BOOL LoadBitmaps(UINT normal, UINT selected = 0, UINT focus = 0, UINT disabled = 0);
    // Sizes the button to its normal bitmap.
    void SizeToContent();
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    // The bitmap the last draw showed (null before the first).
    HBITMAP shownBitmap() const { return m_shown; }

private:
    CBitmap m_normal, m_selected, m_focus, m_disabled;
    HBITMAP m_shown = nullptr;
};
