// Drag and drop: a registered window's target gets the toolkit's drag events in client
// coordinates with the key state, and its answer decides the drop; files arrive from the
// desktop's text/uri-list as CF_HDROP blocks (local files only); registered formats travel
// under their own MIME type, also on the clipboard; CF_HDROP blocks from elsewhere are read only
// within their size.
#include "mfc_test_support.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/ole_drag.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cstring>

namespace {

// A drop target that records what it is handed. Set format before a drag: OnDragOver refuses data
// without it and OnDrop reads the data in it. OnDrop fills paths for CF_HDROP and bytes for other
// formats.
class Target : public COleDropTarget {
public:
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override {
        seenKeys = keys;
        seenPoint = point;
        if (!data->IsDataAvailable(format))
            return DROPEFFECT_NONE;
        // The effect returned here becomes the drop's action: with Ctrl held the test expects
        // Qt::CopyAction back from the event, without it Qt::MoveAction.
        return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint) override {
        dropped = effect;
        // The block belongs to the caller, so it is freed below once its contents have been copied
        // out. Null means the data could not be had, and the drop is reported as not taken.
        HGLOBAL block = data->GetGlobalData(format);
        if (block == nullptr)
            return FALSE;
        // File names are parsed out of the block by handle. Any other format is copied by
        // GlobalSize, not as a C string, so zero bytes inside the data survive.
        if (format == CF_HDROP)
            paths = DropFilePaths(block, 100);
        else
            bytes.assign(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
        GlobalUnlock(block);
        GlobalFree(block);
        return TRUE;
    }
    UINT format{0};
    DWORD seenKeys{0};
    CPoint seenPoint;
    DROPEFFECT dropped{DROPEFFECT_NONE};
    std::vector<std::string> paths;
    std::string bytes;
};

class OleDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        // The frame lives on the heap because it deletes itself when destroyed, while window and
        // target are plain members and are taken down by hand in TearDown.
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Drag test"));
        ASSERT_TRUE(
            window.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, frame, 1));
        ASSERT_TRUE(target.Register(&window));
    }
    void TearDown() override {
        // The hook set by a test captures that test's locals by reference, and they are gone by
        // the time TearDown runs, so it is cleared before anything else. The target is revoked
        // while its window still exists.
        orvia::mfc::setDragDropHook(nullptr);
        target.Revoke();
        window.DestroyWindow();
        frame->DestroyWindow(); // the frame deletes itself
    }
    // Enter and drop at the point; whether the drop was taken, and its action.
    std::pair<bool, Qt::DropAction> drop(const QMimeData& data, QPoint at,
                                         Qt::KeyboardModifiers mods = {}) {
        QWidget* w = window.GetWidget();
        // Both actions are offered, so the outcome depends on the target's answer and not on what
        // the source allows. sendEvent delivers at once, so events and data on the stack live long
        // enough.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(w, &enter);
        QDropEvent e(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(w, &e);
        return {e.isAccepted(), e.dropAction()};
    }
    CFrameWnd* frame{};
    CWnd window;
    Target target;
};

TEST_F(OleDragTest, FilesFromTheDesktopArriveAsLocalPaths) {
    target.format = CF_HDROP;
    QMimeData data;
    // Three addresses go in and two paths come out: the https one is dropped from the list without
    // spoiling the drop. The space and the umlaut check that paths arrive decoded, not
    // percent-encoded.
    data.setUrls({QUrl::fromLocalFile("/tmp/a b.tif"), QUrl("https://example.invalid/x.tif"),
                  QUrl::fromLocalFile("/tmp/ü.bmp")});
    auto [taken, action] = drop(data, QPoint(40, 30), Qt::ControlModifier);
    EXPECT_TRUE(taken);
    EXPECT_EQ(action, Qt::CopyAction);
    EXPECT_EQ(target.dropped, DROPEFFECT_COPY);
    EXPECT_EQ(target.paths, (std::vector<std::string>{"/tmp/a b.tif", "/tmp/ü.bmp"}));
    EXPECT_TRUE(target.seenKeys & MK_CONTROL);
    EXPECT_EQ(target.seenPoint.x, 40);
    EXPECT_EQ(target.seenPoint.y, 30);

    // Only remote addresses, or no addresses: refused.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.invalid/x.tif")});
    EXPECT_FALSE(drop(remote, QPoint(5, 5)).first);
    // Text that looks like a path is still not a file list, so CF_HDROP is not available and the
    // target answers DROPEFFECT_NONE.
    QMimeData text;
    text.setText("/tmp/a.tif");
    EXPECT_FALSE(drop(text, QPoint(5, 5)).first);
}

