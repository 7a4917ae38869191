// The driver's small helpers: the compact formatter of the job header, the job-text rules, the
// built-in paper geometry, the output channel's buffering and failure rule, and the landscape
// turn against pamflip.
#include "driver/rendercore/pdev.h"
#include "driver/rendercore/rendercore.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/ddi/engine.h"
#include "platform/testing/child_process.h"
#include "platform/testing/module_exports.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

using namespace orvia::rendercore;
namespace fs = std::filesystem;

namespace {

TEST(CompactFormatter, ConversionsAsTheHeaderUsesThem) {
    // Width cuts as well as pads: "%2d" of 12345 keeps the last two digits, "45", while "%4d" of
    // 12 adds nothing because no zero flag asks for filling. "%f" reads its argument as a
    // fixed-point number in 256ths, so 0x180 is 384 / 256 = 1.5. An unknown letter stands for
    // itself, and a percent sign at the very end vanishes.
    struct Case {
        const char* format;
        std::intptr_t arg;
        const char* out;
    } cases[] = {
        {"%03d", 7, "007"},   {"%2d", 12345, "45"}, {"%x", 5, "05"},         {"%X", 0x1AB, "1AB"},
        {"%f", 0x180, "1.5"}, {"%f", 0x100, "1"},   {"%f", -0x140, "-1.25"}, {"%b", 1, "true"},
        {"%b", 0, "false"},   {"%c", 'Z', "Z"},     {"%d", -42, "-42"},      {"%u", 7, "7"},
        {"a%qb", 1, "aqb"},   {"end%", 1, "end"},   {"%4d", 12, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatCompact(c.format, {c.arg}), c.out);
    }
    // Text and number arguments can be mixed in one call, and are taken in the order of the
    // conversions.
    EXPECT_EQ(formatCompact("NAME=\"%s\" %d", {std::string_view("doc"), 3}), "NAME=\"doc\" 3");
}

// Formats come from the model's data: a conversion that takes a number where the argument is a
// text (or the other way round), or finds no argument, refuses the whole line.
TEST(CompactFormatter, ConversionOfTheWrongKindRefusesTheFormat) {
    // nullopt means that no partial line comes back: "%d %d" with one argument gives nothing, not
    // "1 ". The 0x7fff0000 case makes sure that a number is never followed as a string pointer.
    // "%%" and unknown letters take no argument, so they succeed with an empty list.
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        std::optional<std::string> out;
    } cases[] = {
        {"SET COPIES=%s", {3}, std::nullopt},
        {"SET COPIES=%04s", {0x7fff0000}, std::nullopt},
        {"SET NAME=%d", {std::string_view("x")}, std::nullopt},
        {"%s %s", {std::string_view("a")}, std::nullopt},
        {"%d %d", {1}, std::nullopt},
        {"%c%b%f%u%x", {std::string_view("a")}, std::nullopt},
        {"SET A=%s B=%s", {std::string_view("a"), std::string_view("b")}, "SET A=a B=b"},
        {"SET COPIES=%d", {3, 4}, "SET COPIES=3"}, // arguments left over are not read
        {"100%%", {}, "100%"},
        {"%q", {}, "q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatCompact(c.format, std::span<const FormatArg>(c.args)), c.out);
    }
}

TEST(JobText, ControlCharactersAndCuts) {
    std::string t = "a\tb\x7f\"c\x1b"
                    "\xc3\xa9";
    // With no flags the tab, 0x7F, the quote and the escape each become one space, so the length
    // stays the same. The two bytes of the UTF-8 letter are above the control range and must
    // survive.
    replaceControlChars(t, 0);
    EXPECT_EQ(t, "a b  c \xc3\xa9");
    t = "\x7f\"\x1b\t";
    // The four flags together exempt exactly these four characters, so the text comes back
    // unchanged.
    replaceControlChars(t, 2 | 4 | 8 | 16);
    EXPECT_EQ(t, "\x7f\"\x1b\t");
    bool ok = false;
    // In UTF-8 the name ends in the five bytes C3 A9 74 C3 A9. A tail of 4 would begin at the lone
    // A9, the second half of a letter, so that byte is dropped too and three bytes remain.
    std::u16string name = u"Jahresbericht \u00e9t\u00e9";
    EXPECT_EQ(prepareJobText(1, 6, &name, &ok), "Jahres");
    EXPECT_TRUE(ok);
    // Keeping the tail never starts inside a character.
    EXPECT_EQ(prepareJobText(1 | 0x20, 4, &name, &ok), "t\xc3\xa9");
    // A null name gives an empty text, and only the ok flag tells this apart from a name that is
    // really empty.
    EXPECT_EQ(prepareJobText(0, 0, nullptr, &ok), "");
    EXPECT_FALSE(ok);
}

TEST(PaperGeometry, BuiltInA4WithoutModelData) {
    auto p = std::make_unique<PDEV>();
    PaperRecord r{};
    int code = 0;
    ASSERT_TRUE(getPaperGeometry(*p, 9, 1, 300, r, &code));
    // A4 is 210 x 297 mm, which at 300 dpi is 2480 x 3507 whole pixels. Taking the 50 pixel margin
    // off both sides leaves 2380 x 3407.
    EXPECT_EQ(r.printableWidth, 2380);
    EXPECT_EQ(r.printableHeight, 3407);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(code, 256);
    // An unknown paper falls back to Letter (inch units) at the same resolution.
    ASSERT_TRUE(getPaperGeometry(*p, 0, 1, 300, r, nullptr));
    EXPECT_EQ(r.paperId, 1);
    // 8.5 inches at 300 dpi are 2550 pixels, less 50 on each side.
    EXPECT_EQ(r.printableWidth, 2450);
}

TEST(OutputChannel, BuffersSmallWritesAndClosesAfterAFailedWrite) {
    auto p = std::make_unique<PDEV>();
    initSpoolBuffer(*p);
    // 3000 bytes fit in the buffer, so nothing has to reach a printer yet and the write succeeds
    // even though none is open.
    ASSERT_TRUE(writeSpoolData(*p, std::string(3000, 'a').data(), 3000));
    EXPECT_EQ(p->cbBufferUsed, 3000u);
    // Each value is cut to its low byte: 0x145 is stored as 0x45.
    EXPECT_TRUE(writeBytes(*p, {0x1B, 0x145}));
    EXPECT_EQ(p->cbBufferUsed, 3002u);
    EXPECT_EQ(p->abBuffer[3001], 0x45);
    // No printer takes the bytes: the flush fails and the channel stays closed.
    EXPECT_FALSE(writeSpoolData(*p, std::string(2000, 'b').data(), 2000));
    // The aborted state outlasts the failed call. The buffer is emptied, yet even the one-byte
    // write below, which would fit easily, is refused and leaves nothing behind.
    EXPECT_TRUE(p->flState & STATE_ABORTED);
    EXPECT_EQ(p->cbBufferUsed, 0u);
    EXPECT_FALSE(writeSpoolData(*p, "x", 1));
    EXPECT_EQ(p->cbBufferUsed, 0u);
    // A job that records pages and has not started drops its bytes.
    auto q = std::make_unique<PDEV>();
    initSpoolBuffer(*q);
    q->flJob = 1;
    // The dropped write still reports success, so the caller carries on. Unlike the aborted
    // channel above, this is not an error, and 9000 bytes leave no trace in the buffer.
    EXPECT_TRUE(writeSpoolData(*q, std::string(9000, 'c').data(), 9000));
    EXPECT_EQ(q->cbBufferUsed, 0u);
}

// A reset inside a document: the new instance takes the job's stream settings (quality,
// language, band settings) from the old one, and an output paper the job did not begin with
// is dropped once pages were begun.
TEST(ResetPdev, TheRunningJobKeepsItsStreamSettings) {
    auto make = [] {
        auto p = std::make_unique<PDEV>();
        p->dwSignature = p->dwSignature2 = kPdevSignature;
        initSpoolBuffer(*p);
        p->devmode.pub.dmPaperSize = DMPAPER_A4;
        return p;
    };
    auto o = make();
    auto n = make();
    // The old instance is in the middle of a document with one page begun. make() sets none of the
    // values below, so finding them in the new instance shows that the reset carried them over.
    o->flState = STATE_DOC_STARTED | STATE_HEADER_WRITTEN;
    o->cPagesStarted = 1;
    o->flQualityFeatures = 0x25;
    o->wQualityBitsPerPixel = 8;
    o->dwLanguageVersion = 0x30000;
    o->bCommandModeSet = 1;
    o->dwCommandMode = 2;
    o->maxBandSize = 123456;
    o->allTextBlack = 1;
    o->dumpGray = 1;
    o->dumpDrive = "Driv";
    // The old instance has no output paper, so this request for Letter comes too late and must be
    // back at 0 after the reset.
    n->devmode.p().wOutputPaper = DMPAPER_LETTER;
    // The old instance goes first and the new one second; settings flow only in that direction.
    ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(o.get()), reinterpret_cast<DHPDEV>(n.get())));
    EXPECT_TRUE(n->flState & STATE_TOOK_OVER);
    EXPECT_EQ(n->flQualityFeatures, 0x25u);
    EXPECT_EQ(n->wQualityBitsPerPixel, 8);
    EXPECT_EQ(n->dwLanguageVersion, 0x30000u);
    EXPECT_EQ(n->bCommandModeSet, 1u);
    EXPECT_EQ(n->dwCommandMode, 2u);
    EXPECT_EQ(n->maxBandSize, 123456u);
    EXPECT_EQ(n->allTextBlack, 1);
    EXPECT_EQ(n->dumpGray, 1);
    EXPECT_EQ(n->dumpDrive, "Driv");
    EXPECT_EQ(n->devmode.p().wOutputPaper, 0);
    // A job that began with an output paper keeps the new one.
    auto o2 = make();
    auto n2 = make();
    o2->flState = STATE_DOC_STARTED;
    o2->cPagesStarted = 1;
    // Same state as before, one page begun, but here the old instance already had an output paper,
    // which is what lets the new one keep its own.
    o2->devmode.p().wOutputPaper = DMPAPER_LETTER;
    n2->devmode.p().wOutputPaper = DMPAPER_LETTER;
    ASSERT_TRUE(
        DrvResetPDEV(reinterpret_cast<DHPDEV>(o2.get()), reinterpret_cast<DHPDEV>(n2.get())));
    EXPECT_EQ(n2->devmode.p().wOutputPaper, DMPAPER_LETTER);
}

