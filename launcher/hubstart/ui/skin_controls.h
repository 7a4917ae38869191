// The launcher's owner-drawn controls: CSkinButton draws itself from three bitmaps (normal,
// focus, pressed) in skin mode or as a push button with an image in classic mode, and turns
// hover into focus; CColorLabel draws its text in a chosen colour.
#pragma once

#include "platform/mfc/controls.h"

#include <string>

namespace orvia::launcher {

class CLauncherView;

class CColorLabel : public CStatic {
public:
    void SetTextColor(COLORREF c) { m_text = c; }
    void SetBkColor(COLORREF c) { m_back = c; }
    void SetOpaque(int opaque, int transparent) {
        m_opaque = opaque;
        m_transparent = transparent;
    }
    void AddTextFormat(UINT flags) { m_format |= flags; }
    COLORREF textColor() const { return m_text; }
    bool isTransparent() const { return !m_opaque && m_transparent; }
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    COLORREF m_text{RGB(255, 255, 255)};
    COLORREF m_back{RGB(0, 0, 0)};
    int m_opaque{0};
    int m_transparent{1};
    UINT m_format{DT_VCENTER | DT_NOCLIP | DT_NOPREFIX};
};

// The utilities-page picture: a bitmap (skin mode) or an image on magenta (classic mode).
class CPictureStatic : public CStatic {
public:
    CPictureStatic(UINT bitmap, bool classic) : m_bitmap(bitmap), m_classic(classic) {}
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

private:
    UINT m_bitmap;
    bool m_classic;
};

class CSkinButton : public CButton {
public:
    explicit CSkinButton(CLauncherView* view) : m_view(view) {}
    void SetFilledBackground(int filled) { m_filled = filled; }
    void SetBackgroundColor(COLORREF c) { m_back = c; }
    void SetClassicBitmap(UINT id) { m_classic = id; }
    void ClearHovering() { m_hovering = 0; }
    // The picture ids it found at creation (0 none); for the view and tests.
    UINT normalBitmap() const { return m_normal; }
    UINT focusBitmap() const { return m_focus; }
    UINT pressedBitmap() const { return m_pressed; }
    bool isSystemButton() const { return m_system != 0; }
    bool hasProgramIcon() const { return m_programIcon; }
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void takeBitmaps();
    void drawSkin(const DRAWITEMSTRUCT& draw);
    void drawClassic(const DRAWITEMSTRUCT& draw);
    UINT existing(UINT id) const;

    CLauncherView* m_view;
    UINT m_normal{0};
    UINT m_focus{0};
    UINT m_pressed{0};
    int m_filled{0};
    COLORREF m_back{RGB(151, 192, 236)};
    POINT m_position{0, 0};
    int m_hovering{0};
    int m_system{0};
    UINT m_classic{0};
    bool m_programIcon{false};
    RECT m_lastFrame{};
};

} // namespace orvia::launcher
