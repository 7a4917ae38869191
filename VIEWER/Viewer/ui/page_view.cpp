// Draws the working image scaled to fit, keeping its proportions.
#include "VIEWER/Viewer/ui/page_view.h"

#include "platform/gdi/packed_dib.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/window_dc.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CPageView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CPageView::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(128, 128, 128));
    const BITMAPINFOHEADER* dib = m_doc.m_image.GetDIBAddress();
    if (dib == nullptr)
        return;
    int w = int(orvia::gdi::DIBWidthOf(dib)), h = int(orvia::gdi::DIBHeightOf(dib));
    int cw = int(client.right) - 8, ch = int(client.bottom) - 8;
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0)
        return;
    double scale = std::min(double(cw) / w, double(ch) / h);
    int sw = std::max(1, int(w * scale)), sh = std::max(1, int(h * scale));
    int x = (int(client.right) - sw) / 2, y = (int(client.bottom) - sh) / 2;
    SetStretchBltMode(dc.m_hDC, HALFTONE);
    StretchDIBits(dc.m_hDC, x, y, sw, sh, 0, 0, w, h, orvia::gdi::DIBBitsAddress(dib),
                  reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
}
