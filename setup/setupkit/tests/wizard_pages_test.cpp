// The PC name and the network device page, run offscreen as the installer script runs them: the
// name rules of the devices' panels, the dialog that asks for a better name (a refused
// character beeps and is undone), the search of devices on a LAN of namespaces by series name or
// description, one address's check, and the page with the found devices or a typed address.
// Pictures of both windows are written. The LAN tests need root.
#include "device_lan.h"

#include "setup/setupkit/setupkit.h"

#include "platform/mfc/msgbox.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QApplication>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

namespace fs = std::filesystem;
using setuptest::DeviceLan;

namespace {

void ensureApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "setupkit_page_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Acts on the top-level window of that caption once it is shown, with its handle.
void whenWindowShown(const char* caption, std::function<void(HWND, QWidget*)> act) {
    const std::string title = caption;
    orvia::testing::answerModalWhenShown(
        [act = std::move(act), title](QWidget* w) { act(FindWindow(nullptr, title.c_str()), w); },
        [title]() -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->windowTitle().toStdString() == title) {
                    return w;
                }
            }
            return nullptr;
        });
}

void savePicture(QWidget* w, const char* name) {
    const fs::path pictures = ORVIA_PICTURES;
    fs::create_directories(pictures);
    EXPECT_TRUE(w->grab().save((pictures / name).c_str()));
}

void press(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, WPARAM(id), 0);
}

TEST(PcName, OnlyTheCharactersThePanelsShowAndAtMostFifteen) {
    struct Case {
        const char* name;
        int ok;
    };
    const Case cases[] = {
        {"", 1},
        {"ABCDEFGHIJKLMNO", 1},
        {"ABCDEFGHIJKLMNOP", 0},
        {"office-pc_{7}", 1},
        {"!#$%&'()-.@^_{}", 1}, // every sign of the set, the apostrophe among them
        {"my pc", 0},
        {"DOMAIN\\PC", 0}, // the backslash is not among them
        {"a,b", 0},
        {"a*b", 0},
        {"caf\xc3\xa9", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Orv_CheckPCName(c.name), c.ok) << c.name;
    }
    EXPECT_EQ(Orv_CheckPCName(nullptr), 0);
}

TEST(PcName, AComputerNameThatFailsIsChangedInTheDialog) {
    if (geteuid() != 0 || unshare(CLONE_NEWUTS) != 0) {
        GTEST_SKIP() << "the computer name is changed in a namespace of its own (root)";
    }
    ensureApplication();
    char out[520] = {};
    ASSERT_EQ(sethostname("OFFICE-PC", 9), 0);
    EXPECT_EQ(Orv_SetupPcName(nullptr, out), 1);
    EXPECT_STREQ(out, "OFFICE-PC"); // no dialog

    const char bad[] = "ofice pc of anna";
    ASSERT_EQ(sethostname(bad, sizeof bad - 1), 0);
    int beeps = 0;
    orvia::window::setBeepHandler([&](UINT) { ++beeps; });
    std::vector<std::string> boxes;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return IDOK;
    });
    whenWindowShown("Setup PC Name for Network Scan", [&](HWND dialog, QWidget* w) {
        savePicture(w, "setupkit_pc_name.png");
        HWND edit = GetDlgItem(dialog, 1083);
        SetWindowText(edit, "");
        press(dialog, IDOK);              // empty: refused with a message
        SetWindowText(edit, "ANNA'S PC"); // a blank: beeps, the field keeps ""
        SetWindowText(edit, "ANNA'S-PC");
        press(dialog, IDOK);
    });
    EXPECT_EQ(Orv_SetupPcName(nullptr, out), 1);
    EXPECT_STREQ(out, "ANNA'S-PC");
    EXPECT_EQ(boxes,
              std::vector<std::string>{"Setup PC Name: The character string is not input. "});
    EXPECT_EQ(beeps, 1);
    orvia::mfc::setMessageBoxHook(nullptr);
    orvia::window::setBeepHandler(nullptr);
}

class NetworkDevices : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ensureApplication();
        if (geteuid() != 0) {
            return;
        }
        s_lan = new DeviceLan("orvnd");
        s_ready =
            s_lan->usable() &&
            s_lan->add(
                {"mrw5", "10.77.1.51", "02:00:5e:10:00:51", "Arventa QV-MRW5 Series", "QV-MRW5"}) &&
            s_lan->add({"mrw7", "10.77.1.52", "02:00:5e:10:00:52", "Arventa QV-MRW7", "QV-MRW7"}) &&
            s_lan->add(
                {"mrw55", "10.77.1.53", "02:00:5e:10:00:53", "Arventa QV-MRW55", "QV-MRW55"}) &&
            s_lan->add({"other", "10.77.1.54", "02:00:5e:10:00:54", "Other Maker P1", "P1"}) &&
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
        ASSERT_TRUE(s_ready);
        const fs::path ini = orvia::testing::makeTempDirectory("adddrv") / "AddDrvInfoI.ini";
        std::ofstream(ini) << "[MODEL1]\nSeriesProductIdStr=QV-MRW\n";
        ASSERT_EQ(Orv_SetAddDrvInfoIniPath(ini.c_str()), 1);
        m_inPc = std::make_unique<setuptest::ThreadInNamespace>(s_lan->lan().ns("pc"));
        ASSERT_TRUE(m_inPc->entered());
    }
    void TearDown() override { m_inPc.reset(); }

    static inline DeviceLan* s_lan = nullptr;
    static inline bool s_ready = false;
    std::unique_ptr<setuptest::ThreadInNamespace> m_inPc;
};

