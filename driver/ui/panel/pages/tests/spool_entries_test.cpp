// The spooler's entry points on the delivered model mf4250 with its resource module: the job's
// paper against the trays, the devmode of the document events, the printer initialisation.
#include "driver/ui/panel/pages/spool_entries.h"

#include "driver/include/testing/driver_install.h"
#include "driver/ui/panel/core/auto_config.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/devmode_shapes.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/form_tray.h"
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/model_info.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/profile_store.h"
#include "driver/ui/panel/core/spool_printer_data.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/pages/factory_profiles.h"
#include "driver/ui/panel/pages/printer_event.h"
#include "driver/ui/panel/pages/printer_status.h"
#include "driver/ui/panel/pages/ui_session.h"
#include "platform/base/registry.h"
#include "platform/base/text.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace orvia::panel {
namespace {

namespace fs = std::filesystem;

// Installs the driver for printer "Office" before each test and keeps an open handle, the model's
// data file and a default devmode. Tests copy the defaults and change the copy, so a job differs
// from a valid devmode just in the fields under test.
class SpoolEntries : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        const fs::path bin = orvia::testing::binDirectory();
        orvia::driver::testing::installDriver("mf4250", "Orvia MF4250", "Office",
                                              {{bin / "libdevmodefix64.so", "libdevmodefix.so"},
                                               {bin / "libdrvpanel64.so", "libdrvpanel64.so"},
                                               {bin / "libdrvres64.so", "libdrvres64.so"}});
        // A failed assertion inside installDriver returns from that function alone, so SetUp has
        // to stop by itself before it uses a half-installed driver.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(OpenPrinter("Office", &printer, nullptr));
        dataFile = LoadDriverDataFile(printer);
        ASSERT_TRUE(BuildDefaultDevmode(printer, dataFile.data(), &defaults));
    }
    void TearDown() override {
        // The handle is still null when SetUp stopped early, and TearDown runs in that case too.
        if (printer)
            ClosePrinter(printer);
    }
    // An entry's second to fourth values are the source, paper and media, with 0 for not set: {0,
    // 3, 1, 2} is tray 3 with paper 1 and media 2. The printer data object is declared first
    // because the tray object keeps working through its pointer until Save.
    void setTrays(std::initializer_list<FORMTRAYENTRY> entries) {
        SpoolPrinterData data(printer);
        CFormTrayEx trays(&data);
        for (const auto& e : entries)
            trays.SetEntry(e);
        ASSERT_TRUE(trays.Save());
    }
    // The answer and the message for a job on the source, paper and media.
    std::pair<BOOL, std::string> query(short source, short paper, short media) {
        DRVDEVMODEW job = defaults;
        job.dm.dmDefaultSource = source;
        job.dm.dmPaperSize = paper;
        job.dm.dmMediaType = DWORD(media);
        // Cleared so that the paper passed in is the one checked, whatever output paper the
        // defaults carry.
        job.priv.wOutputPaper = 0;
        WCHAR text[128];
        // The marker characters make sure that a message found later was written by the call and
        // was not left on the stack.
        std::fill(std::begin(text), std::end(text), WCHAR('#'));
        // The 128 is the buffer's size in characters, not bytes; the last field receives the
        // length the message needs.
        DEVQUERYPRINT_INFO info{sizeof info, 1, printer, &job.dm, text, 128, 0};
        const BOOL answer = DevQueryPrintEx(&info);
        // The buffer is read just after a refusal; a printable job gives an empty message.
        return {answer, answer ? "" : base::utf16ToUtf8(reinterpret_cast<char16_t*>(text))};
    }

    HANDLE printer = nullptr;
    std::vector<std::uint8_t> dataFile;
    DRVDEVMODEW defaults{};
};

