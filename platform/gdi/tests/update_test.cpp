// The update region: invalidations gather, BeginPaint paints only inside them and takes them,
// WM_ERASEBKGND comes only when asked for, and UpdateWindow paints only when there is a need.
#include "platform/gdi/gdi.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

struct Log {
    int paints = 0;
    int erases = 0;
    LRESULT eraseAnswer = -1; // -1: DefWindowProc
    PAINTSTRUCT last{};
};
Log g_log;

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) {
        ++g_log.erases;
        if (g_log.eraseAnswer >= 0) {
            return g_log.eraseAnswer;
        }
    }
    if (msg == WM_PAINT) {
        ++g_log.paints;
        PAINTSTRUCT ps{};
        HDC hdc = BeginPaint(hwnd, &ps);
        g_log.last = ps;
        // Red over the whole client area: only the update region may change.
        RECT client{};
        GetClientRect(hwnd, &client);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(hdc, &client, red);
        DeleteObject(red);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class UpdateRegion : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "update_test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "OrviaUpdateTest";
        wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
        RegisterClass(&wc);
        m_hwnd = CreateWindow("OrviaUpdateTest", "", WS_POPUP, 0, 0, 120, 80, nullptr, nullptr,
                              nullptr, nullptr);
        ASSERT_NE(m_hwnd, nullptr);
        g_log = {};
        ValidateRect(m_hwnd, nullptr);
        // A known picture: all white.
        HDC hdc = GetDC(m_hwnd);
        RECT all{0, 0, 120, 80};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(hdc, &all, white);
        DeleteObject(white);
        ReleaseDC(m_hwnd, hdc);
    }
    void TearDown() override { DestroyWindow(m_hwnd); }

    QRgb pixel(int x, int y) const {
        HDC hdc = GetDC(m_hwnd);
        QImage image = orvia::gdi::imageOfDc(hdc);
        ReleaseDC(m_hwnd, hdc);
        return image.pixel(x, y) & 0xFFFFFF;
    }

    HWND m_hwnd{nullptr};
};

TEST_F(UpdateRegion, GathersAndPaintsOnlyInside) {
    RECT none{};
    EXPECT_FALSE(GetUpdateRect(m_hwnd, &none, FALSE));
    EXPECT_TRUE(sameRect(none, RECT{}));
    EXPECT_TRUE(UpdateWindow(m_hwnd));
    EXPECT_EQ(g_log.paints, 0); // nothing to paint

    RECT a{10, 10, 30, 20}, b{50, 40, 70, 60};
    InvalidateRect(m_hwnd, &a, FALSE);
    InvalidateRect(m_hwnd, &b, FALSE);
    RECT bounds{};
    EXPECT_TRUE(GetUpdateRect(m_hwnd, &bounds, FALSE));
    EXPECT_TRUE(sameRect(bounds, RECT{10, 10, 70, 60}));
    HRGN expected = CreateRectRgnIndirect(&a);
    HRGN second = CreateRectRgnIndirect(&b);
    CombineRgn(expected, expected, second, RGN_OR);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(m_hwnd, region, FALSE), COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(region, expected));

    // Part of one rectangle validated: it no longer paints.
    RECT cut{50, 40, 70, 50};
    ValidateRect(m_hwnd, &cut);
    UpdateWindow(m_hwnd);
    EXPECT_EQ(g_log.paints, 1);
    EXPECT_TRUE(sameRect(g_log.last.rcPaint, RECT{10, 10, 70, 60}));
    EXPECT_FALSE(g_log.last.fErase);
    EXPECT_EQ(g_log.erases, 0); // not asked for
    EXPECT_EQ(pixel(15, 15), 0xFF0000u);
    EXPECT_EQ(pixel(60, 55), 0xFF0000u);
    EXPECT_EQ(pixel(60, 45), 0xFFFFFFu); // validated
    EXPECT_EQ(pixel(40, 30), 0xFFFFFFu); // between the two
    EXPECT_EQ(pixel(5, 5), 0xFFFFFFu);
    EXPECT_FALSE(GetUpdateRect(m_hwnd, nullptr, FALSE)); // BeginPaint took it

    // A region invalidated; everything validated again leaves nothing.
    InvalidateRgn(m_hwnd, expected, FALSE);
    ValidateRgn(m_hwnd, nullptr);
    UpdateWindow(m_hwnd);
    EXPECT_EQ(g_log.paints, 1);
    DeleteObject(expected);
    DeleteObject(second);
    DeleteObject(region);
}

TEST_F(UpdateRegion, EraseComesWhenAskedFor) {
    // Erasing with the class brush by DefWindowProc, before the handler paints.
    g_log.eraseAnswer = -1;
    RECT a{0, 0, 20, 20};
    InvalidateRect(m_hwnd, &a, TRUE);
    RECT b{40, 40, 60, 60};
    InvalidateRect(m_hwnd, &b, FALSE); // erase stays asked for the region as a whole
    UpdateWindow(m_hwnd);
    EXPECT_EQ(g_log.erases, 1);
    EXPECT_FALSE(g_log.last.fErase);

    // A handler that does not erase leaves fErase set for the painter.
    g_log.eraseAnswer = 0;
    InvalidateRect(m_hwnd, nullptr, TRUE);
    UpdateWindow(m_hwnd);
    EXPECT_EQ(g_log.erases, 2);
    EXPECT_TRUE(g_log.last.fErase);
    EXPECT_TRUE(sameRect(g_log.last.rcPaint, RECT{0, 0, 120, 80}));

    // GetUpdateRect with erase erases at once, and BeginPaint does not again.
    g_log.eraseAnswer = -1;
    InvalidateRect(m_hwnd, &a, TRUE);
    EXPECT_TRUE(GetUpdateRect(m_hwnd, nullptr, TRUE));
    EXPECT_EQ(g_log.erases, 3);
    EXPECT_EQ(pixel(5, 5), 0x0000FFu);   // the class brush
    EXPECT_EQ(pixel(30, 30), 0xFF0000u); // painted before, untouched
    UpdateWindow(m_hwnd);
    EXPECT_EQ(g_log.erases, 3);
}

TEST_F(UpdateRegion, DefaultPaintValidates) {
    // A window without a paint handler: DefWindowProc erases and validates.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "OrviaPlainUpdate";
    wc.hbrBackground = CreateSolidBrush(RGB(0, 255, 0));
    RegisterClass(&wc);
    HWND plain = CreateWindow("OrviaPlainUpdate", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    InvalidateRect(plain, nullptr, TRUE);
    EXPECT_TRUE(GetUpdateRect(plain, nullptr, FALSE));
    UpdateWindow(plain);
    EXPECT_FALSE(GetUpdateRect(plain, nullptr, FALSE));
    HDC hdc = GetDC(plain);
    QImage image = orvia::gdi::imageOfDc(hdc);
    ReleaseDC(plain, hdc);
    EXPECT_EQ(image.pixel(25, 25) & 0xFFFFFF, 0x00FF00u);
    DestroyWindow(plain);
}

} // namespace
