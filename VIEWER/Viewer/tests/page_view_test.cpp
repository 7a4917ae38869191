// The full-page view offscreen on a three-page TIFF entry: display modes and zoom steps against
// the page sizes, the painted pane against the page's pixels, and the page commands checked on
// the work copy with libtiff's tiffinfo and by reading the pages back. The home file must not
// change before a save. Pictures of the pane are written for people to look at.
#include "VIEWER/Viewer/language.h"
#include "VIEWER/Viewer/ui/app_dialogs.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_view.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "VIEWER/Viewer/work_folder.h"
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/tests/image_oracle.h"
#include "platform/base/module.h"
#include "platform/mfc/app.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/testing/test_support.h"
#include "platform/window/menu.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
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

class PageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        orvia::testing::useFreshSysroot();
        dir = orvia::testing::makeTempDirectory("viewerpages");
        work = CreateWorkFolder();
        pages = {pictlib::test::blockPicture(200, 300, 3), pictlib::test::blockPicture(300, 200, 4),
                 pictlib::test::blockPicture(60, 50, 2)};
        std::vector<std::string> join{"tiffcp"};
        for (std::size_t i = 0; i < pages.size(); ++i) {
            fs::path ppm = dir / ("p" + std::to_string(i) + ".ppm");
            fs::path tif = dir / ("p" + std::to_string(i) + ".tif");
            pictlib::test::writePpm(ppm, pages[i]);
            ASSERT_EQ(run({"pnmtotiff", ppm.string()}, tif), 0);
            join.push_back(tif.string());
        }
        home = dir / "three.tif";
        join.push_back(home.string());
        ASSERT_EQ(run(join), 0);
        homeBytes = pictlib::test::readBytes(home);
        english = LoadLibrary(
            (std::string(std::getenv("ORVIA_BIN")) + "/" + GetResourceDllName(0)).c_str());
        ASSERT_NE(english, nullptr);
        AfxSetResourceHandle(english);
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDYES;
        });
        openFrame();
    }
    // A frame with the three-page file as its only entry.
    void openFrame() {
        if (frame)
            frame->DestroyWindow();
        info = std::make_unique<CViewerCommandLineInfo>();
        info->ParseParam(home.c_str(), FALSE, TRUE);
        frame = new CMainFrame(FrameStart{work, START_NONE, 0, info.get()});
        ASSERT_TRUE(frame->CreateFrame());
        frame->MoveWindow(0, 0, 720, 560);
        frame->ShowWindow(SW_SHOW);
        frame->OpenPendingFiles();
        QApplication::processEvents();
        ASSERT_EQ(frame->document().m_nEntryCount, 1);
        view = frame->pageView();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (frame)
            frame->DestroyWindow();
        orvia::mfc::setMessageBoxHook(nullptr);
        AfxSetResourceHandle(nullptr);
        FreeLibrary(english);
        RemoveWorkFolder(work);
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

    fs::path dir, home;
    std::string work;
    std::vector<Picture> pages;
    std::vector<std::uint8_t> homeBytes;
    HMODULE english{};
    std::vector<std::string> boxes;
    std::unique_ptr<CViewerCommandLineInfo> info;
    CMainFrame* frame{};
    CDIRavovFPageView* view{};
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
    EXPECT_EQ(boxes.size(), 1u);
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
}

} // namespace
} // namespace orvia::viewer