// Before any tray is stored the job passes. Then tray 1 holds paper 9 with any media, tray 2 has
// neither set, and tray 3 holds paper 1 with media 2. Source 7 is the automatic choice, so a job
// with paper 1 and media 2 is matched across the trays instead of against one.
TEST_F(SpoolEntries, AJobPrintsWhereItsPaperIsLoaded) {
    EXPECT_EQ(query(1, 9, 1).first, TRUE) << "no tray data: printable";
    setTrays({{0, 1, 9, 0, {}}, {0, 2, 0, 0, {}}, {0, 3, 1, 2, {}}});
    struct Case {
        const char* name;
        short source, paper, media;
        BOOL printable;
        const char* message;
    };
    const Case cases[] = {
        {"paper in the tray", 1, 9, 1, TRUE, ""},
        {"tray without paper or media takes everything", 2, 5, 3, TRUE, ""},
        {"other paper in the tray", 1, 1, 1, FALSE, "Paper(Letter,"},
        {"other media in the tray", 3, 1, 1, FALSE, "Paper(Letter,"},
        {"tray not set up", 4, 9, 1, FALSE, "not supported on the device."},
        {"automatic finds the tray", 7, 1, 2, TRUE, ""},
        {"automatic finds no tray", 7, 1, 1, TRUE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [printable, message] = query(c.source, c.paper, c.media);
        EXPECT_EQ(printable, c.printable);
        // Printable rows expect "", which find locates at position 0 of any string, so this check
        // has weight for the refused rows alone.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // The automatic job with paper 1 and media 1 passed above. It is refused now that tray 1 holds
    // paper 9 with media 5, and the message speaks of all trays rather than of one.
    setTrays({{0, 1, 9, 5, {}}});
    auto [printable, message] = query(7, 1, 1);
    EXPECT_FALSE(printable);
    EXPECT_NE(message.find("not loaded in  any tray."), std::string::npos) << message;
}

TEST_F(SpoolEntries, AShortMessageBufferIsFilledAsFarAsItGoes) {
    setTrays({{0, 1, 9, 0, {}}});
    DRVDEVMODEW job = defaults;
    // No entry exists for source 4, so the job is refused and a message has to be written.
    job.dm.dmDefaultSource = 4;
    WCHAR text[8];
    DEVQUERYPRINT_INFO info{sizeof info, 1, printer, &job.dm, text, 8, 0};
    EXPECT_FALSE(DevQueryPrintEx(&info));
    // The last of the 8 characters must be the terminator, while cchNeeded still reports the full
    // length so that a caller can come back with a larger buffer.
    EXPECT_EQ(text[7], 0);
    EXPECT_GT(info.cchNeeded, 8u);
}

TEST(MessageText, ConversionsTakeTheirArguments) {
    char16_t out[64];
    DWORD needed = 0;
    // Six arguments serve %s, %d, %u, %x, %X and %c. "%%" and the unknown "%q" take none and leave
    // "%" and "q". The result has 18 characters without the terminator, and needed counts 19 with
    // it.
    EXPECT_EQ(FormatMessageText(nullptr, out, 64, &needed, "%s/%d/%u/%x/%X/%c/%%/%q",
                                {std::string("a"), -5L, 7L, 255L, 255L, long('z')}),
              18);
    EXPECT_EQ(base::utf16ToUtf8(out), "a/-5/7/ff/FF/z/%/q");
    EXPECT_EQ(needed, 19u);
    // Room for 4 leaves 3 characters and the terminator. The second %s has no argument, so the
    // full text is "long " with 5 characters, and needed is 6.
    EXPECT_EQ(FormatMessageText(nullptr, out, 4, &needed, "%s %s", {std::string("long")}), 3);
    EXPECT_EQ(base::utf16ToUtf8(out), "lon");
    EXPECT_EQ(needed, 6u);
    // A null buffer of size 0 is allowed and serves to ask for the length; the 1 is the terminator
    // alone.
    EXPECT_EQ(FormatMessageText(nullptr, nullptr, 0, &needed, "%d%d", {}), 0);
    EXPECT_EQ(needed, 1u) << "missing arguments insert nothing";
}

TEST_F(SpoolEntries, AForeignDevmodeIsRebuiltAndFreedByThePostEvent) {
    // Another driver's devmode, only its public part.
    auto* foreign = static_cast<DEVMODEW*>(std::calloc(1, 156));
    // The block is exactly as long as dmSize says and has no private part, so a read beyond the
    // public part would leave the allocation.
    foreign->dmSize = 156;
    foreign->dmCopies = 3;
    foreign->dmOrientation = DMORIENT_LANDSCAPE;
    foreign->dmFields = DM_COPIES | DM_ORIENTATION;
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, foreign, FALSE};
    DEVMODEW* out = nullptr;
    // The pre event answers 1 and stores a devmode pointer in the output buffer. For a foreign
    // devmode this must be a new block, because the caller's has no room for the private part.
    ASSERT_EQ(DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre,
                               sizeof out, &out),
              1);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, foreign);
    const auto* rebuilt = reinterpret_cast<const DRVDEVMODEW*>(out);
    EXPECT_TRUE(IsDriverDevmode(*rebuilt));
    // Bit 0 of dwState marks a devmode that the pre event allocated.
    EXPECT_EQ(rebuilt->priv.dwState & 1, 1u);
    EXPECT_EQ(out->dmCopies, 3);
    EXPECT_EQ(out->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_TRUE(IsRebuiltDevmode(out));
    // The post event takes the address of the pointer, not the devmode itself. After it, out and
    // rebuilt point to freed memory and must not be read.
    EXPECT_EQ(DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof out, &out, 0,
                               nullptr),
              1);
    // Freed by the post event: the sanitizer reports the block otherwise.
    std::free(foreign);
}

