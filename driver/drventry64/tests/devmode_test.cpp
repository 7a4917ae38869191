// The driver devmode the entry module builds: conversions between devmode shapes, the UI
// module's defaults and merges with and without that module, and the paper source the caller
// named.
#include "driver/drventry64/entry_core.h"
#include "driver/drventry64/tests/entry_fixture.h"

#include "driver/include/drvdevmode.h"

#include <cstring>
#include <vector>

namespace orvia::drventry::test {
namespace {

// A devmode of `size` public and `extra` private bytes, its bytes numbered, in a buffer that
// holds exactly that much.
std::vector<BYTE> shaped(WORD size, WORD extra, WORD spec) {
    std::vector<BYTE> b(std::size_t(size) + extra);
    // Neighbouring bytes differ by 7 modulo 256, so a copy that is off by a few bytes fails the
    // comparison. The header fields are written afterwards, over the numbered bytes.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = BYTE(i * 7 + 1);
    auto* dm = reinterpret_cast<DEVMODEW*>(b.data());
    dm->dmSpecVersion = spec;
    dm->dmDriverVersion = 0x123;
    dm->dmSize = size;
    dm->dmDriverExtra = extra;
    return b;
}

TEST(ConvertDevmode, ShapesCopyTheSmallerPartsAndKeepTheTargetsHeader) {
    struct Row {
        const char* name;
        WORD srcSize, srcExtra, srcSpec;
        WORD dstSize, dstExtra, dstSpec;
        // The sum of the smaller public and the smaller private size, or -1 when the conversion is
        // refused.
        long copied;
        WORD spec; // the target's spec version afterwards
    };
    // A known target size decides the version: 188 gives 0x320, 212 gives 0x400 and 220 gives
    // 0x401. An unknown size is accepted if its spec version is set and refused if that is 0. In
    // the first row 188 + 112 = 300 bytes are copied, although the target has room for 1280.
    const Row rows[] = {
        {"3.51 into the driver's", 188, 112, 0x320, 220, 1060, 0, 188 + 112, 0x401},
        {"4.0 into the driver's", 212, 1060, 0x400, 220, 1060, 0, 212 + 1060, 0x401},
        {"the driver's into 3.51", 220, 1060, 0x401, 188, 112, 0, 188 + 112, 0x320},
        {"the driver's into 4.0", 220, 1060, 0x401, 212, 300, 0, 212 + 300, 0x400},
        {"an unknown size with a spec version", 200, 16, 0x401, 220, 1060, 0, 200 + 16, 0x401},
        {"an unknown size without one", 200, 16, 0, 220, 1060, 0, -1, 0},
        {"a target of unknown size keeps its version", 220, 1060, 0x401, 200, 16, 0x333, 200 + 16,
         0x333},
        {"a target of unknown size without a version", 220, 1060, 0x401, 200, 16, 0, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<BYTE> src = shaped(r.srcSize, r.srcExtra, r.srcSpec);
        std::vector<BYTE> dst(std::size_t(r.dstSize) + r.dstExtra, 0);
        auto* d = reinterpret_cast<DEVMODEW*>(dst.data());
        d->dmSpecVersion = r.dstSpec;
        d->dmDriverVersion = 0x500;
        d->dmSize = r.dstSize;
        d->dmDriverExtra = r.dstExtra;
        // Taken after the header is set, so a refused conversion is checked for leaving the header
        // alone too.
        const std::vector<BYTE> before = dst;
        EXPECT_EQ(
            ConvertDevmode(reinterpret_cast<DEVMODEW*>(src.data()), src.size(), d, dst.size()),
            r.copied);
        if (r.copied < 0) {
            EXPECT_EQ(dst, before);
            continue;
        }
        EXPECT_EQ(d->dmSpecVersion, r.spec);
        // The source carries driver version 0x123, so 0x500 shows that the target's header was not
        // overwritten.
        EXPECT_EQ(d->dmDriverVersion, 0x500);
        EXPECT_EQ(d->dmSize, r.dstSize);
        EXPECT_EQ(d->dmDriverExtra, r.dstExtra);
        // The device name and the first public fields come from the source, the private part
        // from behind the source's public part.
        const std::size_t pub = std::min(r.srcSize, r.dstSize);
        EXPECT_EQ(std::memcmp(dst.data(), src.data(), 64), 0);
        // Bytes 64 to 71 hold the two versions and the two sizes, which belong to the target, so
        // the comparison skips them. For a source of 188 public bytes, 116 are compared here.
        EXPECT_EQ(std::memcmp(dst.data() + 72, src.data() + 72, pub - 72), 0);
        const std::size_t priv = std::min(r.srcExtra, r.dstExtra);
        // Each private part starts behind its own public part, so the two offsets differ when the
        // public sizes do.
        EXPECT_EQ(std::memcmp(dst.data() + r.dstSize, src.data() + r.srcSize, priv), 0);
    }
    DRVDEVMODEW dm{};
    dm.dm.dmSize = 220;
    EXPECT_EQ(ConvertDevmode(nullptr, 0, &dm.dm, sizeof dm), -1);
    EXPECT_EQ(ConvertDevmode(&dm.dm, sizeof dm, nullptr, 0), -1);
    // A source stating more private bytes than it holds is read no further than it reaches.
    std::vector<BYTE> cut = shaped(220, 1060, 0x401);
    // The header still claims 1060 private bytes but 10 are left, so the source length passed in
    // must limit the copy to 230.
    cut.resize(220 + 10);
    DRVDEVMODEW out{};
    out.dm.dmSize = 220;
    out.dm.dmDriverExtra = 1060;
    EXPECT_EQ(
        ConvertDevmode(reinterpret_cast<DEVMODEW*>(cut.data()), cut.size(), &out.dm, sizeof out),
        220 + 10);
}

class BuiltDevmode : public EntryFixture {};

TEST_F(BuiltDevmode, DefaultsAndMergesWithAndWithoutTheUiModule) {
    struct Row {
        const char* name;
        bool uiModule;
        DWORD reviseResult;
        bool filled, merged;
        short quality, scale; // after the merge
    };
    // Both failing rows return false but leave different values. A refused merge keeps the zeros
    // set before it, while without the module the merge puts in the defaults of 600 and 100 and
    // drops the caller's 300 and 50.
    const Row rows[] = {
        {"the UI module revises", true, 0, true, true, 300, 100},
        {"the UI module refuses", true, 5, false, false, 0, 0},
        {"no UI module", false, 0, false, false, 600, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The file must be gone before the binding is made. The fixture still holds the library
        // loaded, so ui stays valid while the driver finds no module at that path.
        if (!r.uiModule)
            fs::rename(folder / "libdrvpanel64.so", folder / "aside");
        ui->reviseResult = r.reviseResult;
        {
            // The inner scope ends the binding before the file is moved back for the next row.
            DriverBinding b(printer);
            DRVDEVMODEW dm;
            // The fill shows that the header and the device name are written by the call,
            // including in the rows where it returns false.
            std::memset(&dm, 0xAB, sizeof dm);
            EXPECT_EQ(FillDefaultDevmode(b, dm, u"Orvia MF4250"), r.filled);
            EXPECT_EQ(dm.dm.dmSpecVersion, 0x401);
            EXPECT_EQ(dm.dm.dmDriverVersion, 0x500);
            EXPECT_EQ(dm.dm.dmSize, 220);
            EXPECT_EQ(dm.dm.dmDriverExtra, 1060);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dm.dm.dmDeviceName)),
                      u"Orvia MF4250");
            if (!r.uiModule) {
                EXPECT_EQ(dm.dm.dmPrintQuality, 600);
                EXPECT_EQ(dm.dm.dmScale, 100);
            }
            // A caller's 300 dpi and 50 %, merged.
            dm.dm.dmPrintQuality = 0;
            dm.dm.dmScale = 0;
            DRVDEVMODEW in{};
            in.dm.dmSpecVersion = 0x401;
            in.dm.dmSize = 220;
            in.dm.dmDriverExtra = 1060;
            in.dm.dmFields = DM_PRINTQUALITY;
            in.dm.dmPrintQuality = 300;
            in.dm.dmScale = 50;
            // Filling the defaults may have called the module as well, so the count is compared
            // with its value just before the merge. One more call is expected even when the module
            // refuses.
            const int mergesBefore = ui->reviseCalls;
            EXPECT_EQ(MergeDevmode(b, dm, &in.dm), r.merged);
            EXPECT_EQ(dm.dm.dmPrintQuality, r.quality);
            if (r.uiModule) {
                EXPECT_EQ(ui->reviseCalls, mergesBefore + 1);
                EXPECT_EQ(ui->lastReviseMode, 2u);
            } else {
                EXPECT_EQ(dm.dm.dmScale, r.scale);
            }
            // Nothing to merge is no failure; a devmode of no known shape is one.
            EXPECT_TRUE(MergeDevmode(b, dm, nullptr));
            DRVDEVMODEW odd{};
            odd.dm.dmSize = 100;
            // A copy of the whole devmode, because a rejected merge must leave the public and
            // private parts as they were.
            const DRVDEVMODEW kept = dm;
            EXPECT_FALSE(MergeDevmode(b, dm, &odd.dm));
            EXPECT_EQ(std::memcmp(&dm, &kept, sizeof dm), 0);
        }
        if (!r.uiModule)
            fs::rename(folder / "aside", folder / "libdrvpanel64.so");
    }
}

// DocumentProperties' copy of a caller's devmode: a source the caller named survives a merge
// that turned it into automatic selection; any other outcome of the merge stands.
TEST_F(BuiltDevmode, TheCallersSourceWinsOverAnAutomaticOne) {
    constexpr short kTray1 = 1;
    struct Row {
        const char* name;
        short fillSource, mergeSource;
        bool named;
        short callers, result;
    };
    // The caller's source replaces the merged one if the caller named it and the merge ended in
    // automatic. In the first row the merge turns tray 1 into automatic and the caller's manual
    // feed wins; in the second the merge chose tray 1, which stays.
    const Row rows[] = {
        {"the merge made it automatic", kTray1, DMBIN_AUTO, true, DMBIN_MANUAL, DMBIN_MANUAL},
        {"the merge chose another tray", DMBIN_AUTO, kTray1, true, DMBIN_MANUAL, kTray1},
        {"the caller named none", DMBIN_AUTO, 0, false, DMBIN_MANUAL, DMBIN_AUTO},
        {"the caller asked for automatic", kTray1, DMBIN_AUTO, true, DMBIN_AUTO, DMBIN_AUTO},
    };
    std::u16string name = u"Office";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ui->fillSource = r.fillSource;
        ui->mergeSource = r.mergeSource;
        DRVDEVMODEW in{}, out{};
        in.dm.dmSpecVersion = 0x401;
        in.dm.dmSize = 220;
        in.dm.dmDriverExtra = 1060;
        // The source value is set in each row, but without its field flag it does not count: the
        // third row carries DMBIN_MANUAL and still ends in DMBIN_AUTO.
        in.dm.dmFields = r.named ? DM_DEFAULTSOURCE : 0;
        in.dm.dmDefaultSource = r.callers;
        DOCUMENTPROPERTYHEADER h{sizeof h, 0,       printer,    name.data(),
                                 &in.dm,   &out.dm, sizeof out, DM_COPY};
        using PFN_Sheets = LONG (*)(PROPSHEETUI_INFO*, LPARAM);
        // A null sheet information pointer asks for the devmode work without property pages; the
        // header travels in the second argument. The check is fatal because out means nothing if
        // the call failed.
        ASSERT_EQ(entryPoint<PFN_Sheets>("DrvDocumentPropertySheets")(nullptr,
                                                                      reinterpret_cast<LPARAM>(&h)),
                  1);
        EXPECT_EQ(out.dm.dmDefaultSource, r.result);
    }
}

} // namespace
} // namespace orvia::drventry::test