TEST_F(OleDragTest, RegisteredFormatsTravelThroughADragOfOurOwn) {
    const UINT page = RegisterClipboardFormat("Test Page");
    // Registered formats lie from 0xC000 upwards, apart from the predefined ones such as CF_HDROP.
    // Names are compared without regard to case, so "test page" gives the same number again.
    EXPECT_GE(page, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("test page"), page);
    EXPECT_NE(RegisterClipboardFormat("Other"), page);
    target.format = page;
    // The source's data, handed by the drag to the window as the toolkit would.
    orvia::mfc::setDragDropHook([&](const QMimeData& data, DROPEFFECT allowed) {
        // DoDragDrop is called below without arguments, so this pins down the effects it allows by
        // default.
        EXPECT_EQ(allowed, DROPEFFECT_COPY | DROPEFFECT_MOVE);
        auto [taken, action] = drop(data, QPoint(10, 10));
        // Turns the Qt outcome back into the effect DoDragDrop returns. No modifier is passed to
        // drop, so a taken drag ends as a move.
        return !taken                     ? DROPEFFECT_NONE
               : action == Qt::MoveAction ? DROPEFFECT_MOVE
                                          : DROPEFFECT_COPY;
    });
    COleDataSource source;
    // The zero in the middle makes a copy by string length fail: the block holds 15 bytes,
    // counting the closing zero, where strlen would stop at 5.
    const char payload[] = "pages\0and more";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof payload);
    std::memcpy(GlobalLock(block), payload, sizeof payload);
    GlobalUnlock(block);
    // From here the source owns the block, so the test does not free it. The cached data also
    // serves the second drag below.
    source.CacheGlobalData(page, block);
    EXPECT_EQ(source.DoDragDrop(), DROPEFFECT_MOVE);
    EXPECT_EQ(target.bytes, std::string(payload, sizeof payload));
    // A drag of another format finds no taker.
    target.format = RegisterClipboardFormat("Other");
    EXPECT_EQ(source.DoDragDrop(), DROPEFFECT_NONE);
}

TEST_F(OleDragTest, ADataSourceOnTheClipboardIsReadBackByItsFormat) {
    const UINT rows = RegisterClipboardFormat("Test Rows");
    COleDataSource source;
    const char payload[] = "rows\0one";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof payload);
    std::memcpy(GlobalLock(block), payload, sizeof payload);
    GlobalUnlock(block);
    source.CacheGlobalData(rows, block);
    ASSERT_TRUE(source.SetClipboard());
    COleDataObject clipboard;
    ASSERT_TRUE(clipboard.AttachClipboard());
    EXPECT_TRUE(clipboard.IsDataAvailable(rows));
    EXPECT_FALSE(clipboard.IsDataAvailable(RegisterClipboardFormat("Other")));
    // The caller gets a block of its own to free, separate from the one handed to the source. The
    // comparison covers all 9 bytes, including the zero after "rows".
    HGLOBAL copy = clipboard.GetGlobalData(rows);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(copy)), GlobalSize(copy)),
              std::string(payload, sizeof payload));
    GlobalUnlock(copy);
    GlobalFree(copy);
}

TEST(DropFilesBlock, ReadOnlyWithinItsSize) {
    HGLOBAL made = MakeDropFiles({"/a/one.tif", "/b/two.bmp"});
    EXPECT_EQ(DropFilePaths(made, 100), (std::vector<std::string>{"/a/one.tif", "/b/two.bmp"}));
    // The second argument caps the number of paths, so 1 stops after the first name.
    EXPECT_EQ(DropFilePaths(made, 1), (std::vector<std::string>{"/a/one.tif"}));
    GlobalFree(made);
    struct Case {
        const char* what;
        // Where the names start, counted in bytes from the start of the block. The header takes 20
        // bytes, so 20 points just behind it.
        DWORD offset;
        std::string names; // after the header
        std::vector<std::string> paths;
    };
    // The explicit lengths leave out the literal's own closing zero. In the first case the names
    // are 11 bytes: "/x", its zero and the 8 characters of "/unended", which reach the end of the
    // block unclosed, so just "/x" is returned. In the second, 4000 lies far beyond a block of 24
    // bytes.
    const Case cases[] = {
        {"last name without its end", 20, std::string("/x\0/unended", 11), {"/x"}},
        {"offset past the end", 4000, std::string("/x\0\0", 4), {}},
        {"offset into the header", 4, std::string("\0\0", 2), {}},
    };
    for (const Case& c : cases) {
        std::string bytes(sizeof(DROPFILES), '\0');
        // The last FALSE says that the names are single bytes, not wide characters.
        DROPFILES header{c.offset, {}, FALSE, FALSE};
        std::memcpy(bytes.data(), &header, sizeof header);
        bytes += c.names;
        // The block is exactly as large as its contents, so its size is the one limit the reader
        // has for an unclosed name.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        EXPECT_EQ(DropFilePaths(block, 100), c.paths) << c.what;
        GlobalFree(block);
    }
    EXPECT_TRUE(DropFilePaths(nullptr, 100).empty());
}

} // namespace