// A job the prior-print check refuses and the UI module cancels quietly: every page is counted
// and skipped, a reset during the job keeps the grayscale the check chose and the cancel
// context, and the end of the document hands that context to the post-check once.
TEST(FirstPageChecks, AQuietlyCancelledJobEndsWithThePostCheck) {
    HMODULE ui = LoadLibrary(ORVIA_CANCEL_UI_MODULE);
    ASSERT_NE(ui, nullptr);
    // The test module counts its post-check calls and hands out two pointers for comparison, so
    // the test can see what the driver passed without looking inside it.
    auto calls = orvia::base::procAs<int (*)(void**, void**)>(ui, "testPostCalls");
    ASSERT_NE(calls, nullptr);
    auto make = [&] {
        auto p = std::make_unique<PDEV>();
        p->dwSignature = p->dwSignature2 = kPdevSignature;
        initSpoolBuffer(*p);
        p->hUiModule = ui;
        p->dataFile = {1, 2, 3};
        // Colour mode and ICM method both start at 2, so the 1 expected later can only come from
        // the check or from the reset. The fresh instance made for the reset starts at 2 as well.
        p->devmode.pub.dmICMMethod = 2;
        p->devmode.p().wColorMode = 2;
        return p;
    };
    auto o = make();
    o->flState = STATE_DOC_STARTED;
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(o.get());
    // Cancelling is quiet: starting and sending the page both return success, and only the state
    // flags show that the job is dead.
    ASSERT_TRUE(DrvStartPage(&so));
    EXPECT_TRUE(o->flState & STATE_CANCELLED);
    EXPECT_FALSE(o->flState & STATE_HEADER_WRITTEN) << "nothing written";
    EXPECT_EQ(o->devmode.p().wColorMode, 1);
    ASSERT_TRUE(DrvSendPage(&so));

    auto n = make();
    ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(o.get()), reinterpret_cast<DHPDEV>(n.get())));
    EXPECT_EQ(n->devmode.p().wColorMode, 1);
    EXPECT_EQ(n->devmode.p().wColor302, 7);
    EXPECT_EQ(n->devmode.pub.dmICMMethod, 1u);
    // From here on the surface belongs to the new instance, so the next page and the end of the
    // document run on what the reset carried over.
    so.dhpdev = reinterpret_cast<DHPDEV>(n.get());
    ASSERT_TRUE(DrvStartPage(&so));
    // The page count continues across the reset, one page from the old instance and one from this
    // one, while skipped pages never count as pages in the job.
    EXPECT_EQ(n->cPagesStarted, 2u);
    EXPECT_EQ(n->cPagesInJob, 0u);

    void *context = nullptr, *marker = nullptr;
    // Neither the skipped pages nor the reset may run the post-check; it has to wait for the end
    // of the document.
    EXPECT_EQ(calls(&context, &marker), 0);
    ASSERT_TRUE(DrvEndDoc(&so, 0));
    EXPECT_EQ(calls(&context, &marker), 1);
    EXPECT_EQ(context, marker);
    // The end of the document clears the cancelled and took-over flags along with the started one,
    // so they cannot leak into a later document on this instance.
    EXPECT_EQ(n->flState & (STATE_DOC_STARTED | STATE_CANCELLED | STATE_TOOK_OVER), 0u);
    // Both instances hold this module handle and DrvEndDoc calls into the module, so it is
    // unloaded only after the last driver call.
    FreeLibrary(ui);
}

