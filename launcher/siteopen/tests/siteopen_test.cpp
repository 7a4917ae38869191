// siteopen against devices on a LAN of namespaces: a printer's page opens through the desktop's
// opener only when the device at its port reports the MAC stored with the port; another MAC,
// the unknown MAC, a silent address or a missing printer give the connection-error window
// (shown offscreen, with a picture). "-IP" opens without a check; addresses that could change
// the URL are refused; the browser is the one the desktop associates with .htm documents.
#include "check_fixture.h"

#include "launcher/siteopen/connect_error_dlg.h"
#include "launcher/siteopen/siteopen_app.h"

#include "platform/base/process.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

using namespace orvia::launcher::siteopen;
using namespace addrchecktest;
using setuptest::DeviceLan;
namespace fs = std::filesystem;

namespace {

constexpr const char* kMac = "02:00:5e:10:00:40";

// No desktop associations: the page goes to the opener (and the missing browser is told).
void useEmptyDesktop() {
    const fs::path desktop = orvia::testing::makeTempDirectory("desktop");
    setenv("XDG_DATA_HOME", (desktop / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (desktop / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (desktop / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (desktop / "config").c_str(), 1);
}

struct Opened {
    std::vector<std::string> targets;
    Opened() {
        orvia::base::setShellOpener([this](const std::string& target, const std::string&) {
            targets.push_back(target);
            return true;
        });
    }
    ~Opened() { orvia::base::setShellOpener(nullptr); }
};

TEST(SiteopenCommandLine, OptionsTakeTheNextArgument) {
    const Request both = ParseCommandLine({"-DRV", "Front Desk", "-ip", "10.0.0.7"});
    EXPECT_EQ(both.device, "Front Desk");
    EXPECT_EQ(both.address, "10.0.0.7");
    EXPECT_FALSE(ParseCommandLine({}).any());
    EXPECT_FALSE(ParseCommandLine({"-drv"}).any());
    EXPECT_EQ(ParseCommandLine({"-drvFront"}).device, "");
}

TEST(SiteopenAddress, OnlyAnAddressOrAHostNameMakesTheUrl) {
    for (const char* good : {"10.0.0.7", "printer-3.office", "192.168.1.254"}) {
        EXPECT_TRUE(validAddress(good)) << good;
    }
    for (const char* bad :
         {"", "evil.example/x?", "10.0.0.7:8080", "a b", "-x", "user@host", "10.0.0.7/../admin"}) {
        EXPECT_FALSE(validAddress(bad)) << bad;
    }
    EXPECT_EQ(pageUrl("10.0.0.7"), "http://10.0.0.7/");
}

TEST(SiteopenBrowser, TheDesktopsHtmlProgramIsTheBrowser) {
    useEmptyDesktop();
    EXPECT_EQ(FindBrowser(), "");
    const fs::path data = std::getenv("XDG_DATA_HOME");
    fs::create_directories(data / "applications");
    fs::create_directories(data / "mime" / "packages");
    std::ofstream(data / "applications" / "viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %u\n"
           "MimeType=text/html;\n";
    std::ofstream(data / "mime" / "globs2") << "50:text/html:*.htm\n50:text/html:*.html\n";
    // The association is asked of a real document; none may be left behind.
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    fs::create_directories(config);
    std::ofstream(config / "mimeapps.list") << "[Default Applications]\ntext/html=viewer.desktop\n";
    EXPECT_EQ(fs::path(FindBrowser()).filename(), "true");
}

class SiteopenOnALan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The windows' application, on this (the main) thread before anything makes one.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "siteopen_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        if (geteuid() != 0) {
            return;
        }
        s_lan = new DeviceLan("orvso");
        s_ready = s_lan->usable() &&
                  s_lan->add({"site", "10.77.1.40", kMac, kDescription, "QV-MRW310"}) &&
                  s_lan->ready();
    }
    static void TearDownTestSuite() {
        delete s_lan;
        s_lan = nullptr;
    }
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "network namespaces need root";
        }
        ASSERT_TRUE(s_ready) << "the LAN of devices is not there: " << s_lan->failure();
        orvia::testing::useFreshSysroot();
        useEmptyDesktop();
        installSuiteDriver();
        addPort("IP_10.77.1.40", "10.77.1.40", kMac);
        addPrinter("Front", "IP_10.77.1.40");
        addPort("IP_10.77.1.41", "10.77.1.41", kMac); // the device is no longer there
        addPrinter("Moved", "IP_10.77.1.41");
        addPort("IP_Other", "10.77.1.40", "02:00:5e:10:00:99");
        addPrinter("Replaced", "IP_Other");
        addPort("IP_Zero", "10.77.1.40", "00:00:00:00:00:00");
        addPrinter("Unknown", "IP_Zero");
    }
    static inline DeviceLan* s_lan = nullptr;
    static inline bool s_ready = false;
};

