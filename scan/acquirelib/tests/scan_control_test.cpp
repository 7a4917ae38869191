// The scan control and its TWAIN engine against a scripted source: which notices the owner
// gets, what the TIFF file holds (read back by the image library and by libtiff's tiffinfo),
// which boxes appear; the error table, the temporary names and the pages-per-document dialog.
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/tests/image_oracle.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/mfc/app.h"
#include "platform/testing/modal_answer.h"
#include "scan/acquirelib/err_msg.h"
#include "scan/acquirelib/scan_reg_key.h"
#include "scan/acquirelib/temp_file_name.h"
#include "scan/acquirelib/tests/acquire_fixture.h"
#include "scan/acquirelib/tests/scripted_pages.h"
#include "scan/acquirelib/twain_ctl.h"
#include "scan/acquirelib/unit_num_dlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace orvia::acquire::testing;

namespace {

// The pages of a TIFF file as tiffinfo lists them.
int tiffinfoPages(const fs::path& file, const fs::path& dir) {
    // Counts pages with the external tiffinfo tool, so the result does not depend on the image
    // library that expectScriptedPage uses. When the tool fails the count is -1, which equals no
    // expected number of pages.
    fs::path out = dir / "tiffinfo.txt";
    if (orvia::pictlib::test::run({"tiffinfo", file.string()}, out) != 0)
        return -1;
    std::ifstream in(out);
    int pages = 0;
    for (std::string line; std::getline(in, line);)
        pages += line.find("Image Width:") != std::string::npos;
    return pages;
}

// Page `page` of the file shows the scripted source's transfer `index`.
void expectScriptedPage(const fs::path& file, int page, int index) {
    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(file.c_str(), page)) << page;
    EXPECT_EQ(image.GetDIBResolution().x, kPageDpi);
    const auto picture = orvia::pictlib::test::pictureOf(image.GetDIBAddress());
    // The size is asserted before the loop, which indexes the picture by the expected width and
    // height.
    ASSERT_EQ(picture.width, kPageWidth);
    ASSERT_EQ(picture.height, kPageHeight);
    // Wrong pixels are counted and reported once instead of one failure each. Only the first of a
    // pixel's three bytes is compared with the script's sample.
    int wrong = 0;
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            wrong += picture.rgb[std::size_t(y * kPageWidth + x) * 3] != pageSample(index, x, y);
    EXPECT_EQ(wrong, 0) << "page " << page;
}

using AcquireLib = AcquireTest;

