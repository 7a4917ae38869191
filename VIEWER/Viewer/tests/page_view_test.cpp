// The full-page view offscreen on a three-page TIFF entry: display modes and zoom steps against
// the page sizes, the painted pane against the page's pixels, and the page commands checked on
// the work copy with libtiff's tiffinfo and by reading the pages back. The home file must not
// change before a save. Pictures of the pane are written for people to look at.
#include "VIEWER/Viewer/tests/window_fixture.h"
#include "VIEWER/Viewer/ui/app_dialogs.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_view.h"
#include "VIEWER/Viewer/ui/print_dialog.h"
#include "VIEWER/Viewer/ui/thumbnail_view.h"
#include "VIEWER/Viewer/ui/viewer_dialogs.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "VIEWER/Viewer/work_copies.h"
#include "driver/rendercore/tests/driver_fixture.h"
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/tests/image_oracle.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/mfc/app.h"
#include "platform/mfc/control.h"
#include "platform/mfc/file_dialog.h"
#include "platform/testing/test_support.h"
#include "platform/window/menu.h"
#include "platform/window/mouse.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;
using pictlib::test::Picture;
using pictlib::test::run;

// A quarter turn clockwise: the bottom-left pixel becomes the top-left one.
Picture turnedClockwise(const Picture& p) {
    Picture out{p.height, p.width, std::vector<std::uint8_t>(p.rgb.size())};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.rgb[std::size_t((y * out.width + x) * 3 + c)] =
                    p.rgb[std::size_t(((p.height - 1 - x) * p.width + y) * 3 + c)];
    return out;
}

class PageViewTest : public test::WindowFixture {
protected:
    PageViewTest() : WindowFixture("viewerpages", IDYES) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        pages = {pictlib::test::blockPicture(200, 300, 3), pictlib::test::blockPicture(300, 200, 4),
                 pictlib::test::blockPicture(60, 50, 2)};
        home = dir / "three.tif";
        ASSERT_TRUE(makeTiff(home, pages));
        homeBytes = pictlib::test::readBytes(home);
        openFrame();
    }
    // A frame with the three-page file as its only entry.
    void openFrame() {
        if (frame)
            frame->DestroyWindow();
        info = std::make_unique<CViewerCommandLineInfo>();
        info->ParseParam(home.c_str(), FALSE, TRUE);
        frame = new CMainFrame(FrameStart{work, START_NONE, 0, info.get(), scanControl});
        ASSERT_TRUE(showFrame(frame, 720, 560));
        ASSERT_EQ(frame->document().m_nEntryCount, 1);
        view = frame->pageView();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (frame)
            frame->DestroyWindow();
        WindowFixture::TearDown();
    }
    void command(UINT id) {
        ::SendMessage(frame->m_hWnd, WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    CDIRavovDoc& doc() { return frame->document(); }
    fs::path workCopy() { return doc().entry(0).szPath; }
    // tiffinfo's directories of a file: width and height of each page.
    std::vector<std::pair<int, int>> tiffSizes(const fs::path& file) {
        fs::path listing = dir / "tiffinfo.txt";
        EXPECT_EQ(run({"tiffinfo", file.string()}, listing), 0);
        std::ifstream in(listing);
        std::vector<std::pair<int, int>> sizes;
        std::regex size(R"(Image Width: (\d+) Image Length: (\d+))");
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, size))
                sizes.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
        return sizes;
    }
    Picture page(const fs::path& file, int number) {
        CDIB image;
        EXPECT_TRUE(image.LoadDIBObject(file.c_str(), number));
        return pictlib::test::pictureOf(image.GetDIBAddress());
    }
    QImage paneImage() {
        return view->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The pane shows the picture at 100 %: every pixel of it at the image origin.
    void expectShown(const Picture& p) {
        QImage shot = paneImage();
        CPoint o = view->imageOrigin();
        int wrong = 0;
        for (int y = 0; y < p.height && y + o.y < shot.height(); ++y)
            for (int x = 0; x < p.width && x + o.x < shot.width(); ++x) {
                QRgb px = shot.pixel(x + o.x, y + o.y);
                const std::uint8_t* want = &p.rgb[std::size_t((y * p.width + x) * 3)];
                wrong += qRed(px) != want[0] || qGreen(px) != want[1] || qBlue(px) != want[2];
            }
        EXPECT_EQ(wrong, 0);
    }

    fs::path home;
    std::vector<Picture> pages;
    std::vector<std::uint8_t> homeBytes;
    std::unique_ptr<CViewerCommandLineInfo> info;
    CMainFrame* frame{};
    CDIRavovFPageView* view{};
    ScanControlFactory scanControl;
};

TEST_F(PageViewTest, DisplayModesZoomStepsAndThePaintedPage) {
    RECT pane{};
    ::GetClientRect(view->m_hWnd, &pane);
    ASSERT_GT(pane.right, 300);
    ASSERT_GT(pane.bottom, 300);
    struct Step {
        const char* what;
        UINT command;
        int ratio;   // -1: any
        CSize shown; // 0: not checked
    };
    const Step steps[] = {
        {"actual size", kModeActualSize, 100, {200, 300}},
        {"zoom in", kCmdZoomIn, 110, {220, 330}},
        {"zoom in again", kCmdZoomIn, 120, {240, 360}},
        {"zoom out", kCmdZoomOut, 110, {220, 330}},
        {"fit height", kModeFitHeight, -1, {0, 0}},
        {"fit width", kModeFitWidth, -1, {0, 0}},
    };
    for (const Step& s : steps) {
        command(s.command);
        if (s.ratio >= 0)
            EXPECT_EQ(doc().m_nZoomPercent, s.ratio) << s.what;
        if (s.shown.cx != 0) {
            EXPECT_EQ(view->shownSize().cx, s.shown.cx) << s.what;
            EXPECT_EQ(view->shownSize().cy, s.shown.cy) << s.what;
        }
    }
    // Fit width: the page spans the pane (less a scroll bar's allowance) and the ratio follows.
    CSize shown = view->shownSize();
    EXPECT_GE(shown.cx, pane.right - 18);
    EXPECT_LE(shown.cx, pane.right);
    EXPECT_EQ(doc().m_nZoomPercent, shown.cy * 100 / 300);
    command(kModeFitHeight);
    EXPECT_LE(view->shownSize().cy, pane.bottom);
    EXPECT_GE(view->shownSize().cy, pane.bottom - 18);

    // At actual size the pane shows the page's own pixels, centred.
    command(kModeActualSize);
    EXPECT_EQ(view->imageOrigin().x, (pane.right - 200) / 2);
    expectShown(pages[0]);
    EXPECT_TRUE(paneImage().save((dir / "page1.png").c_str()));

    // The small third page fitted into the pane stops at 400 %.
    command(21014);
    command(21014);
    ASSERT_EQ(doc().m_nCurPage, 2);
    EXPECT_EQ(std::string(frame->statusBar().GetPaneText(3)), "Page 3 of 3");
    command(kModeFitWindow);
    EXPECT_EQ(doc().m_nZoomPercent, 400);
    EXPECT_EQ(view->shownSize().cx, 240);
    EXPECT_EQ(view->shownSize().cy, 200);
    QImage shot = paneImage();
    EXPECT_TRUE(shot.save(ORVIA_PAGE_PNG));
    // Each pixel of the page is a 4 x 4 block on the pane.
    CPoint o = view->imageOrigin();
    const Picture& small = pages[2];
    int wrong = 0;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            QRgb px = shot.pixel(o.x + 4 * x + 1, o.y + 4 * y + 2);
            const std::uint8_t* want = &small.rgb[std::size_t((y * small.width + x) * 3)];
            wrong += qRed(px) != want[0] || qGreen(px) != want[1] || qBlue(px) != want[2];
        }
    EXPECT_EQ(wrong, 0);

    // Zoom steps never leave 2..400.
    command(kCmdZoomIn);
    EXPECT_EQ(doc().m_nZoomPercent, 400);
    command(21013);
    EXPECT_EQ(doc().m_nCurPage, 1);
}

