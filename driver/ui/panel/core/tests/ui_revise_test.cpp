// Devmode revision on the delivered model mf4250: damaged and foreign devmodes always come out
// as a valid driver devmode that the model's own devmode helper (the one the rendering driver
// revises with) keeps as it is; the private-field rules, the EMF decision and the owner stamps.
#include "driver/ui/panel/core/ui_revise.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/devmode_shapes.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/job_info.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/tests/installed_driver.h"

#include "platform/base/module.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

namespace orvia::panel {
namespace {

using test::InstalledDriver;

// Runs each test against the installed printer with two things loaded: the model's data file as
// raw bytes, which the revision calls take by pointer, and the spec, whose binding names the
// model's helper module. The tests compare the UI's revision with what that helper makes of the
// same devmode.
class UiRevise : public InstalledDriver {
protected:
    void SetUp() override {
        InstalledDriver::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // asked for here. Without this the lines below would go on with a printer that was not set
        // up.
        if (HasFatalFailure())
            return;
        dataFile = LoadDriverDataFile(printer);
        ASSERT_FALSE(dataFile.empty());
        spec = LoadedSpec::ForPrinter(printer);
        ASSERT_NE(spec, nullptr);
    }
    // Uses EXPECT because ASSERT needs a void function. After a failed build the test goes on with
    // whatever the devmode then holds.
    DRVDEVMODEW defaults() {
        DRVDEVMODEW dm{};
        EXPECT_TRUE(BuildDefaultDevmode(printer, dataFile.data(), &dm));
        return dm;
    }
    // Overwrites out with fresh defaults before merging, so nothing a caller left there survives
    // from an earlier merge. The result is a Win32 code: 0 for success, 87
    // (ERROR_INVALID_PARAMETER) for a refused source.
    DWORD merge(const DRVDEVMODEW& source, DRVDEVMODEW& out) {
        out = defaults();
        return UiReviseDevmodeEx(printer, dataFile.data(), &source, &out, kReviseMerge);
    }
    // What the model's helper makes of the devmode when the rendering driver revises it.
    DRVDEVMODEW helperRevision(const DRVDEVMODEW& dm) {
        // The function is looked up by name in the module the spec has already bound, so the check
        // runs the model's own code and not a copy of its rules.
        auto revise = base::procAs<PFN_mdReviseDevmode>(
            static_cast<HMODULE>(spec->Binding()->module), "mdReviseDevmode");
        EXPECT_NE(revise, nullptr);
        // The helper works on the ANSI layout, so the wide devmode is narrowed for the call and
        // the answer widened again. The private size is written after both conversions, so each
        // side declares a complete private part.
        DRVDEVMODEA in{}, out{};
        NarrowDriverDevmode(dm, in);
        in.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        // The output starts as a copy of the input, so a field the helper leaves alone compares as
        // unchanged.
        out = in;
        EXPECT_EQ(revise(dataFile.data(), &in.dm, &out.dm, 2), 0u);
        DRVDEVMODEW wide{};
        WidenDriverDevmode(&out.dm, sizeof out, wide);
        wide.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        return wide;
    }
    // Checks in two steps: first the private fields against fixed ranges, then the whole round
    // through the helper, which must give back the same settings. A value that is in range but
    // that the helper would still replace fails in the second step.
    void expectValid(const DRVDEVMODEW& dm) {
        EXPECT_TRUE(IsDriverDevmode(dm));
        const DRVPRIVATE& p = dm.priv;
        EXPECT_EQ(p.wMetafileSpooling, 1);
        EXPECT_LE(p.wStaple, 6);
        EXPECT_LE(p.wPunch, 3);
        EXPECT_GE(p.wColorMode, 1);
        EXPECT_LE(p.wColorMode, 3);
        // The permitted trays have gaps, so a range check would not do: 0x303 and 0x403 are in the
        // list, but 3, 0x103 and 0x203 are not.
        static constexpr WORD trays[] = {0,     1,     2,     0x101, 0x102, 0x201, 0x202,
                                         0x301, 0x302, 0x303, 0x401, 0x402, 0x403};
        EXPECT_NE(std::find(std::begin(trays), std::end(trays), p.wOutputTray), std::end(trays));
        EXPECT_GT(dm.dm.dmPaperWidth, 0);
        EXPECT_GT(dm.dm.dmPaperLength, 0);
        // The rendering driver's revision keeps every setting the UI chose.
        const DRVDEVMODEW again = helperRevision(dm);
        EXPECT_EQ(again.dm.dmPaperSize, dm.dm.dmPaperSize);
        EXPECT_EQ(again.dm.dmOrientation, dm.dm.dmOrientation);
        EXPECT_EQ(again.dm.dmCopies, dm.dm.dmCopies);
        EXPECT_EQ(again.dm.dmDuplex, dm.dm.dmDuplex);
        EXPECT_EQ(again.dm.dmDefaultSource, dm.dm.dmDefaultSource);
        EXPECT_EQ(again.dm.dmMediaType, dm.dm.dmMediaType);
        EXPECT_EQ(again.dm.dmPrintQuality, dm.dm.dmPrintQuality);
        EXPECT_EQ(again.priv.wLayout, p.wLayout);
        EXPECT_EQ(again.priv.wColorMode, p.wColorMode);
        EXPECT_EQ(again.priv.wStaple, p.wStaple);
        EXPECT_EQ(again.priv.wOutputTray, p.wOutputTray);
        EXPECT_EQ(again.priv.wZoom, p.wZoom);
    }

