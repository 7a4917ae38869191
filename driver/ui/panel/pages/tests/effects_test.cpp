// The Effects page and its dialogs on the delivered model mf4250: the watermark store read and
// written as its format says (damaged and foreign stores refused and left alone), the Watermark
// dialog's edit reaching the caller's devmode only on OK and the page marking a watermark that
// is not stored, the preview's layout and drawing, and the Overlay dialog's file list, modes
// and refusals. Pictures of the page and both dialogs are written for people to look at.
#include "driver/emfplay/overlay_file.h"
#include "driver/ui/panel/core/watermark_store.h"
#include "driver/ui/panel/pages/effects_page.h"
#include "driver/ui/panel/pages/overlay_dialog.h"
#include "driver/ui/panel/pages/tests/sheet_fixture.h"
#include "driver/ui/panel/pages/watermark_dialog.h"
#include "driver/ui/panel/pages/watermark_preview.h"

#include "platform/emf/emf.h"
#include "platform/mfc/msgbox.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QCursor>
#include <QFontDialog>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace orvia::panel {
namespace {

// Reads raw bytes through stream buffer iterators, which skip no whitespace. A file that cannot be
// opened gives an empty vector, so a comparison with expected bytes fails instead of throwing.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the caller reads it back. Opening it this way also truncates an older file, so
    // no bytes of a longer one remain.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds a complete record with the version and size words a store entry needs. Zero
// initialisation together with copies of at most size minus one keeps the strings terminated. The
// angle is in tenths of a degree, so 450 is 45 degrees, and colour 0x000000FF is red because the
// low byte holds red.
WATERMARKRECORD namedRecord(const char* name, const char* text) {
    WATERMARKRECORD r{};
    r.version = 1;
    r.size = kWatermarkRecordSize;
    std::strncpy(r.name, name, sizeof r.name - 1);
    std::strncpy(r.text, text, sizeof r.text - 1);
    std::strncpy(r.font.lfFaceName, "Arial", sizeof r.font.lfFaceName - 1);
    r.points = 72;
    r.font.lfEscapement = r.font.lfOrientation = 450;
    r.colour = 0x000000FF;
    return r;
}

// A store file of the given version whose header counts `count` records, with `records` after.
std::vector<std::uint8_t> storeBytes(std::uint32_t version, std::uint32_t count,
                                     const std::vector<WATERMARKRECORD>& records) {
    // The signature is at 0, the header word 24 at 4, the version at 8 and the count at 20; other
    // header bytes stay zero. The count is taken as given and not from the vector, so a test can
    // claim 1000 records and supply two.
    std::vector<std::uint8_t> b(kWatermarkStoreHeader, 0);
    std::memcpy(b.data(), "WKTD", 4);
    const std::uint32_t head = 24;
    std::memcpy(b.data() + 4, &head, 4);
    std::memcpy(b.data() + 8, &version, 4);
    std::memcpy(b.data() + 20, &count, 4);
    for (const WATERMARKRECORD& r : records) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
        b.insert(b.end(), p, p + sizeof r);
    }
    return b;
}

// Gives the tests a UI session of their own beside the shown sheet's, and replaces message boxes
// by a hook that records the request and returns a prepared answer. Tests that show the sheet must
// read that sheet's state through its page's Session(), because this session is a separate one.
class Effects : public BasicSheet {
protected:
    void SetUp() override {
        BasicSheet::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before the request is used.
        if (HasFatalFailure())
            return;
        session = CreateUiSession(&run.request);
        ASSERT_NE(session, nullptr);
        // This reference is the one TearDown gives back through ReleaseUiSession.
        AddSessionRef(session);
        storePath = WatermarkStorePath(&session->binding);
        userFolder = GetDriverUserFolder(&session->binding);
        mfc::setMessageBoxHook([this](const mfc::MessageBoxRequest& r) {
            messages.push_back(r);
            // The answer is read when the box would appear, so a test can change it between two
            // steps of the same dialog.
            return answer;
        });
    }
    void TearDown() override {
        // The hook captures this fixture and must be gone before the fixture is destroyed. The
        // session is released before the base class takes down what it was set up on.
        mfc::setMessageBoxHook({});
        if (session)
            ReleaseUiSession(session);
        BasicSheet::TearDown();
    }
    // The Effects page of the shown sheet.
    static HWND effectsPage(HWND sheet) {
        auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
        EXPECT_NE(s, nullptr);
        // The page's position is not assumed: up to six pages are activated in turn until one
        // holds control 962. The page found stays active, and null is returned when none has the
        // control.
        for (int i = 0; s && i < 6; ++i) {
            s->SetActivePage(i);
            if (HWND page = pageWith(sheet, 962))
                return page;
        }
        return nullptr;
    }

    UISESSION* session = nullptr;
    std::string storePath, userFolder;
    std::vector<mfc::MessageBoxRequest> messages;
    int answer = IDYES;
};