TEST_F(PageViewTest, TheUsersZoomStepAndFixedStartRatio) {
    CWinApp app("Viewer");
    app.SetRegistryKey("Arventa\\Orvia");
    SetDispMagniDelta(25);
    SetInitDispRatioFlag(1);
    SetInitDispRatio(50);
    openFrame();
    EXPECT_EQ(doc().m_nViewMode, kModeZoom);
    EXPECT_EQ(doc().m_nZoomPercent, 50);
    EXPECT_EQ(view->shownSize().cx, 100);
    EXPECT_EQ(view->shownSize().cy, 150);
    command(kCmdZoomIn);
    EXPECT_EQ(doc().m_nZoomPercent, 75);
    EXPECT_EQ(view->shownSize().cx, 150);
    for (int i = 0; i < 3; ++i)
        command(kCmdZoomOut);
    EXPECT_EQ(doc().m_nZoomPercent, 2);
    EXPECT_EQ(view->shownSize().cx, 4);
}

TEST_F(PageViewTest, RotateDeleteAndUndoChangeOnlyTheWorkCopy) {
    ASSERT_NE(workCopy(), home);
    command(21014); // page 2
    command(21042); // a quarter turn clockwise
    auto sizes = tiffSizes(workCopy());
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[1], std::make_pair(200, 300));
    EXPECT_EQ(page(workCopy(), 2), turnedClockwise(pages[1]));
    EXPECT_EQ(page(workCopy(), 1), pages[0]);
    EXPECT_EQ(doc().entry(0).abRotate[1], 0);
    // The view shows the turned page.
    EXPECT_EQ(pictlib::test::pictureOf(doc().m_image.GetDIBAddress()), turnedClockwise(pages[1]));
    command(kModeActualSize);
    expectShown(turnedClockwise(pages[1]));

    // Delete the first page: the user is asked, the work copy loses it.
    command(21013);
    ASSERT_EQ(doc().m_nCurPage, 0);
    boxes.clear();
    command(21008);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Delete the page shown from the document?");
    sizes = tiffSizes(workCopy());
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(doc().entry(0).nPages, 2);
    EXPECT_EQ(page(workCopy(), 1), turnedClockwise(pages[1]));
    EXPECT_EQ(page(workCopy(), 2), pages[2]);
    EXPECT_EQ(pictlib::test::pictureOf(doc().m_image.GetDIBAddress()), turnedClockwise(pages[1]));

    // Undo puts the deleted page back in its place.
    command(21005);
    sizes = tiffSizes(workCopy());
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(doc().entry(0).nPages, 3);
    EXPECT_EQ(page(workCopy(), 1), pages[0]);
    EXPECT_EQ(page(workCopy(), 2), turnedClockwise(pages[1]));
    EXPECT_EQ(page(workCopy(), 3), pages[2]);

    // Deleting the last page makes the new last page current.
    command(21014);
    command(21014);
    ASSERT_EQ(doc().m_nCurPage, 2);
    command(21008);
    EXPECT_EQ(doc().m_nCurPage, 1);
    EXPECT_EQ(tiffSizes(workCopy()).size(), 2u);

    // None of it reached the home file.
    EXPECT_EQ(pictlib::test::readBytes(home), homeBytes);
}

void clickButton(QWidget* dialog, const char* text);

// A rotation's and an inversion's save runs inside the save bracket: while it runs the entry
// asks no name, the save takes the whole entry and work copies are off, so it writes only the
// work copy; afterwards the entry asks for a name again. An entry the Viewer made (a scan)
// shows each step: a name question, a page-scope question or a changed home file would each
// mean a step out of order.
TEST_F(PageViewTest, RotationAndInversionGoThroughTheSaveBracket) {
    PAGEENTRY& e = doc().entry(0);
    e.dwFlags |= kEntryMadeByViewer | kEntryOwnsAuxFile | kEntryAskName;
    int fileDialogs = 0, otherWindows = 0;
    orvia::mfc::setFileDialogHook([&](const orvia::mfc::FileDialogRequest&) {
        ++fileDialogs;
        return std::optional<std::string>();
    });
    // A question that should not come is answered with Cancel, and counted; at the end the
    // page-scope question is answered "whole entry".
    bool answerWhole = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != frame->GetWidget() &&
                !w->findChildren<QPushButton*>().empty())
                modal = w;
        if (!modal)
            return;
        ++otherWindows;
        if (answerWhole)
            clickButton(modal, "All pages");
        else
            clickButton(modal, "Cancel");
    });
    watch.start(20);
    struct Step {
        const char* what;
        UINT command;
        std::function<Picture(const Picture&)> edited;
    };
    const Step steps[] = {
        {"quarter turn", 21042, turnedClockwise},
        {"inversion", 21036,
         [](const Picture& p) {
             Picture out = p;
             for (std::uint8_t& v : out.rgb)
                 v = std::uint8_t(255 - v);
             return out;
         }},
    };
    command(21014); // page 2
    Picture expected = pages[1];
    for (const Step& s : steps) {
        command(s.command);
        expected = s.edited(expected);
        EXPECT_EQ(fileDialogs, 0) << s.what;
        EXPECT_EQ(otherWindows, 0) << s.what;
        EXPECT_TRUE(boxes.empty()) << s.what;
        EXPECT_EQ(page(workCopy(), 2), expected) << s.what;
        EXPECT_EQ(page(workCopy(), 1), pages[0]) << s.what;
        EXPECT_EQ(e.abRotate[1] + e.abInvert[1], 0) << s.what;
        EXPECT_EQ(e.dwFlags & (kEntryRotated | kEntryInverted), 0u) << s.what;
        // After the bracket: the name question is back, the scope answer cleared, work copies on.
        EXPECT_TRUE(e.dwFlags & kEntryAskName) << s.what;
        EXPECT_EQ(doc().m_nScopeAnswer, 0) << s.what;
        EXPECT_EQ(frame->entryList()->list().workCopies().WorkCopyMode(), 1) << s.what;
        EXPECT_EQ(pictlib::test::readBytes(home), homeBytes) << s.what;
    }
    // The user's own Save of that entry (all its pages) asks for a name.
    answerWhole = true;
    command(kIdFileSave);
    watch.stop();
    orvia::mfc::setFileDialogHook(nullptr);
    EXPECT_EQ(otherWindows, 1);
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(pictlib::test::readBytes(home), homeBytes);
}