// Each row runs one continuous scan with a new control and compares the notices, the boxes, the
// engine's final state and the TIFF file.
TEST_F(AcquireLib, ContinuousScansFromTheSourcesDialog) {
    struct Case {
        const char* what;
        const char* script;
        // Pages the document has before the scan. With 997, two more reach the limit of 999 and
        // the third brings box 20003; with 998 only one fits.
        int pageNumber;
        // 1 ends the scan after the first batch, 0 leaves the source's dialog open for more.
        int endAfterBatch;
        bool moreThenClose;     // the person scans another batch, then closes the dialog
        // When transfer 2 is cancelled or broken the list is {1}: the scan keeps what it has and
        // does not go on to transfer 3.
        std::vector<int> pages; // transfers stored, in order
        std::vector<std::string> boxes;
    } cases[] = {
        {"three pages, one batch", "images=3", 0, 1, false, {1, 2, 3}, {}},
        {"dialog kept open for another batch", "images=2", 0, 0, true, {1, 2, 3, 4}, {}},
        {"dialog closed before any page", "close=first", 0, 1, false, {}, {}},
        {"997 pages and five offered", "images=5", 997, 1, false, {1, 2}, {"text 20003"}},
        {"998 pages: one more fits", "images=3", 998, 1, false, {1}, {"text 20003"}},
        {"a cancelled transfer ends the scan", "images=3,cancel=2", 0, 1, false, {1}, {}},
        {"a page too short for its header", "images=3,broken=2", 0, 1, false, {1}, {"text 2024"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes and notices belong to the fixture and would otherwise carry over from the row
        // before.
        boxes.clear();
        owner.notices.clear();
        setScript(c.script);
        CScanCtl ctl;
        ASSERT_TRUE(ctl.InitScanCtl(&owner));
        ASSERT_TRUE(ctl.m_bTwainReady);
        CDIB image;
        ASSERT_TRUE(ctl.ExecContScan(&owner, &image, FALSE, c.pageNumber, c.endAfterBatch));
        const std::string name = ctl.ContScanName();
        if (c.moreThenClose) {
            // Draining the queue after the second page would bring out a WM_SCANEND posted too
            // early. State 5 is TWAIN's "source enabled", so a second batch can follow, and the
            // scan ends only when the dialog is closed.
            ASSERT_TRUE(pumpUntil(ctl, [&] { return owner.count(WM_PAGESTORED) == 2; }));
            pumpIdle(ctl);
            EXPECT_EQ(ctl.m_pTwain->GetState(), 5); // the dialog stays
            EXPECT_EQ(owner.count(WM_SCANEND), 0);
            sourceCall("AcqTestSourceOffer");
            ASSERT_TRUE(pumpUntil(ctl, [&] { return owner.count(WM_PAGESTORED) == 4; }));
            pumpIdle(ctl);
            EXPECT_EQ(owner.count(WM_SCANEND), 0);
            sourceCall("AcqTestSourceClose");
        }
        ASSERT_TRUE(pumpUntil(ctl, [&] { return owner.count(WM_SCANEND) == 1; }));
        // One notice per page with the request's file, then the end with it (or none).
        ASSERT_EQ(owner.notices.size(), c.pages.size() + 1);
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(owner.notices[i].msg, UINT(WM_PAGESTORED));
            EXPECT_EQ(owner.notices[i].path, name);
        }
        EXPECT_EQ(owner.notices.back().path, c.pages.empty() ? "" : name);
        EXPECT_EQ(boxTexts(), c.boxes);
        // The low four bits of a box type hold its buttons.
        for (const Box& b : boxes)
            EXPECT_EQ(b.type & 0xF, UINT(MB_OK)); // the owner's OK-only box
        EXPECT_EQ(ctl.m_pTwain->GetState(), 2);   // source and manager closed, module loaded
        // An owner left disabled would take no more input after the scan.
        EXPECT_TRUE(owner.IsWindowEnabled());
        // ExecContScan only picks a name, so without a stored page there is no file to read or
        // remove.
        if (c.pages.empty()) {
            EXPECT_FALSE(fs::exists(name));
            continue;
        }
        EXPECT_EQ(tiffinfoPages(name, dir), int(c.pages.size()));
        // File pages count from 1 while `i` counts from 0: the first page of the file must show
        // the first transfer in the list.
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            expectScriptedPage(name, int(i) + 1, c.pages[i]);
        fs::remove(name);
    }
}

TEST_F(AcquireLib, AMessageOfTheProgramAheadOfTheSourcesNoticeStillReachesItsWindow) {
    // The program's message is queued before the scan starts, so it comes before the wake-up
    // that the source's notice posts: the notice rides on it, and it is still the program's.
    struct Case {
        // Both rows make the source give notice while WM_APP is still waiting in the queue, once
        // to close and once with pages.
        const char* what;
        const char* script;
        int pages;
    } cases[] = {
        {"the source asks to be closed", "close=first", 0},
        {"the source has pages ready", "images=2,close=after", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.notices.clear();
        setScript(c.script);
        CScanCtl ctl;
        ASSERT_TRUE(ctl.InitScanCtl(&owner));
        CDIB image;
        ASSERT_TRUE(ctl.ExecContScan(&owner, &image, FALSE, 0, 1));
        // ExecContScan has only queued its request, so this message lands behind it and ahead of
        // anything posted while the request is handled.
        ASSERT_TRUE(::PostMessage(owner.GetSafeHwnd(), WM_APP, 7, 0));
        ASSERT_TRUE(pumpUntil(ctl, [&] { return owner.count(WM_SCANEND) == 1; }));
        pumpIdle(ctl);
        // Exactly one: neither swallowed along with the source's notice nor delivered twice.
        EXPECT_EQ(owner.count(WM_APP), 1);
        EXPECT_EQ(owner.count(WM_PAGESTORED), c.pages);
        EXPECT_EQ(ctl.m_pTwain->GetState(), 2);
        EXPECT_TRUE(owner.IsWindowEnabled());
        EXPECT_EQ(boxTexts(), std::vector<std::string>{});
        if (c.pages > 0)
            fs::remove(ctl.ContScanName());
    }
}

TEST_F(AcquireLib, TheSourceIsAskedForItsDialogAndAnyNumberOfImages) {
    // Read while the source's dialog stays open after its batch.
    setScript("images=1");
    CScanCtl ctl;
    ASSERT_TRUE(ctl.InitScanCtl(&owner));
    CDIB image;
    // The last argument, 0, keeps the dialog open, so the source is still in use when its exports
    // are called.
    ASSERT_TRUE(ctl.ExecContScan(&owner, &image, FALSE, 0, 0));
    ASSERT_TRUE(pumpUntil(ctl, [&] { return owner.count(WM_PAGESTORED) == 1; }));
    pumpIdle(ctl);
    EXPECT_EQ(sourceCall("AcqTestSourceShownUI"), 1);
    // For TWAIN a transfer count of -1 means that the application accepts any number of images.
    EXPECT_EQ(sourceCall("AcqTestSourceXferCount"), -1);
    sourceCall("AcqTestSourceClose");
    ASSERT_TRUE(pumpUntil(ctl, [&] { return owner.count(WM_SCANEND) == 1; }));
    // Closing the dialog after a stored page is a normal end, so the notice still names the file.
    EXPECT_EQ(owner.notices.back().path, ctl.ContScanName());
    fs::remove(ctl.ContScanName());
}

TEST_F(AcquireLib, RequestsThatCannotStart) {
    // 999 pages already: the document is full.
    {
        CScanCtl ctl;
        ASSERT_TRUE(ctl.InitScanCtl(&owner));
        CDIB image;
        // 999 + 1 is over kMaxDocumentPages, so the request stops before a file name is made.
        EXPECT_FALSE(ctl.ExecContScan(&owner, &image, FALSE, 999, 1));
        pumpIdle(ctl);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"text 20002"});
        ASSERT_EQ(owner.notices.size(), 1u);
        EXPECT_EQ(owner.notices[0].msg, UINT(WM_SCANEND));
        EXPECT_EQ(owner.notices[0].path, "");
        // A one-page request finds no engine that takes it; nothing is posted.
        boxes.clear();
        owner.notices.clear();
        EXPECT_EQ(ctl.GetCurScanner(), SCANKIND_TWAIN);
        EXPECT_FALSE(ctl.ExecPageScan(&owner, &image, FALSE, 0));
        pumpIdle(ctl);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"text 20010"});
        EXPECT_TRUE(owner.notices.empty());
        // The two refusals leave the engine ready for the next request.
        EXPECT_TRUE(ctl.CheckScanExe(0));
    }
    // A control whose window was never made: no engine, no kind.
    boxes.clear();
    owner.notices.clear();
    // InitScanCtl is not called, so there is neither a window nor an engine, although m_nScanKind
    // already says TWAIN.
    CScanCtl bare;
    CDIB image;
    EXPECT_EQ(bare.GetCurScanner(), SCANKIND_NONE);
    EXPECT_FALSE(bare.ExecContScan(&owner, &image, FALSE, 0, 1));
    EXPECT_FALSE(bare.CheckScanExe(0));
    pumpIdle(bare);
    // One box per call, in order: 9, 0 from GetCurScanner, then 5, 2001 from ExecContScan and 5,
    // 7001 from CheckScanExe.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"text 2081", "text 20010", "text 20024"}));
    // Of the three calls only ExecContScan posts to the owner.
    ASSERT_EQ(owner.notices.size(), 1u);
    EXPECT_EQ(owner.notices[0].path, "");
}

