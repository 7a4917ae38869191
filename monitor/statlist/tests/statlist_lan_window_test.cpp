// statlist's window against net-snmp agents: the first search over the address list
// 127.0.0.1 to 127.0.0.255 lists the 250 answering agents with their status; Open asks the
// device for its traps (read back with snmpget) and starts the monitor with its arguments.
// The test's main thread joins the agents' namespace, so this program runs alone. Needs root.
#include "monitor/statlist/ui/list_app.h"
#include "monitor/statlist/ui/main_frame.h"
#include "monitor/statlist/ui/resources.h"

#include "loopback_agents.h"

#include "platform/mfc/control.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <QPixmap>
#include <QWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

using namespace orvia::monitor::statlist;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The agents and the join happen once for the whole suite and are kept in statics, since no
// fixture object exists yet when SetUpTestSuite runs. SetUp then turns what it finds there into a
// skip or a failure for the test.
class StatlistOnLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without root nothing is created, so s_agents stays null and s_joined false.
        if (geteuid() != 0) {
            return;
        }
        s_agents = new statlisttest::LoopbackAgents("orvsw");
        if (s_agents->ready()) {
            // The toolkit's thread, and the search threads it starts, live on the PC now.
            s_joined = s_agents->lan().join("pc");
        }
    }
    static void TearDownTestSuite() {
        delete s_agents;
        s_agents = nullptr;
    }
    void SetUp() override {
        // The root check is repeated here and has to come first: without root s_agents is null,
        // and the next assertion dereferences it.
        if (geteuid() != 0) {
            GTEST_SKIP() << "network namespaces need root";
        }
        ASSERT_TRUE(s_agents->ready()) << s_agents->log();
        ASSERT_TRUE(s_joined);
        orvia::mfc::ensureMfc();
        orvia::testing::useFreshSysroot();
    }

    static inline statlisttest::LoopbackAgents* s_agents = nullptr;
    static inline bool s_joined = false;
};

} // namespace

TEST_F(StatlistOnLoopback, SearchListsTheAnsweringAgentsAndOpenSetsTheirTraps) {
    const fs::path folder = orvia::testing::makeTempDirectory("statlist-lan");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program reads it.
    std::ofstream(folder / "Statlist.ini")
        << "[Main]\nLanguage=StatlistEnu.ini\nCompany=Arventa\nMutexName=StatlistLanTest\n"
           "BroadCast=0\nRetry=0\n";
    fs::copy_file(orvia::testing::binDirectory() / "StatlistEnu.ini", folder / "StatlistEnu.ini");
    StatlistProfile profile("Arventa");
    // The options are stored before start() because the first search runs from there without any
    // further command. The list entry is one range written as "first,last".
    profile.saveSearchOptions(
        [] {
            SEARCH_OPTIONS o;
            o.ipSearch = 1;
            o.timeOut = 3;
            std::strcpy(o.community, "zadado");
            return o;
        }(),
        {"127.0.0.1,127.0.0.255"});

    // Declared before the app, because the starter lambda keeps a reference to it.
    std::vector<std::vector<std::string>> started;
    CSetupForDeviceMonitorApp app;
    // Records the call instead of launching a process. The program's file name is put in front of
    // its arguments, so one vector holds the whole command line.
    app.setProgramStarter([&](const fs::path& program, const std::vector<std::string>& args) {
        started.push_back(args);
        started.back().insert(started.back().begin(), program.filename().string());
        return true;
    });
    ASSERT_TRUE(app.start({}, folder.string()));
    CMainFrame* frame = app.frame();
    CListCtrl& list = frame->view().list();
    ASSERT_TRUE(orvia::testing::pumpUntil(
        [&] { return frame->statusText().find("found") != std::string::npos; }, 120s));
    EXPECT_EQ(frame->statusText(), "250 Devices are found.");
    ASSERT_EQ(list.GetItemCount(), statlisttest::kAnswering);
    // A set drops duplicates, so its size equals the row count only if no address is listed twice.
    std::set<std::string> addresses;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        addresses.insert(std::string(LPCSTR(list.GetItemText(row, kAddress))));
        EXPECT_EQ(std::string(LPCSTR(list.GetItemText(row, kModel))), "Orvalis MF4250") << row;
        EXPECT_EQ(std::string(LPCSTR(list.GetItemText(row, kStatus))), "Ready") << row;
    }
    EXPECT_EQ(addresses.size(), std::size_t(statlisttest::kAnswering));
    EXPECT_EQ(addresses.count("127.0.0.250"), 1u);
    EXPECT_EQ(addresses.count("127.0.0.251"), 0u);

    // The address heading puts 127.0.0.1 first; opening it sets both trap switches.
    frame->view().SortBy(kAddress);
    // Fatal on mismatch, because row 0 is opened below and the expected arguments name this
    // address.
    ASSERT_EQ(std::string(LPCSTR(list.GetItemText(0, kAddress))), "127.0.0.1");
    QPixmap picture = frame->GetWidget()->grab();
    fs::create_directories(ORVIA_PICTURES);
    EXPECT_TRUE(picture.save(ORVIA_PICTURES "/statlist_frame_agents.png"));
    // Read before opening, so that the 3 found afterwards must come from the Open command.
    EXPECT_EQ(s_agents->agentValue(statlisttest::kDeviceTrap), "0");
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // SendMessage returns after the window has handled the command, so the checks below need no
    // pumping.
    frame->SendMessage(WM_COMMAND, IDM_OPENAPP);
    EXPECT_EQ(s_agents->agentValue(statlisttest::kDeviceTrap), "3");
    EXPECT_EQ(s_agents->agentValue(statlisttest::kJobTrap), "3");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0],
              (std::vector<std::string>{"statwatch", "-MODEL\"Orvalis MF4250\"", "-IP127.0.0.1",
                                        "-IFSNMP", "-ID1.3.6.1.4.1.3471.1.4250"}));
    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
}
