// Devmode conversion, the driver-file check and the document events.
#include "driver/drventry64/tests/entry_fixture.h"

#include "driver/include/drvdevmode.h"
#include "platform/base/errors.h"
#include "platform/spool/model.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace orvia::drventry::test {
namespace {

class Convert : public EntryFixture {
protected:
    // `needed` works both ways: the size of the caller's buffer goes in, and the size the call
    // leaves there comes out.
    BOOL convert(DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode) {
        return entryPoint<PFN_DrvConvertDevMode>("DrvConvertDevMode")(u"Office", in, out, needed,
                                                                      mode);
    }
};

// Builds a source devmode in the driver's full shape, 220 public and 1060 private bytes, 1280 in
// all. Landscape and three copies are set so that a test can tell values carried over from values
// made up by the conversion.
DRVDEVMODEW driverDevmode() {
    DRVDEVMODEW dm{};
    dm.dm.dmSpecVersion = 0x401;
    dm.dm.dmDriverVersion = 0x500;
    dm.dm.dmSize = 220;
    dm.dm.dmDriverExtra = 1060;
    dm.dm.dmFields = DM_ORIENTATION | DM_COPIES;
    dm.dm.dmOrientation = 2;
    dm.dm.dmCopies = 3;
    dm.priv.dwSignature = DRVPRIVATE_SIGNATURE;
    return dm;
}

TEST_F(Convert, SizesAndModesAnswerAsTheTableSays) {
    DRVDEVMODEW in = driverDevmode();
    // `given` is the buffer size passed in and `needed` the value expected there afterwards.
    // `error` counts only for rows that answer FALSE.
    struct Row {
        DWORD mode;
        LONG given;
        bool withOut;
        BOOL answer;
        DWORD error;
        LONG needed;
    };
    // The 3.51 shape takes 188 + 112 = 300 bytes and the current one 220 + 1060 = 1280.
    // CDM_CONVERT351 and CDM_DRIVER_DEFAULT report the size they need when the buffer is short,
    // while CDM_CONVERT refuses the parameter and leaves 1279 as it was. Mode 3 is refused even
    // with room enough.
    const Row rows[] = {
        {CDM_CONVERT351, 299, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 300},
        {CDM_CONVERT351, 300, false, FALSE, ERROR_INSUFFICIENT_BUFFER, 300},
        {CDM_CONVERT351, 300, true, TRUE, 0, 300},
        {CDM_DRIVER_DEFAULT, 1279, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 1280},
        {CDM_CONVERT, 1279, true, FALSE, ERROR_INVALID_PARAMETER, 1279},
        {CDM_CONVERT, 1280, true, TRUE, 0, 1280},
        {3, 1280, true, FALSE, ERROR_INVALID_PARAMETER, 1280},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.mode << " " << r.given);
        // The target is built afresh for each row, because a successful conversion writes into it.
        // Its size fields describe the shape wanted, 220 + 1060.
        DRVDEVMODEW out{};
        out.dm.dmSize = 220;
        out.dm.dmSpecVersion = 0x401;
        out.dm.dmDriverExtra = 1060;
        LONG needed = r.given;
        // Cleared so that an error left by the row before cannot satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(convert(&in.dm, r.withOut ? &out.dm : nullptr, &needed, r.mode), r.answer);
        EXPECT_EQ(needed, r.needed);
        if (!r.answer) {
            EXPECT_EQ(GetLastError(), r.error);
        }
    }
    // Without a place for the size the call is refused, even though the source is valid.
    EXPECT_FALSE(convert(&in.dm, nullptr, nullptr, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Convert, The351ShapeKeepsThePublicFieldsAndTheFirstPrivateBytes) {
    DRVDEVMODEW in = driverDevmode();
    // The filler makes a field the conversion skipped show up as 0xEE bytes instead of a plausible
    // zero.
    std::vector<BYTE> out(300, 0xEE);
    LONG needed = 300;
    ASSERT_TRUE(convert(&in.dm, reinterpret_cast<DEVMODEW*>(out.data()), &needed, CDM_CONVERT351));
    const auto* o = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(o->dmSpecVersion, 0x320);
    EXPECT_EQ(o->dmSize, 188);
    EXPECT_EQ(o->dmDriverVersion, 0x350);
    EXPECT_EQ(o->dmDriverExtra, 112);
    EXPECT_EQ(o->dmCopies, 3);
    // The private part follows the 188 public bytes directly, and its first four bytes are the
    // signature.
    DWORD signature;
    std::memcpy(&signature, out.data() + 188, 4);
    EXPECT_EQ(signature, DRVPRIVATE_SIGNATURE);
}

TEST_F(Convert, AnUnknownSourceShapeIsRefused) {
    DRVDEVMODEW in{};
    in.dm.dmSize = 100; // no known size and no spec version
    DRVDEVMODEW out = driverDevmode();
    LONG needed = 1280;
    EXPECT_FALSE(convert(&in.dm, &out.dm, &needed, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Convert, DriverDefaultsNeedTheDriverFiles) {
    DRVDEVMODEW out{};
    LONG needed = 1280;
    // The null source is allowed in this mode, as the devmode is built from defaults. What fails
    // here is the file check, which also shows the message.
    EXPECT_FALSE(convert(nullptr, &out.dm, &needed, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text,
              "Cannot find the necessary files.\r\nInstall the printer driver again.");
    EXPECT_EQ(boxes[0].type, MB_ICONHAND | MB_SERVICE_NOTIFICATION);

    // These two files are enough for defaults; starting a document asks for more, as the
    // DocumentEvents tests show.
    placeDriverFiles({"librendercore64.so", "libdrvres64.so"});
    boxes.clear();
    EXPECT_TRUE(convert(nullptr, &out.dm, &needed, CDM_DRIVER_DEFAULT));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(needed, 1280);
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_EQ(out.dm.dmDriverExtra, 1060);
    EXPECT_EQ(out.dm.dmDriverVersion, 0x500);
    EXPECT_EQ(out.dm.dmPrintQuality, 600);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.dm.dmDeviceName)),
              u"Orvia MF4250");
    // The test UI module stamps its defaults only in mode 1, so this also shows where the 600 dpi
    // came from.
    EXPECT_EQ(ui->lastReviseMode, 1u);
}

// The UI module stamps paper id 9 into each set of defaults. A wanted size of 9 therefore means
// the id was left alone, while 4 and 5 can only come from a matched form. For example, 2109 x 2961
// is 0.9 mm off A4 both ways and snaps to 2100 x 2970, but a width of 2111 is 1.1 mm off and stays
// as given.
TEST_F(Convert, DefaultsTakeTheFormTheirSizeOrNameSelects) {
    placeDriverFiles({"librendercore64.so", "libdrvres64.so"});
    struct Row {
        DWORD fields;
        short width, length;
        const char16_t* formName;
        short wantSize, wantWidth, wantLength;
        const char16_t* wantForm;
    };
    const DWORD size = DM_PAPERWIDTH | DM_PAPERLENGTH;
    const Row rows[] = {
        {size, 2100, 2970, u"", 4, 2100, 2970, u"A4"},              // 210.0 x 297.0 mm
        {size, 2109, 2961, u"", 4, 2100, 2970, u"A4"},              // within 1 mm
        {size, 2111, 2970, u"", 9, 2111, 2970, u""},                // no form that near
        {size | DM_PAPERSIZE, 2100, 2970, u"", 9, 2100, 2970, u""}, // the paper id decides
        {DM_FORMNAME, 0, 0, u"a5", 5, 1480, 2100, u"A5"},
        {DM_FORMNAME, 0, 0, u"No Such Form", 9, 0, 0, u"No Such Form"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.width << "x" << r.length);
        ui->fillFields = r.fields;
        ui->paperWidth = r.width;
        ui->paperLength = r.length;
        std::memset(ui->formName, 0, sizeof ui->formName);
        // copy() writes no terminator. The memset before it supplies one, and the limit of 31
        // keeps the last of the 32 characters zero.
        std::u16string(r.formName).copy(ui->formName, 31);
        DRVDEVMODEW out{};
        LONG needed = 1280;
        ASSERT_TRUE(convert(nullptr, &out.dm, &needed, CDM_DRIVER_DEFAULT));
        EXPECT_EQ(out.dm.dmPaperSize, r.wantSize);
        EXPECT_EQ(out.dm.dmPaperWidth, r.wantWidth);
        EXPECT_EQ(out.dm.dmPaperLength, r.wantLength);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.dm.dmFormName)), r.wantForm);
        // The form name flag is expected where the defaults already had it, and also where the
        // paper size alone led to A4, since the driver then fills in the name itself.
        EXPECT_EQ((out.dm.dmFields & DM_FORMNAME) != 0,
                  (r.fields & DM_FORMNAME) || std::u16string(r.wantForm) == u"A4");
    }
}

