// statwatch's window against a net-snmp agent: the pages show the device's status, supplies,
// trays, device and network information (pictures written offscreen); an alert value changed
// at the agent reaches the window (the icon while hidden, one pop-up when allowed); a second
// start hands over; the stop broadcast closes it; a stopped agent shows as not answering.
// The test's main thread joins the agent LAN's PC namespace, so this program runs alone.
#include "monitor/statwatch/ui/main_frame.h"
#include "monitor/statwatch/ui/templates.h"

#include "agent_lan.h"

#include "platform/testing/child_process.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/sound.h"
#include "platform/window/window.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <unistd.h>

using namespace orvia::monitor::statwatch;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A picture of a window, saved; true when it is not of one colour.
bool writePicture(CWnd& window, const std::string& name) {
    fs::create_directories(ORVIA_PICTURES);
    QPixmap picture = window.GetWidget()->grab();
    EXPECT_TRUE(picture.save(QString::fromStdString(std::string(ORVIA_PICTURES "/") + name)))
        << name;
    QImage image = picture.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0)) {
                return true;
            }
        }
    }
    return false;
}

// Whether the status page's picture frame shows more than the page's face.
bool pictureInFrame(CWnd& page) {
    const QImage image = page.GetWidget()->grab().toImage();
    RECT r;
    page.GetDlgItem(kPicture)->GetWindowRect(&r);
    page.ScreenToClient(&r);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const QRgb faceRgb = qRgb(GetRValue(face), GetGValue(face), GetBValue(face));
    int other = 0;
    for (int y = r.top; y < r.bottom && y < image.height(); ++y) {
        for (int x = r.left; x < r.right && x < image.width(); ++x) {
            other += (image.pixel(x, y) & 0xFFFFFF) != (faceRgb & 0xFFFFFF) ? 1 : 0;
        }
    }
    return other > (r.right - r.left) * (r.bottom - r.top) / 4;
}

std::string dlgText(CWnd* dialog, int id) {
    CString text;
    dialog->GetDlgItemText(id, text);
    return std::string(text);
}

class StatwatchWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (geteuid() != 0) {
            return;
        }
        s_agents = new statwatchtest::AgentLan("orvsg", 6);
        if (s_agents->ready) {
            // This thread (the toolkit's) and what it starts live on the PC from now on.
            s_agents->ready = s_agents->lan.join("pc");
        }
    }
    static void TearDownTestSuite() {
        delete s_agents;
        s_agents = nullptr;
    }
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "network namespaces need root";
        }
        ASSERT_TRUE(s_agents->ready) << "the LAN could not be built";
    }
    static void changeState(int value) { ASSERT_TRUE(s_agents->changeState(value)); }
    static void stopAgent() {
        auto r = orvia::testing::runProgram({"ip", "netns", "pids", s_agents->lan.ns("mf")});
        std::istringstream pids(r.output);
        for (int pid; pids >> pid;) {
            kill(pid, SIGKILL);
        }
    }

    static inline statwatchtest::AgentLan* s_agents = nullptr;
};

} // namespace

