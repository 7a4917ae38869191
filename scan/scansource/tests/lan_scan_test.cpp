// twscan scanning from devsim as a LAN device: the source reads the scanner's description by
// SNMP (devsim's net-snmp agent) and sends the scan commands through lanlink and the LAN
// manager; devsim pushes each page as an LPD job to the push server, which writes it into the
// scan-data ring the source reads. The pages written equal the device's source images.
#include "devicelink/testing/lan_device.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/registry.h"
#include "platform/mfc/control.h"
#include "platform/mfc/wnd.h"
#include "platform/spool/names.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "scan/scansource/tests/scan_pages.h"
#include "scan/scansource/tests/source_session.h"

#include <QApplication>
#include <QPixmap>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using orvia::devlink::testing::LanDevice;
using orvia::scan::testing::crop;
using orvia::scan::testing::sourcePage;
using orvia::testing::PnmImage;

namespace {

constexpr int kPages = 3;

class LanScans : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A sysroot of its own: the suite's installation (devpicker, lanlink) takes the source
        // out of the fallback the USB tests use.
        orvia::testing::useFreshSysroot();
        orvia::scan::testing::installSource();
        HKEY key = nullptr;
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr);
        const std::string bin = orvia::testing::binDirectory().string();
        RegSetValueEx(key, "DefaultDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(bin.c_str()),
                      DWORD(bin.size() + 1));
        RegCloseKey(key);
        s_dir = new fs::path(orvia::testing::makeTempDirectory("lanscan"));
        std::string list;
        for (int i = 0; i < kPages; ++i) {
            s_pages.push_back(sourcePage(3, 255, 600, 450, 20 + i));
            fs::path file = *s_dir / ("src-" + std::to_string(i) + ".pnm");
            orvia::testing::writePnm(file, s_pages.back());
            list += (i ? "," : "") + file.string();
        }
        s_lan = new LanDevice({"--raw", "0", "--scan", list, "--scan-dpi", "300"}, true);
        s_ready = s_lan->ready() && s_lan->registered();
    }
    static void TearDownTestSuite() {
        delete s_lan;
        s_lan = nullptr;
        delete s_dir;
        s_dir = nullptr;
        s_pages.clear();
        // The tests after these get a sysroot without the installation again.
        orvia::testing::useFreshSysroot();
    }
    void SetUp() override {
        ASSERT_TRUE(s_ready) << "devsim or the LAN manager did not start";
        for (int i = 1; i <= kPages; ++i) {
            fs::remove(file(i));
        }
    }

    static fs::path file(int n) {
        char name[16];
        std::snprintf(name, sizeof name, "p-%03d.pnm", n);
        return *s_dir / name;
    }

    orvia::testing::RunResult scan(std::vector<std::string> args,
                                   std::chrono::seconds limit = std::chrono::seconds(240)) {
        std::vector<std::string> argv = {(orvia::testing::binDirectory() / "twscan").string(),
                                         "--format", "pnm", "--out", (*s_dir / "p").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return orvia::testing::runProgram(argv, {"ORVIA_SCAN_PATTERN"}, limit);
    }

    // How many commands of the code devsim received so far over the LAN.
    size_t commands(const std::string& code) {
        // The reply to a control line comes after every line the device printed before it.
        EXPECT_TRUE(s_lan->devsim().control("scan-busy 0"));
        size_t n = 0;
        for (const std::string& l : s_lan->devsim().lines()) {
            n += l.find("recv app=32 code=" + code) != std::string::npos;
        }
        return n;
    }

    static PnmImage asGrey(const PnmImage& rgb) {
        PnmImage g = rgb;
        g.channels = 1;
        g.samples.clear();
        for (size_t i = 0; i + 2 < rgb.samples.size(); i += 3) {
            const BYTE* p = &rgb.samples[i];
            g.samples.push_back(BYTE((p[0] * 299u + p[1] * 587u + p[2] * 114u + 500u) / 1000u));
        }
        return g;
    }

    static inline LanDevice* s_lan = nullptr;
    static inline fs::path* s_dir = nullptr;
    static inline std::vector<PnmImage> s_pages;
    static inline bool s_ready = false;
};