using PFN_DrvPrinterEvent = BOOL (*)(LPCWSTR, int, DWORD, LPARAM);
using PFN_DrvUpgradePrinter = BOOL (*)(DWORD, LPBYTE);

TEST_F(Convert, PrinterEventsAndUpgradeMarkTheUserModeDriver) {
    // Reads the mark as a string of exactly the returned byte count, so a terminator counted in
    // the stored value would make the comparison fail. A value that cannot be read gives an empty
    // string.
    auto readMark = [this]() {
        char value[64] = {};
        DWORD type = 0, needed = 0;
        if (GetPrinterData(printer, const_cast<LPSTR>("SPLUserModePrinterDriver"), &type,
                           reinterpret_cast<LPBYTE>(value), sizeof value - 1, &needed) != 0)
            return std::string();
        return std::string(value, needed);
    };
    auto upgrade = entryPoint<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
    DRIVER_UPGRADE_INFO_1 info{const_cast<LPWSTR>(u"Office"), nullptr};
    // Three refusals come first: a wrong level, no data and an unknown printer. The empty mark
    // after them shows that none of them wrote to the real printer.
    EXPECT_FALSE(upgrade(2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(upgrade(1, nullptr));
    DRIVER_UPGRADE_INFO_1 nobody{const_cast<LPWSTR>(u"Nobody"), nullptr};
    EXPECT_FALSE(upgrade(1, reinterpret_cast<LPBYTE>(&nobody)));
    EXPECT_EQ(readMark(), "");
    EXPECT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(readMark(), "drventrynt.DLL");

    // The printer is in the directory: its entry can be brought up to date.
    {
        HANDLE admin = nullptr;
        PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinter(const_cast<LPSTR>("Office"), &admin, &all));
        PRINTER_INFO_7A publish{nullptr, DSPRINT_PUBLISH};
        EXPECT_TRUE(SetPrinter(admin, 7, reinterpret_cast<LPBYTE>(&publish), 0));
        ClosePrinter(admin);
    }
    auto event = entryPoint<PFN_DrvPrinterEvent>("DrvPrinterEvent");
    for (int code : {PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_CACHE_REFRESH, PRINTER_EVENT_DELETE}) {
        SCOPED_TRACE(code);
        const int before = ui->printerEvents;
        // Both counts are taken before the call, so each event is judged by its own change and not
        // by what earlier events added.
        const DWORD updates = orvia::spool::loadPrinter("Office")->publicationUpdates;
        EXPECT_TRUE(event(u"Office", code, 0, 0)); // the UI module's FALSE is not the answer
        EXPECT_EQ(ui->printerEvents, before + 1);
        EXPECT_EQ(ui->lastPrinterEvent, code);
        // Only a new printer asks for its directory entry to be updated.
        EXPECT_EQ(orvia::spool::loadPrinter("Office")->publicationUpdates,
                  updates + (code == PRINTER_EVENT_INITIALIZE ? 1 : 0));
    }
    // A printer that does not exist does not make the event fail.
    EXPECT_TRUE(event(u"Nobody", PRINTER_EVENT_INITIALIZE, 0, 0));
}

// Sends document events without a DC, so these tests look at the answers, the messages and what
// the UI module receives, not at escapes.
class DocumentEvents : public EntryFixture {
protected:
    int event(int code, void* in = nullptr) {
        return entryPoint<PFN_DrvDocumentEvent>("DrvDocumentEvent")(printer, nullptr, code, 0, in,
                                                                    0, nullptr);
    }
};

TEST_F(DocumentEvents, AnswersFollowTheEventTable) {
    DOCINFOW doc{sizeof doc, u"Letter", u"out.prn", nullptr, 0};
    // Without the rendering driver and the player the document cannot start.
    EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPRE), DOCUMENTEVENT_FAILURE);
    // The file check runs for both events, each with its own message, and nothing is passed on to
    // the UI module when it fails.
    EXPECT_EQ(event(DOCUMENTEVENT_STARTDOC, &doc), DOCUMENTEVENT_FAILURE);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(ui->documentEvents, 0);

    placeDriverFiles({"librendercore64.so", "libdrvres64.so", "libemfplay64.so", "emfplay64",
                      "libportquery.so"});
    // `forwarded` is how many calls the UI module receives for the event. That module answers 7 to
    // each one, so 7 marks an answer handed through and 1 an answer drventry64 gives itself.
    struct Row {
        int code;
        int answer;
        int forwarded;
    };
    const Row rows[] = {
        {DOCUMENTEVENT_CREATEDCPRE, 7, 1}, {DOCUMENTEVENT_STARTDOC, 1, 0},
        {DOCUMENTEVENT_ENDDOC, 1, 0},      {DOCUMENTEVENT_ABORTDOC, 1, 0},
        {DOCUMENTEVENT_ENDDOCPOST, 1, 0},  {DOCUMENTEVENT_CREATEDCPOST, 7, 1},
        {DOCUMENTEVENT_STARTPAGE, 7, 1},   {DOCUMENTEVENT_DELETEDC, 7, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        const int before = ui->documentEvents;
        EXPECT_EQ(event(r.code, &doc), r.answer);
        EXPECT_EQ(ui->documentEvents - before, r.forwarded);
    }
    // These are still the two messages from the failures above; no row added one.
    EXPECT_EQ(boxes.size(), 2u);
}

