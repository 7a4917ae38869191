// The driver's configuration module as the platform calls it: a printer DC's document events
// and their escapes in order, DeviceCapabilities and DocumentProperties through the public
// calls, printer events around AddPrinter and DeletePrinter, and the spooler's job query.
#include "driver/drventry64/tests/entry_fixture.h"

#include "driver/include/drvdevmode.h"
#include "platform/base/errors.h"
#include "platform/gdi/gdi.h"
#include "platform/spool/job_log.h"
#include "platform/spool/spooler_link.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvia::drventry::test {
namespace {

using namespace std::chrono_literals;

constexpr ULONG kSetOutputFile = 0x7FFF, kAbortJob = 32765, kEndDocPost = 32766;
constexpr ULONG kDriverStartDoc = 0x10000 + 35, kDriverEndDoc = 0x10000 + 34;

using PFN_escdrvCount = int (*)();
using PFN_escdrvAt = const BYTE* (*)(int, ULONG*, ULONG*);

// The fixture's printer with drventry64 as its configuration module in the driver folder and
// the escape-keeping driver as its rendering driver.
class PlatformCalls : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        if (HasFatalFailure())
            return;
        fs::create_symlink(ORVIA_ESCAPE_DRIVER, folder / "librendercore64.so");
        fs::create_symlink(orvia::testing::binDirectory() / "libdrventry64.so",
                           folder / "libdrventry64.so");
        driver = LoadLibrary((folder / "librendercore64.so").c_str());
        ASSERT_NE(driver, nullptr);
    }
    void TearDown() override {
        if (driver)
            FreeLibrary(driver);
        orvia::spool::stopSpooler();
        EntryFixture::TearDown();
    }
    void placeAllFiles() {
        placeDriverFiles({"libdrvres64.so", "libemfplay64.so", "emfplay64", "libportquery.so"});
    }

    std::vector<ULONG> driverSaw(std::vector<std::vector<BYTE>>* inputs = nullptr) {
        auto count = orvia::base::procAs<PFN_escdrvCount>(driver, "escdrvCount");
        auto at = orvia::base::procAs<PFN_escdrvAt>(driver, "escdrvAt");
        std::vector<ULONG> codes;
        for (int i = 0; i < count(); ++i) {
            ULONG code = 0, size = 0;
            const BYTE* p = at(i, &code, &size);
            codes.push_back(code);
            if (inputs)
                inputs->emplace_back(p, p + size);
        }
        return codes;
    }
    std::vector<int> uiSaw() const {
        return std::vector<int>(ui->documentEventCodes,
                                ui->documentEventCodes + std::min(ui->documentEvents, 32));
    }

    HMODULE driver = nullptr;
};

