// The thumbnail view and the moves of pages between places, offscreen: two entries (five pages
// and two pages, every page of its own width), the right pane switched to thumbnails, pages
// reordered, copied and edited by synthetic drops through the toolkit's drag events, entries
// joined and split, files dropped from the desktop as text/uri-list. Each result is checked on
// the work copies with libtiff's tiffinfo and by reading the pages back; the home files never
// change. Pictures of the pane are written for people to look at.
#include "VIEWER/Viewer/page_drop.h"
#include "VIEWER/Viewer/tests/window_fixture.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/thumbnail_view.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/tests/image_oracle.h"
#include "platform/mfc/app.h"
#include "platform/mfc/control.h"
#include "platform/mfc/ole_drag.h"
#include "platform/testing/test_support.h"
#include "platform/window/mouse.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;
using pictlib::test::Picture;
using pictlib::test::run;

class ThumbnailViewTest : public test::WindowFixture {
protected:
    ThumbnailViewTest() : WindowFixture("viewerthumbs", IDYES) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        for (int i = 0; i < 7; ++i)
            pages.push_back(pictlib::test::blockPicture(100 + 10 * i, 90, 3));
        five = tiffOfPages("five.tif", 0, 5);
        two = tiffOfPages("two.tif", 5, 7);
        homeBytes = {pictlib::test::readBytes(five), pictlib::test::readBytes(two)};
        info = std::make_unique<CViewerCommandLineInfo>();
        info->ParseParam(five.c_str(), FALSE, TRUE);
        info->ParseParam(two.c_str(), FALSE, FALSE);
        frame = new CMainFrame(FrameStart{work, START_NONE, 0, info.get()});
        ASSERT_TRUE(showFrame(frame, 900, 640));
        ASSERT_EQ(doc().m_nEntryCount, 2);
        ASSERT_EQ(doc().m_nCurEntry, 0);
    }
    void TearDown() override {
        orvia::mfc::setDragDropHook(nullptr);
        if (frame)
            frame->DestroyWindow();
        WindowFixture::TearDown();
        EXPECT_EQ(pictlib::test::readBytes(five), homeBytes[0]);
        EXPECT_EQ(pictlib::test::readBytes(two), homeBytes[1]);
    }
    // A TIFF file in the test's folder of pages first..end-1.
    fs::path tiffOfPages(const char* name, int first, int end) {
        EXPECT_TRUE(makeTiff(dir / name, {pages.begin() + first, pages.begin() + end}));
        return dir / name;
    }
    void command(UINT id) {
        ::SendMessage(frame->m_hWnd, WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    CDIRavovDoc& doc() { return frame->document(); }
    CDIRavovTPageView* thumbs() { return frame->thumbnailView(); }
    fs::path workCopy(int entry) { return doc().entry(entry).szPath; }
    // The pages of a file told apart by their widths (tiffinfo's), as indices into `pages`;
    // every page is also read back whole and compared.
    std::vector<int> order(const fs::path& file) {
        fs::path listing = dir / "tiffinfo.txt";
        EXPECT_EQ(run({"tiffinfo", file.string()}, listing), 0);
        std::ifstream in(listing);
        std::vector<int> found;
        std::regex size(R"(Image Width: (\d+) Image Length: (\d+))");
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, size))
                found.push_back((std::stoi(m[1]) - 100) / 10);
        for (std::size_t k = 0; k < found.size(); ++k) {
            CDIB image;
            EXPECT_TRUE(image.LoadDIBObject(file.c_str(), int(k) + 1));
            if (found[k] >= 0 && found[k] < int(pages.size()))
                EXPECT_EQ(pictlib::test::pictureOf(image.GetDIBAddress()),
                          pages[std::size_t(found[k])])
                    << "page " << k + 1;
        }
        return found;
    }
    // A gap point just right of the item's picture.
    CPoint gapAfter(int index) {
        RECT r = thumbs()->grid().PictureRect(index);
        return CPoint(int(r.right) + 6, int(r.top) + 40);
    }
    // Drags go to `target` at `point`, as the toolkit's drag events, with Ctrl when copying.
    void dropOn(CWnd* target, CPoint point, bool copy) {
        orvia::mfc::setDragDropHook([=](const QMimeData& data, DROPEFFECT) {
            QWidget* w = target->GetWidget();
            const Qt::KeyboardModifiers mods = copy ? Qt::ControlModifier : Qt::NoModifier;
            QDragEnterEvent enter(QPoint(point.x, point.y), Qt::CopyAction | Qt::MoveAction, &data,
                                  Qt::LeftButton, mods);
            QCoreApplication::sendEvent(w, &enter);
            QDropEvent drop(QPointF(point.x, point.y), Qt::CopyAction | Qt::MoveAction, &data,
                            Qt::LeftButton, mods);
            QCoreApplication::sendEvent(w, &drop);
            if (!drop.isAccepted())
                return DROPEFFECT_NONE;
            return drop.dropAction() == Qt::MoveAction ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
        });
    }
    void select(std::initializer_list<int> items) {
        bool first = true;
        for (int i : items) {
            thumbs()->ClickItem(i, !first);
            first = false;
        }
    }

    fs::path five, two;
    std::vector<Picture> pages;
    std::vector<std::vector<std::uint8_t>> homeBytes;
    std::unique_ptr<CViewerCommandLineInfo> info;
    CMainFrame* frame{};
};