TEST_F(NetworkDevices, TheSearchListsTheSeriesDevicesOneLineEach) {
    char models[4096], names[4096], addresses[4096], macs[4096];
    EXPECT_EQ(Orv_SearchPrinterOnNetwork(1, nullptr, models, names, addresses, macs), 2);
    // In the order found; both orders are possible.
    const std::string a = addresses;
    ASSERT_TRUE(a == "10.77.1.51\n10.77.1.52" || a == "10.77.1.52\n10.77.1.51") << a;
    const bool first51 = a.rfind("10.77.1.51", 0) == 0;
    EXPECT_STREQ(models,
                 first51 ? "Arventa QV-MRW5\nArventa QV-MRW7" : "Arventa QV-MRW7\nArventa QV-MRW5");
    EXPECT_STREQ(names, first51 ? "mrw5\nmrw7" : "mrw7\nmrw5");
    EXPECT_STREQ(macs, first51 ? "02:00:5e:10:00:51\n02:00:5e:10:00:52"
                               : "02:00:5e:10:00:52\n02:00:5e:10:00:51");
    EXPECT_EQ(Orv_SearchPrinterOnNetwork(0, "other maker p1", models, nullptr, addresses, nullptr),
              1);
    EXPECT_STREQ(addresses, "10.77.1.54");

    char model[260], name[260], mac[260];
    EXPECT_EQ(Orv_GetModelOnNetwork(1, "10.77.1.51", model, name, mac), 0);
    EXPECT_STREQ(model, "Arventa QV-MRW5");
    EXPECT_STREQ(name, "mrw5");
    EXPECT_STREQ(mac, "02:00:5e:10:00:51");
    EXPECT_EQ(Orv_GetModelOnNetwork(1, "10.77.1.53", model, name, mac), -2); // two digits
    EXPECT_STREQ(model, "");
    EXPECT_EQ(Orv_GetModelOnNetwork(0, "10.77.1.53", model, nullptr, nullptr), 0);
}

TEST_F(NetworkDevices, ThePageGivesTheChosenOrTypedDevice) {
    char model[260], name[260], address[260], mac[260];
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget* w) {
        savePicture(w, "setupkit_network_page.png");
        press(page, 1049);
    });
    const char* button =
        Orv_DispSelectNetworkDevice(nullptr, "", "Arventa QV-MRW7\nArventa QV-MRW5", "mrw7\nmrw5",
                                    "10.77.1.52\n10.77.1.51", "", model, name, address, mac);
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button, "NEXT");
    EXPECT_STREQ(model, "Arventa QV-MRW7");
    EXPECT_STREQ(name, "mrw7");
    EXPECT_STREQ(address, "10.77.1.52");
    EXPECT_STREQ(mac, "02:00:5e:10:00:52");

    // Nothing found: only the typed address; a leading zero is refused, then a good one.
    std::vector<std::string> boxes;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget* w) {
        savePicture(w, "setupkit_network_page_empty.png");
        HWND edit = GetDlgItem(page, 1017);
        SetWindowText(edit, "010.77.1.51");
        press(page, 1049);
        SetWindowText(edit, "10.77.1.51");
        press(page, 1049);
    });
    button = Orv_DispSelectNetworkDevice(nullptr, "", "", "", "", "", model, name, address, mac);
    EXPECT_STREQ(button, "NEXT");
    EXPECT_EQ(boxes, std::vector<std::string>{"Please input a correct IP Address."});
    EXPECT_STREQ(address, "10.77.1.51");
    EXPECT_STREQ(model, "Arventa QV-MRW5");
    EXPECT_STREQ(mac, "02:00:5e:10:00:51");

    // Back gives no device.
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget*) { press(page, 1050); });
    button = Orv_DispSelectNetworkDevice(nullptr, "", "", "", "", "", model, name, address, mac);
    EXPECT_STREQ(button, "BACK");
    EXPECT_STREQ(address, "");
    orvia::mfc::setMessageBoxHook(nullptr);
}

} // namespace