TEST_F(PlatformCalls, PrinterDcSendsTheDocumentEventsInOrder) {
    placeAllFiles();
    const std::string output = (orvia::testing::makeTempDirectory("dc") / "job.prn").string();
    struct Case {
        const char* name;
        bool abort;
        std::vector<ULONG> driverCodes;
        std::vector<int> uiEvents; // what reaches the UI module: the events drventry64 passes on
    };
    const Case cases[] = {
        {"ended",
         false,
         {kSetOutputFile, kDriverStartDoc, kDriverEndDoc, kEndDocPost},
         {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_STARTPAGE,
          DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_DELETEDC}},
        {"aborted",
         true,
         {kSetOutputFile, kDriverStartDoc, kAbortJob, kDriverEndDoc},
         {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_STARTPAGE,
          DOCUMENTEVENT_DELETEDC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = driverSaw().size();
        ui->documentEvents = 0;
        HDC hdc = CreateDC(nullptr, "Office", nullptr, nullptr);
        ASSERT_NE(hdc, nullptr);
        DOCINFO doc{sizeof doc, "Report", output.c_str(), nullptr, 0};
        ASSERT_GT(StartDoc(hdc, &doc), 0);
        ASSERT_GT(StartPage(hdc), 0);
        if (c.abort) {
            AbortDoc(hdc);
        } else {
            ASSERT_GT(EndPage(hdc), 0);
            ASSERT_GT(EndDoc(hdc), 0);
        }
        DeleteDC(hdc);
        std::vector<std::vector<BYTE>> inputs;
        std::vector<ULONG> codes = driverSaw(&inputs);
        codes.erase(codes.begin(), codes.begin() + long(before));
        inputs.erase(inputs.begin(), inputs.begin() + long(before));
        EXPECT_EQ(codes, c.driverCodes);
        // The output file reaches the rendering driver as UTF-16 with its terminator.
        const std::u16string wide(output.begin(), output.end());
        ASSERT_FALSE(inputs.empty());
        ASSERT_EQ(inputs[0].size(), wide.size() * 2 + 2);
        EXPECT_EQ(std::memcmp(inputs[0].data(), wide.c_str(), inputs[0].size()), 0);
        EXPECT_EQ(uiSaw(), c.uiEvents);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PlatformCalls, MissingDriverFilesRefuseThePrinterDc) {
    // No resource module, no metafile player: the driver refuses the DC and says why.
    EXPECT_EQ(CreateDC(nullptr, "Office", nullptr, nullptr), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text,
              "Cannot find the necessary files.\r\nInstall the printer driver again.");
    EXPECT_TRUE(driverSaw().empty());
    EXPECT_EQ(ui->documentEvents, 0);
}

std::string field(const std::vector<char>& out, std::size_t at, std::size_t width) {
    const char* p = out.data() + at * width;
    return std::string(p, strnlen(p, width));
}

TEST_F(PlatformCalls, DeviceCapabilitiesAskTheDriver) {
    struct Case {
        WORD index;
        int answer;
    };
    // The UI module's lists: three papers, two sources, two resolutions, seven N-up values.
    const Case counts[] = {{DC_PAPERS, 3},
                           {DC_PAPERNAMES, 3},
                           {DC_BINS, 2},
                           {DC_BINNAMES, 2},
                           {DC_ENUMRESOLUTIONS, 2},
                           {DC_NUP, 7},
                           {DC_MEDIATYPENAMES, 2},
                           {DC_SIZE, 220},
                           {DC_EXTRA, 1060},
                           {DC_FILEDEPENDENCIES, -1},
                           {0, -1},
                           {36, -1}};
    for (const Case& c : counts) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(DeviceCapabilitiesW(u"Office", nullptr, c.index, nullptr, nullptr), c.answer);
        EXPECT_EQ(DeviceCapabilities("Office", nullptr, c.index, nullptr, nullptr), c.answer);
    }
    EXPECT_EQ(DeviceCapabilities("No such printer", nullptr, DC_PAPERS, nullptr, nullptr), -1);

    // Names come back narrow, each in a field as many bytes wide as it had characters.
    std::vector<char> names(3 * 64 + 1, '\x7F');
    ASSERT_EQ(DeviceCapabilities("Office", nullptr, DC_PAPERNAMES, names.data(), nullptr), 3);
    EXPECT_EQ(field(names, 0, 64), "A4");
    EXPECT_EQ(field(names, 1, 64), "Letter");
    EXPECT_EQ(field(names, 2, 64),
              "A paper name longer than the sixty-four characters of its field");
    EXPECT_EQ(names[3 * 64], '\x7F'); // nothing beyond the three fields
    std::vector<char> bins(2 * 24, '\x7F');
    ASSERT_EQ(DeviceCapabilities("Office", nullptr, DC_BINNAMES, bins.data(), nullptr), 2);
    EXPECT_EQ(field(bins, 0, 24), "Automatically Select");
    EXPECT_EQ(field(bins, 1, 24), "Manual Feed Tray with a");
    std::vector<WORD> papers(3);
    ASSERT_EQ(DeviceCapabilities("Office", nullptr, DC_PAPERS,
                                 reinterpret_cast<LPSTR>(papers.data()), nullptr),
              3);
    EXPECT_EQ(papers, (std::vector<WORD>{9, 1, 256}));

    // A narrow devmode given to the call reaches the driver widened.
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmFields = DM_PRINTQUALITY | DM_COLLATE;
    dm.dmPrintQuality = 1200;
    EXPECT_EQ(DWORD(DeviceCapabilities("Office", nullptr, DC_FIELDS, nullptr, &dm)) & DM_COLLATE,
              DM_COLLATE);
}

TEST_F(PlatformCalls, DocumentPropertiesComeFromTheDriver) {
    const LONG size =
        DocumentProperties(nullptr, printer, const_cast<LPSTR>("Office"), nullptr, nullptr, 0);
    ASSERT_EQ(size, LONG(sizeof(DRVDEVMODEA))); // the driver's 1,280 bytes in the narrow shape
    std::vector<BYTE> out(std::size_t(size), 0);
    auto* dm = reinterpret_cast<DEVMODEA*>(out.data());
    ASSERT_EQ(DocumentProperties(nullptr, printer, const_cast<LPSTR>("Office"), dm, nullptr,
                                 DM_OUT_BUFFER),
              1);
    EXPECT_EQ(dm->dmSize, sizeof(DEVMODEA));
    EXPECT_EQ(dm->dmDriverExtra, DRVPRIVATE_SIZE);
    EXPECT_EQ(dm->dmPrintQuality, 600);
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "Orvia MF4250");
    DWORD signature;
    std::memcpy(&signature, out.data() + sizeof(DEVMODEA), 4);
    EXPECT_EQ(signature, DRVPRIVATE_SIGNATURE);

    // The caller's devmode is merged by the driver.
    std::vector<BYTE> in(out);
    auto* request = reinterpret_cast<DEVMODEA*>(in.data());
    request->dmFields |= DM_PRINTQUALITY;
    request->dmPrintQuality = 1200;
    std::fill(out.begin(), out.end(), 0);
    ASSERT_EQ(DocumentProperties(nullptr, printer, const_cast<LPSTR>("Office"), dm, request,
                                 DM_IN_BUFFER | DM_OUT_BUFFER),
              1);
    EXPECT_EQ(dm->dmPrintQuality, 1200);
    EXPECT_EQ(ui->lastReviseMode, 2u);
}

TEST_F(PlatformCalls, AddingAndDeletingAPrinterTellTheDriver) {
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>("Second");
    i.pPortName = const_cast<LPSTR>("FILE:");
    i.pDriverName = const_cast<LPSTR>("Orvia MF4250");
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ui->lastPrinterEvent, PRINTER_EVENT_INITIALIZE);
    DWORD type = 0, needed = 0;
    char value[64] = {};
    EXPECT_EQ(GetPrinterData(h, const_cast<LPSTR>("SPLUserModePrinterDriver"), &type,
                             reinterpret_cast<LPBYTE>(value), sizeof value, &needed),
              ERROR_SUCCESS);
    const int before = ui->printerEvents;
    ASSERT_TRUE(DeletePrinter(h));
    EXPECT_EQ(ui->printerEvents, before + 1);
    EXPECT_EQ(ui->lastPrinterEvent, PRINTER_EVENT_DELETE);
    ClosePrinter(h);
}