// ExecContScan returns TRUE in these cases, because its own checks pass and the source fails only
// when the engine handles the posted request. The caller learns of the failure from the box and
// from WM_SCANEND.
TEST_F(AcquireLib, AContinuousScanThatCannotStartSaysWhyAndEnds) {
    const struct {
        const char* what;
        const char* script;
        const char* box;
    } cases[] = {
        {"the source will not open", "refuse=open", "text 20024"},
        {"the source will not show its dialog", "refuse=enable", "text 20025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        owner.notices.clear();
        setScript(c.script);
        CScanCtl ctl;
        ASSERT_TRUE(ctl.InitScanCtl(&owner));
        CDIB image;
        ASSERT_TRUE(ctl.ExecContScan(&owner, &image, FALSE, 0, 1));
        ASSERT_TRUE(pumpUntil(ctl, [&] { return owner.count(WM_SCANEND) == 1; }));
        pumpIdle(ctl);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{c.box});
        ASSERT_EQ(owner.notices.size(), 1u);
        // The end carries the engine's result code and no file.
        EXPECT_EQ(owner.notices[0].wParam, WPARAM(TWRC_FAILURE));
        EXPECT_EQ(owner.notices[0].path, "");
        EXPECT_EQ(ctl.m_pTwain->GetState(), 2);
    }

    // The owner closes while the box is up and frees the scan control with its engine: the end
    // still reaches the owner's window (here it stays), and nothing freed is touched.
    boxes.clear();
    owner.notices.clear();
    setScript("refuse=open");
    auto* ctl = new CScanCtl;
    ASSERT_TRUE(ctl->InitScanCtl(&owner));
    // Kept separately because the hook sets `ctl` to null; it may be used only while `ctl` is not
    // null.
    CTwainCtl* engine = ctl->m_pTwain;
    // Takes the place of the fixture's hook for the rest of the test, so it has to record the box
    // itself.
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back({r.owner != nullptr, r.text, r.type});
        delete ctl;
        // Tells the loop below that the engine is gone too, and turns the final delete into a
        // no-op.
        ctl = nullptr;
        return IDOK;
    });
    CDIB image;
    ASSERT_TRUE(ctl->ExecContScan(&owner, &image, FALSE, 0, 1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // pumpUntil needs a control that outlives it, and this one is freed midway, so the loop is
    // written out here with the same two-minute bound.
    while (owner.count(WM_SCANEND) == 0 && std::chrono::steady_clock::now() < deadline) {
        MSG msg{};
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // `ctl` is tested first for each message, since the control's destructor deletes the
        // engine as well.
        if (ctl == nullptr || !engine->PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    EXPECT_EQ(ctl, nullptr);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"text 20024"});
    ASSERT_EQ(owner.notices.size(), 1u);
    EXPECT_EQ(owner.notices[0].path, "");
    // Frees the control only if the box never came up.
    delete ctl;
}

TEST_F(AcquireLib, UnitScanStopsAtAHundredDocumentsAndListsItsFiles) {
    CScanCtl ctl;
    ASSERT_TRUE(ctl.InitScanCtl(&owner));
    CDIB image;
    // Nothing stored yet: the control's own value stays.
    ctl.m_nPagesPerDocument = 5;
    setScript("close=first");
    ASSERT_TRUE(ctl.ExecUnitScan(&owner, &image, 0));
    EXPECT_EQ(ctl.m_nPagesPerDocument, 5);
    // A unit scan closed before its first page ends with WM_SCANEND, not with WM_UNITSCANEND.
    ASSERT_TRUE(pumpUntil(ctl, [&] { return owner.count(WM_SCANEND) == 1; }));
    EXPECT_TRUE(owner.IsWindowEnabled());

    // Two pages a document: the 201st page is not taken; all pages go to the first unit file.
    owner.notices.clear();
    ASSERT_TRUE(ctl.SetUnitScan(2));
    // 100 documents of 2 pages make 200, so of the 205 images offered the 201st is refused with
    // box 20003.
    setScript("images=205");
    ASSERT_TRUE(ctl.ExecUnitScan(&owner, &image, 0));
    EXPECT_EQ(ctl.m_nPagesPerDocument, 2);
    ASSERT_TRUE(pumpUntil(ctl, [&] { return owner.count(WM_UNITSCANEND) == 1; }));
    const Notice& end = owner.notices.back();
    ASSERT_TRUE(end.hasList);
    ASSERT_EQ(end.files.size(), 1u);
    EXPECT_EQ(owner.count(WM_PAGESTORED), 200);
    EXPECT_EQ(tiffinfoPages(end.files[0], dir), 200);
    // Page 200 showing transfer 200 means that no transfer was lost or stored twice on the way.
    expectScriptedPage(end.files[0], 200, 200);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"text 20003"});
    fs::remove(end.files[0]);

    // The engine's end with a list whose last file was never written: that name is dropped.
    owner.notices.clear();
    // Called directly, as if another document had begun: the list still holds the first name, and
    // this adds one that gets no file.
    char* second = ctl.MakeUnitFileList();
    ASSERT_NE(second, nullptr);
    EXPECT_STRNE(second, ctl.m_unitFiles.front()); // made within a tick of the first: waits
    // The first file was removed above and is written again, so that only the second name is
    // without one.
    std::ofstream(ctl.m_unitFiles.front()) << "page";
    ::SendMessage(ctl.GetSafeHwnd(), WM_UNITSCANEND, 0, 1);
    // The handler has run inside SendMessage, but it posts its notice to the owner, so the queue
    // must still be pumped.
    pumpIdle(ctl);
    ASSERT_EQ(owner.notices.size(), 1u);
    EXPECT_EQ(owner.notices[0].files, std::vector<std::string>{ctl.m_unitFiles.front()});
    fs::remove(ctl.m_unitFiles.front());
}