TEST_F(PageViewTest, CutCopyAndPasteThroughBothClipboards) {
    // System clipboard (the default): the copied page reaches the desktop's clipboard as a BMP
    // image that Qt's own reader takes.
    command(21007);
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    QImage copied =
        QImage::fromData(offered->data("image/bmp"), "BMP").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(copied.width(), pages[0].width);
    ASSERT_EQ(copied.height(), pages[0].height);
    int wrong = 0;
    for (int y = 0; y < copied.height(); ++y)
        for (int x = 0; x < copied.width(); ++x) {
            QRgb px = copied.pixel(x, y);
            const std::uint8_t* want = &pages[0].rgb[std::size_t((y * pages[0].width + x) * 3)];
            wrong += qRed(px) != want[0] || qGreen(px) != want[1] || qBlue(px) != want[2];
        }
    EXPECT_EQ(wrong, 0);
    command(21014);
    command(21014);
    command(21002); // after page 3
    auto sizes = tiffSizes(workCopy());
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(doc().entry(0).nPages, 4);
    EXPECT_EQ(page(workCopy(), 4), pages[0]);
    EXPECT_EQ(doc().m_nCurPage, 3);
    command(21005);
    EXPECT_EQ(tiffSizes(workCopy()).size(), 3u);
    EXPECT_EQ(doc().entry(0).nPages, 3);

    // A block on the clipboard that is shorter than its header says is refused unread.
    struct Lie {
        const char* what;
        int width, height, bits;
        std::size_t bytes;
    };
    const Lie lies[] = {{"rows missing", 1000, 1000, 24, 200},
                        {"zero width", 0, 10, 24, 200},
                        {"odd depth", 10, 10, 7, 4000}};
    for (const Lie& lie : lies) {
        QByteArray bmp(qsizetype(14 + lie.bytes), '\0');
        bmp[0] = 'B';
        bmp[1] = 'M';
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = lie.width;
        h.biHeight = lie.height;
        h.biPlanes = 1;
        h.biBitCount = WORD(lie.bits);
        std::memcpy(bmp.data() + 14, &h, sizeof h);
        auto* data = new QMimeData;
        data->setData("image/bmp", bmp);
        QGuiApplication::clipboard()->setMimeData(data);
        boxes.clear();
        command(21001);
        EXPECT_EQ(tiffSizes(workCopy()).size(), 3u) << lie.what;
        EXPECT_EQ(boxes.size(), 1u) << lie.what;
    }

    // The page clipboard file: cut page 2 into it, paste it before page 1.
    // (Undo showed the entry's first page again.)
    command(21081);
    ASSERT_EQ(doc().m_nCurPage, 0);
    command(21014);
    ASSERT_EQ(doc().m_nCurPage, 1);
    command(21006);
    sizes = tiffSizes(workCopy());
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(page(workCopy(), 2), pages[2]);
    ASSERT_EQ(tiffSizes(doc().m_szClipFile).size(), 1u);
    EXPECT_EQ(page(doc().m_szClipFile, 1), pages[1]);
    command(21013);
    ASSERT_EQ(doc().m_nCurPage, 0);
    command(21001);
    ASSERT_EQ(tiffSizes(workCopy()).size(), 3u);
    EXPECT_EQ(page(workCopy(), 1), pages[1]);
    EXPECT_EQ(page(workCopy(), 2), pages[0]);
    EXPECT_EQ(page(workCopy(), 3), pages[2]);
    EXPECT_EQ(pictlib::test::pictureOf(doc().m_image.GetDIBAddress()), pages[0]);

    EXPECT_EQ(pictlib::test::readBytes(home), homeBytes);
}

TEST_F(PageViewTest, GoToPageKeepsTypedNumbersWithinTheEntry) {
    struct Case {
        const char* what;
        std::vector<Qt::Key> keys;
        bool ok;
        const char* text; // what the box holds when the script ends
        int page;         // the current page afterwards
    };
    const Case cases[] = {
        {"3 of 3", {Qt::Key_3}, true, "3", 2},
        {"0 and 4 refused, then 2", {Qt::Key_0, Qt::Key_4, Qt::Key_2}, true, "2", 1},
        {"1 then 3 refused", {Qt::Key_1, Qt::Key_3}, true, "1", 0},
        {"cancel keeps the page", {Qt::Key_2}, false, "2", 0},
    };
    for (const Case& c : cases) {
        QString seen;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == "Go to Page")
                    dialog = w;
            ASSERT_TRUE(dialog);
            auto* edit = dialog->findChild<QLineEdit*>();
            ASSERT_TRUE(edit);
            edit->clear();
            edit->setFocus();
            for (Qt::Key key : c.keys) {
                const QString digit(QChar('0' + (key - Qt::Key_0)));
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, digit);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, digit);
                QCoreApplication::sendEvent(edit, &press);
                QCoreApplication::sendEvent(edit, &release);
            }
            seen = edit->text();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == (c.ok ? "OK" : "Cancel"))
                    button->click();
        });
        command(21015);
        EXPECT_EQ(seen.toStdString(), c.text) << c.what;
        EXPECT_EQ(doc().m_nCurPage, c.page) << c.what;
    }
}

TEST_F(PageViewTest, OnlyCommandsWithAHandlerAreEnabled) {
    // A page on the system clipboard (the paste source) makes pasting possible.
    command(21007);
    HMENU bar = ::GetMenu(frame->m_hWnd);
    struct Item {
        UINT id;
        bool enabled;
    };
    // Page 1 of 3 in the only entry.
    const Item items[] = {
        {kModeFitWidth, true}, {kCmdZoomIn, true}, {21014, true}, {21013, false}, {21016, false},
        {21042, true},         {21036, true},      {21008, true}, {21005, false}, {21032, true},
        {21015, true},         {21006, true},      {21007, true}, {21001, true},
    };
    std::map<UINT, bool> seen;
    std::function<void(HMENU)> walk = [&](HMENU menu) {
        ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            if (HMENU sub = GetSubMenu(menu, i)) {
                walk(sub);
                continue;
            }
            UINT id = GetMenuItemID(menu, i);
            seen[id] = !(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED);
        }
    };
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
        walk(GetSubMenu(bar, i));
    for (const Item& item : items) {
        ASSERT_TRUE(seen.count(item.id)) << item.id;
        EXPECT_EQ(seen[item.id], item.enabled) << item.id;
    }
    // The page clipboard file as the source: nothing to paste until a page is cut or copied.
    command(21081);
    std::filesystem::remove(doc().m_szClipFile);
    HMENU edit = GetSubMenu(bar, 1);
    HMENU paste = nullptr;
    for (int i = 0; i < GetMenuItemCount(edit) && !paste; ++i)
        if (HMENU sub = GetSubMenu(edit, i); sub && GetMenuItemID(sub, 0) == 21001)
            paste = sub;
    ASSERT_NE(paste, nullptr);
    ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(paste), 0);
    EXPECT_TRUE(GetMenuState(paste, 21001, MF_BYCOMMAND) & MF_GRAYED);
    command(21007);
    ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(paste), 0);
    EXPECT_FALSE(GetMenuState(paste, 21001, MF_BYCOMMAND) & MF_GRAYED);
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