// The stored devmode of the printer, narrow, with one print quality.
void storeQuality(HANDLE printer, short quality) {
    DWORD needed = 0;
    GetPrinter(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed, 0);
    ASSERT_TRUE(GetPrinter(printer, 2, buf.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmFields = DM_PRINTQUALITY;
    dm.dmPrintQuality = quality;
    info->pDevMode = &dm;
    info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_DEVQ;
    ASSERT_TRUE(SetPrinter(printer, 2, buf.data(), 0));
}

std::optional<orvia::spool::JobLogEntry> waitLog(DWORD job, const std::string& outcome) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& e : orvia::spool::readJobLog())
            if (e.job == job && e.outcome == outcome)
                return e;
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

TEST_F(PlatformCalls, TheSpoolerHoldsAJobTheDriverRefuses) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinter("Office", &admin, &all));
    storeQuality(admin, 300); // the UI module's resolutions are 600 and 1200 dpi
    const std::string output = (orvia::testing::makeTempDirectory("held") / "held.prn").string();
    DOC_INFO_1A doc{const_cast<LPSTR>("Held"), const_cast<LPSTR>(output.c_str()),
                    const_cast<LPSTR>("RAW")};
    const DWORD job = StartDocPrinter(admin, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    char bytes[] = "page";
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(admin, bytes, 4, &written));
    ASSERT_TRUE(EndDocPrinter(admin));
    const auto held = waitLog(job, "held");
    ASSERT_TRUE(held);
    EXPECT_NE(held->detail.find("Invalid resolution"), std::string::npos) << held->detail;
    // The file is there from the job's start, and empty: nothing printed while held.
    EXPECT_EQ(fs::file_size(output), 0u);

    // Set up as the job needs, the resumed job prints.
    storeQuality(admin, 600);
    ASSERT_TRUE(SetJob(admin, job, 0, nullptr, JOB_CONTROL_RESUME));
    ASSERT_TRUE(waitLog(job, "printed"));
    EXPECT_EQ(fs::file_size(output), 4u);

    // The driver is asked about the job's own settings: a job started on a handle opened with
    // 300 dpi is held though the printer's own settings are 600 dpi now.
    DEVMODEA low{};
    low.dmSize = sizeof low;
    low.dmSpecVersion = DM_SPECVERSION;
    low.dmFields = DM_PRINTQUALITY;
    low.dmPrintQuality = 300;
    PRINTER_DEFAULTSA lowDefaults{nullptr, &low, PRINTER_ACCESS_USE};
    HANDLE withLow = nullptr;
    ASSERT_TRUE(OpenPrinter("Office", &withLow, &lowDefaults));
    DOC_INFO_1A own{const_cast<LPSTR>("Own settings"), const_cast<LPSTR>(output.c_str()),
                    const_cast<LPSTR>("RAW")};
    const DWORD ownJob = StartDocPrinter(withLow, 1, reinterpret_cast<LPBYTE>(&own));
    ASSERT_NE(ownJob, 0u);
    ASSERT_TRUE(WritePrinter(withLow, bytes, 4, &written));
    ASSERT_TRUE(EndDocPrinter(withLow));
    const auto ownHeld = waitLog(ownJob, "held");
    ASSERT_TRUE(ownHeld);
    EXPECT_NE(ownHeld->detail.find("Invalid resolution"), std::string::npos) << ownHeld->detail;
    EXPECT_TRUE(SetJob(admin, ownJob, 0, nullptr, JOB_CONTROL_DELETE));
    ClosePrinter(withLow);

    // A configuration module that cannot be loaded cannot say the job may print: the next job
    // is held with the reason, not sent unchecked.
    fs::remove(folder / "libdrventry64.so");
    std::ofstream(folder / "libdrventry64.so") << "not a module";
    DOC_INFO_1A next{const_cast<LPSTR>("Unchecked"), const_cast<LPSTR>(output.c_str()),
                     const_cast<LPSTR>("RAW")};
    const DWORD unchecked = StartDocPrinter(admin, 1, reinterpret_cast<LPBYTE>(&next));
    ASSERT_NE(unchecked, 0u);
    ASSERT_TRUE(WritePrinter(admin, bytes, 4, &written));
    ASSERT_TRUE(EndDocPrinter(admin));
    const auto refused = waitLog(unchecked, "held");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->detail.find("the printer's driver cannot be loaded"), std::string::npos)
        << refused->detail;
    // The file holds what the first job printed: a held job writes nothing into it.
    EXPECT_EQ(fs::file_size(output), 4u);
    ClosePrinter(admin);
}

} // namespace
} // namespace orvia::drventry::test
