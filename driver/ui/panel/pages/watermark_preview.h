// The Watermark dialog's preview: the paper at the scale of the model's largest printable paper
// with the dialog's watermark on it, drawn from a copy of the session's devmode with the
// dialog's edit state applied, so it shows what would be printed. The text can be dragged.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/model_binding.h"
#include "platform/mfc/mfc.h"

#include <array>
#include <cstdint>

namespace orvia::panel {

class CWaterMarkDlg;

inline constexpr COLORREF kWatermarkFrameColour = 8667392;

// The page rectangle of a paper (0.1 mm) in a client area, every paper at the scale of the
// largest printable one; empty when the limits are 0.
RECT WatermarkPageRect(int clientWidth, int clientHeight, std::uint16_t maxWidth,
                       std::uint16_t maxLength, std::uint16_t paperWidth,
                       std::uint16_t paperLength);

// The square border's corners around a text of `width` x `height` centred at (cx, cy) and
// turned by `angle` whole degrees, closed (the first corner again at the end).
std::array<POINT, 5> WatermarkSquareCorners(int cx, int cy, int width, int height, int angle);

// Draws the preview into `dc` (client size `client`): the face, the page and, when the
// devmode's switches print one, its watermark. `halftone` leaves border and outline out.
// Nothing is drawn for an empty page or a paper extent of 0.
void DrawWatermarkPreview(HDC dc, const RECT& client, const RECT& page, const DRVDEVMODEW& dm,
                          std::uint16_t paperWidth, std::uint16_t paperLength, bool halftone);

class CWMBmp : public CStatic {
public:
    // Binds the control to its dialog and lets it paint and take the mouse.
    void Attach(CWaterMarkDlg* dialog);
    // The page layout from the devmode's paper and orientation.
    void SetPaper(const SpecBinding* binding, const DRVDEVMODEW& dm);
    void Redraw();
    // Sets the dialog's position from a point of the control.
    void MoveTo(POINT point);

    const RECT& PageRect() const { return m_page; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT mouseMessage);
    afx_msg LRESULT OnEraseBackground(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    CWaterMarkDlg* m_dialog = nullptr;
    RECT m_page{};
    bool m_dragging = false;
    HCURSOR m_dragCursor = nullptr;
    std::uint16_t m_maxWidth = 2970, m_maxLength = 4318, m_paperWidth = 0, m_paperLength = 0;
};

} // namespace orvia::panel