TEST_F(AcquireLib, AQuitDuringTheTransfersEndsTheLoopAndGoesNoFurther) {
    setScript("images=3");
    CScanCtl ctl;
    ASSERT_TRUE(ctl.InitScanCtl(&owner));
    CDIB image;
    ASSERT_TRUE(ctl.ExecContScan(&owner, &image, FALSE, 0, 1));
    // The scan request is already queued, so the quit comes up while the engine is at work on it.
    PostQuitMessage(7);
    pumpIdle(ctl);
    EXPECT_EQ(owner.count(WM_PAGESTORED), 0);
    // State 6 is TWAIN's "transfer ready": the source has its pages waiting and none was fetched.
    EXPECT_EQ(ctl.m_pTwain->GetState(), 6);
    MSG msg{};
    // No WM_QUIT is left in the queue: the loop that met it has removed it.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(AcquireErrors, EntriesTextsAndBoxes) {
    orvia::mfc::ensureMfc();
    const struct {
        // The category decides what a code means: 2009 gives string 20016 in category 5 but 22011
        // in category 4. A code that is not listed, such as 99 in category 1, takes that
        // category's last entry, here 2018.
        int category, code, subcode;
        int id;
        UINT type; // without an owner
    } cases[] = {
        {5, 0, 0, 2019, MB_ICONINFORMATION},
        {9, 0, 0, 2081, MB_ICONINFORMATION},
        {3, 2001, 0, 2019, MB_ICONINFORMATION},
        {5, 1001, 0, 20002, MB_ICONINFORMATION},
        {5, 1001, 1, 2019, MB_ICONINFORMATION},
        {5, 7002, 0, 20025, MB_ICONINFORMATION},
        {5, 1, 0, 20000, MB_ICONINFORMATION | MB_YESNO | MB_DEFBUTTON2},
        {5, 2003, 0, 20012, MB_ICONINFORMATION | MB_RETRYCANCEL},
        {5, 2009, 0, 20016, MB_ICONINFORMATION},
        {4, 2009, 0, 22011, MB_ICONINFORMATION},
        {2, 0, 0, 2109, MB_ICONINFORMATION},
        {1, 2004, 0, 2004, MB_ICONQUESTION | MB_OKCANCEL},
        {1, 2001, 0, 2001, MB_ICONINFORMATION | MB_YESNO},
        {1, 99, 0, 2018, MB_ICONINFORMATION},
    };
    std::vector<orvia::mfc::MessageBoxRequest> shown;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        shown.push_back(r);
        // ShowErrMsgText must hand back the button pressed, so the hook gives an answer that the
        // loop can recognise.
        return IDNO;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.code));
        const ERRMSG_ENTRY& e = FindErrMsgEntry(c.category, c.code, c.subcode).entry();
        EXPECT_EQ(e.nStringId, c.id);
        shown.clear();
        EXPECT_EQ(ShowErrMsgText("t", c.category, c.code, c.subcode, nullptr), IDNO);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].type, c.type);
    }
    // There is no fixture here to remove the hook, which refers to the local `shown`.
    orvia::mfc::setMessageBoxHook({});
}