TEST_F(PageViewTest, ZoomBoxAndToolbars) {
    CMainToolBar& bar = frame->mainToolBar();
    auto* box = bar.zoomBox().GetWidget()->findChild<QLineEdit*>();
    auto* combo = qobject_cast<QComboBox*>(bar.zoomBox().GetWidget());
    ASSERT_TRUE(combo && box);
    ASSERT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->itemText(0).toStdString(), " 25%");
    ulong stamp = 1000;
    auto enter = [&](const char* text, bool repeat = false) {
        box->setText(text);
        box->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", repeat);
        press.setTimestamp(++stamp);
        QCoreApplication::sendEvent(box, &press);
        QApplication::processEvents();
    };
    // A choice from the list, a typed ratio, a refused text, a held key.
    struct Case {
        const char* what;
        std::function<void()> act;
        int ratio;
        const char* shown; // the box afterwards
        std::size_t boxes;
    };
    const Case cases[] = {
        {"list 200%", [&] { combo->setCurrentIndex(3); }, 200, "200%", 0},
        {"typed 150%", [&] { enter("150%"); }, 150, "150%", 0},
        {"typed 4x0 refused", [&] { enter("4x0"); }, 150, "4x0", 1},
        {"held Enter does nothing", [&] { enter("60", true); }, 150, "60", 0},
        {"typed 60", [&] { enter("60"); }, 60, "60%", 0},
        {"zoom in button", [&] { bar.ClickButton(bar.CommandToIndex(kCmdZoomIn)); }, 70, "70%", 0},
    };
    for (const Case& c : cases) {
        boxes.clear();
        c.act();
        QApplication::processEvents();
        EXPECT_EQ(doc().m_nZoomPercent, c.ratio) << c.what;
        EXPECT_EQ(doc().m_nViewMode, kModeZoom) << c.what;
        EXPECT_EQ(view->shownSize().cx, 200 * c.ratio / 100) << c.what;
        EXPECT_EQ(box->text().toStdString(), c.shown) << c.what;
        EXPECT_EQ(boxes.size(), c.boxes) << c.what;
    }
    // A ratio reached by steps that the list lacks is shown as it is.
    doc().m_nZoomPercent = 385;
    command(kCmdZoomIn);
    EXPECT_EQ(box->text().toStdString(), "395%");

    // Thumbnails: the box refuses with notice 2007, the zoom buttons are off.
    command(kModeThumbnails);
    EXPECT_FALSE(bar.IsButtonEnabled(kCmdZoomIn));
    EXPECT_TRUE(bar.IsButtonChecked(kModeThumbnails));
    boxes.clear();
    combo->setCurrentIndex(5);
    enter("100");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(doc().m_nZoomPercent, 395);
    command(kModeActualSize);
    view = frame->pageView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(bar.IsButtonEnabled(kCmdZoomIn));
    EXPECT_TRUE(bar.IsButtonChecked(kModeActualSize));
    EXPECT_EQ(box->text().toStdString(), "100%");

    // Docked at the side the bar drops the box and its placeholders; every button keeps the
    // picture it has in the row.
    std::map<UINT, int> pictures;
    for (int i = 0; i < bar.GetCount(); ++i) {
        UINT id, style;
        int image;
        bar.GetButtonInfo(i, id, style, image);
        if (id != 0)
            pictures[id] = image;
    }
    EXPECT_TRUE(bar.withOcrButton());
    EXPECT_EQ(bar.GetCount(), 27);
    // The docking machinery moves a bar from the top to the side through floating.
    bar.CalcDynamicLayout(0, 0);
    bar.CalcDynamicLayout(0, LM_VERTDOCK);
    EXPECT_TRUE(bar.verticalLayout());
    EXPECT_EQ(bar.GetCount(), 24);
    EXPECT_FALSE(bar.zoomBox().IsWindowVisible());
    EXPECT_EQ(bar.CommandToIndex(kIdZoomPlaceholder), -1);
    for (int i = 0; i < bar.GetCount(); ++i) {
        UINT id, style;
        int image;
        bar.GetButtonInfo(i, id, style, image);
        if (id != 0)
            EXPECT_EQ(image, pictures[id]) << id;
    }
    bar.CalcDynamicLayout(0, LM_HORZ);
    EXPECT_EQ(bar.GetCount(), 27);
    EXPECT_TRUE(bar.zoomBox().IsWindowVisible());

    // The box sits over the boundary of its two placeholders.
    RECT first{}, placed{};
    bar.GetItemRect(16, &first);
    bar.zoomBox().GetWindowRect(&placed);
    RECT barRect{};
    bar.GetWindowRect(&barRect);
    EXPECT_LT(placed.left - barRect.left, first.right);
    EXPECT_GT(placed.right - barRect.left, first.right);
    QImage shot = frame->GetWidget()->grab().toImage();
    EXPECT_TRUE(
        shot.save((std::string(std::getenv("ORVIA_BIN")) + "/../viewer_toolbar.png").c_str()));

    // The toolbars go and come back with their commands; the pane takes the room.
    RECT pane{};
    ::GetWindowRect(view->m_hWnd, &pane);
    command(59392);
    command(21103);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_FALSE(frame->pageToolBar().IsWindowVisible());
    RECT moved{};
    ::GetWindowRect(view->m_hWnd, &moved);
    EXPECT_LT(moved.top, pane.top);
    command(59392);
    command(21103);
    EXPECT_TRUE(bar.IsWindowVisible());
    ::GetWindowRect(view->m_hWnd, &moved);
    EXPECT_EQ(moved.top, pane.top);
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

