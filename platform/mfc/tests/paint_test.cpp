// WM_PAINT through CPaintDC: what the handler draws is what the window shows; drawing through a
// CClientDC outside WM_PAINT shows too, and Invalidate asks for WM_PAINT again.
#include "mfc_test_support.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

int g_paints = 0;
COLORREF g_colour = RGB(200, 30, 40);

class CPaintFrame : public CFrameWnd {
protected:
    afx_msg void OnPaint() {
        ++g_paints;
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(255, 255, 255));
        CBrush brush(g_colour);
        CBrush* old = dc.SelectObject(&brush);
        dc.Rectangle(10, 10, 60, 40);
        dc.SelectObject(old);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(10, 50, "Orvia", 5);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintFrame, CFrameWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

QImage shown(CWnd* wnd) {
    QApplication::processEvents();
    return wnd->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(PaintTest, PaintHandlerDrawsWhatTheWindowShows) {
    orvia::mfc::ensureMfc();
    auto* frame = new CPaintFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Paint test"));
    frame->MoveWindow(0, 0, 200, 120);
    frame->ShowWindow(SW_SHOW);
    QImage first = shown(frame);
    ASSERT_FALSE(first.isNull());
    EXPECT_GE(g_paints, 1);
    EXPECT_EQ(first.pixel(30, 25) & 0xFFFFFF, 0xC81E28u); // the brush inside the rectangle
    EXPECT_EQ(first.pixel(10, 10) & 0xFFFFFF, 0u);        // its one-pixel frame
    EXPECT_EQ(first.pixel(150, 25) & 0xFFFFFF, 0xFFFFFFu);

    // A client DC outside WM_PAINT shows without a WM_PAINT.
    int paints = g_paints;
    {
        CClientDC dc(frame);
        dc.FillSolidRect(100, 10, 20, 20, RGB(0, 0, 255));
    }
    QImage second = shown(frame);
    EXPECT_EQ(second.pixel(110, 20) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(g_paints, paints);

    // Invalidate: the handler runs again and its drawing replaces the old picture.
    g_colour = RGB(0, 160, 0);
    frame->Invalidate();
    QImage third = shown(frame);
    EXPECT_GT(g_paints, paints);
    EXPECT_EQ(third.pixel(30, 25) & 0xFFFFFF, 0x00A000u);
    EXPECT_EQ(third.pixel(110, 20) & 0xFFFFFF, 0xFFFFFFu);
    frame->DestroyWindow();
}

TEST(PaintTest, PartialInvalidateRepaintsOnlyItsRectangle) {
    orvia::mfc::ensureMfc();
    auto* frame = new CPaintFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Partial paint"));
    frame->MoveWindow(0, 0, 200, 120);
    frame->ShowWindow(SW_SHOW);
    shown(frame);
    {
        CClientDC dc(frame);
        dc.FillSolidRect(100, 10, 20, 20, RGB(0, 0, 255));
        dc.FillSolidRect(150, 10, 20, 20, RGB(0, 0, 255));
    }
    int paints = g_paints;
    CRect dirty(95, 5, 125, 35);
    frame->InvalidateRect(&dirty, FALSE);
    CRect pending;
    EXPECT_TRUE(frame->GetUpdateRect(&pending));
    EXPECT_EQ(pending, dirty);
    QImage after = shown(frame);
    EXPECT_GT(g_paints, paints);
    EXPECT_FALSE(frame->GetUpdateRect(nullptr));
    EXPECT_EQ(after.pixel(110, 20) & 0xFFFFFF, 0xFFFFFFu); // repainted by the handler
    EXPECT_EQ(after.pixel(160, 20) & 0xFFFFFF, 0x0000FFu); // outside: left alone
    frame->DestroyWindow();
}

} // namespace