// 300 x 300 pixels from (150, 75) of a 600 x 450 page at 300 dpi.
const std::vector<std::string> kLanFrame = {"--dpi", "300", "--frame", "0.5,0.25,1.5,1.25"};

TEST_F(LanScans, PagesEqualTheDevicesImage) {
    struct Case {
        const char* pixel;
        const char* mech;
    } cases[] = {{"rgb", "native"}, {"gray", "memory"}, {"bw", "native"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pixel) + " " + c.mech);
        std::vector<std::string> args = kLanFrame;
        args.insert(args.end(), {"--pixel", c.pixel, "--mech", c.mech, "--count", "1"});
        auto r = scan(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        PnmImage got = orvia::testing::readPnm(file(1));
        PnmImage want = crop(s_pages[0], 150, 75, 300, 300);
        if (std::string(c.pixel) != "rgb") {
            want = asGrey(want);
        }
        if (std::string(c.pixel) == "bw") {
            // The device's threshold: grey 170 and above is white (0 in a bilevel image).
            want.maxval = 1;
            for (BYTE& v : want.samples) {
                v = v >= 170 ? 0 : 1;
            }
        }
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        ASSERT_EQ(got.channels, want.channels);
        EXPECT_TRUE(got.samples == want.samples);
    }
}

TEST_F(LanScans, AFeederJobGivesEveryPage) {
    size_t requests = commands("41"), pageRequests = commands("62");
    std::vector<std::string> args = kLanFrame;
    args.insert(args.end(), {"--pixel", "rgb"});
    auto r = scan(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("page 3 300x300 24\npending 0\n"), std::string::npos) << r.output;
    for (int i = 0; i < kPages; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(orvia::testing::readPnm(file(i + 1)) == crop(s_pages[i], 150, 75, 300, 300));
    }
    // One scan request, then a page request for each page with the job's handle.
    EXPECT_EQ(commands("41") - requests, 1u);
    EXPECT_EQ(commands("62") - pageRequests, 3u);
}

TEST_F(LanScans, BusyAnswersAreRetried) {
    size_t requests = commands("41");
    ASSERT_TRUE(s_lan->devsim().control("scan-busy 10"));
    std::vector<std::string> args = kLanFrame;
    args.insert(args.end(), {"--pixel", "rgb", "--count", "1"});
    auto r = scan(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("message:"), std::string::npos) << r.output;
    EXPECT_TRUE(orvia::testing::readPnm(file(1)) == crop(s_pages[0], 150, 75, 300, 300));
    EXPECT_EQ(commands("41") - requests, 11u);
}

