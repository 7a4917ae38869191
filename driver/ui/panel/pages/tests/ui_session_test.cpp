// The property sheet's session on the delivered model mf4250: where its working devmode starts,
// the paper it falls back to, references, and the missing-file message.
#include "driver/ui/panel/pages/ui_session.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/tests/installed_driver.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "platform/mfc/msgbox.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace orvia::panel {
namespace {

// Stands for the caller's sheet function. Creating a session stores the pointer without calling
// it, and a non-null one makes the session not standalone.
LONG_PTR noSheet(HANDLE, UINT, LPARAM, LPARAM) {
    return 1;
}

// Adds a stored printer devmode to the installed driver and builds the request a spooler caller
// would pass. The request points to members of the fixture (header, destination, names), so these
// stay valid for as long as the test's session may look at them.
class Session : public test::InstalledDriver {
protected:
    void SetUp() override {
        InstalledDriver::SetUp();
        if (HasFatalFailure())
            return;
        // The printer's stored devmode, as the spooler keeps one after the first settings.
        auto spec = LoadDriverDataFile(printer);
        DRVDEVMODEW stored{};
        ASSERT_TRUE(BuildDefaultDevmode(printer, spec.data(), &stored));
        ASSERT_TRUE(SetPrinterDevmode(printer, &stored));
    }
    // The header is one shared member, so a second call rewrites what an earlier request points
    // to.
    PROPPAGEREQUEST request(const DEVMODEW* input, DWORD kind = PROPPAGE_DOCUMENT) {
        header.cbSize = sizeof header;
        header.hPrinter = printer;
        // CreateUiSession copies this as the output size for the document kind and ignores it for
        // the device kind.
        header.cbOut = 1280;
        PROPPAGEREQUEST r{};
        r.size = sizeof r;
        r.input = input;
        r.working = &destination.dm;
        r.printerName = name;
        r.portText = port;
        r.comPropSheet = noSheet;
        r.header = &header;
        r.kind = kind;
        r.four = 4;
        r.one = 1;
        return r;
    }
    DOCUMENTPROPERTYHEADER header{};
    DRVDEVMODEW destination{};
    const WCHAR name[7] = {'O', 'f', 'f', 'i', 'c', 'e', 0};
    const WCHAR port[6] = {'F', 'I', 'L', 'E', ':', 0};
};

TEST_F(Session, WithoutASourceTheSheetStartsFromThePrintersDevmode) {
    DRVDEVMODEW stored{};
    ASSERT_TRUE(GetPrinterDevmode(printer, &stored));
    // A copy count that differs from the one stored in SetUp tells the printer's devmode apart
    // from the driver's defaults.
    stored.dm.dmCopies = 4;
    stored.dm.dmFields |= DM_COPIES;
    ASSERT_TRUE(SetPrinterDevmode(printer, &stored));
    const PROPPAGEREQUEST r = request(nullptr);
    UISESSION* s = CreateUiSession(&r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->working.dm.dmCopies, 4);
    EXPECT_EQ(s->outputSize, 1280u);
    EXPECT_EQ(s->printer, printer);
    EXPECT_EQ(s->portName, "FILE:");
    EXPECT_EQ(s->standalone, 0u);
    EXPECT_NE(s->list, nullptr);
    EXPECT_NE(s->valueLists[0], nullptr) << "the paper list is ready for the pages";
    EXPECT_TRUE(s->tracker->Loaded());
    EXPECT_EQ(s->defaults.priv.dwSignature, DRVPRIVATE_SIGNATURE);
    ReleaseUiSession(s);
}

TEST_F(Session, APaperTheModelDoesNotAllowStartsAsTheDefaultPaper) {
    DRVDEVMODEW source{};
    ASSERT_TRUE(GetPrinterDevmode(printer, &source));
    // The source's reach is dmSize plus dmDriverExtra, so both are set to cover the public and the
    // private part.
    source.dm.dmSize = sizeof(DEVMODEW);
    source.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    source.dm.dmPaperSize = 600; // a user paper nobody defined
    source.dm.dmFields |= DM_PAPERSIZE;
    const PROPPAGEREQUEST r = request(&source.dm);
    UISESSION* s = CreateUiSession(&r);
    ASSERT_NE(s, nullptr);
    // Uses the same units bit as the session does, so both arrive at the same default paper.
    const auto paper = GetDefaultPaperSize(&s->binding, (source.priv.wUnits & 2) != 0);
    std::uint16_t w = 0, l = 0;
    ASSERT_TRUE(GetPaperSizeDimensions(&s->binding, paper, &w, &l));
    EXPECT_EQ(s->working.dm.dmPaperSize, short(paper));
    EXPECT_EQ(s->working.dm.dmPaperWidth, short(w));
    EXPECT_EQ(s->working.dm.dmPaperLength, short(l));
    ReleaseUiSession(s);
}

TEST_F(Session, AShortSourceIsReadNoFurtherThanItReaches) {
    // Only the public part of another driver's devmode, in a block of exactly that size.
    auto* raw = static_cast<DEVMODEW*>(std::calloc(1, sizeof(DEVMODEW)));
    raw->dmSize = sizeof(DEVMODEW);
    // With no private part announced, the session must take its own from the driver's defaults
    // while it keeps the caller's copies and orientation.
    raw->dmDriverExtra = 0;
    raw->dmCopies = 2;
    raw->dmOrientation = DMORIENT_LANDSCAPE;
    raw->dmFields = DM_COPIES | DM_ORIENTATION;
    const PROPPAGEREQUEST r = request(raw);
    UISESSION* s = CreateUiSession(&r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->working.priv.dwSignature, DRVPRIVATE_SIGNATURE);
    EXPECT_EQ(s->working.dm.dmCopies, 2) << "the caller's settings are taken";
    EXPECT_EQ(s->working.dm.dmOrientation, DMORIENT_LANDSCAPE);
    ReleaseUiSession(s);
    // Freed after the session, which keeps the source pointer it was given.
    std::free(raw);
}

TEST_F(Session, TheLastReferenceFreesIt) {
    PROPPAGEREQUEST r = request(nullptr, PROPPAGE_DEVICE);
    r.comPropSheet = nullptr;
    UISESSION* s = CreateUiSession(&r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->standalone, 1u);
    EXPECT_EQ(s->outputSize, 0u) << "a device header has no output size";
    AddSessionRef(s);
    // The count starts at 0: two added references make 2, the first release leaves 1, and the
    // second reaches 0 and deletes the session. The other tests add none, so their single release
    // deletes at once.
    AddSessionRef(s);
    ReleaseUiSession(s);
    EXPECT_EQ(s->references, 1);
    ReleaseUiSession(s); // freed here; the sanitizer reports a leak or a second free
}

TEST(MissingFile, TheMessageIsSystemModalWithoutAnOwner) {
    std::vector<mfc::MessageBoxRequest> shown;
    mfc::setMessageBoxHook([&](const mfc::MessageBoxRequest& r) {
        shown.push_back(r);
        return IDOK;
    });
    ReportMissingFile(nullptr, "tintlab64.dll", nullptr);
    // The handle 1 is no real window. It just has to be non-null, since the hook answers in place
    // of a real box.
    ReportMissingFile(reinterpret_cast<HWND>(1), "urlhop64.dll", nullptr);
    mfc::setMessageBoxHook(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_NE(shown[0].text.find("Cannot find the necessary files."), std::string::npos);
    EXPECT_TRUE(shown[0].type & MB_SYSTEMMODAL);
    EXPECT_TRUE(shown[0].type & MB_ICONERROR);
    EXPECT_FALSE(shown[1].type & MB_SYSTEMMODAL);
}

} // namespace
} // namespace orvia::panel