TEST_F(Effects, TheStoreIsReadAsFarAsItIsSoundAndWrittenWhole) {
    const WATERMARKRECORD a = namedRecord("Draft", "DRAFT"), c = namedRecord("Copy", "COPY");
    WATERMARKRECORD shortWord = namedRecord("Short", "SHORT");
    // Only the second of three records gets this wrong size, so the case shows that such a record
    // is skipped and reading goes on: Copy, which follows it, must still be listed.
    shortWord.size = 200;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::vector<std::string> listed;
    };
    // Starts as a valid store and loses just its signature, so the refusal can have no other
    // cause.
    std::vector<std::uint8_t> notOurs = storeBytes(1, 1, {a});
    std::memcpy(notOurs.data(), "XXXX", 4);
    const Case cases[] = {
        {"three records, the second with size 200",
         storeBytes(1, 3, {a, shortWord, c}),
         {"Draft", "Copy"}},
        {"a count past the end of the file", storeBytes(1, 1000, {a, c}), {"Draft", "Copy"}},
        {"another version", storeBytes(2, 2, {a, c}), {}},
        {"another signature", notOurs, {}},
        {"cut inside the header",
         std::vector<std::uint8_t>(notOurs.begin(), notOurs.begin() + 10),
         {}},
    };
    for (const Case& k : cases) {
        // Each case writes its file, lists it, checks that reading changed no byte and then saves
        // one record over it. A count past the end of the file yields the records that are really
        // there: 1000 claimed, two listed.
        SCOPED_TRACE(k.name);
        writeBytes(storePath, k.file);
        std::vector<std::string> listed;
        for (const WATERMARKRECORD& r : LoadWatermarkStore(&session->binding))
            listed.push_back(r.name);
        EXPECT_EQ(listed, k.listed);
        EXPECT_EQ(fileBytes(storePath), k.file) << "reading leaves the store as it is";
        // Saving replaces whatever the store held, one that listed nothing too.
        std::vector<WATERMARKRECORD> one{namedRecord("New", "NEW")};
        EXPECT_TRUE(SaveWatermarkStore(&session->binding, one));
        std::vector<WATERMARKRECORD> after;
        // Read back straight from the path, so the check covers what is on disk and not the
        // loader's choice of store.
        ASSERT_TRUE(ReadWatermarkFile(storePath, after));
        ASSERT_EQ(after.size(), 1u);
        EXPECT_STREQ(after[0].name, "New");
    }

    // A written store, byte by byte, and nothing left beside it.
    std::vector<WATERMARKRECORD> two{a, c};
    // The expected bytes below carry version 1, so the comparison fails if the writer passes this
    // 7 through.
    two[1].version = 7; // the writer sets the words
    fs::remove(storePath);
    ASSERT_TRUE(SaveWatermarkStore(&session->binding, two));
    const std::vector<std::uint8_t> written = fileBytes(storePath);
    // Comparing against bytes laid out by hand catches a format change that the reader and writer
    // would make together and so not notice in a round trip.
    EXPECT_EQ(written, storeBytes(1, 2, {a, c}));
    const std::string storeName = fs::path(storePath).filename().string();
    std::size_t files = 0;
    // Counts the names that begin with the store's own name, which includes a temporary file made
    // by adding a suffix. The store itself accounts for the expected 1.
    for (const auto& entry : fs::directory_iterator(fs::path(storePath).parent_path()))
        files += entry.path().filename().string().starts_with(storeName) ? 1 : 0;
    EXPECT_EQ(files, 1u) << "no temporary file is left";

    // The settings' watermark is a stored one when it differs only in what the halftone
    // setting leaves out (it applies to mf4250's settings).
    WATERMARKRECORD bordered = a;
    // The store holds border 1 while the settings get copies of a, whose border is 0, so each row
    // below differs from the stored record in at least the border.
    bordered.border = 1;
    std::vector<WATERMARKRECORD> withBorder{bordered};
    ASSERT_TRUE(SaveWatermarkStore(&session->binding, withBorder));
    struct Seen {
        const char* name;
        void (*change)(WATERMARKRECORD&);
        bool stored;
    };
    const Seen seen[] = {
        {"the same but the border", [](WATERMARKRECORD&) {}, true},
        {"the name in other letters", [](WATERMARKRECORD& r) { std::strcpy(r.name, "DRAFT"); },
         true},
        {"another text", [](WATERMARKRECORD& r) { std::strcpy(r.text, "COPY"); }, false},
    };
    // The table rests on this: were borders part of the comparison, the first two rows could not
    // be found as stored.
    ASSERT_TRUE(HalftoneWatermarkMasks(&session->binding, session->working).border);
    for (const Seen& k : seen) {
        WATERMARKRECORD r = a;
        k.change(r);
        // The devmode keeps the record as raw bytes, so it is copied in whole before the query.
        std::memcpy(session->working.priv.Watermark, &r, sizeof r);
        EXPECT_EQ(IsStoredWatermark(&session->binding, session->working), k.stored) << k.name;
    }

    // A user without a store gets the driver folder's copy.
    fs::remove(storePath);
    // The same file name is used in the driver's folder. Loading must return that store's record
    // and also leave a copy at the user's path, which was removed just before.
    writeBytes((folder / storeName).string(), storeBytes(1, 1, {c}));
    const auto shipped = LoadWatermarkStore(&session->binding);
    ASSERT_EQ(shipped.size(), 1u);
    EXPECT_STREQ(shipped[0].name, "Copy");
    EXPECT_TRUE(fs::exists(storePath));
}

TEST_F(Effects, RecordsCompareByTheirNamedFieldsOnly) {
    const WATERMARKRECORD base = namedRecord("Draft", "DRAFT");
    struct Case {
        const char* name;
        void (*change)(WATERMARKRECORD&);
        bool same;
    };
    // Each change touches one field, so a wrong result points to that field. Orientation, font
    // height and bytes behind a string's terminator do not count: "Draft" ends at index 5, so
    // index 40 is past it. The text is compared by case, as "dRAFT" against "DRAFT" must differ.
    const Case cases[] = {
        {"orientation", [](WATERMARKRECORD& r) { r.font.lfOrientation = 900; }, true},
        {"font height", [](WATERMARKRECORD& r) { r.font.lfHeight = -40; }, true},
        {"bytes after the name's end", [](WATERMARKRECORD& r) { r.name[40] = 'x'; }, true},
        {"angle", [](WATERMARKRECORD& r) { r.font.lfEscapement = 900; }, false},
        {"colour", [](WATERMARKRECORD& r) { r.colour = 1; }, false},
        {"text", [](WATERMARKRECORD& r) { r.text[0] = 'd'; }, false},
        {"face", [](WATERMARKRECORD& r) { r.font.lfFaceName[0] = 'B'; }, false},
        {"position", [](WATERMARKRECORD& r) { r.y = 10; }, false},
        {"border", [](WATERMARKRECORD& r) { r.border = 2; }, false},
        {"pages", [](WATERMARKRECORD& r) { r.pages = 3; }, false},
    };
    for (const Case& k : cases) {
        // A fresh copy for every case keeps one change from carrying over into the next.
        WATERMARKRECORD other = base;
        k.change(other);
        EXPECT_EQ(IsSameWatermark(base, other), k.same) << k.name;
    }
}