TEST_F(ThumbnailViewTest, ThePaneSwitchesAndShowsEveryPage) {
    ASSERT_EQ(thumbs(), nullptr);
    command(kModeThumbnails);
    ASSERT_NE(thumbs(), nullptr);
    EXPECT_EQ(frame->pageView(), nullptr);
    EXPECT_EQ(thumbs()->itemCount(), 5);
    EXPECT_EQ(thumbs()->GetSelectedPages(), std::vector<DWORD>{1});
    EXPECT_GT(thumbs()->builtPictures(), 0);
    QImage shot = thumbs()->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.save((dir / "thumbnails.png").c_str()));
    EXPECT_TRUE(shot.save(ORVIA_THUMBS_PNG));
    // The first picture holds the page fitted into 130 pixels: its left column is the page's.
    RECT r = thumbs()->grid().PictureRect(0);
    const int w = 130, h = 130 * 90 / 100;
    const int x0 = int(r.left) + (136 - w) / 2 - 3, y0 = int(r.top) + (136 - h) / 2 - 3;
    QRgb corner = shot.pixel(x0 + 1, y0 + 1);
    const std::uint8_t* want = &pages[0].rgb[0];
    EXPECT_NEAR(qRed(corner), want[0], 40);
    EXPECT_NEAR(qGreen(corner), want[1], 40);

    // Keys move the selection from page to page.
    struct Key {
        Qt::Key key;
        int page;
    };
    const Key keys[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1},
                        {Qt::Key_End, 4},   {Qt::Key_Right, 4}, {Qt::Key_Home, 0}};
    ulong stamp = 0;
    for (const Key& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
        press.setTimestamp(++stamp);
        QCoreApplication::sendEvent(thumbs()->GetWidget(), &press);
        EXPECT_EQ(doc().m_nCurPage, k.page) << k.key;
        EXPECT_EQ(thumbs()->GetSelectedPages(), std::vector<DWORD>{DWORD(k.page + 1)});
    }
    // A double click opens the page in the full-page view, fitted.
    select({3});
    ::SendMessage(frame->m_hWnd, WM_COMMAND, kModeFitWindow, 0);
    ASSERT_NE(frame->pageView(), nullptr);
    EXPECT_EQ(thumbs(), nullptr);
    EXPECT_EQ(doc().m_nCurPage, 3);
    EXPECT_EQ(pictlib::test::pictureOf(doc().m_image.GetDIBAddress()), pages[3]);
}

