// A one-page entry in the full-page view, used as a user uses it. Scrolling: clicks on the
// scroll bars' arrows and page areas, the mouse wheel and the keys, at 400 % and after the
// window was resized; the painted pane is checked against the page's own pixels at the scroll
// position the view reports. Saving a rotated page over a read-only file and over a 0644 one.
// A rectangle dragged with the mouse copied to the clipboard and made a new entry.
#include "VIEWER/Viewer/tests/window_fixture.h"
#include "VIEWER/Viewer/ui/command_ids.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_view.h"
#include "VIEWER/Viewer/ui/toolbars.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "VIEWER/Viewer/work_copies.h"
#include "imaging/pictlib/tests/image_oracle.h"
#include "platform/mfc/scroll_view.h"
#include "platform/window/menu.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;
using pictlib::test::Picture;

class OnePageTest : public test::WindowFixture {
protected:
    OnePageTest() : WindowFixture("viewerscroll", IDYES) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        page = pictlib::test::blockPicture(200, 300, 5);
        home = dir / "tall.tif";
        ASSERT_TRUE(makeTiff(home, {page}));
        info = std::make_unique<CViewerCommandLineInfo>();
        info->ParseParam(home.c_str(), FALSE, TRUE);
        frame = new CMainFrame(FrameStart{work, START_NONE, 0, info.get(), {}});
        ASSERT_TRUE(showFrame(frame, 720, 560));
        view = frame->pageView();
        ASSERT_NE(view, nullptr);
        // The user picks 400 % in the zoom box.
        auto* combo = qobject_cast<QComboBox*>(frame->mainToolBar().zoomBox().GetWidget());
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(5);
        QApplication::processEvents();
        ASSERT_EQ(frame->document().m_nZoomPercent, 400);
        ASSERT_EQ(view->shownSize(), CSize(800, 1200));
    }
    void TearDown() override {
        if (frame)
            frame->DestroyWindow();
        WindowFixture::TearDown();
    }

    QWidget* bar(int which) {
        CScrollBar* b = view->GetScrollBarCtrl(which);
        return b ? b->GetWidget() : nullptr;
    }
    CPoint at() const { return view->scrollPosition(); }
    CRect client() const {
        RECT r{};
        view->GetClientRect(&r);
        return CRect(r);
    }
    // The pane shows the page at 400 % from the scroll position: each sampled pixel of the
    // pane is the page pixel under it.
    void expectPainted(const char* what) {
        QApplication::processEvents();
        const QImage shot =
            view->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const CRect c = client();
        const CPoint o = view->imageOrigin(), s = at();
        int wrong = 0, sampled = 0;
        for (int y = 2; y < c.Height(); y += 37)
            for (int x = 2; x < c.Width(); x += 41) {
                const int px = (x + s.x - o.x) / 4, py = (y + s.y - o.y) / 4;
                if (px < 0 || py < 0 || px >= page.width || py >= page.height)
                    continue;
                const QRgb got = shot.pixel(x, y);
                const std::uint8_t* want = &page.rgb[std::size_t((py * page.width + px) * 3)];
                wrong += qRed(got) != want[0] || qGreen(got) != want[1] || qBlue(got) != want[2];
                ++sampled;
            }
        EXPECT_GT(sampled, 20) << what;
        EXPECT_EQ(wrong, 0) << what;
    }
    void clickBar(int which, QPoint point) {
        QWidget* w = bar(which);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, point);
        QApplication::processEvents();
    }
    void wheel(int notches) {
        QWidget* w = view->GetWidget();
        const QPointF inside(50, 50);
        QWheelEvent e(inside, w->mapToGlobal(inside), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }
    void key(Qt::Key k) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, view->GetWidget());
        QTest::keyClick(focus, k);
        QApplication::processEvents();
    }

    void command(UINT id) {
        ::SendMessage(frame->m_hWnd, WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    // The mouse drags on the page from one client point to another with the left button.
    void drag(QPoint from, QPoint to) {
        QWidget* w = view->GetWidget();
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                        Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    // Whether the menu bar's item of the command is enabled, as the user sees it.
    bool menuEnabled(UINT id) {
        HMENU bar = ::GetMenu(frame->m_hWnd);
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            HMENU popup = GetSubMenu(bar, i);
            ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
            for (int k = 0; k < GetMenuItemCount(popup); ++k)
                if (GetMenuItemID(popup, k) == id)
                    return !(GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED);
        }
        ADD_FAILURE() << "no menu item " << id;
        return false;
    }
    // The picture's part from (x, y), w by h pixels.
    Picture part(int x, int y, int w, int h) const {
        Picture out{w, h, std::vector<std::uint8_t>(std::size_t(w * h * 3))};
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                for (int k = 0; k < 3; ++k)
                    out.rgb[std::size_t((r * w + c) * 3 + k)] =
                        page.rgb[std::size_t(((y + r) * page.width + x + c) * 3 + k)];
        return out;
    }

    Picture page;
    fs::path home;
    std::unique_ptr<CViewerCommandLineInfo> info;
    CMainFrame* frame{};
    CDIRavovFPageView* view{};
};

TEST_F(OnePageTest, ScrollBarsWheelAndKeysAt400Percent) {
    // The page is larger than the pane both ways: both bars, and the client area they leave.
    ASSERT_NE(bar(SB_VERT), nullptr);
    ASSERT_NE(bar(SB_HORZ), nullptr);
    EXPECT_TRUE(bar(SB_VERT)->isVisible());
    RECT whole{};
    ::GetClientRect(view->m_hWnd, &whole);
    EXPECT_EQ(client().Width(), whole.right - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(client().Height(), whole.bottom - GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(at(), CPoint(0, 0));
    expectPainted("start");

    // The bar's lower arrow moves a line (a hundredth), its page area below the thumb a page
    // (a tenth); the horizontal bar's right arrow a line across.
    const QSize v = bar(SB_VERT)->size(), h = bar(SB_HORZ)->size();
    clickBar(SB_VERT, QPoint(v.width() / 2, v.height() - 4));
    EXPECT_EQ(at(), CPoint(0, 12));
    clickBar(SB_VERT, QPoint(v.width() / 2, v.height() - 40));
    EXPECT_EQ(at(), CPoint(0, 132));
    clickBar(SB_HORZ, QPoint(h.width() - 4, h.height() / 2));
    EXPECT_EQ(at(), CPoint(8, 132));
    expectPainted("after the bars");

    // A notch of the wheel is three lines, down and back up.
    wheel(-1);
    EXPECT_EQ(at(), CPoint(8, 168));
    wheel(2);
    EXPECT_EQ(at(), CPoint(8, 96));

    // A click on the page gives it the keys.
    QTest::mouseClick(view->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QApplication::processEvents();
    EXPECT_EQ(at(), CPoint(8, 96)); // a click without a move drags nothing
    key(Qt::Key_Down);
    EXPECT_EQ(at(), CPoint(8, 108));
    key(Qt::Key_Right);
    EXPECT_EQ(at(), CPoint(16, 108));
    // Page Down keeps its command: the next page (there is none).
    key(Qt::Key_PageDown);
    EXPECT_EQ(at(), CPoint(16, 108));
    EXPECT_EQ(frame->document().m_nCurPage, 0);
    key(Qt::Key_End);
    EXPECT_EQ(at(), CPoint(16, 1200 - client().Height()));
    expectPainted("at the bottom");
    key(Qt::Key_Down); // nothing below the end
    EXPECT_EQ(at().y, 1200 - client().Height());
    key(Qt::Key_Home);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(at(), CPoint(0, 0));
}

TEST_F(OnePageTest, AResizeLaysThePageOutAgain) {
    QTest::mouseClick(view->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    key(Qt::Key_End);
    const int bottom = 1200 - client().Height();
    EXPECT_EQ(at().y, bottom);

    // Taller: the page's end stays in view, at the new bottom; wide enough for the page's
    // width: the horizontal bar goes and the page stands centred.
    frame->MoveWindow(0, 0, 1300, 760);
    QApplication::processEvents();
    EXPECT_EQ(bar(SB_HORZ), nullptr);
    ASSERT_NE(bar(SB_VERT), nullptr);
    EXPECT_GT(client().Width(), 800);
    EXPECT_EQ(view->imageOrigin().x, (client().Width() - 800) / 2);
    EXPECT_EQ(at().x, 0);
    EXPECT_EQ(at().y, 1200 - client().Height());
    EXPECT_LT(at().y, bottom);
    expectPainted("wider and taller");
    // The bars still scroll the page in its new size.
    const QSize v = bar(SB_VERT)->size();
    QTest::mouseClick(bar(SB_VERT), Qt::LeftButton, Qt::NoModifier, QPoint(v.width() / 2, 4));
    QApplication::processEvents();
    EXPECT_EQ(at().y, 1200 - client().Height() - 12);

    // Back to a small window: both bars again, and the keys reach the bottom of the new range.
    frame->MoveWindow(0, 0, 640, 480);
    QApplication::processEvents();
    ASSERT_NE(bar(SB_HORZ), nullptr);
    key(Qt::Key_End);
    EXPECT_EQ(at().y, 1200 - client().Height());
    expectPainted("smaller");

    // Fitted to the window, a resize fits the page again: no bars, the page within the pane.
    ::SendMessage(frame->m_hWnd, WM_COMMAND, kModeFitWindow, 0);
    QApplication::processEvents();
    const CSize small = view->shownSize();
    EXPECT_EQ(bar(SB_VERT), nullptr);
    frame->MoveWindow(0, 0, 900, 700);
    QApplication::processEvents();
    EXPECT_GT(view->shownSize().cy, small.cy);
    EXPECT_LE(view->shownSize().cy, client().Height());
    EXPECT_LE(view->shownSize().cx, client().Width());
    EXPECT_EQ(bar(SB_VERT), nullptr);
}

// Save never touches a read-only file (code 1001, the edits stay in the work copy); a file the
// user may write keeps its permissions when Save replaces it.
TEST_F(OnePageTest, SaveRefusesAReadOnlyFileAndKeepsTheModeOfAnother) {
    const auto original = pictlib::test::readBytes(home);
    ASSERT_EQ(::chmod(home.c_str(), 0444), 0);
    command(21042); // a quarter turn: the work copy holds it at once
    const fs::path work = frame->document().entry(0).szPath;
    const auto turned = pictlib::test::readBytes(work);
    ASSERT_NE(turned, original);
    EXPECT_EQ(pictlib::test::readBytes(home), original);
    boxes.clear();
    command(kIdFileSave);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The file cannot be written: it is read-only or in use.");
    EXPECT_EQ(pictlib::test::readBytes(home), original);
    struct stat st {};
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(std::string(frame->document().entry(0).szPath), work.string());
    EXPECT_EQ(pictlib::test::readBytes(work), turned);

    // Writable again, as 0644: Save replaces it and it stays 0644.
    ASSERT_EQ(::chmod(home.c_str(), 0644), 0);
    boxes.clear();
    command(kIdFileSave);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(pictlib::test::readBytes(home), turned);
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A rectangle dragged on the page with the selection tool: Copy Selection puts that part on the
// desktop's clipboard, New Entry from Selection makes it an entry of its own.
TEST_F(OnePageTest, ADrawnSelectionGoesToTheClipboardAndBecomesAnEntry) {
    ::SendMessage(frame->m_hWnd, WM_COMMAND, kModeActualSize, 0);
    QApplication::processEvents();
    EXPECT_FALSE(menuEnabled(21101));
    EXPECT_FALSE(menuEnabled(21106));
    frame->mainToolBar().ClickButton(frame->mainToolBar().CommandToIndex(21099));
    const CPoint o = view->imageOrigin();
    drag(QPoint(o.x + 60, o.y + 80), QPoint(o.x + 20, o.y + 30));
    EXPECT_TRUE(menuEnabled(21101));
    EXPECT_TRUE(menuEnabled(21106));
    const Picture wanted = part(20, 30, 40, 50);

    QGuiApplication::clipboard()->clear();
    command(21101);
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    const QImage copied =
        QImage::fromData(offered->data("image/bmp"), "BMP").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(copied.width(), 40);
    ASSERT_EQ(copied.height(), 50);
    int wrong = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb px = copied.pixel(x, y);
            const std::uint8_t* want = &wanted.rgb[std::size_t((y * 40 + x) * 3)];
            wrong += qRed(px) != want[0] || qGreen(px) != want[1] || qBlue(px) != want[2];
        }
    EXPECT_EQ(wrong, 0);

    command(21106);
    CDIRavovDoc& doc = frame->document();
    ASSERT_EQ(doc.m_nEntryCount, 2);
    const PAGEENTRY& made = doc.entry(1);
    EXPECT_EQ(made.nPages, 1);
    EXPECT_EQ(made.dwFlags & 0x60401u, 0x60401u);
    EXPECT_EQ(fs::path(made.szName).extension(), ".tif");
    // libtiff's reader takes the new entry's file, and it holds the selected part.
    ASSERT_EQ(pictlib::test::run({"tiffinfo", made.szPath}, dir / "made.txt"), 0);
    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(made.szPath, 1));
    EXPECT_EQ(pictlib::test::pictureOf(image.GetDIBAddress()), wanted);
    EXPECT_TRUE(fs::exists(made.szAuxPath));
    // The entry it came from is as it was.
    EXPECT_EQ(doc.entry(0).nPages, 1);

    // Without a rectangle there is nothing to take.
    command(21100);
    EXPECT_FALSE(menuEnabled(21101));
}

// The toolbars are dragged by their grippers as a user drags them: let go near an edge of the
// window they dock there (the main toolbar in a column without its zoom box at a side), let go
// elsewhere they float in a window of their own whose buttons still work and whose close box
// hides them.
TEST_F(OnePageTest, ToolbarsDockAtAnySideAndFloat) {
    CMainToolBar& bar = frame->mainToolBar();
    CToolBar& pages = frame->pageToolBar();
    auto press = [](CToolBar& b, QEvent::Type type, POINT at, Qt::MouseButtons held) {
        QWidget* w = b.GetWidget();
        const QPointF local(at.x, at.y);
        QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    };
    // Dragged by the gripper and let go at the frame's client point.
    auto dragTo = [&](CToolBar& b, POINT frameClient) {
        const RECT g = b.GetGripperRect();
        ASSERT_GT(g.right, g.left);
        press(b, QEvent::MouseButtonPress, POINT{(g.left + g.right) / 2, (g.top + g.bottom) / 2},
              Qt::LeftButton);
        POINT at = frameClient;
        ::ClientToScreen(frame->m_hWnd, &at);
        ::ScreenToClient(b.m_hWnd, &at);
        press(b, QEvent::MouseButtonRelease, at, Qt::NoButton);
    };
    auto paneRect = [&] {
        RECT r{};
        ::GetWindowRect(view->m_hWnd, &r);
        return r;
    };
    RECT client{};
    ::GetClientRect(frame->m_hWnd, &client);
    EXPECT_EQ(bar.GetDockBarID(), AFX_IDW_DOCKBAR_TOP);
    const RECT before = paneRect();

    dragTo(bar, POINT{4, client.bottom / 2});
    EXPECT_EQ(bar.GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_TRUE(bar.verticalLayout());
    EXPECT_EQ(bar.GetCount(), 24);
    EXPECT_FALSE(bar.zoomBox().IsWindowVisible());
    RECT placed{};
    bar.GetWindowRect(&placed);
    EXPECT_GT(placed.bottom - placed.top, placed.right - placed.left);
    EXPECT_GE(paneRect().left, placed.right);

    // In the middle of the window: floating, in a row with the zoom box, under the bar's title.
    dragTo(bar, POINT{client.right / 2, client.bottom / 2});
    ASSERT_TRUE(bar.IsFloating());
    EXPECT_FALSE(bar.verticalLayout());
    EXPECT_EQ(bar.GetCount(), 27);
    EXPECT_TRUE(bar.zoomBox().IsWindowVisible());
    HWND floating = ::GetParent(bar.m_hWnd);
    ASSERT_NE(floating, frame->m_hWnd);
    EXPECT_FALSE(GetWindowLongPtr(floating, GWL_STYLE) & WS_CHILD);
    char title[64] = "";
    ::GetWindowText(floating, title, sizeof title);
    EXPECT_STREQ(title, frame->LoadText(3029).c_str());
    // The pane has the left of the window again.
    EXPECT_EQ(paneRect().left, before.left);
    // A click on its zoom-out button reaches the frame.
    const int ratio = frame->document().m_nZoomPercent;
    RECT button{};
    bar.GetItemRect(bar.CommandToIndex(kCmdZoomOut), &button);
    const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    press(bar, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    press(bar, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    EXPECT_NE(frame->document().m_nZoomPercent, ratio);
    // Its close box hides it; the View command shows it where it floated.
    ::SendMessage(floating, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(floating));
    EXPECT_FALSE(bar.GetStyle() & WS_VISIBLE);
    frame->SendMessage(WM_COMMAND, kIdToolBar);
    EXPECT_TRUE(::IsWindowVisible(floating));
    EXPECT_TRUE(bar.IsFloating());

    // Onto the bottom edge: docked there, above the status bar, in a row again.
    dragTo(bar, POINT{client.right / 3, client.bottom - 8});
    EXPECT_EQ(bar.GetDockBarID(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(::GetParent(bar.m_hWnd), frame->m_hWnd);
    EXPECT_FALSE(::IsWindow(floating));
    EXPECT_TRUE(bar.zoomBox().IsWindowVisible());
    bar.GetWindowRect(&placed);
    EXPECT_GE(placed.top, paneRect().bottom);

    // The page toolbar at the right edge: a column.
    dragTo(pages, POINT{client.right - 4, client.bottom / 2});
    EXPECT_EQ(pages.GetDockBarID(), AFX_IDW_DOCKBAR_RIGHT);
    pages.GetWindowRect(&placed);
    EXPECT_GT(placed.bottom - placed.top, placed.right - placed.left);
    EXPECT_LE(paneRect().right, placed.left);
}

} // namespace
} // namespace orvia::viewer