TEST(LandscapeTurn, MatchesPamflipForAnySize) {
    fs::path dir = orvia::testing::makeTempDirectory("turn");
    // The fixed seed gives the same pixels on every run, so a failure can be repeated. The sizes
    // cover a width that ends inside a byte, one of whole bytes and one narrower than a byte.
    std::mt19937 rng(5);
    for (auto [w, h] : {std::pair{37, 45}, std::pair{64, 32}, std::pair{5, 70}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        HSURF src =
            reinterpret_cast<HSURF>(EngCreateBitmap({w, h}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
        // The target swaps the sides and rounds its height up to a multiple of 16: a width of 37
        // gives 48 rows, 64 stays 64 and 5 gives 16.
        HSURF dst = reinterpret_cast<HSURF>(
            EngCreateBitmap({h, (w + 15) & ~15}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
        SURFOBJ* s = EngLockSurface(src);
        SURFOBJ* d = EngLockSurface(dst);
        orvia::testing::PnmImage in;
        in.width = w;
        in.height = h;
        in.maxval = 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t v = rng() % 2;
                in.samples.push_back(v);
                // Only set pixels are written, which relies on the new bitmap starting out zeroed.
                // The leftmost pixel is the top bit: x = 10 lands in byte 1 as 0x80 >> 2 = 0x20.
                if (v)
                    static_cast<BYTE*>(s->pvScan0)[y * s->lDelta + x / 8] |= BYTE(0x80 >> (x % 8));
            }
        ASSERT_TRUE(rotateBitmap(s, d));
        orvia::testing::writePnm(dir / "in.pbm", in);
        // The shell is needed for the redirection. The two paths arrive as $0 and $1 instead of
        // being pasted into the command, so special characters in them do no harm.
        auto r =
            orvia::testing::runProgram({"/bin/sh", "-c", "pamflip -r90 \"$0\" > \"$1\"",
                                        (dir / "in.pbm").string(), (dir / "out.pbm").string()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        auto want = orvia::testing::readPnm(dir / "out.pbm");
        ASSERT_EQ(want.width, h);
        ASSERT_EQ(want.height, w);
        int differing = 0;
        for (int y = 0; y < d->sizlBitmap.cy; ++y)
            for (int x = 0; x < d->sizlBitmap.cx; ++x) {
                int got =
                    (static_cast<BYTE*>(d->pvScan0)[y * d->lDelta + x / 8] >> (7 - x % 8)) & 1;
                // The reference has only w rows of h pixels each. The rows that rounding added
                // below them must stay white.
                int expected = y < w ? want.samples[std::size_t(y * h + x)] : 0;
                differing += got != expected;
            }
        EXPECT_EQ(differing, 0);
        EngDeleteSurface(src);
        EngDeleteSurface(dst);
    }
}

TEST(DriverModule, EnableBuildsBothGlyphSetsAndDisableReleasesThem) {
    // A run covers the half-open range from wcLow up to wcLow + cGlyphs. A null set covers
    // nothing, so a missing set fails the expectation instead of crashing.
    auto covers = [](const FD_GLYPHSET* set, WCHAR wc) {
        for (ULONG r = 0; set && r < set->cRuns; ++r) {
            if (wc >= set->awcrun[r].wcLow && wc < set->awcrun[r].wcLow + set->awcrun[r].cGlyphs)
                return true;
        }
        return false;
    };
    DRVENABLEDATA data{};
    // An interface version that is too old must be refused with this particular error code, before
    // the successful enable below.
    EXPECT_FALSE(DrvEnableDriver(0x10000, sizeof data, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_DRIVER_LEVEL));
    ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof data, &data));
    EXPECT_EQ(data.iDriverVersion, DDI_DRIVER_VERSION_NT5);
    const FD_GLYPHSET* latin = glyphSet1252();
    ASSERT_NE(latin, nullptr);
    EXPECT_TRUE(covers(latin, u'A'));
    EXPECT_TRUE(covers(latin, u'\u20AC'));
    EXPECT_FALSE(covers(latin, u'\u0416'));
    EXPECT_TRUE(covers(glyphSet1251(), u'\u0416'));
    ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof data, &data));
    EXPECT_EQ(glyphSet1252(), latin); // made once per load
    // One disable releases both sets although the driver was enabled twice, so enables are not
    // counted.
    DrvDisableDriver();
    EXPECT_EQ(glyphSet1252(), nullptr);
    EXPECT_EQ(glyphSet1251(), nullptr);
}

TEST(DriverModule, ExportsTheEngineEntriesOnly) {
    std::set<std::string> want{"DrvQueryDriverInfo", "DrvEnableDriver",  "DrvDisableDriver",
                               "DrvEnablePDEV",      "DrvCompletePDEV",  "DrvResetPDEV",
                               "DrvDisablePDEV",     "DrvEnableSurface", "DrvDisableSurface",
                               "DrvStartDoc",        "DrvEndDoc",        "DrvStartPage",
                               "DrvSendPage",        "DrvEscape",        "DrvStartBanding",
                               "DrvNextBand",        "DrvDitherColor"};
    // Comparing whole sets catches both directions: an entry missing from the built library and a
    // symbol exported by accident. A new engine entry has to be added to the list above.
    EXPECT_EQ(orvia::testing::dynamicExports(orvia::testing::binDirectory() / "librendercore64.so"),
              want);
}

} // namespace