    // The tests hand out raw pointers into this buffer and the binding of the spec below. Both are
    // members so that they last for the whole test.
    std::vector<std::uint8_t> dataFile;
    std::unique_ptr<LoadedSpec> spec;
};

// A source without the driver's private part is refused by the helper (87, passed on); the
// target is still a valid devmode. The document event rebuilds such devmodes first.
struct DamageCase {
    const char* name;
    // Applied to a copy of the defaults, so a case has to spell out only what it breaks.
    std::function<void(DRVDEVMODEW&)> damage;
    // Cases that leave this out expect the merge to succeed, which means the bad values are
    // repaired and not refused.
    DWORD result = 0;
};

TEST_F(UiRevise, DamagedAndForeignDevmodesBecomeValid) {
    const DamageCase cases[] = {
        {"all zero", [](DRVDEVMODEW& d) { std::memset(&d, 0, sizeof d); }, 87},
        {"public part only",
         [](DRVDEVMODEW& d) {
             // Zero extra bytes declare that no private part follows. The private bytes are wiped
             // as well, so no usable default remains behind the claim.
             d.dm.dmDriverExtra = 0;
             std::memset(&d.priv, 0, sizeof d.priv);
         },
         87},
        {"foreign private part",
         [](DRVDEVMODEW& d) {
             d.dm.dmDriverExtra = 300;
             std::memset(&d.priv, 0x5A, sizeof d.priv);
         },
         87},
        {"settings out of range",
         [](DRVDEVMODEW& d) {
             // These are all repaired with result 0. Setting every bit of dmFields declares each
             // setting as given, so none of the bad values can be passed over because its bit is
             // missing.
             d.dm.dmPaperSize = 9999;
             d.dm.dmOrientation = 7;
             d.dm.dmCopies = -5;
             d.dm.dmDuplex = 9;
             d.dm.dmDefaultSource = 999;
             d.dm.dmMediaType = 0xFFFF;
             d.dm.dmPrintQuality = -3;
             d.dm.dmFields = 0xFFFFFFFF;
         }},
        {"private fields out of range",
         [](DRVDEVMODEW& d) {
             // The values miss the limits in expectValid: tray 3 is in none of the listed groups,
             // staple 7 is over 6, punch 9 is over 3 and colour mode 0 is below 1. Zoom and layout
             // have no fixed range there and are judged by the helper keeping the revised value.
             d.priv.wOutputTray = 3;
             d.priv.wStaple = 7;
             d.priv.wPunch = 9;
             d.priv.wColorMode = 0;
             d.priv.wZoom = 60000;
             d.priv.wLayout = 0xFFFF;
             d.priv.wPosterColumns = 0xFFFF;
             d.priv.wAdjustModeA = 9;
             std::strcpy(d.priv.szOverlayFile, "..\\..\\x:y");
         }},
        {"no terminators in texts",
         [](DRVDEVMODEW& d) {
             // Filling the arrays to the last byte leaves no terminating zero, so code that looks
             // for the end of the text would run on into the next field.
             std::memset(d.priv.szOverlayFile, 'a', sizeof d.priv.szOverlayFile);
             std::memset(d.priv.szOverlayName, 'b', sizeof d.priv.szOverlayName);
             std::memset(d.priv.szJobName, 'c', sizeof d.priv.szJobName);
             std::memset(d.dm.dmFormName, 0x41, sizeof d.dm.dmFormName);
         }},
        {"narrow size claimed", [](DRVDEVMODEW& d) { d.dm.dmSize = 156; }},
    };
    // The last case claims 156 bytes, the size of DEVMODEA, although the data has the wide layout.
    // It must still merge with result 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DRVDEVMODEW source = defaults(), out{};
        c.damage(source);
        EXPECT_EQ(merge(source, out), c.result);
        expectValid(out);
        // Checked after every case, so the name has to come out empty whether it was a path, an
        // endless text or part of a private block that was refused.
        EXPECT_EQ(out.priv.szOverlayFile[0], 0) << "an unsafe or unterminated overlay name";
    }
    // The fixed start value gives the same bytes in each run. All rounds draw from this one
    // sequence, so the bytes of round 7 come up only after rounds 0 to 6 have been drawn.
    std::mt19937 random(43);
    for (int seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        DRVDEVMODEW source{};
        auto* bytes = reinterpret_cast<std::uint8_t*>(&source);
        for (std::size_t i = 0; i < sizeof source; ++i)
            bytes[i] = std::uint8_t(random());
        // Odd rounds get correct sizes and the signature, so the helper accepts them and the
        // random settings reach the field rules. Even rounds stay foreign and are refused with 87,
        // but their target must be valid too.
        if (seed % 2) {
            source.dm.dmSize = sizeof(DEVMODEW);
            source.dm.dmDriverExtra = DRVPRIVATE_SIZE;
            source.priv.dwSignature = DRVPRIVATE_SIGNATURE;
        }
        DRVDEVMODEW out{};
        EXPECT_EQ(merge(source, out), seed % 2 ? 0u : 87u);
        expectValid(out);
    }
}

TEST_F(UiRevise, FillIgnoresTheSourceAndSetsTheDefaults) {
    DRVDEVMODEW a{}, b = defaults();
    // The targets go into the fill with only their two sizes set, so any other content found
    // afterwards was put there by the fill.
    a.dm.dmSize = b.dm.dmSize = sizeof(DEVMODEW);
    a.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    DRVDEVMODEW source = b;
    // Copies and staple differ from the defaults here. If the fill read its source, withSource
    // would differ from the devmode filled from a null source.
    source.dm.dmCopies = 7;
    source.priv.wStaple = 3;
    DRVDEVMODEW withSource{};
    withSource.dm.dmSize = sizeof(DEVMODEW);
    withSource.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    ASSERT_EQ(UiReviseDevmodeEx(printer, dataFile.data(), nullptr, &a, kReviseFill), 0u);
    ASSERT_EQ(UiReviseDevmodeEx(printer, dataFile.data(), &source, &withSource, kReviseFill), 0u);
    // Compares every byte, including the owner stamps, so both fills must also write the same
    // owner time.
    EXPECT_EQ(std::memcmp(&a, &withSource, sizeof a), 0);
    expectValid(a);
    EXPECT_EQ(a.priv.wFrontCoverSource, 4);
    EXPECT_EQ(a.priv.wBackCoverSource, 4);
    char user[32] = {};
    ReadUserName(user);
    EXPECT_STREQ(a.priv.szOwnerUser, user);
    SYSTEMTIME installed{};
    EXPECT_TRUE(GetInstalledTime({printer, spec->Binding()}, &installed, false))
        << "the first fill records the installation time";
    // The owner time is the recorded installation time and not the moment of the fill, which is
    // why two fills can agree on it.
    EXPECT_EQ(std::memcmp(&installed, &a.priv.OwnerTime, sizeof installed), 0);
}

TEST_F(UiRevise, ACustomSizeOfAModelPaperBecomesThatPaper) {
    std::uint16_t w = 0, l = 0;
    const int a4 = 9;
    ASSERT_TRUE(GetPaperSizeDimensions(spec->Binding(), a4, &w, &l));
    // Width and length move in opposite directions by a tenth of a millimetre. For a sheet of 2100
    // by 2970 the sizes tried are 2099 by 2971, 2100 by 2970 and 2101 by 2969, and each must be
    // recognised.
    for (int dw : {-1, 0, 1}) {
        SCOPED_TRACE(dw);
        DRVDEVMODEW source = defaults(), out{};
        // An id that is not A4, with both dimensions flagged as given, so A4 can be found only by
        // its size.
        source.dm.dmPaperSize = 300;
        source.dm.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
        source.dm.dmPaperWidth = short(w + dw);
        source.dm.dmPaperLength = short(l - dw);
        ASSERT_EQ(merge(source, out), 0u);
        EXPECT_EQ(out.dm.dmPaperSize, a4);
        // The size is set to the model's exact value and the two dimension bits are dropped, which
        // leaves the paper id alone to define the sheet.
        EXPECT_EQ(out.dm.dmPaperWidth, short(w));
        EXPECT_EQ(out.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
    }
}

TEST_F(UiRevise, AnotherUsersDevmodeLosesItsJobInformation) {
    DRVDEVMODEW source = defaults(), out{};
    // The foreign owner name is what marks the devmode as somebody else's. The job texts below
    // must go, while the copies, an ordinary setting, must stay.
    std::strcpy(source.priv.szOwnerUser, "somebody-else");
    std::strcpy(source.priv.szJobName, "their job");
    std::strcpy(source.priv.szDeptId, "4711");
    std::strcpy(source.priv.szJobId3, "their password");
    source.dm.dmCopies = 3;
    ASSERT_EQ(merge(source, out), 0u);
    char user[32] = {};
    ReadUserName(user);
    EXPECT_STREQ(out.priv.szOwnerUser, user);
    EXPECT_EQ(out.priv.szJobName[0], 0);
    EXPECT_EQ(out.priv.szDeptId[0], 0);
    EXPECT_EQ(out.priv.szJobId3[0], 0);
    EXPECT_EQ(out.dm.dmCopies, 3) << "the settings stay";

    // The user's own devmode keeps them.
    DRVDEVMODEW own = defaults();
    // The owner stamp is left as the defaults made it. The test relies on that being the current
    // user, since otherwise the job name would be cleared as above.
    std::strcpy(own.priv.szJobName, "mine");
    ASSERT_EQ(merge(own, out), 0u);
    EXPECT_STREQ(out.priv.szJobName, "mine");
}

// The user's own default devmode keeps their job information: the first save makes it from the
// printer's devmode without anyone's job fields, and a foreign devmode then takes the fields
// from it. The printer's own devmode is not touched.
TEST_F(UiRevise, AForeignDevmodeTakesTheUsersOwnJobInformation) {
    const PrinterContext context{printer, spec->Binding()};
    DRVDEVMODEW printerDm = defaults();
    // This name serves two checks: it must not get into the user's devmode, and it must still be
    // in the printer's own at the end.
    std::strcpy(printerDm.priv.szJobName, "printer's");
    ASSERT_TRUE(SetPrinterDevmode(printer, &printerDm));
    DRVPRIVATE probe = defaults().priv;
    // Has to come before the save below, which creates the user's devmode and would make this load
    // succeed.
    EXPECT_FALSE(LoadJobInfoFromUserDevmode(context, &probe, kJobInfoAll)) << "none yet";

    DRVDEVMODEW mine = defaults();
    std::strcpy(mine.priv.szJobName, "my report");
    std::strcpy(mine.priv.szUserName, "me");
    std::strcpy(mine.priv.szDeptId, "0815");
    std::strcpy(mine.priv.szOwnerUser, "me-the-owner");
    // The mask selects the user name (0x20) and the department id (0x80). The job name is outside
    // it and must not be saved, while the owner user is expected to arrive with the selected
    // fields.
    ASSERT_TRUE(SaveJobInfoToUserDevmode(context, &mine.priv, 0x20 | 0x80));
    DRVDEVMODEW own{};
    // Level 9 reads the current user's own default devmode, level 8 further down the printer's
    // global one. The two must be kept apart here.
    ASSERT_TRUE(GetPrinterDevmode(printer, &own, 9));
    EXPECT_STREQ(own.priv.szUserName, "me");
    EXPECT_STREQ(own.priv.szDeptId, "0815");
    EXPECT_EQ(own.priv.szJobName[0], 0) << "masked out, and the printer's was cleared";
    EXPECT_STREQ(own.priv.szOwnerUser, "me-the-owner");
    EXPECT_EQ(
        std::memcmp(own.dm.dmDeviceName, printerDm.dm.dmDeviceName, sizeof own.dm.dmDeviceName), 0)
        << "the public part comes from the printer's devmode whole";
    DRVDEVMODEW still{};
    ASSERT_TRUE(GetPrinterDevmode(printer, &still, 8));
    EXPECT_STREQ(still.priv.szJobName, "printer's");

    DRVDEVMODEW source = defaults(), out{};
    std::strcpy(source.priv.szOwnerUser, "somebody-else");
    std::strcpy(source.priv.szUserName, "them");
    std::strcpy(source.priv.szDeptId, "4711");
    ASSERT_EQ(merge(source, out), 0u);
    // Which job fields are carried depends on the model, so the expectation is taken from its
    // flags. A field it does not carry must come out empty; the stranger's "them" or "4711" may
    // not remain in either case.
    const std::uint32_t carried = GetJobInfoFlags(spec->Binding(), kJobInfoAll);
    EXPECT_STREQ(out.priv.szUserName, (carried & 0x20) ? "me" : "");
    EXPECT_STREQ(out.priv.szDeptId, (carried & 0x80) ? "0815" : "");
}

TEST_F(UiRevise, PriorCheckNeedsAPortThatCanBeAsked) {
    DRVDEVMODEW source = defaults(), out{};
    source.priv.wPriorCheck = 1;
    source.priv.dwCaps3 |= 8;
    // Without a data file the helper step is skipped and the capability word stays as given.
    SpecBinding noFile = *spec->Binding();
    noFile.dataFile = nullptr;
    ReviseContext context{printer, &noFile, nullptr, nullptr, nullptr, "FILE:"};
    // The target starts with the prior check switched on, so the zero expected below can only be
    // the work of the call.
    out = source;
    // Result 13 (ERROR_INVALID_DATA) does not end the revision early: the port rule is still
    // applied to the target.
    EXPECT_EQ(ReviseUiDevmode(context, &source, &out, kReviseMerge), 13u);
    EXPECT_EQ(out.priv.wPriorCheck, 0) << "a file port cannot be asked";
}

TEST(ReviseEmfFlag, RecordsWhatTheDriverMustProcessItself) {
    struct Case {
        const char* name;
        std::function<void(DRVDEVMODEW&)> set;
        // Used for the return value and for the flag left in the devmode, which must agree.
        int expected;
    };
    const Case cases[] = {
        {"plain job", [](DRVDEVMODEW&) {}, 0},
        {"collated copies",
         [](DRVDEVMODEW& d) {
             // Collated copies count only when both fields are declared, collation is on and there
             // is more than one copy. The cases below take away one reason at a time.
             d.dm.dmFields |= DM_COPIES | DM_COLLATE;
             d.dm.dmCollate = 1;
             d.dm.dmCopies = 2;
         },
         1},
        {"collated copies made by the device",
         [](DRVDEVMODEW& d) {
             d.dm.dmFields |= DM_COPIES | DM_COLLATE;
             d.dm.dmCollate = 1;
             d.dm.dmCopies = 2;
             // With this capability bit the device collates by itself, and the same two copies no
             // longer need the driver.
             d.priv.dwCaps1 |= 1u << 15;
         },
         0},
        {"one copy",
         [](DRVDEVMODEW& d) {
             d.dm.dmFields |= DM_COPIES | DM_COLLATE;
             d.dm.dmCollate = 1;
             d.dm.dmCopies = 1;
         },
         0},
        {"replayed job with copies",
         [](DRVDEVMODEW& d) {
             d.dm.dmFields |= DM_COPIES | DM_COLLATE;
             d.dm.dmCollate = 1;
             d.dm.dmCopies = 2;
             // A replayed job must not be recorded a second time, so the record flag it arrives
             // with is cleared in spite of its collated copies.
             d.priv.dwJobFlags = DRVJOB_EMF_REPLAY | DRVJOB_RECORD_EMF;
         },
         0},
        {"watermark",
         [](DRVDEVMODEW& d) {
             // The feature needs its capability bit as well as its setting. The next case has only
             // the setting and expects 0.
             d.priv.dwCaps2 |= 1u << 19;
             d.priv.dwWatermarkFlags = 1;
         },
         1},
        {"watermark without the capability", [](DRVDEVMODEW& d) { d.priv.dwWatermarkFlags = 1; },
         0},
        {"booklet on duplex",
         [](DRVDEVMODEW& d) {
             d.priv.dwCaps2 |= 1u << 2;
             d.priv.wLayout = 2;
             d.dm.dmFields |= DM_DUPLEX;
             d.dm.dmDuplex = 3;
         },
         1},
        {"pages per sheet",
         [](DRVDEVMODEW& d) {
             d.priv.dwCaps2 |= 1u << 3;
             d.priv.wLayout = 1;
         },
         1},
        {"fit without output paper",
         [](DRVDEVMODEW& d) {
             // The devmode starts zeroed, so wOutputPaper is 0 and there is no other sheet to fit
             // the page to, although capability and layout are both set.
             d.priv.dwCaps2 |= 1u;
             d.priv.wLayout = 8;
         },
         0},
        {"reverse order",
         [](DRVDEVMODEW& d) {
             d.priv.dwCaps1 |= 1u << 12;
             d.priv.wReverseOrder = 1;
         },
         1},
        {"back cover",
         [](DRVDEVMODEW& d) {
             d.priv.dwCaps1 |= (1u << 21) | (1u << 23);
             d.priv.wCoverFlags = 2;
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DRVDEVMODEW dm{};
        dm.priv.dwJobFlags = DRVJOB_RECORD_EMF; // a stale flag is cleared
        c.set(dm);
        EXPECT_EQ(ReviseEmfFlag(dm), c.expected);
        EXPECT_EQ(int(dm.priv.dwJobFlags & DRVJOB_RECORD_EMF), c.expected);
    }
}

TEST(JobFields, ClearingKeepsWhatTheMaskLeaves) {
    DRVPRIVATE p{};
    p.dwJobInfoFlags = 0xFFFFFFFF;
    p.bDeptFlags = 0xFF;
    std::strcpy(p.szJobName, "job");
    std::strcpy(p.szOwnerUser, "u");
    std::strcpy(p.szOwnerComputer, "c");
    // Clears just two bits of the flag word: 0xFFFFFFFF becomes 0xFFFCFFFF, so bits 16 and 17 are
    // gone. The job name is not covered by 0x10 and stays.
    ClearJobFields(p, 4, 0x10);
    EXPECT_EQ(p.dwJobInfoFlags, 0xFFFCFFFFu);
    EXPECT_STREQ(p.szJobName, "job");
    ClearJobFields(p, 4 | 1, 0x80);
    EXPECT_EQ(p.bDeptFlags & 4, 0);
    EXPECT_EQ(p.szOwnerUser[0], 0);
    EXPECT_STREQ(p.szOwnerComputer, "c");
    // With the extra flag the same department mask sets bit 4 where it cleared it before. The call
    // above has to come first, as it leaves the bit at 0.
    ClearJobFields(p, 4, 0x80 | kJobInfoDeptFlagSet);
    EXPECT_EQ(p.bDeptFlags & 4, 4);
}

} // namespace
} // namespace orvia::panel