TEST_F(StatwatchWindow, ShowsTheDeviceFollowsTheAgentHandsOverAndStops) {
    MonitorProfile("Arventa").writeInt("Setting", "Updatetime", 1);
    MonitorProfile("Arventa").writeInt("Setting", "SimpleView", 0);
    const std::vector<std::string> args{"-MODELOrvalis MF4250", "-IP" + s_agents->deviceAddress(),
                                        "-IFSNMP", "-ID1.3.6.1.4.1.3471.1.4250"};
    CDeviceMonitorApp app;
    ASSERT_TRUE(app.start(args));
    CMainFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(app.results().answering());
    MonitorView* full = frame->fullView();
    ASSERT_EQ(frame->shownView(), full);
    EXPECT_EQ(full->pageCount(), 4); // the model shows every page for a network device

    // Status page: the status text from the message catalogue, the toner, the tray.
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return frame->IsWindowVisible(); }));
    std::vector<CWnd*> pages = full->pages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_FALSE(dlgText(pages[0], kStatusText).empty());
    EXPECT_EQ(dlgText(pages[0], kTonerName[0]), "Black toner");
    EXPECT_EQ(dlgText(pages[0], kTonerRatio[0]), "OK"); // the level text the model maps 30 % to
    // The gauge's outline shows beyond its fill: 30 % leaves the right part of the outlined bar
    // empty, so a fuller toner looks fuller.
    {
        EXPECT_TRUE(writePicture(*pages[0], "statwatch_toner_gauge.png"));
        const QImage image = pages[0]->GetWidget()->grab().toImage();
        RECT bar;
        pages[0]->GetDlgItem(kTonerBar[0])->GetWindowRect(&bar);
        pages[0]->ScreenToClient(&bar);
        const int middle = (bar.top + bar.bottom) / 2;
        const QRgb face = image.pixel(bar.right + 2, middle) & 0xFFFFFF;
        EXPECT_NE(image.pixel(bar.right - 1, middle) & 0xFFFFFF, face)
            << "the outline's right edge";
        EXPECT_NE(image.pixel((bar.left + bar.right) / 2, bar.top) & 0xFFFFFF, face)
            << "the outline's top";
        EXPECT_EQ(image.pixel(bar.right - 3, middle) & 0xFFFFFF, face) << "the empty part";
        EXPECT_NE(image.pixel(bar.left + 3, middle) & 0xFFFFFF, face) << "the fill";
    }
    // The status's picture from the model's image folder, drawn in the picture frame.
    EXPECT_TRUE(static_cast<StatusPage*>(pages[0])->pictureShown());
    EXPECT_TRUE(pictureInFrame(*pages[0]));
    EXPECT_TRUE(writePicture(*frame, "statwatch_frame.png"));
    const char* names[] = {"statwatch_status.png", "statwatch_device.png", "statwatch_network.png",
                           "statwatch_links.png"};
    for (int tab = 0; tab < 4; ++tab) {
        full->selectPage(tab);
        EXPECT_TRUE(pages[std::size_t(tab)]->IsWindowVisible()) << tab;
        EXPECT_TRUE(writePicture(*pages[std::size_t(tab)], names[tab])) << names[tab];
    }
    frame->switchToSmallView();
    EXPECT_EQ(frame->shownView(), frame->smallView());
    EXPECT_TRUE(writePicture(*frame, "statwatch_small.png"));
    // The small page's panel text ends inside the tab control's frame, not under it.
    {
        MonitorView* small = frame->smallView();
        RECT tabs, panel;
        small->GetDlgItem(kTabs)->GetWindowRect(&tabs);
        small->pages()[0]->GetDlgItem(kPanel)->GetWindowRect(&panel);
        EXPECT_LE(panel.bottom + 2, tabs.bottom) << "the panel edit is cut at its bottom";
    }
    frame->switchToLargeView();

    // Each new error plays the program's warning sound (a wave from its resources).
    std::vector<std::vector<BYTE>> sounds;
    orvia::window::setSoundHandler([&](std::span<const BYTE> wave, bool wait) {
        EXPECT_FALSE(wait);
        sounds.emplace_back(wave.begin(), wave.end());
        return TRUE;
    });

    // Hidden, with pop-ups off: the agent's error changes the tray icon only.
    MonitorProfile("Arventa").writeInt("Setting", "ErrorPopup", 0);
    frame->ShowWindow(SW_HIDE);
    ASSERT_TRUE(frame->iconShown());
    EXPECT_NE(frame->statusIcon(), 132);
    changeState(5);
    EXPECT_TRUE(orvia::testing::pumpUntil([&] { return frame->statusIcon() == 132; }, 30s));
    EXPECT_FALSE(frame->IsWindowVisible());

    // Pop-ups on: the error going and coming back brings the window up.
    MonitorProfile("Arventa").writeInt("Setting", "ErrorPopup", 1);
    changeState(2);
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return frame->statusIcon() != 132; }, 30s));
    changeState(5);
    EXPECT_TRUE(orvia::testing::pumpUntil([&] { return frame->IsWindowVisible(); }, 30s));
    EXPECT_FALSE(frame->iconShown());
    // Two errors, one sound each; with ErrorBeep 0 the next error is silent.
    ASSERT_EQ(sounds.size(), 2u);
    orvia::window::WaveFormat format;
    EXPECT_TRUE(orvia::window::readWaveImage(sounds[0].data(), sounds[0].size(), &format, nullptr));
    EXPECT_GT(format.samples.size(), 1000u);
    EXPECT_EQ(sounds[1], sounds[0]);
    MonitorProfile("Arventa").writeInt("Setting", "ErrorBeep", 0);
    changeState(2);
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return frame->statusIcon() != 132; }, 30s));
    changeState(5);
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return frame->statusIcon() == 132; }, 30s));
    EXPECT_EQ(sounds.size(), 2u);
    orvia::window::setSoundHandler(nullptr);
    MonitorProfile("Arventa").writeInt("Setting", "ErrorBeep", 1);

    // A second start for the same device hands over and ends; with -WAKEUP it wakes the first.
    for (bool wakeup : {false, true}) {
        std::vector<std::string> second = args;
        if (wakeup) {
            second.insert(second.begin(), "-WAKEUP");
        }
        orvia::testing::ChildProcess other((orvia::testing::binDirectory() / "statwatch").string(),
                                           second);
        std::optional<int> code;
        EXPECT_TRUE(orvia::testing::pumpUntil(
            [&] { return (code = other.waitExit(0ms)).has_value(); }, 60s));
        EXPECT_EQ(code, 0);
    }

    // The agent stops: the device shows as not answering.
    stopAgent();
    EXPECT_TRUE(orvia::testing::pumpUntil([&] { return !app.results().answering(); }, 30s));
    EXPECT_EQ(frame->statusIcon(), 150);
    EXPECT_EQ(app.results().current(Kind::TonerTray), nullptr);

    // The suite's stop broadcast (command 1, low word of lParam 1) closes it.
    HWND window = frame->m_hWnd;
    const UINT command = RegisterWindowMessage("Tvk command message");
    PostMessage(window, command, 1, 0x00020002); // another low word: ignored
    PostMessage(HWND_BROADCAST, command, 1, 0x00020001);
    EXPECT_TRUE(orvia::testing::pumpUntil([&] { return !IsWindow(window); }, 30s));
    app.ExitInstance();
}
