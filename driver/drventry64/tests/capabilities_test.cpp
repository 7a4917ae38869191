// Device capabilities and the job query against the tests' own UI module.
#include "driver/drventry64/tests/entry_fixture.h"

#include "driver/include/drvdevmode.h"
#include "platform/base/errors.h"

#include <cstring>
#include <fstream>
#include <string>

namespace orvia::drventry::test {
namespace {

// Calls two exports of the entry module, DrvDeviceCapabilities and DevQueryPrintEx, and compares
// their answers with what the fake UI module was told to report. A test sets fields in the shared
// control block ui, calls through caps or query, then checks the return value, the filled buffers
// and the calls the fake recorded. SetUp resets that block, so settings last for one test, but
// within a test they stay until changed and the order of the steps matters. The constant is the
// value expected where an index has no answer.
constexpr DWORD kGdiError = 0xFFFFFFFF;

class Capabilities : public EntryFixture {
protected:
    // A null out asks for the count alone. The buffer is untyped and its size is not passed, so
    // the caller must provide room for the full list in the element type of that index.
    DWORD caps(WORD index, void* out = nullptr, DEVMODEW* dm = nullptr) {
        return entryPoint<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities")(printer, u"Office",
                                                                              index, out, dm);
    }
};

TEST_F(Capabilities, IndexesWithoutAnswerAreRefusedBeforeAnyModuleIsAsked) {
    for (WORD index : {0, 14, 19, 20, 21, 23, 24, 36, 0xFFFF}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(caps(index), kGdiError);
    }
    // The return value alone could also come from a module that refused; the zero call counts show
    // that the index was turned away earlier.
    EXPECT_EQ(ui->enumCalls, 0);
    EXPECT_EQ(ui->reviseCalls, 0);
}

TEST_F(Capabilities, ListsCountWithoutOutputAndFillTheirEntries) {
    EXPECT_EQ(caps(DC_PAPERS), 3u);
    WORD papers[3]{};
    EXPECT_EQ(caps(DC_PAPERS, papers), 3u);
    EXPECT_EQ(papers[0], 9);
    EXPECT_EQ(papers[1], 1);
    EXPECT_EQ(papers[2], 256);

    // Sizes come as width and height pairs in tenths of a millimetre, so entry i starts at 2 * i.
    // A4 is 2100 by 2970, and sizes[3] is the height of the second paper, 279.4 mm.
    LONG sizes[6]{};
    EXPECT_EQ(caps(DC_PAPERSIZE, sizes), 3u);
    EXPECT_EQ(sizes[0], 2100);
    EXPECT_EQ(sizes[1], 2970);
    EXPECT_EQ(sizes[3], 2794);

    char16_t names[3][64];
    // The nonzero fill makes a missing terminator visible, since a zeroed buffer would end the
    // names by itself.
    std::memset(names, 0xAB, sizeof names);
    EXPECT_EQ(caps(DC_PAPERNAMES, names), 3u);
    EXPECT_EQ(std::u16string(names[1]), u"Letter");
    // A name that fills its field is cut so that it stays terminated.
    EXPECT_EQ(names[2][63], u'\0');
    EXPECT_EQ(std::u16string(names[2]).size(), 63u);

    WORD bins[2]{};
    EXPECT_EQ(caps(DC_BINS), 2u);
    EXPECT_EQ(caps(DC_BINS, bins), 2u);
    EXPECT_EQ(bins[0], 7);
    EXPECT_EQ(bins[1], 4);
    // Bin names have fields of 24 characters, not 64. The expected text is 23 characters long,
    // which leaves the last place for the terminator.
    char16_t binNames[2][24];
    EXPECT_EQ(caps(DC_BINNAMES, binNames), 2u);
    EXPECT_EQ(std::u16string(binNames[1]), u"Manual Feed Tray with a");

    LONG res[4]{};
    EXPECT_EQ(caps(DC_ENUMRESOLUTIONS, res), 2u);
    EXPECT_EQ(res[2], 1200);
    EXPECT_EQ(res[3], 1200);

    DWORD nup[7]{};
    EXPECT_EQ(caps(DC_NUP, nup), 7u);
    const DWORD wantNup[7] = {1, 2, 4, 6, 8, 9, 16};
    EXPECT_EQ(std::memcmp(nup, wantNup, sizeof nup), 0);

    DWORD media[2]{};
    EXPECT_EQ(caps(DC_MEDIATYPES, media), 2u);
    EXPECT_EQ(media[1], 258u);
    char16_t mediaNames[2][64];
    EXPECT_EQ(caps(DC_MEDIATYPENAMES, mediaNames), 2u);
    EXPECT_EQ(std::u16string(mediaNames[0]), u"Plain Paper");
    EXPECT_EQ(caps(DC_MEDIAREADY), 1u);
}

TEST_F(Capabilities, AFailingListAnswersTheCountItsQueryReported) {
    ui->listsFail = true;
    EXPECT_EQ(caps(DC_PAPERS), 0u);
    // With a nonzero count the failing list still answers 5, although nothing is written:
    // papers[0] keeps its zero. The array has 8 places, so 5 entries would fit if they were filled
    // after all.
    ui->failCount = 5;
    WORD papers[8]{};
    EXPECT_EQ(caps(DC_PAPERS, papers), 5u);
    EXPECT_EQ(papers[0], 0);
}

TEST_F(Capabilities, RecordIndexesAnswerTheRecordOrTheirNotAnsweredValue) {
    struct Row {
        WORD index;
        DWORD mask;
        // The mask is 1 shifted left by this index, for example 0x100 for field 8. Field 2, mask
        // 0x4, is left out here because the orientation test covers it.
        int field; // index into the record's values
        DWORD notAnswered;
    };
    const Row rows[] = {
        {DC_DUPLEX, 0x1, 0, 0},
        {DC_COPIES, 0x2, 1, 0},
        {DC_COLORDEVICE, 0x8, 3, 0},
        {DC_PRINTERMEM, 0x10, 4, kGdiError},
        {DC_PRINTRATE, 0x20, 5, kGdiError},
        {DC_PRINTRATEUNIT, 0x40, 6, kGdiError},
        {DC_PRINTRATEPPM, 0x80, 7, kGdiError},
        {DC_STAPLE, 0x100, 8, 0},
        {DC_COLLATE, 0x200, 9, kGdiError},
        {DC_MINEXTENT, 0x400, 10, kGdiError},
        {DC_MAXEXTENT, 0x800, 11, kGdiError},
    };
    // A different number in each slot exposes an answer taken from the wrong field: DC_STAPLE must
    // give 1008.
    for (int i = 0; i < 12; ++i)
        ui->record[i] = 1000 + i;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        ui->answeredMask = r.mask;
        EXPECT_EQ(caps(r.index), DWORD(1000 + r.field));
        // The other eleven fields stay answered, so the expected value must come from the missing
        // bit of this one. For DC_COLORDEVICE the mask becomes 0xFF7 and the answer 0, although
        // slot 3 still holds 1003.
        ui->answeredMask = 0xFFF & ~r.mask;
        EXPECT_EQ(caps(r.index), r.notAnswered);
    }
}