TEST_F(SpoolEntries, ADriverDevmodeIsRevisedInPlaceAndNeverFreed) {
    DRVDEVMODEW dm = defaults;
    // All four low bits are set. Bit 0 alone makes the devmode look rebuilt, so if the pre event
    // left it there, the post event would try to free this stack object.
    dm.priv.dwState = 1 | 0xE; // stale marks from another run
    dm.priv.wStaple = 9;
    EXPECT_TRUE(IsRebuiltDevmode(&dm.dm));
    // The reset events pass a pointer to the devmode pointer, unlike the create event with its
    // structure.
    DEVMODEW* given = &dm.dm;
    DEVMODEW* out = nullptr;
    ASSERT_EQ(DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_RESETDCPRE, sizeof given, &given,
                               sizeof out, &out),
              1);
    EXPECT_EQ(out, given);
    EXPECT_EQ(dm.priv.dwState & 0xF, 0u);
    EXPECT_FALSE(IsRebuiltDevmode(out));
    // The revision also brings fields into range: a staple value of 9 must come back as 6 or less.
    EXPECT_LE(dm.priv.wStaple, 6);
    // A post event for a devmode this module did not make frees nothing (the sanitizer would
    // report freeing a stack object).
    EXPECT_EQ(
        DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_RESETDCPOST, sizeof out, &out, 0, nullptr),
        1);
}

TEST_F(SpoolEntries, PreEventsNeedADevmodeAndRoomForTheAnswer) {
    DEVMODEW* out = nullptr;
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, nullptr, FALSE};
    // Event 1 is DOCUMENTEVENT_CREATEDCPRE. It is refused in turn for a null devmode, for 4 bytes
    // of room where a 64-bit pointer needs 8, and for a null output buffer.
    EXPECT_EQ(DrvDocumentEvent(printer, nullptr, 1, sizeof pre, &pre, sizeof out, &out), 0);
    pre.pdm = &defaults.dm;
    EXPECT_EQ(DrvDocumentEvent(printer, nullptr, 1, sizeof pre, &pre, 4, &out), 0);
    EXPECT_EQ(DrvDocumentEvent(printer, nullptr, 1, sizeof pre, &pre, sizeof out, nullptr), 0);
    for (int event : {0, 5, 9})
        EXPECT_EQ(DrvDocumentEvent(printer, nullptr, event, 0, nullptr, 0, nullptr), 0) << event;
}

TEST_F(SpoolEntries, ThePriorCheckLetsAJobPrintWhenItCannotAsk) {
    DRVDEVMODEW job = defaults;
    // Switched off: nothing is asked.
    job.priv.wPriorCheck = 0;
    EXPECT_EQ(CheckPriorPrint(printer, u"FILE:", &job.dm, &job.priv, dataFile.data(), 1), 1);
    // Switched on for a port without a device to ask.
    job.priv.wPriorCheck = 1;
    // The switch and this capability bit are both set here, and a job to FILE: must still be let
    // through with 1.
    job.priv.dwCaps3 |= 8;
    EXPECT_EQ(CheckPriorPrint(printer, u"FILE:", &job.dm, &job.priv, dataFile.data(), 1), 1);
    // A null port, data file or devmode must not hold the job back either.
    EXPECT_EQ(CheckPriorPrint(printer, nullptr, &job.dm, &job.priv, nullptr, 1), 1);
    EXPECT_EQ(CheckPriorPrint(printer, u"FILE:", nullptr, &job.priv, dataFile.data(), 1), 1);
}