// The visible top-level widget with that title, once a modal loop shows it.
QWidget* shownWindow(const char* title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

void clickButton(QWidget* dialog, const char* text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << text;
}

TEST_F(PageViewTest, AutomaticTurningRunsToTheLastPage) {
    CWinApp app("Viewer");
    app.SetRegistryKey("Arventa\\Orvia");
    SetDispTurnInt(0);
    command(21061);
    EXPECT_EQ(app.GetProfileInt("UserDefault", "DispTurnMode", 0), 21061u);
    EXPECT_EQ(doc().m_nTurnMode, 21061);
    bool boxShown = false;
    QTimer::singleShot(0, [&] { boxShown = shownWindow("Automatic Page Turning") != nullptr; });
    // The turning ends by itself at the last page of the last entry.
    command(21014);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(doc().m_nCurPage, 2);
    EXPECT_FALSE(view->autoTurning());
    EXPECT_TRUE(::IsWindowEnabled(frame->m_hWnd));
    EXPECT_EQ(pictlib::test::pictureOf(doc().m_image.GetDIBAddress()), pages[2]);
    // Backwards, the button stops it before the first page is reached... or the first page
    // ends it: either way the turning is over and the frame usable.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = shownWindow("Automatic Page Turning"))
            clickButton(box, "Stop");
    });
    command(21013);
    EXPECT_FALSE(view->autoTurning());
    EXPECT_TRUE(::IsWindowEnabled(frame->m_hWnd));
    command(21060);
    EXPECT_EQ(app.GetProfileInt("UserDefault", "DispTurnMode", 0), 21060u);
}