TEST_F(SiteopenOnALan, OnlyTheStoredMacOpensThePage) {
    struct Case {
        const char* printer;
        bool opens;
    };
    const Case cases[] = {{"Front", true},
                          {"Moved", false},
                          {"Replaced", false},
                          {"Unknown", false},
                          {"Nobody", false}};
    s_lan->inPc([&] {
        for (const Case& c : cases) {
            std::string address;
            EXPECT_EQ(CheckDevice(c.printer, address), c.opens) << c.printer;
            if (c.opens) {
                EXPECT_EQ(address, "10.77.1.40");
            }
        }
        std::string mac;
        EXPECT_EQ(QueryDeviceMac("10.77.1.40", mac), 0);
        EXPECT_EQ(mac, kMac);
        EXPECT_EQ(QueryDeviceMac("10.77.1.41", mac), -1);
    });
}

TEST_F(SiteopenOnALan, TheRunOpensThePageOrShowsTheConnectionError) {
    setuptest::ThreadInNamespace inPc(s_lan->lan().ns("pc"));
    ASSERT_TRUE(inPc.entered());
    {
        Opened opened;
        // No browser: the notice is answered, the page goes to the desktop's opener.
        std::vector<std::string> notices;
        orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
            notices.push_back(r.caption + ": " + r.text);
            return IDOK;
        });
        EXPECT_EQ(orvia::launcher::siteopen::Run({"-drv", "Front"}), 0);
        EXPECT_EQ(opened.targets, std::vector<std::string>{"http://10.77.1.40/"});
        EXPECT_EQ(notices,
                  std::vector<std::string>{"siteopen: Failed to find  web browser application. "});

        // Another device at the address: the error window, and OK ends without a page.
        opened.targets.clear();
        bool pictured = false;
        orvia::testing::answerModalWhenShown(
            [&](QWidget* dialog) {
                const fs::path pictures = ORVIA_PICTURES;
                fs::create_directories(pictures);
                pictured = dialog->grab().save((pictures / "siteopen_connect_error.png").c_str());
                PostMessage(FindWindow(nullptr, "siteopen - Connection Error"), WM_COMMAND, IDOK,
                            0);
            },
            [] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->isVisible() && w->windowTitle() == "siteopen - Connection Error") {
                        return w;
                    }
                }
                return static_cast<QWidget*>(nullptr);
            });
        EXPECT_EQ(orvia::launcher::siteopen::Run({"-drv", "Replaced"}), 0);
        EXPECT_TRUE(pictured);
        EXPECT_TRUE(opened.targets.empty());

        // "-IP" opens without asking the device; a text that would change the URL opens nothing.
        EXPECT_EQ(orvia::launcher::siteopen::Run({"-drv", "Replaced", "-IP", "10.77.1.99"}), 0);
        EXPECT_EQ(opened.targets, std::vector<std::string>{"http://10.77.1.99/"});
        EXPECT_EQ(orvia::launcher::siteopen::Run({"-IP", "evil.example/x?"}), 0);
        EXPECT_EQ(opened.targets.size(), 1u);
        orvia::mfc::setMessageBoxHook(nullptr);
    }
}

} // namespace