// The session is filled by hand instead of through CreateUiSession. Its destructor frees both
// modules but leaves the printer handle open, so TearDown can still close it.
TEST_F(SpoolEntries, PrinterStatusNeedsAPortThatCanBeAsked) {
    UISESSION session;
    session.printer = printer;
    session.dataFile = dataFile;
    session.helper = LoadDriverModule(printer, dataFile, kModuleDevmodeHelper);
    // The binding points into the session's own copy of the data file, which therefore must be in
    // place first and stay unchanged.
    session.binding = BindSpec(session.helper, session.dataFile.data());
    session.resources = LoadDriverModule(printer, dataFile, kModuleResources);
    session.localize = std::make_unique<CLocalize>(session.resources);
    session.portName = "FILE:";
    std::strcpy(session.ipAddress, "192.168.100.200"); // 15 characters and more after
    std::vector<mfc::MessageBoxRequest> shown;
    // The hook writes to a local vector, so it has to be removed before the test ends.
    mfc::setMessageBoxHook([&](const mfc::MessageBoxRequest& r) {
        shown.push_back(r);
        return IDOK;
    });
    StartPrinterStatus(nullptr, session, u"FILE:");
    mfc::setMessageBoxHook(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Printer Status");
    EXPECT_EQ(shown[0].text, "Executing the Device Monitor failed.");
    EXPECT_TRUE(shown[0].type & MB_ICONHAND);

    statcall::STATUSMONREQUEST r;
    const std::string longPort(300, 'p');
    // The 300-character port name is cut to 255 characters.
    FillStatusRequest(session, longPort, r);
    // Reads a fixed 15 characters, so the check does not depend on a terminator after the address.
    EXPECT_EQ(std::string(r.ipAddress, 15), "192.168.100.200");
    EXPECT_EQ(strnlen(r.port, sizeof r.port), 255u);
    EXPECT_STREQ(r.driver, "Office");
    EXPECT_EQ(r.interfaceKind, 1u);
    EXPECT_EQ(r.reserved, 0u);
    // A space shows that the display name is sent, since the model's short name mf4250 has none.
    EXPECT_NE(std::string(r.model).find(' '), std::string::npos) << r.model;

    // Results -1 and -2 share one message, and 0 or a positive result maps to 0, no message.
    for (auto [result, id] :
         {std::pair{-7, 3013u}, std::pair{-6, 3012u}, std::pair{-3, 3011u}, std::pair{-2, 3010u},
          std::pair{-1, 3010u}, std::pair{0, 0u}, std::pair{5, 0u}})
        EXPECT_EQ(StatusMessageId(&session.binding, result), id) << result;
}

TEST_F(SpoolEntries, PrinterInitialisationTakesTheHandOverValuesAndDeletesThem) {
    auto spec = LoadedSpec::ForPrinter(printer);
    std::string path;
    // The model decides the key, so the test asks for the path the same way instead of spelling it
    // out.
    ASSERT_TRUE(OptionHandOverKey(spec->Binding(), path));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, path.c_str(), &key), 0);
    const DWORD duplex = 1;
    RegSetValueEx(key, "Installed Option", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&duplex),
                  sizeof duplex);
    RegCloseKey(key);
    DRVDEVMODEW stored = defaults;
    // One private field that the initialisation must clear and one that it must leave alone.
    std::strcpy(stored.priv.szOwnerUser, "installer");
    std::strcpy(stored.priv.szJobName, "kept");
    ASSERT_TRUE(SetPrinterDevmode(printer, &stored));

    EXPECT_EQ(DrvPrinterEvent(u"Office", 2), TRUE) << "other events do nothing";
    SpoolPrinterData data(printer);
    // Starts as 7 so that the 0 expected later can only have come from the stored value.
    DWORD type = 0, api = 7, needed = 0;
    EXPECT_NE(data.get("{6C3F0A92-D47E-4B18-9E55-21B07AC4E3D8}#PrinterAPI", &type, &api, sizeof api,
                       &needed),
              0u);
    EXPECT_EQ(DrvPrinterEvent(u"Office", kPrinterEventInitialize), TRUE);

    ASSERT_EQ(data.get("{6C3F0A92-D47E-4B18-9E55-21B07AC4E3D8}#PrinterAPI", &type, &api, sizeof api,
                       &needed),
              0u);
    EXPECT_EQ(api, 0u) << "item 79 of this model lacks the interface flag";
    CInstalledOptions options(&data, spec->Binding());
    const OPTIONENTRY* unit = options.FindNth(kOptDuplex, 1);
    // A model without a duplex unit has no entry to look at, and this check is then skipped.
    if (unit)
        EXPECT_EQ(unit->installed, 1u) << "the hand-over value was taken";
    // The key itself must survive; just the value in it is gone, so the open succeeds and the
    // query fails.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key), 0);
    DWORD value = 0, size = sizeof value;
    EXPECT_NE(RegQueryValueEx(key, "Installed Option", nullptr, &type,
                              reinterpret_cast<BYTE*>(&value), &size),
              0)
        << "the hand-over value is deleted";
    RegCloseKey(key);
    DRVDEVMODEW after{};
    ASSERT_TRUE(GetPrinterDevmode(printer, &after));
    EXPECT_EQ(after.priv.szOwnerUser[0], 0);
    EXPECT_STREQ(after.priv.szJobName, "kept");
}