TEST_F(ThumbnailViewTest, DroppedPagesTakeTheGapTheyWereDroppedIn) {
    command(kModeThumbnails);
    struct Case {
        const char* what;
        std::vector<int> selected;
        int gapAfter;
        bool copy;
        std::vector<int> order;
        int current;
    };
    const Case cases[] = {
        {"move 2 and 3 behind 5", {1, 2}, 4, false, {0, 3, 4, 1, 2}, 3},
        {"move back before the first", {3, 4}, -1, false, {1, 2, 0, 3, 4}, 0},
        {"a page into its own gap stays", {2}, 1, false, {1, 2, 0, 3, 4}, 2},
        {"copy 1 behind 2", {0}, 1, true, {1, 2, 1, 0, 3, 4}, 2},
    };
    for (const Case& c : cases) {
        select({});
        bool first = true;
        for (int i : c.selected) {
            thumbs()->ClickItem(i, !first);
            first = false;
        }
        CPoint at = c.gapAfter >= 0 ? gapAfter(c.gapAfter)
                                    : CPoint(2, int(thumbs()->grid().PictureRect(0).top) + 40);
        dropOn(thumbs(), at, c.copy);
        boxes.clear();
        const DROPEFFECT effect = thumbs()->BeginDrag();
        EXPECT_EQ(effect, c.copy ? DROPEFFECT_COPY : DROPEFFECT_MOVE) << c.what;
        EXPECT_EQ(order(workCopy(0)), c.order) << c.what;
        EXPECT_EQ(doc().entry(0).nPages, int(c.order.size())) << c.what;
        EXPECT_EQ(thumbs()->itemCount(), int(c.order.size())) << c.what;
        EXPECT_EQ(doc().m_nCurPage, c.current) << c.what;
        // A copy says so first (message 2110).
        EXPECT_EQ(boxes.size(), c.copy ? 1u : 0u) << c.what;
    }

    // On a picture there is no place to drop; pages from another entry are refused.
    const std::vector<int> before = order(workCopy(0));
    select({0});
    RECT onItem = thumbs()->grid().PictureRect(2);
    dropOn(thumbs(), CPoint(int(onItem.left) + 20, int(onItem.top) + 20), false);
    EXPECT_EQ(thumbs()->BeginDrag(), DROPEFFECT_NONE);
    const auto foreign = PackPageDrag({1}, doc().entry(1).nFileNo);
    boxes.clear();
    EXPECT_FALSE(thumbs()->DropPages({foreign.begin(), foreign.end()}, true, gapAfter(4)));
    EXPECT_EQ(boxes.size(), 1u);
    // Pages of another Viewer (no mark of this process) are refused in both panes, whatever
    // their file number says.
    const auto ours = PackPageDrag({1}, doc().entry(0).nFileNo);
    for (CWnd* pane : {static_cast<CWnd*>(thumbs()), static_cast<CWnd*>(frame->entryList())}) {
        QMimeData data;
        data.setData(QString::fromStdString(orvia::mfc::mimeTypeOfFormat(frame->pageFormat())),
                     QByteArray(reinterpret_cast<const char*>(ours.data()), 4000));
        const std::int32_t otherPid = std::int32_t(::getpid()) + 1;
        data.setData(QString::fromStdString(orvia::mfc::mimeTypeOfFormat(frame->pageOwnerFormat())),
                     QByteArray(reinterpret_cast<const char*>(&otherPid), 4));
        const CPoint at = pane == thumbs() ? gapAfter(4) : CPoint(100, 1500);
        QDragEnterEvent enter(QPoint(at.x, at.y), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(pane->GetWidget(), &enter);
        QDropEvent drop(QPointF(at.x, at.y), Qt::MoveAction, &data, Qt::LeftButton, {});
        boxes.clear();
        QCoreApplication::sendEvent(pane->GetWidget(), &drop);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(order(workCopy(0)), before);
        EXPECT_EQ(doc().m_nEntryCount, 2);
    }
    // Dragging every page is refused with a notice.
    thumbs()->SelectAll();
    boxes.clear();
    EXPECT_EQ(thumbs()->BeginDrag(), DROPEFFECT_NONE);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(order(workCopy(0)), before);
}

TEST_F(ThumbnailViewTest, PageCommandsOnTheSelectedPagesAndUndo) {
    command(kModeThumbnails);
    // Rotate pages 2 and 4 a quarter turn: the work copy holds them turned.
    select({1, 3});
    command(21042);
    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(workCopy(0).c_str(), 2));
    EXPECT_EQ(image.GetDIBSize().cx, 90);
    EXPECT_EQ(image.GetDIBSize().cy, 110);
    ASSERT_TRUE(image.LoadDIBObject(workCopy(0).c_str(), 3));
    EXPECT_EQ(image.GetDIBSize().cx, 120);
    command(21044); // and back
    ASSERT_TRUE(image.LoadDIBObject(workCopy(0).c_str(), 4));
    EXPECT_EQ(pictlib::test::pictureOf(image.GetDIBAddress()), pages[3]);

    // Two pages cannot go to the system clipboard.
    boxes.clear();
    command(21006);
    EXPECT_EQ(boxes.size(), 1u);
    command(21007);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{0, 1, 2, 3, 4}));

    // Delete pages 2 and 4 after the question of the selected pages; undo puts them back.
    boxes.clear();
    command(21008);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Delete the selected pages from the document?");
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(thumbs()->itemCount(), 3);
    command(21005);
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(thumbs()->itemCount(), 5);

    // Cut the last two pages into the page clipboard file; the current page stays in range.
    command(21081);
    select({3, 4});
    command(21006);
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(order(doc().m_szClipFile), (std::vector<int>{3, 4}));
    EXPECT_EQ(doc().m_nCurPage, 2);
    // Pasted before page 1.
    select({0});
    command(21001);
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{3, 4, 0, 1, 2}));
    // Every page selected cannot be deleted.
    thumbs()->SelectAll();
    boxes.clear();
    command(21008);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(thumbs()->itemCount(), 5);
}