// The Watermark dialog from the Effects page: a text typed without a name is named after it on
// OK and the page marks it as not stored; saved under its name, the mark goes. Cancel changes
// nothing; the sheet's OK hands the watermark to the caller.
TEST_F(Effects, TheWatermarkChosenOnThePageReachesTheCallerAndItsStoredMark) {
    // Without a stored record the typed watermark must first appear with the asterisk on the page.
    fs::remove(storePath);
    std::vector<std::string> labels;
    std::string sizeAfterTyping700, blankSaveEnabled, blankName;
    std::string angleWhileTyping, angleAfterLeaving;
    std::size_t blankMessages = 0;
    DWORD switchesAfterCancel = 99;
    bool enabled = false, bordersOffered = false, noneChecked = false;
    // The results are collected in locals captured by reference and mostly checked after the sheet
    // closes. An ASSERT inside the callback leaves only the callback, not the test.
    show([&](HWND sheet, HWND) {
        HWND page = effectsPage(sheet);
        ASSERT_NE(page, nullptr) << "the model offers watermarks or overlays";
        enabled = ::IsWindowEnabled(::GetDlgItem(page, 962));
        ASSERT_TRUE(enabled) << "the model offers watermarks";
        // Checking the box opens the dialog: a text without a name, OK.
        whenShown("Watermark", [&](HWND d) {
            ::SetWindowText(::GetDlgItem(d, 464), "");
            ::SetWindowText(::GetDlgItem(d, 467), "   ");
            blankSaveEnabled = ::IsWindowEnabled(::GetDlgItem(d, 465)) ? "enabled" : "disabled";
            // OK with a blank text is refused and the dialog stays open, which lets the same
            // callback go on and type a usable text. The message count is taken at once to tie the
            // message to this click.
            click(d, IDOK);
            blankMessages = messages.size();
            blankName = windowText(::GetDlgItem(d, 464));
            ::SetWindowText(::GetDlgItem(d, 464), "");
            ::SetWindowText(::GetDlgItem(d, 467), "CONFIDENTIAL");
            ::SetWindowText(::GetDlgItem(d, 472), "700");
            ::SendMessage(d, WM_COMMAND, MAKEWPARAM(472, EN_KILLFOCUS),
                          LPARAM(::GetDlgItem(d, 472)));
            // Leaving the size box applies its limit: the typed 700 must read 500.
            sizeAfterTyping700 = windowText(::GetDlgItem(d, 472));
            ::SetWindowText(::GetDlgItem(d, 472), "96");
            // An angle typed past the range is held at its bound, and the box shows it once
            // the focus moves on.
            HWND angle = ::GetDlgItem(d, 476);
            ::SetFocus(angle);
            QWidget* angleBox = mfc::widgetOf(angle);
            // Three rounds of End and Backspace empty a box of up to three characters, so the 999
            // typed next stands alone.
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(angleBox, Qt::Key_End);
                QTest::keyClick(angleBox, Qt::Key_Backspace);
            }
            QTest::keyClicks(angleBox, "999");
            // While the box is being edited it still shows 999; the bound of 360 appears only
            // after the notification that the focus has left.
            angleWhileTyping = windowText(angle);
            // Leaving the box: its notification may come while the focus is still reported
            // on it.
            ::SendMessage(d, WM_COMMAND, MAKEWPARAM(476, EN_KILLFOCUS), LPARAM(angle));
            angleAfterLeaving = windowText(angle);
            // Borders are offered unless the halftone setting applies to the settings.
            bordersOffered = ::IsWindowEnabled(::GetDlgItem(d, 487));
            // Control 485 stands for no border and must be checked before a border is chosen.
            noneChecked = ::SendMessage(::GetDlgItem(d, 485), BM_GETCHECK, 0, 0) == BST_CHECKED;
            if (bordersOffered)
                click(d, 487); // square border
            writePicture(mfc::widgetOf(d), "driver-watermark.png");
            click(d, IDOK);
        });
        // The click opens a modal dialog and returns only after it closes, so the answer has to be
        // registered first. The label read next already shows the accepted edit.
        click(page, 962);
        labels.push_back(windowText(::GetDlgItem(page, 963)));
        writePicture(mfc::widgetOf(sheet), "driver-effects-page.png");
        // Detail again: saved under its name.
        whenShown("Watermark", [&](HWND d) {
            // Saving stores the edit under the name it took from the text, and that is what
            // removes the asterisk from the label after OK.
            click(d, 465);
            click(d, IDOK);
        });
        click(page, 964);
        labels.push_back(windowText(::GetDlgItem(page, 963)));
        // Detail, a change, Cancel.
        UISESSION* s = static_cast<CPropPage*>(CWnd::FromHandlePermanent(page))->Session();
        whenShown("Watermark", [&](HWND d) {
            ::SetWindowText(::GetDlgItem(d, 467), "OTHER");
            // The typed OTHER must be lost: the label stays CONFIDENTIAL and the watermark bit in
            // the flags stays set.
            click(d, IDCANCEL);
        });
        click(page, 964);
        labels.push_back(windowText(::GetDlgItem(page, 963)));
        switchesAfterCancel = s->working.priv.dwWatermarkFlags;
        // Only the sheet's OK copies the settings out to the destination devmode examined below.
        click(sheet, IDOK);
    });
    EXPECT_EQ(blankSaveEnabled, "disabled") << "a blank text cannot be saved";
    ASSERT_GE(blankMessages, 1u) << "OK with a blank text is refused";
    EXPECT_EQ(messages[0].text, "String is blank. \r\nType a string.");
    EXPECT_EQ(blankName, "   ") << "an empty name takes the text first";
    EXPECT_EQ(sizeAfterTyping700, "500");
    EXPECT_EQ(angleWhileTyping, "999");
    EXPECT_EQ(angleAfterLeaving, "360") << "the box shows the angle held";
    // The three readings come after the first OK, after saving and after Cancel; the asterisk
    // belongs to the first alone.
    EXPECT_EQ(labels, (std::vector<std::string>{"CONFIDENTIAL*", "CONFIDENTIAL", "CONFIDENTIAL"}));
    EXPECT_EQ(switchesAfterCancel & 2, 2u);
    WATERMARKRECORD chosen{};
    std::memcpy(&chosen, destination.priv.Watermark, sizeof chosen);
    EXPECT_EQ(destination.priv.dwWatermarkFlags & 2, 2u);
    EXPECT_STREQ(chosen.name, "CONFIDENTIAL");
    EXPECT_STREQ(chosen.text, "CONFIDENTIAL");
    EXPECT_EQ(chosen.points, 96);
    // The angle held at 360 degrees is stored in tenths, hence 3600, in both the escapement and
    // the orientation.
    EXPECT_EQ(chosen.font.lfEscapement, 3600);
    EXPECT_EQ(chosen.font.lfOrientation, 3600);
    // The expectation follows whether the dialog offered borders, so it holds with the halftone
    // setting applied or not; the square border is stored as 2.
    EXPECT_EQ(chosen.border, bordersOffered ? 2 : 0);
    EXPECT_TRUE(noneChecked);
    EXPECT_EQ(chosen.version, 1);
    EXPECT_EQ(chosen.size, kWatermarkRecordSize);
    std::vector<WATERMARKRECORD> stored;
    ASSERT_TRUE(ReadWatermarkFile(storePath, stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(IsSameWatermark(stored[0], chosen));
}

// The dialog on its own: saving under a stored name asks first, deleting asks first and the
// edit takes the first stored record, a forbidden name is refused, dragging the text past the
// page's corner stops at 50/50, and a stored record with a border is still found while the
// halftone setting leaves borders out.
TEST_F(Effects, WatermarkDialogAsksBeforeReplacingOrDeletingAndHoldsTheDrag) {
    std::vector<Qt::CursorShape> cursors;
    QPoint dragHotSpot;
    WATERMARKRECORD draft = namedRecord("Draft", "DRAFT"), copy = namedRecord("Copy", "COPY");
    draft.border = 1;
    writeBytes(storePath, storeBytes(1, 2, {draft, copy}));
    // The settings start with Copy, so the last check can tell that Cancel left them alone
    // although the dialog's edit changed.
    std::memcpy(session->working.priv.Watermark, &copy, sizeof copy);

    // One step in the open dialog: the act, the answer its message box gets, the start of the
    // expected message and the names on disk afterwards.
    struct Step {
        const char* name;
        std::function<void(HWND d, CWaterMarkDlg& w)> act;
        int answer;
        const char* asked; // the start of the message shown, "" for none
        std::vector<std::string> stored;
    };
    const auto type = [](HWND d, int id, const char* text) {
        ::SetWindowText(::GetDlgItem(d, id), text);
    };
    // Setting a list selection by message sends no notification to the parent, so LBN_SELCHANGE is
    // sent by hand to make the dialog load that line.
    const auto selectLine = [](HWND d, int line) {
        ::SendMessage(::GetDlgItem(d, 461), LB_SETCURSEL, WPARAM(line), 0);
        ::SendMessage(d, WM_COMMAND, MAKEWPARAM(461, LBN_SELCHANGE), LPARAM(::GetDlgItem(d, 461)));
    };
    // The steps share one dialog and depend on their order. The name and text typed in the "No"
    // step are still in the boxes when the "Yes" step clicks save again, and the line chosen for
    // the refused deletion is the one deleted next. The name draft matches Draft regardless of
    // case and replaces its record, so the stored name changes its letters and no third record
    // appears.
    const Step steps[] = {
        {"a forbidden name",
         [&](HWND d, CWaterMarkDlg&) {
             type(d, 464, "a:b");
             click(d, 465);
         },
         IDOK,
         "The following characters cannot be used",
         {"Draft", "Copy"}},
        {"a stored name, No",
         [&](HWND d, CWaterMarkDlg&) {
             type(d, 464, "draft");
             type(d, 467, "OTHER");
             click(d, 465);
         },
         IDNO,
         "This name \"draft\" already exist.",
         {"Draft", "Copy"}},
        {"a stored name, Yes",
         [&](HWND d, CWaterMarkDlg&) { click(d, 465); },
         IDYES,
         "This name \"draft\"",
         {"draft", "Copy"}},
        {"delete, No",
         [&](HWND d, CWaterMarkDlg&) {
             selectLine(d, 1);
             click(d, 462);
         },
         IDNO,
         "Are you sure to delete the selected item \"Copy\"?",
         {"draft", "Copy"}},
        {"delete, Yes",
         [&](HWND d, CWaterMarkDlg&) { click(d, 462); },
         IDYES,
         "Are you sure to delete",
         {"draft"}},
    };
    std::vector<std::string> editAfterDelete;
    int dragX = 0, dragY = 0;
    // The starting values are the opposite of what is expected, so a callback that stops early
    // cannot pass these checks by leaving them as they are. The two colour values below differ
    // from each other for the same reason.
    bool borderedFound = false, otherFound = true;
    int startColour = -1, startExpected = -2;
    std::uint32_t chosenColour = 0;
    int fontPoints = 0;
    std::string fontFace;
    bool angleKept = false;
    CWaterMarkDlg dialog(session, nullptr);
    whenShown("Watermark", [&](HWND d) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Must be set before the act, because the hook answers the message while the click is
            // still running.
            answer = step.answer;
            const std::size_t before = messages.size();
            step.act(d, dialog);
            // Exactly one message per step: a missing question and a second one both fail here.
            ASSERT_EQ(messages.size(), before + 1);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(messages.back().text.rfind(step.asked, 0), 0u) << messages.back().text;
            std::vector<std::string> names;
            // The store is read again from disk after each step, so a list that changed without
            // being saved would be noticed.
            for (const WATERMARKRECORD& r : LoadWatermarkStore(&session->binding))
                names.push_back(r.name);
            EXPECT_EQ(names, step.stored);
        }
        // Copy was deleted, so the edit must now hold the one record left, saved earlier as draft
        // with the text OTHER.
        editAfterDelete = {dialog.EditRecord().name, dialog.EditRecord().text};
        // Dragged from the page's middle past its lower right corner.
        HWND preview = ::GetDlgItem(d, 493);
        auto* bmp = dynamic_cast<CWMBmp*>(CWnd::FromHandlePermanent(preview));
        ASSERT_NE(bmp, nullptr);
        const RECT page = bmp->PageRect();
        const int cx = (page.left + page.right) / 2, cy = (page.top + page.bottom) / 2;
        // Over the page the pointer shows the drag cursor, beside it the arrow.
        QWidget* previewWidget = mfc::widgetOf(preview);
        // The first point is the middle of the page, the second lies 3 pixels outside its upper
        // left corner.
        for (const QPoint at : {QPoint(cx, cy), QPoint(page.left - 3, page.top - 3)}) {
            QCursor::setPos(previewWidget->mapToGlobal(at));
            QMouseEvent move(QEvent::MouseMove, QPointF(at),
                             previewWidget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            // The event is delivered directly and handled before the call returns, so the cursor
            // can be read on the next line without running the event loop.
            QCoreApplication::sendEvent(previewWidget, &move);
            cursors.push_back(previewWidget->cursor().shape());
            if (cursors.size() == 1)
                dragHotSpot = previewWidget->cursor().hotSpot();
        }
        ::SendMessage(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
        ::SendMessage(preview, WM_MOUSEMOVE, MK_LBUTTON,
                      MAKELPARAM(page.right + 40, page.bottom + 40));
        ::SendMessage(preview, WM_LBUTTONUP, 0, MAKELPARAM(page.right + 40, page.bottom + 40));
        // The pointer ended 40 pixels beyond the lower right corner, yet the offsets must be held
        // at 50, half the page from its centre.
        dragX = dialog.EditRecord().x;
        dragY = dialog.EditRecord().y;
        // The halftone setting applies on mf4250: borders are left out of the comparison.
        WATERMARKRECORD stored = dialog.Stored().front();
        borderedFound = dialog.FindStoredRecord(stored) != nullptr;
        // Changing a letter of the text must make the record unknown, which shows that leaving
        // borders out does not loosen the rest of the comparison.
        stored.text[0] = 'x';
        otherFound = dialog.FindStoredRecord(stored) != nullptr;
        // The colour dialog starts from the record's colour and gives the chosen one back.
        testing::answerModalWhenShown([&](QWidget* shown) {
            auto* colours = qobject_cast<QColorDialog*>(shown);
            ASSERT_NE(colours, nullptr);
            const QColor start = colours->currentColor();
            // Packed with red in the high byte; the record keeps red in the low byte, so the
            // expected value is swapped below before the two are compared.
            startColour = (start.red() << 16) | (start.green() << 8) | start.blue();
            colours->setCurrentColor(QColor(10, 20, 200));
            QMetaObject::invokeMethod(colours, "accept");
        });
        // The starting colour is taken before the click, since the click returns with the chosen
        // colour already in the record.
        const std::uint32_t before = dialog.EditRecord().colour;
        startExpected = int(((before & 0xFF) << 16) | (before & 0xFF00) | ((before >> 16) & 0xFF));
        click(d, 481);
        chosenColour = dialog.EditRecord().colour;
        // The font dialog may set a size the size box would not take; the angle stays.
        testing::answerModalWhenShown([](QWidget* shown) {
            auto* fonts = qobject_cast<QFontDialog*>(shown);
            ASSERT_NE(fonts, nullptr);
            QFont chosen("DejaVu Sans");
            // 600 is above the 500 at which the size box stops, and it must still reach the record
            // unchanged.
            chosen.setPointSize(600);
            fonts->setCurrentFont(chosen);
            QMetaObject::invokeMethod(fonts, "accept");
        });
        // The record's angle has no counterpart among the font choices, so accepting a font must
        // bring back both angle fields as they were.
        const LONG angleBefore = dialog.EditRecord().font.lfEscapement;
        click(d, 470);
        fontPoints = dialog.EditRecord().points;
        fontFace = dialog.EditRecord().font.lfFaceName;
        angleKept = dialog.EditRecord().font.lfEscapement == angleBefore &&
                    dialog.EditRecord().font.lfOrientation == angleBefore;
        click(d, IDCANCEL);
    });
    // Runs the whole callback above; the locals it captured are filled when this returns.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(editAfterDelete, (std::vector<std::string>{"draft", "OTHER"}))
        << "the edit takes the first stored record";
    // Over the page the resources' hand (cursor 2000, its finger's tip the hot spot).
    EXPECT_EQ(cursors, (std::vector<Qt::CursorShape>{Qt::BitmapCursor, Qt::ArrowCursor}));
    EXPECT_EQ(dragHotSpot, QPoint(12, 0));
    EXPECT_EQ(dragX, 50);
    EXPECT_EQ(dragY, 50);
    EXPECT_TRUE(borderedFound);
    EXPECT_FALSE(otherFound);
    EXPECT_EQ(startColour, startExpected);
    // Blue is in the high byte of the three: 200 is C8, 20 is 14 and 10 is 0A.
    EXPECT_EQ(chosenColour, 0x00C8140Au) << "blue 200, green 20, red 10";
    EXPECT_EQ(fontPoints, 600);
    EXPECT_EQ(fontFace, "DejaVu Sans");
    EXPECT_TRUE(angleKept);
    WATERMARKRECORD kept{};
    std::memcpy(&kept, session->working.priv.Watermark, sizeof kept);
    // The dialog edits a copy of its own, so the saves, deletions and drag above must not reach
    // the session's settings without OK.
    EXPECT_STREQ(kept.name, "Copy") << "Cancel leaves the settings' watermark";
}

TEST(WatermarkPreview, PageLayoutAndSquareBorder) {
    struct Layout {
        const char* name;
        std::uint16_t maxWidth, maxLength, width, length;
        RECT expected;
    };
    // A 200 x 300 client; the largest paper 2970 x 4318 scales by 67 / 1000.
    const Layout layouts[] = {
        {"A4 portrait", 2970, 4318, 2100, 2970, {30, 51, 170, 249}},
        {"A4 landscape", 4318, 2970, 2970, 2100, {32, 102, 168, 198}},
        {"no limits", 0, 4318, 2100, 2970, {0, 0, 0, 0}},
    };
    for (const Layout& l : layouts) {
        const RECT r = WatermarkPageRect(200, 300, l.maxWidth, l.maxLength, l.width, l.length);
        // Comparing the four edges as vectors makes a failure print them together.
        EXPECT_EQ(std::vector<long>({r.left, r.top, r.right, r.bottom}),
                  std::vector<long>(
                      {l.expected.left, l.expected.top, l.expected.right, l.expected.bottom}))
            << l.name;
    }
    // Level and upright text: about 1.2 times its height across (each half rounded on its
    // own); at 45 degrees about its height.
    const auto upright = WatermarkSquareCorners(100, 100, 80, 20, 90);
    // For a text 80 wide and 20 high, 1.2 times the height would be 24; rounding the halves
    // separately gives 22 here, while the level case below reaches 24. Along the text it is
    // 80*1.1=88 both times.
    EXPECT_EQ(std::abs(upright[0].x - upright[3].x), 22);
    EXPECT_EQ(std::abs(upright[1].y - upright[0].y), 88);
    const auto level = WatermarkSquareCorners(100, 100, 80, 20, 0);
    EXPECT_EQ(level[0].y - level[3].y, -24);
    EXPECT_EQ(level[1].x - level[0].x, 88) << "1.1 times the width along the text";
    const auto turned = WatermarkSquareCorners(100, 100, 80, 20, 45);
    // On a slant the distance between the two corners has to be measured along both axes.
    const double across =
        std::hypot(double(turned[0].x - turned[3].x), double(turned[0].y - turned[3].y));
    EXPECT_NEAR(across, 20, 2);
    // The fifth point repeats the first, which closes the outline.
    EXPECT_EQ(turned[4].x, turned[0].x);
}

// The preview puts the text where the record says, in its colour, and with the halftone test
// true leaves the border out.
TEST(WatermarkPreview, TheTextIsDrawnWhereTheRecordPlacesIt) {
    mfc::ensureMfc();
    DRVDEVMODEW dm{};
    dm.dm.dmOrientation = 1;
    dm.priv.dwWatermarkFlags = 2;
    WATERMARKRECORD r = namedRecord("Big", "MM");
    // Level text overrides the helper's 45 degrees, so the mean column of the coloured pixels can
    // stand for the text's horizontal centre.
    r.font.lfEscapement = r.font.lfOrientation = 0;
    r.points = 60;
    r.colour = 0x0000FF; // red
    const RECT client{0, 0, 300, 300};
    const RECT page = WatermarkPageRect(300, 300, 2970, 4318, 2100, 2970);
    // Draws the record into a bitmap and returns the mean column of the pure red pixels, or -1
    // when there are none, with their number in found. The count measures how much ink the text
    // and border give.
    const auto redCentre = [&](int x, std::uint16_t border, bool halftone, int* found) {
        r.x = x;
        r.border = border;
        std::memcpy(dm.priv.Watermark, &r, sizeof r);
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        // Made compatible with the screen and not with the new memory context, whose initial
        // bitmap is monochrome and would lead to one without colour.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 300, 300);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        DrawWatermarkPreview(dc, client, page, dm, 2100, 2970, halftone);
        long sum = 0, count = 0, outside = 0;
        for (int y = 0; y < 300; ++y)
            for (int xx = 0; xx < 300; ++xx)
                if (::GetPixel(dc, xx, y) == 0x0000FF) {
                    sum += xx;
                    ++count;
                    if (y < page.top + 5 || y > page.bottom - 5)
                        ++outside;
                }
        *found = int(count);
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
        (void)outside;
        // The guard keeps an empty drawing from dividing by zero; the ASSERT on the plain count
        // then reports it.
        return count ? int(sum / count) : -1;
    };
    int plain = 0, shifted = 0, bordered = 0, halftoned = 0;
    const int centre = redCentre(0, 0, false, &plain);
    const int right = redCentre(30, 0, false, &shifted);
    redCentre(0, 1, false, &bordered);
    redCentre(0, 1, true, &halftoned);
    ASSERT_GT(plain, 0) << "the text is drawn";
    EXPECT_NEAR(centre, 150, 6);
    // The horizontal position is a percentage of the page's width. The page is about 144 pixels
    // wide here, so 30 moves the text some 43 pixels to the right.
    EXPECT_NEAR(right - centre, (page.right - page.left) * 30 / 100, 6);
    EXPECT_GT(bordered, plain) << "the circle adds ink";
    // An exact match, since the same record with its border left out must draw the same pixels as
    // the plain one.
    EXPECT_EQ(halftoned, plain) << "no border with the halftone test true";
}

// A .POL file: the header and a metafile with one filled box.
std::vector<std::uint8_t> overlayFile(std::uint32_t version, std::int16_t paper,
                                      std::int16_t orientation) {
    // An A4 frame: 21000 by 29700 hundredths of a millimetre is 210 by 297 mm.
    const RECT a4{0, 0, 21000, 29700}; // 0.01 mm
    HDC rec = ::CreateEnhMetaFile(nullptr, nullptr, &a4, nullptr);
    ::SelectObject(rec, ::GetStockObject(BLACK_BRUSH));
    ::Rectangle(rec, 100, 100, 400, 300);
    HENHMETAFILE emf = ::CloseEnhMetaFile(rec);
    // The first call, without a buffer, returns the size needed; the second fills the buffer. The
    // metafile handle can then be deleted because the bytes are a copy.
    std::vector<std::uint8_t> bits(::GetEnhMetaFileBits(emf, 0, nullptr));
    ::GetEnhMetaFileBits(emf, UINT(bits.size()), bits.data());
    ::DeleteEnhMetaFile(emf);
    emfplay::OverlayHeader h{};
    std::memcpy(h.signature, "WKTD", 4);
    h.dwDataOffset = 288;
    h.dwVersion = version;
    h.dwOne = 1;
    h.wPaperSize = WORD(paper);
    h.wOrientation = WORD(orientation);
    // The header records the full length, so a file cut short afterwards still announces more data
    // than it holds.
    h.dwDataSize = DWORD(bits.size());
    std::vector<std::uint8_t> file(sizeof h);
    std::memcpy(file.data(), &h, sizeof h);
    file.insert(file.end(), bits.begin(), bits.end());
    return file;
}

// The user's overlay files as the dialog lists them; switching modes; a forbidden name refused;
// the chosen name handed back to the page on OK.
TEST_F(Effects, OverlayFilesListedModesAndRefusals) {
    std::vector<std::uint8_t> broken = overlayFile(2, 9, 1);
    // The header puts the metafile at 288, so just 12 bytes from that offset on are left.
    broken.resize(300); // the metafile cut short
    // Version 1, a 64-letter name and another extension keep a file out of the list, while a
    // lower-case extension does not. Broken is listed because its header is intact; its damage
    // shows only when the preview plays it.
    const std::pair<std::string, std::vector<std::uint8_t>> files[] = {
        {"Letterhead.POL", overlayFile(2, 9, 1)},
        {"form.pol", overlayFile(2, 9, 2)},
        {"Old.POL", overlayFile(1, 9, 1)},
        {std::string(64, 'L') + ".POL", overlayFile(2, 9, 1)},
        {"Notes.TXT", overlayFile(2, 9, 1)},
        {"Broken.POL", broken},
    };
    for (const auto& [name, bytes] : files)
        writeBytes(userFolder + name, bytes);
    std::vector<std::string> listed = ListOverlayFiles(userFolder);
    // Sorted so that the test does not depend on the order in which the folder is read; capitals
    // come before small letters, which puts form last.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Broken", "Letterhead", "form"}));

    // A4 landscape in a 200-pixel square: wider than high, the largest paper at 80 %.
    const RECT landscape =
        COverlay::PreviewPageRect(RECT{0, 0, 200, 240}, 2970, 4318, 2100, 2970, false);
    // The paper size is passed in portrait, 2100 by 2970, so the wider result shows that the
    // function turns the page itself. The centre must stay that of the 200 by 240 area.
    EXPECT_GT(landscape.right - landscape.left, landscape.bottom - landscape.top);
    EXPECT_EQ((landscape.left + landscape.right) / 2, 100);
    EXPECT_EQ((landscape.top + landscape.bottom) / 2, 120);
    const RECT largest =
        COverlay::PreviewPageRect(RECT{0, 0, 200, 200}, 2970, 4318, 2970, 4318, true);
    // The longest side of the largest paper takes 80% of the square: 200*0.8=160.
    EXPECT_NEAR(largest.bottom - largest.top, 160, 2) << "80 % of the square for the largest paper";

    // The starting "x" separates a name box that Make cleared from one that was never read.
    std::string nameAfterMake = "x", selectedAfterPrint, refusal;
    std::string label, printedWith, reopenedOn;
    std::vector<bool> played, inked;
    DWORD printFlags = 0, uncheckedFlags = 99;
    bool reopenedInPrint = false, overlayEnabledWithoutCapability = false;
    show([&](HWND sheet, HWND) {
        HWND page = effectsPage(sheet);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(::IsWindowEnabled(::GetDlgItem(page, 966))) << "the model offers overlays";
        whenShown("Overlay", [&](HWND d) {
            EXPECT_EQ(::SendMessage(::GetDlgItem(d, 412), BM_GETCHECK, 0, 0), BST_CHECKED)
                << "Print with Overlay File at first";
            // Switching to Make and back is what clears the name and then selects the first file
            // again; both results are read right after their click.
            click(d, 413);
            nameAfterMake = windowText(::GetDlgItem(d, 418));
            click(d, 412);
            HWND list = ::GetDlgItem(d, 415);
            const int at = int(::SendMessage(list, LB_GETCURSEL, 0, 0));
            char line[128] = {};
            // With nothing selected the list answers -1, and the line then stays empty for the
            // check below.
            if (at >= 0)
                ::SendMessage(list, LB_GETTEXT, WPARAM(at), LPARAM(line));
            selectedAfterPrint = line;
            // Each file's preview: the metafile played, or the placeholder for the cut one.
            auto* dialog = dynamic_cast<COverlay*>(CWnd::FromHandlePermanent(d));
            ASSERT_NE(dialog, nullptr);
            // Letterhead comes last on purpose: it is the selection left when OK is clicked, and
            // so the name expected on the page.
            for (const char* name : {"Broken", "Letterhead"}) {
                const int item =
                    int(::SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name)));
                ::SendMessage(list, LB_SETCURSEL, WPARAM(item), 0);
                ::SendMessage(d, WM_COMMAND, MAKEWPARAM(415, LBN_SELCHANGE), LPARAM(list));
                HDC screen = ::GetDC(nullptr);
                HDC dc = ::CreateCompatibleDC(screen);
                HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 200);
                HGDIOBJ old = ::SelectObject(dc, bitmap);
                // The result tells whether the metafile was played; the cut file draws the
                // placeholder and gives false.
                played.push_back(dialog->DrawPreview(dc, RECT{0, 0, 200, 200}));
                // The box is in the page's upper left quarter, away from its border.
                int ink = 0;
                // Counts pure black pixels in the region where the box must fall. Checking it
                // beside the result catches a metafile that reports success but draws nothing.
                for (int y = 30; y < 100; ++y)
                    for (int x = 50; x < 100; ++x)
                        ink += ::GetPixel(dc, x, y) == 0 ? 1 : 0;
                inked.push_back(ink > 0);
                ::SelectObject(dc, old);
                ::DeleteObject(bitmap);
                ::DeleteDC(dc);
                ::ReleaseDC(nullptr, screen);
            }
            writePicture(mfc::widgetOf(d), "driver-overlay.png");
            click(d, IDOK);
        });
        click(page, 966);
        UISESSION* s = static_cast<CPropPage*>(CWnd::FromHandlePermanent(page))->Session();
        // Read from the session of the shown sheet, since the fixture's own session never sees the
        // page's changes.
        printedWith = s->working.priv.szOverlayName;
        printFlags = s->working.priv.dwOverlayFlags;
        // Unchecked, then checked again: the dialog opens in Print mode on the same file.
        click(page, 966);
        // Unchecking opens no dialog and clears the two mode bits, yet the file name survives, as
        // reopening the dialog shows.
        uncheckedFlags = s->working.priv.dwOverlayFlags;
        whenShown("Overlay", [&](HWND d) {
            reopenedInPrint = ::SendMessage(::GetDlgItem(d, 412), BM_GETCHECK, 0, 0) == BST_CHECKED;
            HWND list = ::GetDlgItem(d, 415);
            char line[128] = {};
            ::SendMessage(list, LB_GETTEXT, WPARAM(::SendMessage(list, LB_GETCURSEL, 0, 0)),
                          LPARAM(line));
            reopenedOn = line;
            click(d, 413);
            ::SetWindowText(::GetDlgItem(d, 418), "a:b");
            // Counting first ensures that the refusal text comes from this click and not from an
            // older message. The dialog stays open after the refusal, so a valid name can be typed
            // and accepted.
            const std::size_t before = messages.size();
            click(d, IDOK);
            if (messages.size() > before)
                refusal = messages.back().text;
            ::SetWindowText(::GetDlgItem(d, 418), "Invoice");
            click(d, IDOK);
        });
        // This click runs the callback registered above and returns once Invoice has been
        // accepted.
        click(page, 966);
        label = windowText(::GetDlgItem(page, 967));
        // A model without overlays: the group is off whatever the flags hold.
        s->working.priv.dwCaps2 &= ~(1u << 18);
        // The controls are set again by hand because the capability was changed directly in the
        // settings, behind the page's back.
        static_cast<CStationary*>(CWnd::FromHandlePermanent(page))->UpdateControls();
        // The results are joined with or, so one enabled control among the four is enough to fail
        // the check.
        for (int id : {965, 966, 967, 968})
            overlayEnabledWithoutCapability |= ::IsWindowEnabled(::GetDlgItem(page, id)) != 0;
        // The bit is put back before OK, so the sheet closes with the capability it was opened
        // with.
        s->working.priv.dwCaps2 |= 1u << 18;
        click(sheet, IDOK);
    });
    EXPECT_EQ(printedWith, "Letterhead");
    // The low two bits hold the mode: 2 prints with a file, 1 makes one and 0 is off.
    EXPECT_EQ(printFlags & 3, 2u);
    EXPECT_EQ(uncheckedFlags & 3, 0u);
    EXPECT_TRUE(reopenedInPrint);
    EXPECT_EQ(reopenedOn, "Letterhead");
    EXPECT_FALSE(overlayEnabledWithoutCapability);
    EXPECT_EQ(played, (std::vector<bool>{false, true})) << "the cut file, then Letterhead";
    EXPECT_EQ(inked, (std::vector<bool>{false, true})) << "the overlay's box is drawn";
    EXPECT_EQ(nameAfterMake, "") << "Make clears the names";
    EXPECT_FALSE(selectedAfterPrint.empty()) << "Print selects the first file";
    EXPECT_NE(refusal.find("The following characters cannot be used"), std::string::npos)
        << refusal;
    EXPECT_EQ(destination.priv.dwOverlayFlags & 3, 1u) << "make an overlay file";
    // The file to make is kept in szOverlayFile, apart from szOverlayName, which held the file to
    // print with.
    EXPECT_STREQ(destination.priv.szOverlayFile, "Invoice");
    EXPECT_EQ(label, "Invoice");
}

} // namespace
} // namespace orvia::panel