TEST_F(Capabilities, DevmodeIndexesComeFromTheBuiltDevmode) {
    EXPECT_EQ(caps(DC_SIZE), 220u);
    EXPECT_EQ(caps(DC_EXTRA), 1060u);
    EXPECT_EQ(caps(DC_VERSION), 0x401u);
    EXPECT_EQ(caps(DC_DRIVER), 0x500u);
    EXPECT_EQ(caps(DC_FIELDS), DWORD(DM_PAPERSIZE | DM_PRINTQUALITY | DM_TTOPTION));
    // A nonzero result makes the module refuse the devmode. Even DC_SIZE then fails, so its 220 is
    // not answered independently of the build.
    ui->reviseResult = 87;
    EXPECT_EQ(caps(DC_SIZE), kGdiError);
    EXPECT_EQ(caps(DC_FIELDS), kGdiError);
}

TEST_F(Capabilities, OrientationTurnsTo270ForTheReversedDevmode) {
    struct Row {
        DWORD caps1, optionCaps;
        WORD rotate;
        DWORD answered;
        DWORD want;
    };
    // The recorded 90 becomes 270 when both capability words are 2, rotate is 1 and the record is
    // answered. Clearing one of the first three gives 90 again, and an unanswered record gives 0
    // even with the other conditions met.
    const Row rows[] = {
        {2, 2, 1, 0x4, 270}, {2, 2, 1, 0, 0},    {2, 2, 0, 0x4, 90},
        {0, 2, 1, 0x4, 90},  {2, 0, 1, 0x4, 90},
    };
    ui->record[2] = 90;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.want);
        ui->caps1 = r.caps1;
        ui->optionCaps = r.optionCaps;
        ui->rotate = r.rotate;
        ui->answeredMask = r.answered;
        EXPECT_EQ(caps(DC_ORIENTATION), r.want);
    }
}

TEST_F(Capabilities, TrueTypeAddsTheFontCapabilityBits) {
    struct Row {
        DWORD fields;
        int fontByte;
        DWORD want;
    };
    // Without DM_TTOPTION the answer is 0 whatever the font byte holds. With it, bit 4 is the
    // base, a byte of 1 or 2 adds 2, and a byte of 4 adds 1, so 7 gives 4 + 2 + 1 = 7.
    const Row rows[] = {{DM_PAPERSIZE, 7, 0}, {DM_TTOPTION, -1, 4}, {DM_TTOPTION, 0, 4},
                        {DM_TTOPTION, 1, 6},  {DM_TTOPTION, 2, 6},  {DM_TTOPTION, 4, 5},
                        {DM_TTOPTION, 7, 7}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fontByte);
        ui->fillFields = r.fields;
        ui->fontByte = r.fontByte;
        EXPECT_EQ(caps(DC_TRUETYPE), r.want);
    }
}