TEST_F(ThumbnailViewTest, PagesToANewEntryAndJoiningEntries) {
    command(kModeThumbnails);
    select({1, 2});
    command(21070);
    ASSERT_EQ(doc().m_nEntryCount, 3);
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(order(workCopy(2)), (std::vector<int>{1, 2}));
    EXPECT_EQ(doc().entry(2).nPages, 2);
    EXPECT_EQ(doc().entry(0).nPages, 3);

    // Three selected entries cannot be joined.
    CDIRavovDocView* list = frame->entryList();
    for (int i = 0; i < 3; ++i)
        list->ClickItem(i, i > 0);
    boxes.clear();
    list->list().JoinSelectedEntries();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(doc().m_nEntryCount, 3);
    // Join: the second selected entry's pages go behind the current one's and it leaves.
    list->ClickItem(0, false);
    list->ClickItem(1, true);
    const fs::path gone = workCopy(1);
    boxes.clear();
    command(21071);
    EXPECT_EQ(boxes.size(), 1u); // the question
    ASSERT_EQ(doc().m_nEntryCount, 2);
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{0, 3, 4, 5, 6}));
    EXPECT_EQ(doc().entry(0).nPages, 5);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(order(workCopy(1)), (std::vector<int>{1, 2}));
}

TEST_F(ThumbnailViewTest, PagesAndFilesDroppedOnTheEntryList) {
    command(kModeThumbnails);
    CDIRavovDocView* list = frame->entryList();
    // Page 5 dragged onto the second entry's picture with Ctrl: appended there, kept here.
    select({4});
    RECT second{};
    for (int y = 0; y < 2000 && second.bottom == 0; y += 10)
        if (list->ItemAt(POINT{100, y}) == 1)
            second = RECT{100, y, 100, y + 10};
    ASSERT_NE(second.bottom, 0);
    dropOn(list, CPoint(100, int(second.top) + 20), true);
    EXPECT_EQ(thumbs()->BeginDrag(), DROPEFFECT_COPY);
    EXPECT_EQ(order(workCopy(1)), (std::vector<int>{5, 6, 4}));
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{0, 1, 2, 3, 4}));
    // Without Ctrl the page moves.
    select({0});
    dropOn(list, CPoint(100, int(second.top) + 20), false);
    EXPECT_EQ(thumbs()->BeginDrag(), DROPEFFECT_MOVE);
    EXPECT_EQ(order(workCopy(1)), (std::vector<int>{5, 6, 4, 0}));
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(thumbs()->itemCount(), 4);

    // A file from the desktop, as text/uri-list: on empty space a new entry, on an entry its
    // pages appended; a file that is not an image is reported and skipped.
    fs::path single = tiffOfPages("single.tif", 6, 7);
    fs::path junk = dir / "junk.tif";
    std::ofstream(junk) << "not an image";
    auto offer = [&](std::vector<fs::path> files, CPoint at, bool copy) {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& f : files)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f.string())));
        urls.push_back(QUrl("https://example.invalid/remote.tif"));
        data.setUrls(urls);
        QWidget* w = list->GetWidget();
        const auto mods = copy ? Qt::ControlModifier : Qt::NoModifier;
        QDragEnterEvent enter(QPoint(at.x, at.y), Qt::CopyAction | Qt::MoveAction, &data,
                              Qt::LeftButton, mods);
        QCoreApplication::sendEvent(w, &enter);
        QDropEvent drop(QPointF(at.x, at.y), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        mods);
        QCoreApplication::sendEvent(w, &drop);
        return drop.isAccepted();
    };
    boxes.clear();
    EXPECT_TRUE(offer({junk, single}, CPoint(100, 1500), false));
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(doc().m_nEntryCount, 3);
    EXPECT_EQ(order(workCopy(2)), (std::vector<int>{6}));
    // Two files on one entry are refused; one is appended (after the question).
    boxes.clear();
    EXPECT_FALSE(offer({single, single}, CPoint(100, int(second.top) + 20), true));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(order(workCopy(1)), (std::vector<int>{5, 6, 4, 0}));
    EXPECT_TRUE(offer({single}, CPoint(100, int(second.top) + 20), true));
    EXPECT_EQ(order(workCopy(1)), (std::vector<int>{5, 6, 4, 0, 6}));
    EXPECT_TRUE(fs::exists(single));
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

