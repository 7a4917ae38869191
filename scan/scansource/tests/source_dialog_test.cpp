// The source's windows: the scan area's rules (drags held to the frame and to the opposite
// edges, typed values held to the page, the file size texts), the progress window's bar, the
// not-connected advice for each kind of device, and the source dialog itself shown through
// the source manager with the pattern device: ShowUI honoured, its own messages taken by
// MSG_PROCESSEVENT, the user-interface-only mode, the suspend refusal. Pictures of the
// dialogs go to the build's pictures folder.
#include "platform/base/memory.h"
#include "platform/base/registry.h"
#include "platform/mfc/control.h"
#include "platform/mfc/tray.h"
#include "platform/mfc/wnd.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "scan/scansource/app.h"
#include "scan/scansource/dialog_templates.h"
#include "scan/scansource/dlg_main.h"
#include "scan/scansource/scan_area.h"
#include "scan/scansource/small_dialogs.h"
#include "scan/scansource/tests/source_session.h"
#include "scan/scansource/twain_ds.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvia::scan;

namespace {

// Pictures land in a "pictures" folder beside the folder of the test binaries. create_directories
// accepts a folder that already exists, so the tests can call this in any order.
fs::path picture(const std::string& name) {
    fs::path folder = orvia::testing::binDirectory().parent_path() / "pictures";
    fs::create_directories(folder);
    return folder / name;
}

// The pending events are handled first, so that texts and bars set just before have reached the
// widget when it is grabbed. The helper returns void because ASSERT_NE leaves the function it
// stands in with a plain return. A missing widget therefore ends this helper, while the calling
// test goes on with a failure recorded.
void savePicture(HWND window, const std::string& name) {
    QApplication::processEvents();
    QWidget* widget = CWnd::FromHandle(window)->GetWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString(picture(name).string()), "PNG"));
}

// An id of 0 reads the window's own title, another id the text of that child control. The buffer
// starts zeroed, so a call that writes nothing gives an empty string, and texts are cut at 1023
// characters.
std::string text(HWND window, int id = 0) {
    char buffer[1024] = {};
    GetWindowText(id ? GetDlgItem(window, id) : window, buffer, sizeof buffer);
    return buffer;
}

// A frame of 200 x 258 pixels for an 8.5 x 11 inch page, with the area on the whole page.
SCAN_AREA letterArea() {
    // The frame is laid out before the selection is placed on it. The tests below rely on the
    // result: a frame from (4, 4) to (204, 263), with the selection on the same edges.
    SCAN_AREA a;
    LayoutPreviewFrame(a, 209, 8.5f, 11.0f);
    a.width = 8.5f;
    a.height = 11.0f;
    PlaceSelection(a, 8.5f, 11.0f);
    return a;
}