TEST_F(Capabilities, PersonalityIsOneAndTheTextWhenItCanBeRead) {
    char16_t text[32];
    std::memset(text, 0x55, sizeof text);
    // The count is 1 even while the text cannot be read, so a caller cannot tell from the return
    // value whether the buffer was written.
    EXPECT_EQ(caps(DC_PERSONALITY, text), 1u);
    EXPECT_EQ(text[0], 0x5555); // untouched
    ui->personalityReadable = true;
    EXPECT_EQ(caps(DC_PERSONALITY, text), 1u);
    EXPECT_EQ(std::u16string(text), u"PCL XL personality text longer "); // 31 characters
    EXPECT_EQ(caps(DC_PERSONALITY), 1u);
}

TEST_F(Capabilities, AnOversizedPrinterDevmodeIsReadNoFurtherThanTheDriverDevmode) {
    // The printer's stored devmode claims more private bytes than a driver devmode holds.
    std::vector<BYTE> big(sizeof(DEVMODEA) + 4000, 0);
    auto* dm = reinterpret_cast<DEVMODEA*>(big.data());
    dm->dmSpecVersion = 0x401;
    dm->dmSize = sizeof(DEVMODEA);
    dm->dmDriverExtra = 4000;
    dm->dmFields = DM_PRINTQUALITY;
    dm->dmPrintQuality = 1200;
    std::vector<BYTE> info;
    DWORD needed = 0;
    // The first call fetches the needed size. The record is then read, pointed at the oversized
    // devmode and written back, which keeps the printer's other settings. The vector big must live
    // until SetPrinter has returned.
    GetPrinter(printer, 2, nullptr, 0, &needed);
    info.assign(needed, 0);
    ASSERT_TRUE(GetPrinter(printer, 2, info.data(), needed, &needed));
    reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pDevMode = dm;
    ASSERT_TRUE(SetPrinter(printer, 2, info.data(), 0));
    EXPECT_EQ(caps(DC_SIZE), 220u);
    EXPECT_EQ(caps(DC_EXTRA), 1060u);
    // Mode 2 is the one a merge uses, so the stored devmode was really merged and not skipped for
    // its size.
    EXPECT_EQ(ui->lastReviseMode, 2u);
}

class JobQuery : public EntryFixture {
protected:
    // The structure is passed by address because the export writes cchNeeded back into it.
    BOOL query(DEVQUERYPRINT_INFO& info) {
        return entryPoint<PFN_DevQueryPrintEx>("DevQueryPrintEx")(&info);
    }
};

TEST_F(JobQuery, NoDevmodeMayPrintWithoutAnyModule) {
    DEVQUERYPRINT_INFO info{sizeof info, 1, printer, nullptr, nullptr, 0, 0};
    EXPECT_TRUE(query(info));
    EXPECT_EQ(ui->reviseCalls, 0);
}

TEST_F(JobQuery, MessagesAreCutToTheBufferAndCountTheirLength) {
    DRVDEVMODEW job{};
    job.dm.dmSize = 220;
    job.dm.dmSpecVersion = 0x401;
    job.dm.dmFields = DM_PRINTQUALITY;
    job.dm.dmPrintQuality = 300; // no such resolution
    char16_t text[16];
    std::memset(text, 0x55, sizeof text);
    // The stated length of 5 counts the terminator, so four letters of the message fit although
    // the array has 16 places.
    DEVQUERYPRINT_INFO info{sizeof info, 1, printer, &job.dm, text, 5, 0};
    EXPECT_FALSE(query(info));
    EXPECT_EQ(std::u16string(text), u"Inva");
    // The needed length is that of the uncut message with its terminator. The text further down
    // shows the same: 25 characters give 26.
    EXPECT_EQ(info.cchNeeded, 19u);

    // With a length of 0 there is no room even for a terminator, so the buffer must stay
    // untouched.
    info.cchErrorStr = 0;
    std::memset(text, 0x55, sizeof text);
    EXPECT_FALSE(query(info));
    EXPECT_EQ(text[0], 0x5555);

    ui->reviseResult = 5;
    char16_t longText[64]{};
    info.pszErrorStr = longText;
    info.cchErrorStr = 64;
    EXPECT_FALSE(query(info));
    EXPECT_EQ(std::u16string(longText), u"Invalid DEVMODE structure");
    EXPECT_EQ(info.cchNeeded, 26u);
}

TEST_F(JobQuery, AKnownResolutionIsHandedOnInTheBuiltDevmode) {
    DRVDEVMODEW job{};
    job.dm.dmSize = 220;
    job.dm.dmSpecVersion = 0x401;
    job.dm.dmFields = DM_PRINTQUALITY;
    job.dm.dmPrintQuality = 1200;
    DEVQUERYPRINT_INFO info{sizeof info, 1, printer, &job.dm, nullptr, 0, 0};
    // Both answers are tried, so the result must be the module's own and not a fixed one.
    ui->devQueryAnswer = FALSE;
    EXPECT_FALSE(query(info));
    EXPECT_EQ(ui->queriedQuality, 1200);
    // The module sees the built devmode, while the caller's structure must still point at the
    // caller's own devmode after the call.
    EXPECT_NE(ui->queriedDevmode, &job.dm);
    EXPECT_EQ(info.pDevMode, &job.dm);
    ui->devQueryAnswer = TRUE;
    EXPECT_TRUE(query(info));
}

} // namespace
} // namespace orvia::drventry::test
