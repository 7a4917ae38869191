// The property sheets through their reasons: the request MFCPropPage is handed, the sheet's
// header, the result copied out on OK, the context's end, and the refusals.
#include "driver/drventry64/tests/entry_fixture.h"

#include "driver/include/drvdevmode.h"
#include "platform/mfc/resources.h"

#include <cstring>
#include <string>

namespace orvia::drventry::test {
namespace {

using PFN_Sheets = LONG (*)(PROPSHEETUI_INFO*, LPARAM);

// Calls both property sheet exports as the sheet's host would, one reason at a time. The
// PROPSHEETUI_INFO from the first call has to be reused for the later ones, because its UserData
// carries the context between them.
class Sheets : public EntryFixture {
protected:
    LONG document(PROPSHEETUI_INFO* info, LPARAM param) {
        return entryPoint<PFN_Sheets>("DrvDocumentPropertySheets")(info, param);
    }
    LONG device(PROPSHEETUI_INFO* info, LPARAM param) {
        return entryPoint<PFN_Sheets>("DrvDevicePropertySheets")(info, param);
    }
    // Reads one field from the saved bytes of the last request. The copy works at any offset
    // without alignment, but a pointer read this way is only as good as what it points to.
    template <class T> T requestAt(std::size_t offset) const {
        T v;
        std::memcpy(&v, ui->propPageRequest + offset, sizeof v);
        return v;
    }
    // UserData starts at zero, and the driver fills it when INIT succeeds.
    PROPSHEETUI_INFO sheet(void* header, WORD reason) {
        PROPSHEETUI_INFO i{};
        i.cbSize = sizeof i;
        i.Reason = reason;
        i.lParamInit = reinterpret_cast<LPARAM>(header);
        return i;
    }
    // Kept as a member because the headers hold a pointer to its characters.
    std::u16string printerName{u"Office"};
};

TEST_F(Sheets, DocumentSheetFromInitToDestroy) {
    placeDriverFiles({"librendercore64.so", "libdrvres64.so", "libemfplay64.so", "emfplay64",
                      "libportquery.so"});
    ui->propPageAnswer = TRUE;
    DRVDEVMODEW out{};
    // No input devmode is given, only an output buffer and DM_COPY.
    DOCUMENTPROPERTYHEADER h{sizeof h, 0,       printer,    printerName.data(),
                             nullptr,  &out.dm, sizeof out, DM_COPY};
    PROPSHEETUI_INFO info = sheet(&h, PROPSHEETUI_REASON_INIT);
    ASSERT_EQ(document(&info, 0), 1);
    // The context made by INIT; the reasons that follow find their state through it.
    EXPECT_NE(info.UserData, 0u);
    EXPECT_EQ(ui->propPageCalls, 1);
    // The request starts with its own size, 112, the length the test module saves.
    EXPECT_EQ(requestAt<DWORD>(0), 112u);
    EXPECT_NE(requestAt<void*>(16), nullptr); // drventry64's own module
    EXPECT_EQ(std::u16string(requestAt<const char16_t*>(40)), u"Office");
    EXPECT_EQ(std::u16string(requestAt<const char16_t*>(48)), u"FILE:");
    // The request points to the caller's own header, not to a copy, and repeats the header's mode
    // at 96.
    EXPECT_EQ(requestAt<const void*>(88), &h);
    EXPECT_EQ(requestAt<DWORD>(96), DM_COPY);
    EXPECT_EQ(requestAt<DWORD>(100), 1u);
    EXPECT_EQ(requestAt<WORD>(104), 4);
    EXPECT_EQ(requestAt<WORD>(106), 1);

    PROPSHEETUI_INFO_HEADER title{};
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    ASSERT_EQ(document(&info, reinterpret_cast<LPARAM>(&title)), 1);
    EXPECT_EQ(title.Flags, 6);
    EXPECT_EQ(title.IconID, 64062u);
    EXPECT_EQ(std::u16string(title.pTitle), u"Office");

    // The user's OK copies the working devmode out, whole, as no input was given.
    SETRESULT_INFO result{sizeof result, 0, nullptr, 1};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    ASSERT_EQ(document(&info, reinterpret_cast<LPARAM>(&result)), 1);
    // The 1 the user's choice put into SETRESULT_INFO comes back as the sheet's result.
    EXPECT_EQ(info.Result, 1u);
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_EQ(out.dm.dmDriverExtra, DRVPRIVATE_SIZE);
    EXPECT_EQ(out.priv.dwSignature, DRVPRIVATE_SIGNATURE);

    info.Reason = PROPSHEETUI_REASON_DESTROY;
    ASSERT_EQ(document(&info, 0), 1);
    // Cleared so that a later call cannot reach the ended context. The same header query that
    // worked above now answers -1.
    EXPECT_EQ(info.UserData, 0u);
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    EXPECT_EQ(document(&info, reinterpret_cast<LPARAM>(&title)), -1);
    EXPECT_TRUE(boxes.empty());
}

// An application that hands in only the public part gets the driver's whole devmode back from
// OK: the settings chosen on the pages live in the private part.
TEST_F(Sheets, APublicOnlyInputComesBackWithThePrivateSettingsChosen) {
    placeDriverFiles({"librendercore64.so", "libdrvres64.so", "libemfplay64.so", "emfplay64",
                      "libportquery.so"});
    ui->propPageAnswer = TRUE;
    // dmDriverExtra stays 0, so the input has no private part at all.
    DEVMODEW in{};
    in.dmSpecVersion = 0x401;
    in.dmSize = sizeof in;
    in.dmFields = DM_ORIENTATION;
    in.dmOrientation = DMORIENT_LANDSCAPE;
    DRVDEVMODEW out{};
    DOCUMENTPROPERTYHEADER h{sizeof h, 0,       printer,    printerName.data(),
                             &in,      &out.dm, sizeof out, DM_IN_BUFFER | DM_COPY};
    PROPSHEETUI_INFO info = sheet(&h, PROPSHEETUI_REASON_INIT);
    ASSERT_EQ(document(&info, 0), 1);
    // What the pages write into the working devmode when the user chooses toner save.
    auto* working = requestAt<DRVDEVMODEW*>(32);
    ASSERT_NE(working, nullptr);
    // Takes the place of the pages, writing through the pointer the request gave them. It must
    // happen after INIT, which makes the working devmode, and before SET_RESULT, which copies it
    // out.
    working->priv.wTonerSave = 1;
    SETRESULT_INFO result{sizeof result, 0, nullptr, 1};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    ASSERT_EQ(document(&info, reinterpret_cast<LPARAM>(&result)), 1);
    // The output has the driver's full shape and not the input's, or the toner setting would have
    // no place to go.
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_EQ(out.dm.dmDriverExtra, DRVPRIVATE_SIZE);
    // Compared before DESTROY, while the sheet's context still exists.
    EXPECT_EQ(out.dm.dmDriverVersion, working->dm.dmDriverVersion);
    EXPECT_EQ(out.priv.dwSignature, DRVPRIVATE_SIGNATURE);
    EXPECT_EQ(out.priv.wTonerSave, 1);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    ASSERT_EQ(document(&info, 0), 1);
}

TEST_F(Sheets, RefusalsAnswerMinusOne) {
    // No output buffer is given, as these cases end before any result would be copied.
    DOCUMENTPROPERTYHEADER docHeader{sizeof docHeader, 0,       printer, printerName.data(),
                                     nullptr,          nullptr, 0,       DM_COPY};
    DEVICEPROPERTYHEADER devHeader{sizeof devHeader, 0, printer, printerName.data()};
    // `files` says whether the row places the driver files, and `boxes` how many messages it
    // should show.
    struct Case {
        const char* name;
        bool files;
        BOOL pageAnswer;
        bool deviceSheet;
        LONG answer;
        int boxes;
    };
    // The row with missing files must stay first: files placed by a later row are not removed
    // again within the test.
    const Case cases[] = {
        {"document sheet, driver files missing", false, TRUE, false, -1, 1},
        {"document sheet, the UI module refuses", true, FALSE, false, -1, 0},
        {"device sheet, no file check", false, TRUE, true, 1, 0},
        {"device sheet, the UI module refuses", false, FALSE, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.files)
            placeDriverFiles({"librendercore64.so", "libdrvres64.so", "libemfplay64.so",
                              "emfplay64", "libportquery.so"});
        // Cleared for each row, so a message from the row before is not counted.
        boxes.clear();
        ui->propPageAnswer = c.pageAnswer;
        PROPSHEETUI_INFO info = c.deviceSheet ? sheet(&devHeader, PROPSHEETUI_REASON_INIT)
                                              : sheet(&docHeader, PROPSHEETUI_REASON_INIT);
        EXPECT_EQ(c.deviceSheet ? device(&info, 0) : document(&info, 0), c.answer);
        EXPECT_EQ(int(boxes.size()), c.boxes);
        // A context exists exactly when INIT answered 1; a refused sheet leaves nothing to
        // destroy.
        EXPECT_EQ(info.UserData != 0, c.answer == 1);
        if (info.UserData) {
            info.Reason = PROPSHEETUI_REASON_DESTROY;
            // The context is ended through the same export that made it.
            EXPECT_EQ(c.deviceSheet ? device(&info, 0) : document(&info, 0), 1);
        }
    }
    // No header, an unknown reason, a stale context: -1.
    EXPECT_EQ(document(nullptr, 0), -1);
    PROPSHEETUI_INFO bad = sheet(&docHeader, 9);
    EXPECT_EQ(document(&bad, 0), -1);
    bad = sheet(&devHeader, PROPSHEETUI_REASON_SET_RESULT);
    // Readable memory that was never a context. The driver has to notice this and answer -1
    // instead of using it.
    ULONG_PTR notAContext[4] = {};
    bad.UserData = reinterpret_cast<ULONG_PTR>(notAContext);
    EXPECT_EQ(device(&bad, 0), -1);
    EXPECT_EQ(device(nullptr, 0), -1);
}

// Loads each string from drventry64 itself and compares the whole text, line breaks included, so a
// change of wording or id in the resources shows up here.
TEST_F(Sheets, TheModulesStringsForTheRenderingDriver) {
    // The rendering driver loads this module for its messages after a failed job.
    const std::pair<UINT, const char*> strings[] = {
        {100, "Error"},
        {101, "Cannot find the necessary files.\r\nInstall the printer driver again."},
        {102, "There are not enough space in system drive.\r\nIncrease the disk space on the "
              "system drive (to remove unnecessary files) and try again."},
        {103, "Failed to print a document."},
        {104, "Not enough memory. Close some application and retry printing again."}};
    for (auto [id, text] : strings) {
        // Zeroed for each string, so a failed load compares as empty and not as the text before
        // it.
        char buffer[256] = {};
        EXPECT_GT(LoadString(entry, id, buffer, sizeof buffer), 0) << id;
        EXPECT_STREQ(buffer, text);
    }
}

} // namespace
} // namespace orvia::drventry::test