TEST(ScanArea, DragsStayInTheFrameAndKeepAPixelBetweenOppositeEdges) {
    SCAN_AREA base = letterArea();
    ASSERT_EQ(base.frameRight - base.frameLeft, 200);
    // 200 x 11 / 8.5 is 258.8, which is rounded to the nearest pixel, not cut.
    ASSERT_EQ(base.frameBottom - base.frameTop, 259); // [200 x 11 / 8.5]
    // Zone 0 is the top-left handle, 1 the top centre, 4 the bottom-right and 7 the left middle.
    // In the first case the left edge stops at 203 and the top at 262, one pixel short of the
    // opposite edges at 204 and 263. A handle in the middle of a side ignores the other direction,
    // so zone 7 drops the dy of 40.
    struct Case {
        const char* name;
        int zone, dx, dy;
        int left, top, right, bottom; // the selection afterwards
    } cases[] = {
        {"top-left past bottom-right", 0, 500, 500, 203, 262, 204, 263},
        {"top-left outward stops at the frame", 0, -30, -30, 4, 4, 204, 263},
        {"bottom-right inward", 4, -50, -60, 4, 4, 154, 203},
        {"left middle moves the left edge only", 7, 20, 40, 24, 4, 204, 263},
        {"top centre moves the top only", 1, 40, 30, 4, 34, 204, 263},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCAN_AREA a = base;
        int dx = c.dx, dy = c.dy;
        DragSelection(a, c.zone, dx, dy);
        EXPECT_EQ(a.selLeft, c.left);
        EXPECT_EQ(a.selTop, c.top);
        EXPECT_EQ(a.selRight, c.right);
        EXPECT_EQ(a.selBottom, c.bottom);
    }
    // The whole area, made smaller first, moves as one and stops at each edge of the frame.
    SCAN_AREA small = base;
    // Dragging the bottom-right handle by -100 both ways leaves 4 to 104 across and 4 to 163 down.
    // The smaller area is needed because one that fills the frame has no room to move. It then
    // ends at 104 to 204 across for the move of +500, and back at 4 to 104 for -500.
    int dx = -100, dy = -100;
    DragSelection(small, 4, dx, dy);
    for (auto [mx, my] : {std::pair{500, 500}, std::pair{-500, -500}}) {
        SCAN_AREA moved = small;
        // Both distances are set anew before each call, so nothing depends on what an earlier drag
        // left in them.
        dx = mx, dy = my;
        DragSelection(moved, kZoneInside, dx, dy);
        EXPECT_EQ(moved.selRight - moved.selLeft, small.selRight - small.selLeft);
        EXPECT_EQ(moved.selBottom - moved.selTop, small.selBottom - small.selTop);
        EXPECT_TRUE(mx > 0 ? moved.selRight == moved.frameRight : moved.selLeft == moved.frameLeft);
        EXPECT_TRUE(my > 0 ? moved.selBottom == moved.frameBottom : moved.selTop == moved.frameTop);
    }
    // Where the mouse may go while the whole area moves: as far as the area still fits.
    RECT clip = DragClip(small, kZoneInside, {50, 50});
    // With the mouse pressed at 50, the area at 4 to 104 and the frame at 4 to 204, the clip runs
    // from 49 to 151. The area has no room to the left and 100 pixels to the right, and the clip
    // is one pixel wider than that at either end.
    EXPECT_EQ(clip.left, small.frameLeft + 50 - small.selLeft - 1);
    EXPECT_EQ(clip.right, small.frameRight + 50 - small.selRight + 1);
    // Handles and the inside are found; outside is nothing.
    EXPECT_EQ(HitTestZone(base, {base.selLeft, base.selTop}), 0);
    EXPECT_EQ(HitTestZone(base, {base.selRight, base.selBottom}), 4);
    EXPECT_EQ(HitTestZone(base, {100, 100}), kZoneInside);
    // This point is outside both ways: 1 is left of the frame's edge at 4, and 300 is below its
    // bottom at 263.
    EXPECT_EQ(HitTestZone(base, {1, 300}), kZoneNone);
}