TEST_F(ThumbnailViewTest, EntriesDraggedOutOfTheList) {
    CDIRavovDocView* list = frame->entryList();
    // Onto the first entry of the same list, moved: its pages join it and it leaves the list.
    int firstY = -1;
    for (int y = 0; y < 400 && firstY < 0; y += 5)
        if (list->ItemAt(POINT{100, y}) == 0)
            firstY = y + 20;
    ASSERT_GE(firstY, 0);
    list->ClickItem(1, false);
    dropOn(list, CPoint(100, firstY), false);
    boxes.clear();
    EXPECT_EQ(list->BeginDrag(), DROPEFFECT_MOVE);
    EXPECT_EQ(boxes.size(), 1u); // the question
    ASSERT_EQ(doc().m_nEntryCount, 1);
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    // To another program, moved: the file it gets carries the entry's name and pages, and the
    // entry leaves the list without its file being deleted.
    std::vector<std::string> offered;
    orvia::mfc::setDragDropHook([&](const QMimeData& data, DROPEFFECT allowed) {
        EXPECT_TRUE(allowed & DROPEFFECT_MOVE);
        for (const QUrl& url : data.urls())
            offered.push_back(url.toLocalFile().toStdString());
        return DROPEFFECT_MOVE;
    });
    list->ClickItem(0, false);
    EXPECT_EQ(list->BeginDrag(), DROPEFFECT_MOVE);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(fs::path(offered[0]).filename(), "five.tif");
    EXPECT_EQ(order(offered[0]), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(doc().m_nEntryCount, 0);
    EXPECT_EQ(doc().m_nCurEntry, -1);
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

TEST_F(ThumbnailViewTest, LongEntriesBuildOnlyThePicturesInView) {
    // 300 pages, every one the same small page.
    fs::path ppm = dir / "small.ppm", one = dir / "small.tif", big = dir / "long.tif";
    pictlib::test::writePpm(ppm, pictlib::test::blockPicture(40, 30, 2));
    ASSERT_EQ(run({"pnmtotiff", ppm.string()}, one), 0);
    std::vector<std::string> join{"tiffcp"};
    for (int i = 0; i < 300; ++i)
        join.push_back(one.string());
    join.push_back(big.string());
    ASSERT_EQ(run(join), 0);
    frame->entryList()->list().DropFiles({big.string()}, -1, false, -1);
    ASSERT_EQ(doc().m_nCurEntry, 2);
    ASSERT_EQ(doc().entry(2).nPages, 300);
    command(kModeThumbnails);
    ASSERT_EQ(thumbs()->itemCount(), 300);
    RECT client{};
    ::GetClientRect(thumbs()->m_hWnd, &client);
    const int perScreen =
        thumbs()->grid().PerRow() * (int(client.bottom) / ThumbnailGrid::kRow + 2);
    EXPECT_LE(thumbs()->builtPictures(), perScreen);
    int most = 0;
    for (int notch = 0; notch < 80; ++notch) {
        ::SendMessage(thumbs()->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-120))), 0);
        most = std::max(most, thumbs()->builtPictures());
    }
    EXPECT_LE(most, 100 + perScreen);
    EXPECT_GT(thumbs()->grid().scrollY, 0);
    // The last page's picture was built when it came into view.
    EXPECT_GT(thumbs()->builtPictures(), 0);
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

TEST_F(ThumbnailViewTest, JoiningAnEntryBeforeTheCurrentOneKeepsTheCurrentEntry) {
    // Four entries, the third current; the first joins it and leaves the list before it.
    frame->entryList()->list().DropFiles({five.string()}, -1, false, -1);
    ASSERT_EQ(doc().m_nEntryCount, 2); // the same home file is not opened twice
    fs::path copy = dir / "copy.tif";
    fs::copy_file(two, copy);
    frame->entryList()->list().DropFiles({copy.string()}, -1, false, -1);
    fs::path last = dir / "last.tif";
    fs::copy_file(two, last);
    frame->entryList()->list().DropFiles({last.string()}, -1, false, -1);
    ASSERT_EQ(doc().m_nEntryCount, 4);
    CDIRavovDocView* list = frame->entryList();
    list->ClickItem(2, false);
    ASSERT_EQ(doc().m_nCurEntry, 2);
    list->ClickItem(0, true);
    command(21071);
    ASSERT_EQ(doc().m_nEntryCount, 3);
    ASSERT_EQ(doc().m_nCurEntry, 1);
    EXPECT_EQ(std::string(doc().entry(1).szName), "copy.tif");
    EXPECT_EQ(order(workCopy(1)), (std::vector<int>{5, 6, 0, 1, 2, 3, 4}));
    EXPECT_EQ(order(workCopy(0)), (std::vector<int>{5, 6}));
    EXPECT_EQ(pictlib::test::pictureOf(doc().m_image.GetDIBAddress()), pages[5]);
}

} // namespace
} // namespace orvia::viewer