TEST(AcquireNames, TimeDigitsOfTemporaryNames) {
    const struct {
        // The third field is the day of the week, which the name does not use; the day of the
        // month is the fourth.
        SYSTEMTIME utc;
        // First row: 2026 - 1990 = 36 gives 'a', then 3, 9, 14 as 'E', 5, 9 and 47 / 20 = 2,
        // together "a39E592". 2051 is 61, or 'z', the last year before the digit wraps; 2052
        // starts again at 'a'.
        const char* name;
    } cases[] = {
        {{2026, 3, 0, 9, 14, 5, 9, 47}, "Cwa39E592.tif"},
        {{2051, 12, 0, 31, 23, 59, 59, 999}, "CwzCVNxxn.tif"},
        {{2052, 1, 0, 1, 0, 0, 0, 0}, "Cwa110000.tif"},
        {{1995, 10, 0, 20, 9, 30, 45, 19}, "Cw5AK9Uj0.tif"},
    };
    char folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPath(sizeof folder, folder), 0u);
    for (const auto& c : cases) {
        CTempFileName name;
        ASSERT_TRUE(name.MakeNameAt("tif", c.utc));
        char path[MAX_PATH] = {};
        name.GetPathName(path);
        EXPECT_EQ(std::string(path), std::string(folder) + c.name);
    }
    CTempFileName longer;
    // The extension is cut to three characters, so the name equals that of the first row.
    ASSERT_TRUE(longer.MakeNameAt("tiff", cases[0].utc));
    EXPECT_EQ(fs::path(longer.PathName()).filename(), "Cwa39E592.tif");
}