TEST(ScanArea, TheFrameHasThePapersProportionsAndTypedValuesStayOnThePage) {
    SCAN_AREA legal;
    // The frame is 200 wide again, so its height is 200 x 14 / 8.5 = 329.4, rounded to 329. The
    // returned height adds the same 9 pixels by which the given width of 209 exceeds the frame,
    // which makes 338.
    int height = LayoutPreviewFrame(legal, 209, 8.5f, 14.0f);
    EXPECT_EQ(legal.frameBottom - legal.frameTop, int(200 * 14.0 / 8.5 + 0.5));
    EXPECT_EQ(height, legal.frameBottom - legal.frameTop + 9);
    // The flag says which of the two values was typed. A typed position is held between 0 and 0.01
    // inch before the page's end, and the size is then cut to what is left: 9 becomes 8.49, and a
    // width of 8.5 shrinks to 0.01. A typed size leaves the position alone and is held between
    // 0.01 and the rest of the page, so 8 at a left of 2 becomes 6.5.
    struct Case {
        const char* name;
        bool sizeEdit;
        float position, size;
        float wantPosition, wantSize;
    } cases[] = {
        {"a left of 9 on 8.5 inches", false, 9.0f, 8.5f, 8.49f, 0.01f},
        {"a negative left", false, -2.0f, 3.0f, 0.0f, 3.0f},
        {"a width of 0", true, 1.0f, 0.0f, 1.0f, 0.01f},
        {"a width past the edge", true, 2.0f, 8.0f, 2.0f, 6.5f},
        {"50 mm", false, 50.0f / 25.4f, 1.0f, 1.9685f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float position = c.position, size = c.size;
        CorrectAreaEdit(c.sizeEdit, 8.5f, position, size);
        EXPECT_NEAR(position, c.wantPosition, 1e-4);
        EXPECT_NEAR(size, c.wantSize, 1e-4);
    }
    // The smallest area side, 0.01 inch, is 0.254 mm. With one decimal it reads 0.3, so it does
    // not show as zero in millimetres.
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.1f", 0.01 * 25.4);
    EXPECT_STREQ(shown, "0.3");
    // The sizes are pixels times bits, in units of 1024. 2550 x 3300 bytes at 300 dpi grey are
    // 8,415,000, or 8.0 MB. One bit per pixel at 75 dpi comes to about 65,700 bytes, which stays
    // below a megabyte and is shown as KB. 5100 x 6600 x 3 bytes in colour give 96.3 MB.
    EXPECT_EQ(FileSizeText(300, 8.5f, 11.0f, 8), "8.0 MB");
    EXPECT_EQ(FileSizeText(75, 8.5f, 11.0f, 1), "64.2 KB");
    EXPECT_EQ(FileSizeText(600, 8.5f, 11.0f, 24), "96.3 MB");
}

// The source's application object and source in this process, for the windows that need them.
class SourceWindows : public ::testing::Test {
protected:
    // The window layer is made ready before the application object starts. The fixture owns the
    // object, so every test gets a new one.
    void SetUp() override {
        orvia::mfc::ensureMfc();
        app.InitInstance();
    }
    void TearDown() override { app.ExitInstance(); }
    CMRTR5QSDApp app;
};

TEST_F(SourceWindows, TheProgressBarShowsThePercentage) {
    CDlgProgress progress(*app.Source(), nullptr);
    ASSERT_TRUE(progress.CreateIndirect(&ProgressDialogTemplate(), nullptr));
    HWND bar = GetDlgItem(progress.GetSafeHwnd(), IDC_PROGRESS);
    // The exact percentage is kept as a float while the bar takes the nearest whole number: 150 of
    // 1100 is 13.636, and the bar stands at 14. A total of 0 gives no percentage, so the message
    // answers 0, and the 100 expected there is also what the case before it left. The order of the
    // cases therefore matters.
    struct Case {
        DWORD done, total;
        LRESULT result;
        float progress;
        int position;
    } cases[] = {{150, 1100, 1, 13.636f, 14}, {1100, 1100, 1, 100.0f, 100}, {5, 0, 0, 100.0f, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        EXPECT_EQ(progress.SendMessage(WM_SCAN_PROGRESS, c.done, c.total), c.result);
        EXPECT_NEAR(progress.Progress(), c.progress, 1e-3);
        EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.position);
    }
    // A second scan starts at 0, here with Cancel greyed.
    progress.Show(nullptr, FALSE);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(progress.GetSafeHwnd(), IDCANCEL)));
    EXPECT_EQ(text(progress.GetSafeHwnd()), "Scanning in Progress...");
    progress.SetProgress(40, 100);
    savePicture(progress.GetSafeHwnd(), "progress.png");
    progress.DestroyWindow();
}