TEST_F(LanScans, AFailedPageFailsTheTransferAndTheNextScanWorks) {
    // A device error at the page end, and lines wider than asked (the header is refused).
    for (const char* fault : {"check", "wide"}) {
        SCOPED_TRACE(fault);
        fs::remove(file(1));
        ASSERT_TRUE(s_lan->devsim().control(std::string("scan-fault ") + fault));
        std::vector<std::string> args = kLanFrame;
        args.insert(args.end(), {"--pixel", "gray", "--count", "1"});
        auto r = scan(args);
        ASSERT_TRUE(s_lan->devsim().control("scan-fault none"));
        EXPECT_NE(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("message: "), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(file(1))) << r.output;
        args = kLanFrame;
        args.insert(args.end(), {"--pixel", "rgb", "--count", "1"});
        r = scan(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(orvia::testing::readPnm(file(1)) == crop(s_pages[0], 150, 75, 300, 300));
    }
}

TEST_F(LanScans, ADeviceThatDoesNotAnswerShowsTheNotConnectedDialog) {
    // The printer's address moves where nothing answers; the source opened in this process
    // tells the user with the LAN variant of the dialog, whose OK ends the opening.
    orvia::mfc::ensureMfc();
    const std::string key = orvia::spool::portKey(orvia::spool::kTcpPortMonitor, "IP_127.0.0.1");
    orvia::devlink::testing::setMachineText(key, "IPAddress", "127.0.0.2");
    struct Shown {
        std::string advice;
        bool selectShown{true}, ipShown{false};
    } shown;
    // The not-connected dialog among the program's windows, once it shows.
    auto find = []() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            HWND h = orvia::mfc::hwndOfWidget(w);
            if (w->isVisible() && h && GetDlgItem(h, 3046) && GetDlgItem(h, 3024)) {
                return w;
            }
        }
        return nullptr;
    };
    orvia::testing::answerModalWhenShown(
        [&](QWidget* widget) {
            HWND dialog = orvia::mfc::hwndOfWidget(widget);
            char text[1024] = {};
            GetWindowText(GetDlgItem(dialog, 3046), text, sizeof text);
            shown.advice = text;
            shown.selectShown = IsWindowVisible(GetDlgItem(dialog, 3021)) != FALSE;
            shown.ipShown = IsWindowVisible(GetDlgItem(dialog, 3022)) != FALSE;
            fs::path pictures = orvia::testing::binDirectory().parent_path() / "pictures";
            fs::create_directories(pictures);
            CWnd::FromHandle(dialog)->GetWidget()->grab().save(
                QString::fromStdString((pictures / "not-connected-lan.png").string()), "PNG");
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(3024, BN_CLICKED),
                        LPARAM(GetDlgItem(dialog, 3024)));
        },
        find);
    orvia::scan::testing::SourceSession session;
    TW_UINT16 rc = session.open();
    TW_STATUS status{};
    session.dsm(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    orvia::devlink::testing::setMachineText(key, "IPAddress", "127.0.0.1");
    EXPECT_EQ(rc, TWRC_FAILURE);
    EXPECT_EQ(shown.advice,
              "1. Check that the unit is ON.\n2. Check the connection between the unit and "
              "PC.\n3. IP Address of the unit might be changed.\n    If you wish to search it "
              "automatically, select 'IP Change' and retry.");
    EXPECT_FALSE(shown.selectShown);
    EXPECT_TRUE(shown.ipShown);
}

// A program without windows of its own gets the not-connected message as text and a failure,
// not a dialog that waits for a person who is not there.
TEST_F(LanScans, AnUnattendedScanOfADeviceThatDoesNotAnswerFails) {
    const std::string key = orvia::spool::portKey(orvia::spool::kTcpPortMonitor, "IP_127.0.0.1");
    orvia::devlink::testing::setMachineText(key, "IPAddress", "127.0.0.2");
    std::vector<std::string> args = kLanFrame;
    args.insert(args.end(), {"--pixel", "rgb", "--count", "1"});
    // It used to wait in the dialog until the limit killed it (exit code -1).
    auto r = scan(args, std::chrono::seconds(60));
    orvia::devlink::testing::setMachineText(key, "IPAddress", "127.0.0.1");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("dialog: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("IP Address of the unit might be changed."), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("open failed"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(file(1))) << r.output;
}

// What the device still sends of the cancelled page is dropped: the next scan gets its own.
TEST_F(LanScans, TheApplicationEndsAPageMidway) {
    size_t cancels = commands("51");
    auto r = scan({"--dpi", "300", "--pixel", "rgb", "--mech", "memory", "--buffer", "30000",
                   "--abort-after", "40"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("aborted\npending 0\n"), std::string::npos) << r.output;
    EXPECT_GE(commands("51") - cancels, 1u);
    std::vector<std::string> args = kLanFrame;
    args.insert(args.end(), {"--pixel", "rgb", "--count", "1"});
    r = scan(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(orvia::testing::readPnm(file(1)) == crop(s_pages[0], 150, 75, 300, 300));
}

} // namespace