// The delivered model names no profile stores; this one names a shared store and a factory
// store in the driver folder and answers everything else as the model does.
struct ModelWithProfileStores {
    const SpecBinding* model;
    static DWORD query(const void* self, int item, int sub, int type, void* buf, DWORD* size,
                       DWORD* count) {
        // The binding passes its data pointer as self, so this struct travels where a model's data
        // bytes would normally be.
        auto* m = static_cast<const ModelWithProfileStores*>(self);
        const char* name = nullptr;
        if (item == 7 && type == 1 && sub == mapModuleSubItem(4))
            name = "shared.DAT";
        else if (item == 7 && type == 1 && sub == mapModuleSubItem(5))
            name = "factory.DAT";
        if (!name)
            return m->model->query(m->model->dataFile, item, sub, type, buf, size, count);
        *count = 1;
        // A call without a buffer asks for the size. It gets 40, and the second call copies that
        // many bytes, so the buffer must hold them.
        if (!buf) {
            *size = 40;
            return 0;
        }
        std::uint8_t entry[40] = {};
        entry[4] = 1; // subtype 1: the name as it stands
        // The name starts at offset 8, which leaves 32 bytes including the terminator.
        std::strcpy(reinterpret_cast<char*>(entry + 8), name);
        std::memcpy(buf, entry, 40);
        *size = 40;
        return 0;
    }
};

// The shared store's profiles of an older revision are revised, the factory profiles are put
// in front of them, and the first factory profile becomes the printer's default settings.
TEST_F(SpoolEntries, FactoryProfilesJoinTheSharedStoreAndSetThePrinterDefaults) {
    auto spec = LoadedSpec::ForPrinter(printer);
    ASSERT_NE(spec, nullptr);
    ModelWithProfileStores stores{spec->Binding()};
    SpecBinding binding{spec->Binding()->module, &stores, &ModelWithProfileStores::query};
    std::string folder;
    ASSERT_TRUE(GetOwnModuleDir(&binding, folder));

    auto profile = [&](CProfileStore& store, const char* name, short copies) {
        DRVDEVMODEW wide = defaults;
        wide.dm.dmCopies = copies;
        DRVDEVMODEA narrow{};
        NarrowDriverDevmode(wide, narrow);
        narrow.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        // The narrowed devmode gets the full private part and its size, so the stored profile
        // counts as one of this driver's.
        narrow.priv = wide.priv;
        PROFILEENTRY e{};
        std::strcpy(e.name, name);
        ASSERT_TRUE(store.SaveProfile(&narrow, &e, false));
    };
    CProfileStore shared(&binding, folder + "shared.DAT");
    profile(shared, "Mine", 4);
    CProfileStore factory(&binding, folder + "factory.DAT");
    profile(factory, "Factory A", 2);
    profile(factory, "Factory B", 3);
    DRVDEVMODEW before{};
    // Nothing is stored at 8 yet. The same read succeeds after the installation, which shows that
    // the installation wrote it.
    EXPECT_FALSE(GetPrinterDevmode(printer, &before, 8)) << "the driver's defaults are used";

    EXPECT_EQ(InstallFactoryProfiles(printer, &binding, dataFile.data()), 1);
    const PROFILEENTRY* list = nullptr;
    std::uint32_t count = 0;
    // The file was changed behind this object's back by the installation, so its list must be read
    // anew.
    shared.MarkDirty();
    ASSERT_TRUE(shared.GetProfileList(&list, &count));
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i)
        names.push_back(list[i].name);
    // Each factory profile goes to the front in turn: A gives A, Mine, and B then gives B, A,
    // Mine.
    EXPECT_EQ(names, (std::vector<std::string>{"Factory B", "Factory A", "Mine"}));
    DRVDEVMODEW after{};
    ASSERT_TRUE(GetPrinterDevmode(printer, &after, 8));
    // The 2 copies come from Factory A, first in the factory store, although Factory B now heads
    // the shared list.
    EXPECT_EQ(after.dm.dmCopies, 2);
    EXPECT_TRUE(IsDriverDevmode(after));

    // Without a driver folder nothing is done.
    SpecBinding nowhere{nullptr, &stores, &ModelWithProfileStores::query};
    EXPECT_EQ(InstallFactoryProfiles(printer, &nowhere, dataFile.data()), 0);
}

} // namespace
} // namespace orvia::panel