// Each file the check asks for, missing alone: the document cannot start and the user is told
// to install the driver again; with all of them the document starts without a message.
TEST_F(DocumentEvents, EachMissingDriverFileStopsTheDocumentWithTheFileCheckMessage) {
    // The port-query module is a file the model's module table asks for (types 27 and 28).
    const std::vector<std::string> standIns{"librendercore64.so", "libdrvres64.so",
                                            "libemfplay64.so", "libportquery.so"};
    // Two of these six names are not in `standIns`: they have to be in the folder already, or the
    // rename below would throw.
    const char* const missing[] = {"librendercore64.so", "libdrvres64.so",   "libemfplay64.so",
                                   "libdevmodefix.so",   "libdrvpanel64.so", "libportquery.so"};
    for (const char* name : missing) {
        SCOPED_TRACE(name);
        placeDriverFiles(standIns);
        const fs::path file = folder / name, aside = folder / "aside";
        // The file is moved aside, not deleted, so it can be put back at the end of the round and
        // only one file is missing at a time.
        fs::rename(file, aside);
        boxes.clear();
        EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPRE), DOCUMENTEVENT_FAILURE);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_EQ(boxes[0].text,
                  "Cannot find the necessary files.\r\nInstall the printer driver again.");
        EXPECT_EQ(boxes[0].type, MB_ICONHAND | MB_SERVICE_NOTIFICATION);
        // The count is never reset in the loop, so it also proves that no earlier round reached
        // the UI module.
        EXPECT_EQ(ui->documentEvents, 0);
        fs::rename(aside, file);
    }
    boxes.clear();
    // With each file back in place the same event is forwarded, and the answer is the UI module's
    // own.
    EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPRE), 7);
    EXPECT_TRUE(boxes.empty());
}

// With the UI module gone, STARTPAGE answers 0 and not DOCUMENTEVENT_FAILURE, which is what
// CREATEDCPRE answers when the same file is missing.
TEST_F(DocumentEvents, ForwardedEventsAnswerZeroWithoutTheUiModule) {
    fs::remove(folder / "libdrvpanel64.so");
    EXPECT_EQ(event(DOCUMENTEVENT_STARTPAGE), 0);
}

} // namespace
} // namespace orvia::drventry::test