TEST_F(PageViewTest, SelectionRectangleFollowsTheZoom) {
    command(kModeActualSize);
    command(21099);
    EXPECT_EQ(doc().m_nSelectTool, 1109);
    const CPoint o = view->imageOrigin();
    auto drag = [&](CPoint from, CPoint to) {
        ::SendMessage(view->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        ::SendMessage(view->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        ::SendMessage(view->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        QApplication::processEvents();
    };
    // Dragged from bottom-right to top-left: the region is normalised, in image pixels.
    drag(CPoint(o.x + 60, o.y + 80), CPoint(o.x + 20, o.y + 30));
    EXPECT_EQ(doc().m_nMarkPage, 0);
    const RECT& r = doc().m_regions[0].rect;
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 80);
    // At 200 % the red frame lies over the same part of the page.
    command(kCmdZoomIn);
    doc().m_nZoomPercent = 190;
    command(kCmdZoomIn);
    ASSERT_EQ(doc().m_nZoomPercent, 200);
    QImage shot = paneImage();
    const CPoint z = view->imageOrigin();
    const CPoint scroll = view->scrollPosition();
    QRgb corner = shot.pixel(z.x - scroll.x + 40, z.y - scroll.y + 60);
    EXPECT_EQ(qRed(corner), 255);
    EXPECT_EQ(qGreen(corner), 0);
    EXPECT_EQ(qBlue(corner), 0);
    EXPECT_TRUE(
        shot.save((std::string(std::getenv("ORVIA_BIN")) + "/../viewer_selection.png").c_str()));
    // The selection tool off: the rectangle goes.
    command(21100);
    EXPECT_EQ(doc().m_nSelectTool, 0);
    EXPECT_EQ(doc().m_regions[0].rect.right, 0);
}

// Over the page the pointer is the language module's cursor: the selection cross (168) with
// the selection tool, the open hand (137) without it, the closed hand (138) while dragging.
TEST_F(PageViewTest, ThePointerShowsTheResourceCursors) {
    command(kModeActualSize);
    const CPoint o = view->imageOrigin();
    const CPoint at(o.x + 30, o.y + 40);
    QWidget* pane = orvia::mfc::widgetOf(view->m_hWnd);
    QCursor::setPos(pane->mapToGlobal(QPoint(at.x, at.y)));
    auto shown = [&](WPARAM buttons) {
        ::SendMessage(view->m_hWnd, WM_MOUSEMOVE, buttons, MAKELPARAM(at.x, at.y));
        QWidget* under = QApplication::widgetAt(QCursor::pos());
        return under ? under->cursor() : QCursor();
    };
    command(21099);
    QCursor cross = shown(0);
    EXPECT_EQ(cross.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cross.hotSpot(), QPoint(16, 16));
    command(21100);
    QCursor idle = shown(0);
    EXPECT_EQ(idle.shape(), Qt::BitmapCursor);
    EXPECT_EQ(idle.hotSpot(), QPoint(16, 14));
    QCursor drag = shown(MK_LBUTTON);
    EXPECT_EQ(drag.shape(), Qt::BitmapCursor);
    EXPECT_NE(drag.pixmap().toImage(), idle.pixmap().toImage()) << "the hand closes";
}

TEST_F(PageViewTest, DocumentBlockAndReplacedPage) {
    struct Edit {
        const char* what;
        const char* typed;
        bool ok;
        const char* stored; // tiffinfo's ImageDescription of page 1, "" none
    };
    const Edit edits[] = {{"typed and kept", "Invoice 42", true, "Invoice 42"},
                          {"cancelled", "other", false, "Invoice 42"},
                          {"longer than 512 is cut", nullptr, true, nullptr}};
    const std::string longText(600, 'x');
    for (const Edit& e : edits) {
        QTimer::singleShot(0, [&] {
            QWidget* dialog = shownWindow("Document Block");
            ASSERT_TRUE(dialog);
            auto* edit = dialog->findChild<QPlainTextEdit*>();
            auto* line = dialog->findChild<QLineEdit*>();
            const QString text = QString::fromStdString(e.typed ? e.typed : longText);
            if (edit)
                edit->setPlainText(text);
            else if (line)
                line->setText(text);
            clickButton(dialog, e.ok ? "OK" : "Cancel");
        });
        command(21011);
        fs::path listing = dir / "tiffinfo.txt";
        ASSERT_EQ(run({"tiffinfo", workCopy().string()}, listing), 0);
        std::ifstream in(listing);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (e.stored)
            EXPECT_NE(all.find(std::string("ImageDescription: ") + e.stored), std::string::npos)
                << e.what;
        else
            EXPECT_EQ(all.find(std::string(513, 'x')), std::string::npos) << e.what;
        EXPECT_EQ(page(workCopy(), 1), pages[0]) << e.what;
        EXPECT_EQ(std::string(frame->statusBar().GetPaneText(4)), "Document block") << e.what;
    }

    // An outside editor's result replaces page 2 and is deleted; the block stays.
    command(21014);
    const Picture edited = pictlib::test::blockPicture(80, 70, 2);
    fs::path ppm = dir / "edited.ppm", result = dir / "edited.tif";
    pictlib::test::writePpm(ppm, edited);
    ASSERT_EQ(run({"pnmtotiff", ppm.string()}, result), 0);
    doc().ReplaceFromFile(result.c_str());
    EXPECT_FALSE(fs::exists(result));
    EXPECT_EQ(page(workCopy(), 2), edited);
    EXPECT_EQ(page(workCopy(), 1), pages[0]);
    EXPECT_EQ(page(workCopy(), 3), pages[2]);
    EXPECT_EQ(pictlib::test::readBytes(home), homeBytes);
}

TEST_F(PageViewTest, DisplaySettingsPageStoresOnOk) {
    CWinApp app("Viewer");
    app.SetRegistryKey("Arventa\\Orvia");
    SetDispMagniDelta(10);
    struct Case {
        const char* what;
        const char* delta;
        bool fixed;
        const char* ratio;
        const char* button;
        int storedDelta, storedFlag, storedRatio;
    };
    const Case cases[] = {
        {"step 25 and a fixed 50 %", "25", true, "50", "OK", 25, 1, 50},
        {"cancel keeps them", "40", false, "80", "Cancel", 25, 1, 50},
        {"a step of 0 keeps the sheet open", "0", false, "80", "OK!", 25, 1, 50},
        {"a ratio of 401 keeps the sheet open", "30", true, "401", "OK!", 25, 1, 50},
    };
    for (const Case& c : cases) {
        bool ratioEnabledAtStart = true;
        QTimer::singleShot(0, [&] {
            QWidget* sheet = shownWindow("Display Settings");
            ASSERT_TRUE(sheet);
            auto edits = sheet->findChildren<QLineEdit*>();
            ASSERT_GE(edits.size(), 2);
            // Edits in template order: the step, then the ratio.
            ratioEnabledAtStart = edits[1]->isEnabled();
            edits[0]->setText(c.delta);
            for (QCheckBox* box : sheet->findChildren<QCheckBox*>())
                if (box->isChecked() != c.fixed)
                    box->click();
            edits[1]->setText(c.ratio);
            boxes.clear();
            // "OK!": a value out of its range is refused with a message and the sheet stays.
            const bool refused = std::string(c.button) == "OK!";
            clickButton(sheet, refused ? "OK" : c.button);
            if (refused) {
                EXPECT_EQ(boxes.size(), 1u) << c.what;
                EXPECT_TRUE(sheet->isVisible()) << c.what;
                clickButton(sheet, "Cancel");
            }
        });
        command(21075);
        EXPECT_EQ(GetDispMagniDelta(), c.storedDelta) << c.what;
        EXPECT_EQ(GetInitDispRatioFlag(), c.storedFlag) << c.what;
        EXPECT_EQ(GetInitDispRatio(), c.storedRatio) << c.what;
        (void)ratioEnabledAtStart;
    }
}

TEST_F(PageViewTest, StatusBarShowsThePagesResolution) {
    fs::path ppm = dir / "res.ppm", tif = dir / "res.tif";
    pictlib::test::writePpm(ppm, pages[2]);
    ASSERT_EQ(run({"pnmtotiff", "-xresolution", "200", "-yresolution", "100", ppm.string()}, tif),
              0);
    home = tif;
    homeBytes = pictlib::test::readBytes(home);
    openFrame();
    ::SendMessage(frame->m_hWnd, WM_STATUSUPDATE, 0, 0);
    EXPECT_EQ(std::string(frame->statusBar().GetPaneText(2)), "200 x 100 dpi");
    EXPECT_EQ(std::string(frame->statusBar().GetPaneText(1)), "60 x 50");
    // At 100 % such a page is shown twice as high as its pixels.
    command(kModeActualSize);
    EXPECT_EQ(view->shownSize().cx, 60);
    EXPECT_EQ(view->shownSize().cy, 100);
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

TEST_F(PageViewTest, ExportAndMailDialogsEndWithTheirCodes) {
    struct Case {
        const char* button;
        INT_PTR result;
    };
    const Case overwrite[] = {{"&Yes", 0}, {"Yes to &All", 1}, {"&No", -1}, {"Cancel", -2}};
    for (const Case& c : overwrite) {
        COverwriteDlg dialog(frame);
        dialog.m_strMessage = "/tmp/x.tif exists already. Overwrite it?";
        std::string shown;
        QTimer::singleShot(0, [&] {
            QWidget* w = shownWindow("File Exists");
            ASSERT_TRUE(w);
            for (QLabel* label : w->findChildren<QLabel*>())
                shown += label->text().toStdString();
            clickButton(w, c.button);
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.button;
        EXPECT_EQ(shown, dialog.m_strMessage);
    }
    // The mail scope without its alternative: only the whole entry or Cancel.
    const Case scope[] = {{"All pages", 0}, {"Cancel", -1}};
    for (const Case& c : scope) {
        CMailPageScopeDlg dialog(frame);
        dialog.m_bAltEnabled = 0;
        dialog.m_strAltCaption = "This page";
        bool altEnabled = true;
        QTimer::singleShot(0, [&] {
            QWidget* w = shownWindow("Attach Pages");
            ASSERT_TRUE(w);
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == "This page")
                    altEnabled = b->isEnabled();
            clickButton(w, c.button);
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.button;
        EXPECT_FALSE(altEnabled);
    }
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

TEST_F(PageViewTest, ReductionModesAndTheirChecks) {
    struct Case {
        UINT command;
        int zoomMode;
        UINT checked; // the one reduction item checked afterwards, 0 none
    };
    const Case cases[] = {{21033, 0, 21033}, {21034, 1, 21034}, {21035, 3, 21035},
                          {21076, 3, 21076}, {21076, 0, 0},     {21076, 3, 21076}};
    HMENU bar = ::GetMenu(frame->m_hWnd);
    HMENU image = GetSubMenu(bar, 4);
    ASSERT_NE(image, nullptr);
    for (const Case& c : cases) {
        command(c.command);
        EXPECT_EQ(doc().m_nZoomMode, c.zoomMode) << c.command;
        ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(image), 0);
        for (UINT id : {21033u, 21034u, 21035u, 21076u})
            EXPECT_EQ((GetMenuState(image, id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == c.checked)
                << c.command << " " << id;
    }
    // The page is still shown at every step.
    EXPECT_GT(view->shownSize().cx, 0);
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

// The print dialog answered through its controls: the printer, the range (0: all pages), OK.
void answerPrintDialog(const char* printer, int from, int to, bool* shown) {
    HWND dialog = ::FindWindow(nullptr, "Print");
    *shown = dialog != nullptr;
    if (!dialog)
        return;
    HWND list = ::GetDlgItem(dialog, CPrintPagesDlg::kPrinter);
    const LRESULT at =
        ::SendMessage(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(printer));
    ::SendMessage(list, CB_SETCURSEL, WPARAM(at), 0);
    if (from > 0) {
        ::SendMessage(::GetDlgItem(dialog, CPrintPagesDlg::kRange), BM_CLICK, 0, 0);
        ::SetWindowText(::GetDlgItem(dialog, CPrintPagesDlg::kFrom), std::to_string(from).c_str());
        ::SetWindowText(::GetDlgItem(dialog, CPrintPagesDlg::kTo), std::to_string(to).c_str());
    }
    ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(PageViewTest, PrintCommandsReachTheDriverThroughThePrintDialog) {
    CWinApp app("Viewer");
    app.SetRegistryKey("Arventa\\Orvia");
    rendertest::installDriver("Orvia MF4250", "mf4250");
    rendertest::addPrinter("Office", "FILE:", "Orvia MF4250");
    // The spooler this test starts ends with it, whatever fails.
    struct SpoolerStop {
        ~SpoolerStop() { orvia::spool::stopSpooler(); }
    } spoolerStop;
    // Fit is the default; the two commands set it and show it as check marks.
    HMENU file = GetSubMenu(::GetMenu(frame->m_hWnd), 0);
    auto marks = [&] {
        ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
        return std::pair<bool, bool>((GetMenuState(file, 21077, MF_BYCOMMAND) & MF_CHECKED) != 0,
                                     (GetMenuState(file, 21078, MF_BYCOMMAND) & MF_CHECKED) != 0);
    };
    EXPECT_EQ(marks(), std::make_pair(true, false));
    EXPECT_FALSE(GetMenuState(file, 57607, MF_BYCOMMAND) & MF_GRAYED);
    command(21078);
    EXPECT_EQ(doc().m_nPrintFitSize, 0);
    EXPECT_EQ(marks(), std::make_pair(false, true));

    // Pages 2 to 3 to a file the file dialog names: one job of two pages.
    const fs::path out = dir / "printed.prn";
    std::vector<std::string> titles;
    orvia::mfc::setFileDialogHook([&](const orvia::mfc::FileDialogRequest& r) {
        titles.push_back(r.defaultExt);
        return std::optional<std::string>(out.string());
    });
    bool shown = false;
    QTimer::singleShot(0, [&] { answerPrintDialog("Office", 2, 3, &shown); });
    command(57607);
    orvia::mfc::setFileDialogHook(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(titles, std::vector<std::string>{"prn"});
    ASSERT_EQ(rendertest::waitJob("three.tif"), "printed");
    auto js = orvia::jobdump::readJobStream(rendertest::readBytes(out));
    EXPECT_TRUE(js.error.empty()) << js.error;
    EXPECT_EQ(js.pages, 2);
    EXPECT_TRUE(boxes.empty());

    // Cancel in the box shown while the job runs: the job is taken back, nothing printed.
    const fs::path cancelled = dir / "cancelled.prn";
    orvia::mfc::setFileDialogHook([&](const orvia::mfc::FileDialogRequest&) {
        return std::optional<std::string>(cancelled.string());
    });
    bool boxShown = false;
    // Cancel is pressed as soon as the box is there.
    std::function<void(int)> cancelWhenShown = [&](int tries) {
        HWND box = ::FindWindow(nullptr, "Printing");
        if (!box) {
            if (tries < 100000)
                QTimer::singleShot(0, [&, tries] { cancelWhenShown(tries + 1); });
            return;
        }
        boxShown = true;
        EXPECT_FALSE(frame->IsWindowEnabled());
        ::SendMessage(box, WM_COMMAND, IDCANCEL, 0);
    };
    QTimer::singleShot(0, [&] {
        answerPrintDialog("Office", 0, 0, &shown);
        cancelWhenShown(0);
    });
    command(57607);
    orvia::mfc::setFileDialogHook(nullptr);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_EQ(::FindWindow(nullptr, "Printing"), nullptr);
    EXPECT_TRUE(boxes.empty());
    const auto log = orvia::spool::readJobLog();
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const auto& e) { return e.outcome == "printed"; }),
        1);
    EXPECT_FALSE(fs::exists(cancelled) && fs::file_size(cancelled) > 0);

    // A range outside the entry is refused in the dialog; Cancel then prints nothing.
    std::vector<std::string> refused;
    QTimer::singleShot(0, [&] {
        answerPrintDialog("Office", 2, 4, &shown);
        refused = boxes;
        ::SendMessage(::FindWindow(nullptr, "Print"), WM_COMMAND, IDCANCEL, 0);
    });
    const std::size_t logged = orvia::spool::readJobLog().size();
    command(57607);
    EXPECT_EQ(refused.size(), 1u);
    EXPECT_EQ(orvia::spool::readJobLog().size(), logged);

    // The fit setting is kept in the profile when the frame closes and read by the next one.
    command(21077);
    command(21078);
    ::SendMessage(frame->m_hWnd, WM_CLOSE, 0, 0);
    frame = nullptr;
    EXPECT_EQ(app.GetProfileInt("UserDefault", "PrintFitSize", 1), 0u);
    openFrame();
    EXPECT_EQ(doc().m_nPrintFitSize, 0);
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

// Writes each attachment of a MIME message into a folder and prints its name, read by Python's
// email module.
constexpr const char* kAttachmentReader = R"(import email, email.policy, os, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
for part in m.iter_attachments():
    open(os.path.join(sys.argv[2], 'attached'), 'wb').write(part.get_payload(decode=True))
    print(part.get_filename())
)";

TEST_F(PageViewTest, SendMailHandsTheAttachmentToTheMailSystem) {
    // The mail system's stand-in sendmail keeps the message; "fail" makes it refuse.
    const fs::path eml = dir / "message.eml", script = dir / "sendmail";
    std::ofstream(script) << "#!/bin/sh\ntest -e '" << (dir / "fail").string()
                          << "' && exit 1\ncat > '" << eml.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Mail", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string program = script.string();
    RegSetValueEx(key, "Sendmail", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                  DWORD(program.size() + 1));
    RegCloseKey(key);
    std::ofstream(dir / "reader.py") << kAttachmentReader;
    char temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPath(MAX_PATH, temp), 0u);
    auto leftovers = [&] {
        int n = 0;
        for (const auto& f : fs::directory_iterator(temp))
            n += f.path().filename().string().rfind("afx", 0) == 0;
        return n;
    };

    struct Case {
        UINT command;
        const char* answer; // the page-scope dialog's button
        bool failing;
        const char* name;         // the attachment's name; nullptr: nothing sent
        std::vector<int> thumbs;  // thumbnails selected first (0-based)
        std::vector<int> pagesIn; // the attachment's pages (1-based)
    } cases[] = {
        {57612, "All pages", false, "three.tif", {}, {1, 2, 3}},
        {40009, "All pages", false, "three.pdf", {}, {}},
        {57612, "Cancel", false, nullptr, {}, {}},
        {57612, "All pages", true, nullptr, {}, {}},
        {57612, "Selected pages", false, "three.tif", {0, 2}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.answer + (c.failing ? " failing" : ""));
        fs::remove(eml);
        boxes.clear();
        if (c.failing)
            std::ofstream(dir / "fail").put('x');
        if (!c.thumbs.empty()) {
            command(kModeThumbnails);
            ASSERT_NE(frame->thumbnailView(), nullptr);
            for (std::size_t i = 0; i < c.thumbs.size(); ++i)
                frame->thumbnailView()->ClickItem(c.thumbs[i], i > 0);
            frame->thumbnailView()->SetFocus();
        }
        bool asked = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* w = shownWindow("Attach Pages")) {
                asked = true;
                clickButton(w, c.answer);
            }
        });
        command(c.command);
        EXPECT_TRUE(asked);
        EXPECT_EQ(leftovers(), 0);
        if (c.failing) {
            EXPECT_EQ(boxes, std::vector<std::string>{"The message could not be sent."});
            fs::remove(dir / "fail");
            continue;
        }
        EXPECT_TRUE(boxes.empty());
        if (!c.name) {
            EXPECT_FALSE(fs::exists(eml));
            continue;
        }
        const fs::path names = dir / "names.txt";
        ASSERT_EQ(run({"python3", (dir / "reader.py").string(), eml.string(), dir.string()}, names),
                  0);
        std::ifstream in(names);
        std::string name;
        std::getline(in, name);
        EXPECT_EQ(name, c.name);
        const fs::path attached = dir / "attached";
        if (std::string(c.name).ends_with(".tif")) {
            // The chosen pages as the entry holds them.
            EXPECT_EQ(tiffSizes(attached).size(), c.pagesIn.size());
            for (std::size_t i = 0; i < c.pagesIn.size(); ++i)
                EXPECT_EQ(page(attached, int(i) + 1), pages[std::size_t(c.pagesIn[i] - 1)]) << i;
        } else {
            EXPECT_EQ(run({"qpdf", "--check", attached.string()}, dir / "qpdf.txt"), 0);
            const fs::path info = dir / "pdfinfo.txt";
            ASSERT_EQ(run({"pdfinfo", attached.string()}, info), 0);
            std::ifstream text(info);
            std::string all((std::istreambuf_iterator<char>(text)), {});
            EXPECT_TRUE(std::regex_search(all, std::regex(R"(Pages:\s+3\b)"))) << all;
        }
    }
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

// The scan library's side of a scan, as a TWAIN source delivers pages: each page is put into
// the document's image and appended to a temporary TIFF file, with a notice per page and one at
// the end.
class DeliveringScan : public ScanControl {
public:
    explicit DeliveringScan(fs::path folder) : m_folder(std::move(folder)) {}
    int InitScanCtl(CWnd*) override { return 1; }
    int ExecContScan(CWnd* owner, CDIB* image, int append, int pagesSoFar, int mode) override {
        ++starts;
        m_owner = owner->m_hWnd;
        m_image = image;
        EXPECT_EQ(append, FALSE);
        EXPECT_EQ(pagesSoFar, 0);
        EXPECT_EQ(mode, 1);
        return 1;
    }
    void deliver(const std::vector<Picture>& pages) {
        m_path = (m_folder / ("scan" + std::to_string(starts) + ".tif")).string();
        for (const Picture& p : pages) {
            BITMAPINFOHEADER* dib = pictlib::test::dibOf(p, 24);
            RESOLUTION r{200, 200, 2};
            ASSERT_TRUE(m_image->SetDIBObject(dib, r));
            orvia::pictlib::FreeDIBBlock(dib);
            ASSERT_TRUE(m_image->StoreDIBObject(m_path.c_str()));
            ::PostMessage(m_owner, WM_SCANPAGE, 0, reinterpret_cast<LPARAM>(m_path.c_str()));
        }
        ::PostMessage(m_owner, WM_SCANEND, 0,
                      pages.empty() ? 0 : reinterpret_cast<LPARAM>(m_path.c_str()));
    }
    int starts{0};

private:
    fs::path m_folder;
    HWND m_owner{};
    CDIB* m_image{};
    std::string m_path;
};

TEST_F(PageViewTest, ScannedPagesBecomeTheLastEntry) {
    DeliveringScan* scan = nullptr;
    scanControl = [&] {
        auto made = std::make_unique<DeliveringScan>(dir);
        scan = made.get();
        return made;
    };
    openFrame();
    ASSERT_NE(scan, nullptr);
    auto waitEnd = [&] {
        for (int i = 0; i < 100000 && frame->scanRequested(); ++i)
            QApplication::processEvents();
        EXPECT_FALSE(frame->scanRequested());
    };
    const Picture first = pictlib::test::blockPicture(80, 60, 3),
                  second = pictlib::test::blockPicture(60, 80, 4);
    struct Case {
        const char* what;
        std::vector<Picture> pages;
        const char* name; // the new entry's name; nullptr: no entry
    } cases[] = {
        {"cancelled in the source", {}, nullptr},
        {"two pages", {first, second}, "Viewer0000.tif"},
        {"one more page", {second}, "Viewer0001.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        command(kModeThumbnails);
        ASSERT_NE(frame->thumbnailView(), nullptr);
        const int entries = doc().m_nEntryCount;
        const int starts = scan->starts;
        command(kCmdScan);
        EXPECT_EQ(scan->starts, starts + 1);
        // While the source runs the frame is disabled and shows the page view; the command
        // again starts nothing.
        EXPECT_FALSE(frame->IsWindowEnabled());
        EXPECT_EQ(frame->thumbnailView(), nullptr);
        EXPECT_EQ(doc().m_bScanBusy, 1);
        command(kCmdScan);
        EXPECT_EQ(scan->starts, starts + 1);
        scan->deliver(c.pages);
        waitEnd();
        EXPECT_TRUE(frame->IsWindowEnabled());
        EXPECT_EQ(doc().m_bScanBusy, 0);
        if (!c.name) {
            // Back to the thumbnails, nothing added.
            EXPECT_NE(frame->thumbnailView(), nullptr);
            EXPECT_EQ(doc().m_nEntryCount, entries);
            continue;
        }
        // The full-page view stays, on the new last entry holding the scanned pages.
        EXPECT_EQ(frame->thumbnailView(), nullptr);
        ASSERT_EQ(doc().m_nEntryCount, entries + 1);
        EXPECT_EQ(doc().m_nCurEntry, entries);
        const PAGEENTRY& e = doc().entry(entries);
        EXPECT_STREQ(e.szName, c.name);
        ASSERT_EQ(e.nPages, int(c.pages.size()));
        for (std::size_t p = 0; p < c.pages.size(); ++p)
            EXPECT_EQ(page(e.szPath, int(p) + 1), c.pages[p]) << p;
        EXPECT_EQ(frame->entryList()->SelectedItems(), std::vector<int>{entries});
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PageViewTest, WithoutAScanControlScanningIsDisabled) {
    HMENU bar = ::GetMenu(frame->m_hWnd);
    bool found = false;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        HMENU menu = GetSubMenu(bar, i);
        if (GetMenuState(menu, kCmdScan, MF_BYCOMMAND) == UINT(-1))
            continue;
        found = true;
        ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        EXPECT_TRUE(GetMenuState(menu, kCmdScan, MF_BYCOMMAND) & MF_GRAYED);
    }
    EXPECT_TRUE(found);
    command(kCmdScan);
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_FALSE(frame->scanRequested());
    EXPECT_EQ(doc().m_bScanBusy, 0);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace orvia::viewer