TEST_F(SourceWindows, TheNotConnectedAdviceFitsTheDevice) {
    const std::string one = "1. Check that the unit is ON.\n2. Check the connection between the "
                            "unit and PC.\n";
    const std::string select =
        "3. If you wish to change the target device, select 'Device Select'.";
    // The text starts at the full stop because its number depends on the device. It is step 3 when
    // the device stands alone and step 4 when the step about selecting another device comes before
    // it.
    const std::string address = ". IP Address of the unit might be changed.\n    If you wish to "
                                "search it automatically, select 'IP Change' and retry.";
    struct Case {
        const char* name;
        bool several, lan;
        std::string advice;
        bool selectShown, ipShown;
    } cases[] = {
        {"a LAN device alone", false, true, one + "3" + address, false, true},
        {"a USB device among several", true, false, one + select, true, false},
        {"a LAN device among several", true, true, one + select + "\n4" + address, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The composed text is checked by itself first and then as the dialog's label shows it, so
        // a failure tells whether the wording or the dialog is at fault.
        EXPECT_EQ(CDlgNotConnect::ComposeAdvice(c.several, c.lan), c.advice);
        CDlgNotConnect dialog(c.several, c.lan, app.GetInstallFolder());
        ASSERT_TRUE(dialog.CreateIndirect(&NotConnectedDialogTemplate(), nullptr));
        HWND h = dialog.GetSafeHwnd();
        EXPECT_EQ(text(h, IDC_LBLOFFLINE1), "The connection with the unit failed.");
        EXPECT_EQ(text(h, IDC_LBLOFFLINE2), c.advice);
        EXPECT_EQ(IsWindowVisible(GetDlgItem(h, IDC_BTNSELDEV)) != FALSE, c.selectShown);
        EXPECT_EQ(IsWindowVisible(GetDlgItem(h, IDC_BTNIPCHG)) != FALSE, c.ipShown);
        // The system's information icon beside the advice, shown by its control.
        HWND icon = GetDlgItem(h, IDC_ICON);
        // LoadIcon hands out a shared handle for a system icon, so comparing handles is enough to
        // identify it. The pixmap is checked as well, since a control can hold an icon handle
        // without drawing anything.
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(icon, STM_GETICON, 0, 0)),
                  LoadIcon(nullptr, IDI_INFORMATION));
        auto* label = qobject_cast<QLabel*>(CWnd::FromHandle(icon)->GetWidget());
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->pixmap().isNull());
        if (c.several && c.lan) {
            savePicture(h, "not-connected.png");
        }
        dialog.DestroyWindow();
    }
}