// The dialog of a pages-per-document question, found among the program's windows.
HWND findUnitDialog() {
    // Stays null while no dialog is up, which lets the caller ask again.
    HWND found = nullptr;
    EnumWindows(
        [](HWND h, LPARAM out) -> BOOL {
            // The dialog is known by having both of these controls, not by its caption, which
            // changes with the scanner kind.
            if (GetDlgItem(h, IDC_UNITNUM_SCROLL) && GetDlgItem(h, IDC_UNITNUM_EDIT)) {
                *reinterpret_cast<HWND*>(out) = h;
                // FALSE ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string windowText(HWND h) {
    char text[256] = {};
    GetWindowText(h, text, sizeof text);
    return text;
}

TEST_F(AcquireLib, PagesPerDocumentAreAskedWithinTheirRangeAndKept) {
    CScanCtl ctl;
    ASSERT_TRUE(ctl.InitScanCtl(&owner));
    // Filled by the callback while the dialog is open and checked after ReadyUnitScan has
    // returned.
    struct Seen {
        std::string caption, label, first, afterUp, afterDown, afterWrong;
        bool openAfterWrong{false};
    } seen;
    // ReadyUnitScan blocks until its dialog closes, so the answer is arranged beforehand: the
    // second function finds the dialog's widget, the first one then works the dialog.
    orvia::testing::answerModalWhenShown(
        [&](QWidget*) {
            HWND d = findUnitDialog();
            ASSERT_NE(d, nullptr);
            HWND edit = GetDlgItem(d, IDC_UNITNUM_EDIT), bar = GetDlgItem(d, IDC_UNITNUM_SCROLL);
            seen.caption = windowText(d);
            seen.label = windowText(GetDlgItem(d, IDC_UNITNUM_LABEL));
            seen.first = windowText(edit);
            // 120 steps are more than the range from 1 to 99 holds, so the value has to stop at
            // the limit, upwards here and downwards below.
            for (int i = 0; i < 120; ++i)
                SendMessage(d, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), LPARAM(bar));
            seen.afterUp = windowText(edit);
            for (int i = 0; i < 120; ++i)
                SendMessage(d, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), LPARAM(bar));
            seen.afterDown = windowText(edit);
            // 150 is out of range, so OK must bring up a box, which the fixture's hook answers,
            // and leave the dialog open. The 7 entered afterwards is accepted and closes it.
            SetWindowText(edit, "150");
            SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(d, IDOK)));
            // Read before the second OK, which ends the dialog.
            seen.openAfterWrong = IsWindowVisible(d) != FALSE;
            SetWindowText(edit, "7");
            SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(d, IDOK)));
        },
        [] {
            HWND d = findUnitDialog();
            return d ? CWnd::FromHandle(d)->GetWidget() : nullptr;
        });
    EXPECT_TRUE(ctl.ReadyUnitScan());
    EXPECT_EQ(seen.caption, "定ﾍﾟｰｼﾞ入力");
    EXPECT_EQ(seen.label, "1文書あたりのﾍﾟｰｼﾞ数");
    EXPECT_EQ(seen.first, "1"); // first run: the default, written back
    EXPECT_EQ(seen.afterUp, "99");
    EXPECT_EQ(seen.afterDown, "1");
    EXPECT_TRUE(seen.openAfterWrong);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Enter an integer between 1 and 99."});
    int stored = 0;
    CScanRegKey key;
    // The default passed here is 1, so reading 7 shows that the dialog's answer was stored.
    ASSERT_TRUE(key.ReadDword("Scan\\Default", "UnitNum", &stored, 1));
    EXPECT_EQ(stored, 7);
    // The control's next unit request takes the answer.
    setScript("close=first");
    CDIB image;
    ASSERT_TRUE(ctl.ExecUnitScan(&owner, &image, 0));
    // The count comes from the shared block that ReadyUnitScan wrote, not from the registry value
    // read above.
    EXPECT_EQ(ctl.m_nPagesPerDocument, 7);
    ASSERT_TRUE(pumpUntil(ctl, [&] { return owner.count(WM_SCANEND) == 1; }));

    // Another kind asks for sheets; Cancel keeps what was stored.
    ctl.m_nScanKind = 4;
    orvia::testing::answerModalWhenShown(
        [&](QWidget*) {
            HWND d = findUnitDialog();
            ASSERT_NE(d, nullptr);
            seen.caption = windowText(d);
            seen.first = windowText(GetDlgItem(d, IDC_UNITNUM_EDIT));
            // Typed and then cancelled, so 3 must not turn up in the registry afterwards.
            SetWindowText(GetDlgItem(d, IDC_UNITNUM_EDIT), "3");
            SendMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        LPARAM(GetDlgItem(d, IDCANCEL)));
        },
        [] {
            HWND d = findUnitDialog();
            return d ? CWnd::FromHandle(d)->GetWidget() : nullptr;
        });
    // On Cancel ReadyUnitScan returns before it writes the shared block.
    EXPECT_FALSE(ctl.ReadyUnitScan());
    EXPECT_EQ(seen.caption, "定枚数入力");
    // The dialog opens with the answer kept from the first run, not with the default.
    EXPECT_EQ(seen.first, "7");
    ASSERT_TRUE(key.ReadDword("Scan\\Default", "UnitNum", &stored, 1));
    EXPECT_EQ(stored, 7);
}

} // namespace