// The dialog of the source loaded by the source manager, found among this process's windows.
HWND findSourceDialog() {
    // The search goes by two controls that the dialog holds together, not by its title. The
    // callback has no captures, as it must convert to a plain function pointer, so the result
    // travels through the LPARAM. Returning FALSE ends the search at the first match. Without a
    // match the result stays null, which the callers assert against.
    HWND found = nullptr;
    EnumWindows(
        [](HWND h, LPARAM out) {
            if (GetDlgItem(h, IDC_IMGPREVIEW) && GetDlgItem(h, IDC_BTNSCAN)) {
                *reinterpret_cast<HWND*>(out) = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// This sends the notification a button gives its parent and does not touch the button itself. A
// radio button's check mark must therefore be set separately. SendMessage returns after the dialog
// has handled the click, so the effects can be checked at once.
void click(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

class SourceDialog : public ::testing::Test {
protected:
    // Before the session's source manager looks for sources.
    static void SetUpTestSuite() { orvia::scan::testing::installSource(); }
    void SetUp() override {
        orvia::mfc::ensureMfc();
        // The pattern is set before the session opens. A test that needs another pattern has to
        // close the session and open it again, as the cancel test does.
        setenv("ORVIA_SCAN_PATTERN", "dpi=75/150/300,papers=7", 1);
        ASSERT_EQ(session.open(), TWRC_SUCCESS);
    }
    void TearDown() override {
        session.close();
        unsetenv("ORVIA_SCAN_PATTERN");
    }
    orvia::scan::testing::SourceSession session;
};

TEST_F(SourceDialog, ShowUIOpensTheDialogAndItsMessagesAreTheSources) {
    TW_USERINTERFACE ui{TRUE, TRUE, nullptr};
    ASSERT_EQ(session.ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    // The application asked for a modal interface with the second TRUE. The source clears that
    // field in the caller's structure to say that its dialog is modeless.
    EXPECT_FALSE(ui.ModalUI);
    HWND dialog = findSourceDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_BTNSCAN)));
    EXPECT_EQ(text(dialog), "Arventa Orvia Scan");
    // 300 dpi grey on Letter, then 75 dpi black and white.
    auto choose = [&](int mode, const char* dpi) {
        for (int radio = IDC_RADTEXT; radio <= IDC_RADCOLOR; ++radio) {
            SendMessage(GetDlgItem(dialog, radio), BM_SETCHECK, radio == mode, 0);
        }
        click(dialog, mode);
        HWND list = GetDlgItem(dialog, IDC_CMBRESOLUTION);
        LRESULT at = SendMessage(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(dpi));
        SendMessage(list, CB_SETCURSEL, WPARAM(at), 0);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_CMBRESOLUTION, CBN_SELCHANGE), LPARAM(list));
        HWND sizes = GetDlgItem(dialog, IDC_CMBPAPERSIZE);
        SendMessage(sizes, CB_SETCURSEL, 0, 0); // Letter, listed first
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_CMBPAPERSIZE, CBN_SELCHANGE), LPARAM(sizes));
        return text(dialog, IDC_TXTFILESIZE);
    };
    // The scan-mode picture shows the mode chosen: a grey page, then a black and white one.
    auto modePicture = [&] {
        QApplication::processEvents();
        HWND frame = GetDlgItem(dialog, IDC_IMGSCANMODE);
        EXPECT_TRUE(IsWindowVisible(frame));
        return CWnd::FromHandle(frame)->GetWidget()->grab().toImage().convertToFormat(
            QImage::Format_RGB32);
    };
    // Whether a picture shows black and white and greys, and no colour.
    struct Seen {
        bool colour = false, grey = false, black = false;
    };
    // Colour needs neighbouring channels more than 40 apart, which lets slight tints from
    // smoothing or scaling pass. Grey needs three equal channels strictly between 20 and 235, so
    // neither near-black nor near-white counts. A pixel of (200, 200, 200) is grey, (250, 200,
    // 200) is colour, and (120, 100, 100) is neither.
    auto seen = [](const QImage& picture) {
        Seen s;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                QRgb p = picture.pixel(x, y);
                int r = qRed(p), g = qGreen(p), b = qBlue(p);
                s.colour |= std::abs(r - g) > 40 || std::abs(g - b) > 40;
                s.grey |= r == g && g == b && r > 20 && r < 235;
                s.black |= r < 20 && g < 20 && b < 20;
            }
        }
        return s;
    };
    EXPECT_EQ(choose(IDC_RADGRAYSCALE, "300 dpi"), "8.0 MB");
    Seen grey = seen(modePicture());
    EXPECT_TRUE(grey.grey);
    EXPECT_FALSE(grey.colour);
    EXPECT_EQ(choose(IDC_RADTEXT, "75 dpi"), "64.2 KB");
    Seen bw = seen(modePicture());
    EXPECT_TRUE(bw.black);
    EXPECT_FALSE(bw.colour);
    savePicture(dialog, "source-dialog-settings.png");

    // A message for the dialog's own control is the source's; one for another window is not.
    MSG own{GetDlgItem(dialog, IDC_BTNHELP), WM_KEYDOWN, 0x41, 0, 0, {}};
    TW_EVENT event{&own, MSG_NULL};
    EXPECT_EQ(session.ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
    // This window belongs to the same process as the source's dialog, so the source has to decide
    // by the window and not by the process.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, WC_STATIC, "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    MSG foreign{other.GetSafeHwnd(), WM_KEYDOWN, 0x41, 0, 0, {}};
    event = {&foreign, MSG_NULL};
    EXPECT_EQ(session.ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    other.DestroyWindow();

    // A suspend query is refused while the dialog exists, and the user is told on top; more
    // queries show the same notice again.
    auto notices = [] {
        std::vector<HWND> found;
        EnumWindows(
            [](HWND h, LPARAM out) {
                if (GetDlgItem(h, IDC_SUSPEND_MSG)) {
                    reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    };
    for (int query = 0; query < 3; ++query) {
        EXPECT_EQ(SendMessage(dialog, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0),
                  BROADCAST_QUERY_DENY);
    }
    std::vector<HWND> shown = notices();
    ASSERT_EQ(shown.size(), 1u);
    HWND notice = shown[0];
    EXPECT_TRUE(IsWindowVisible(notice));
    EXPECT_EQ(text(notice, IDC_SUSPEND_MSG), "TWAIN Driver cannot enter suspend mode.");
    savePicture(notice, "suspend.png");

    // Close asks the application to close the source.
    click(dialog, IDC_BTNCLOSE);
    // With no window message to pass, the call just collects what the source has to tell the
    // application. The click on Close produces a request, and the dialog goes away when the
    // application answers it with MSG_DISABLEDS.
    event = {nullptr, MSG_NULL};
    EXPECT_EQ(session.ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
    EXPECT_EQ(event.TWMessage, MSG_CLOSEDSREQ);
    ASSERT_EQ(session.ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(SourceDialog, TheSettingsOnlyModeCannotScan) {
    TW_USERINTERFACE ui{TRUE, FALSE, nullptr};
    ASSERT_EQ(session.ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, &ui), TWRC_SUCCESS);
    HWND dialog = findSourceDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_BTNSCAN)));
    session.ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

} // namespace

namespace {

HWND findProgressWindow() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND h, LPARAM out) {
            // The last condition keeps the source dialog itself from being taken for the progress
            // window.
            if (GetDlgItem(h, IDCANCEL) && GetDlgItem(h, IDC_PROGRESS) &&
                !GetDlgItem(h, IDC_IMGPREVIEW)) {
                *reinterpret_cast<HWND*>(out) = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_F(SourceDialog, ThePersonScansFromTheDialogAndCancelsFromTheProgressWindow) {
    // A slow device: the transfer pumps the windows' messages while it reads.
    setenv("ORVIA_SCAN_PATTERN", "dpi=75/150/300,papers=7,delay=2", 1);
    // SetUp has already opened the session with the faster pattern, so it is opened again for the
    // delay to take effect.
    session.close();
    ASSERT_EQ(session.open(), TWRC_SUCCESS);
    TW_USERINTERFACE ui{TRUE, FALSE, nullptr};
    ASSERT_EQ(session.ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    HWND dialog = findSourceDialog();
    ASSERT_NE(dialog, nullptr);
    // The progress window exists, hidden, from the moment the source is enabled. Its handle can
    // thus be fetched here and used by the timer during the transfer.
    HWND progress = findProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(IsWindowVisible(progress));
    click(dialog, IDC_BTNSCAN);
    TW_EVENT event{nullptr, MSG_NULL};
    ASSERT_EQ(session.ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
    ASSERT_EQ(event.TWMessage, MSG_XFERREADY);
    EXPECT_TRUE(IsWindowVisible(progress));
    EXPECT_FALSE(IsWindowEnabled(dialog)); // the dialog waits while it scans

    // The person presses Cancel once the bar has moved.
    bool pressed = false, dialogDisabled = false;
    // The transfer below blocks this function until it ends, so the press has to come from a timer
    // that fires while the transfer pumps messages. If it did not pump, the flag would stay false
    // and the check after the transfer would fail. The flag also limits the test to one press,
    // made once the bar has reached 5 percent.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!pressed && SendMessage(GetDlgItem(progress, IDC_PROGRESS), PBM_GETPOS, 0, 0) >= 5) {
            pressed = true;
            // The state is noted here and checked later, because the dialog is enabled again by
            // the time the transfer returns.
            dialogDisabled = !IsWindowEnabled(dialog);
            savePicture(progress, "progress-scanning.png");
            SendMessage(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        LPARAM(GetDlgItem(progress, IDCANCEL)));
        }
    });
    poll.start();
    TW_HANDLE image = nullptr;
    TW_UINT16 rc = session.ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image);
    poll.stop();
    // A native transfer hands the image's memory to the application, so a handle that was set is
    // freed here.
    if (image != nullptr) {
        GlobalFree(image);
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dialogDisabled);
    EXPECT_EQ(rc, TWRC_CANCEL);
    EXPECT_FALSE(IsWindowVisible(progress));
    EXPECT_TRUE(IsWindowEnabled(dialog));
    TW_PENDINGXFERS pending{};
    // A cancelled transfer still has to be ended by the application before the source can be
    // disabled.
    session.ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    session.ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

} // namespace

namespace {

// Setting the text alone does not make the dialog read it. The notice that the edit lost the focus
// does, and the corrected values are then in the edits when this returns.
void typeInto(HWND dialog, int edit, const char* value) {
    SetWindowText(GetDlgItem(dialog, edit), value);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(edit, EN_KILLFOCUS),
                LPARAM(GetDlgItem(dialog, edit)));
}

TEST_F(SourceDialog, APreviewLetsThePersonTypeTheAreaThatIsScanned) {
    TW_USERINTERFACE ui{TRUE, FALSE, nullptr};
    ASSERT_EQ(session.ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    HWND dialog = findSourceDialog();
    ASSERT_NE(dialog, nullptr);
    // The typed values below are inches, so the unit is switched first, with the check marks set
    // before the dialog is told.
    SendMessage(GetDlgItem(dialog, IDC_RADMM), BM_SETCHECK, 0, 0);
    SendMessage(GetDlgItem(dialog, IDC_RADINCH), BM_SETCHECK, 1, 0);
    click(dialog, IDC_RADINCH);
    HWND list = GetDlgItem(dialog, IDC_CMBRESOLUTION);
    SendMessage(list, CB_SETCURSEL,
                SendMessage(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("75 dpi")), 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_CMBRESOLUTION, CBN_SELCHANGE), LPARAM(list));
    HWND sizes = GetDlgItem(dialog, IDC_CMBPAPERSIZE);
    // The count is kept because "User Define" is appended after the standard sizes. Entries count
    // from 0, so its index equals this count, 3.
    const LRESULT standardSizes = SendMessage(sizes, CB_GETCOUNT, 0, 0);
    EXPECT_EQ(standardSizes, 3);
    // Without a preview the area cannot be typed.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_EDTLEFT)));
    click(dialog, IDC_BTNPREVIEW);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_EDTLEFT)));
    EXPECT_EQ(SendMessage(sizes, CB_GETCOUNT, 0, 0), standardSizes + 1);
    EXPECT_GE(SendMessage(sizes, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("User Define")), 0);
    // The cases run in order on the same dialog, each starting from what the one before left.
    // Typing 9 shrinks the width to 0.01, and going back to 1 does not widen it again. The last
    // case must leave a left of 1.00 and a width of 2.00, which the scan below is checked against.
    struct Case {
        int edit;
        const char* typed;
        const char* left;
        const char* width;
    } cases[] = {
        {IDC_EDTLEFT, "9", "8.49", "0.01"},  // beyond the 8.5-inch page
        {IDC_EDTLEFT, "1", "1.00", "0.01"},  // the width stays as it was
        {IDC_EDTWIDTH, "0", "1.00", "0.01"}, // no width is the smallest
        {IDC_EDTWIDTH, "2", "1.00", "2.00"}, //
        {IDC_EDTWIDTH, "x", "1.00", "0.01"}, // no number reads as 0
        {IDC_EDTWIDTH, "2", "1.00", "2.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        typeInto(dialog, c.edit, c.typed);
        EXPECT_EQ(text(dialog, IDC_EDTLEFT), c.left);
        EXPECT_EQ(text(dialog, IDC_EDTWIDTH), c.width);
    }
    EXPECT_EQ(SendMessage(sizes, CB_GETCURSEL, 0, 0), standardSizes); // "User Define"
    savePicture(dialog, "source-dialog-typed-area.png");
    // The figure of the whole page is gone, also where its handles reached past the preview.
    QImage area =
        CWnd::FromHandle(GetDlgItem(dialog, IDC_IMGPREVIEW))->GetWidget()->grab().toImage();
    EXPECT_EQ(area.pixel(area.width() - 6, 5) & 0xFFFFFF, 0xFFFFFFu);
    // Scan: the application is offered the typed area.
    click(dialog, IDC_BTNSCAN);
    TW_EVENT event{nullptr, MSG_NULL};
    ASSERT_EQ(session.ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
    ASSERT_EQ(event.TWMessage, MSG_XFERREADY);
    TW_IMAGEINFO info{};
    ASSERT_EQ(session.ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    // 2.00 inches at 75 dpi are 150 pixels, and the frame runs from 1 to 1 + 2 = 3 inches.
    EXPECT_EQ(info.ImageWidth, 150);
    EXPECT_EQ(info.XResolution.Whole, 75);
    TW_IMAGELAYOUT layout{};
    ASSERT_EQ(session.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
    EXPECT_EQ(layout.Frame.Left.Whole, 1);
    EXPECT_EQ(layout.Frame.Right.Whole, 3);
    TW_PENDINGXFERS pending{};
    // No image is fetched in this test, so the offered transfer is dropped before the source is
    // disabled.
    session.ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    session.ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

} // namespace

namespace {

// RegCreateKeyEx opens the key or creates it, so the value can be stored whether or not the source
// has written there before.
void setUserValue(const char* name, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Twain", 0, nullptr, 0,
                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

TEST_F(SourceDialog, TheDialogOpensWithTheApplicationsPixelTypeAndTheStoredValues) {
    // A pixel type set by the application wins over the stored mode, while the resolution still
    // comes from the store. Black and white with diffusion shows as the halftone mode. A stored
    // 250 dpi is shown as 150 dpi, and a stored mode of 9 falls back to colour without disturbing
    // the 400 dpi stored with it.
    struct Case {
        const char* name;
        int pixelType;    // -1: the application sets none
        int reduction;    // -1: left as it is
        DWORD storedMode; // "ScanMode"
        DWORD storedDpi;  // "Resolution"
        int checkedRadio; // the mode shown
        const char* shownDpi;
    } cases[] = {
        {"grey asked for, colour stored", TWPT_GRAY, -1, 3, 300, IDC_RADGRAYSCALE, "300 dpi"},
        {"black and white diffused", TWPT_BW, TWBR_DIFFUSION, 3, 200, IDC_RADHALFTONE, "200 dpi"},
        {"nothing asked, a stored 250 dpi", -1, -1, 2, 250, IDC_RADGRAYSCALE, "150 dpi"},
        {"a stored mode out of range", -1, -1, 9, 400, IDC_RADCOLOR, "400 dpi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are written in every case, so none inherits them from the one before. They
        // are written before the session is opened again, and the capabilities are set between
        // opening and enabling, so that the dialog finds both when it is created.
        setUserValue("ScanMode", c.storedMode);
        setUserValue("Resolution", c.storedDpi);
        session.close();
        ASSERT_EQ(session.open(), TWRC_SUCCESS);
        if (c.pixelType >= 0) {
            ASSERT_EQ(session.setOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TW_UINT32(c.pixelType)),
                      TWRC_SUCCESS);
        }
        if (c.reduction >= 0) {
            ASSERT_EQ(
                session.setOneValue(ICAP_BITDEPTHREDUCTION, TWTY_UINT16, TW_UINT32(c.reduction)),
                TWRC_SUCCESS);
        }
        TW_USERINTERFACE ui{TRUE, FALSE, nullptr};
        ASSERT_EQ(session.ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
        HWND dialog = findSourceDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(SendMessage(GetDlgItem(dialog, c.checkedRadio), BM_GETCHECK, 0, 0), BST_CHECKED);
        HWND list = GetDlgItem(dialog, IDC_CMBRESOLUTION);
        // CB_GETLBTEXT is given no length, so the buffer has to be large enough for any entry of
        // the list.
        char shown[32] = {};
        SendMessage(list, CB_GETLBTEXT, SendMessage(list, CB_GETCURSEL, 0, 0), LPARAM(shown));
        EXPECT_STREQ(shown, c.shownDpi);
        session.ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    }
}

} // namespace
