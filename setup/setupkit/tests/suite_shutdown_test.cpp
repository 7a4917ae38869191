// Suite shutdown on programs the test starts itself: copies of a plain waiting program named like
// the suite's programs, some in this test's sysroot and some in another, and windows of this
// process titled like the suite's windows that hold work.
#include "platform/base/process.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/child_process.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/suite_shutdown.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;
using orvia::testing::ChildOptions;
using orvia::testing::ChildProcess;

namespace {

// Runs the shutdown functions against live child processes and windows. start() copies /bin/sleep
// to a program name, runs it under a key with this sysroot or the other one in its environment,
// and expectEnded() later compares the keys with what still runs. Questions go to a message box
// hook that records them and gives m_answer, so no box waits for a user. Children and windows have
// to exist before the shutdown call, since that call looks for them. The windows belong to the
// test process itself, the programs do not.
constexpr auto kEndWait = std::chrono::seconds(60);

class SuiteShutdown : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = orvia::testing::useFreshSysroot();
        m_other = orvia::testing::makeTempDirectory("other-sysroot");
        m_programs = orvia::testing::makeTempDirectory("programs");
        // The hook reads m_answer at the moment of each question, so a test can change the answer
        // between two calls. It holds a pointer to this fixture and must be removed before the
        // fixture goes.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_questions.push_back(r.text);
            m_captions.push_back(r.caption);
            return m_answer;
        });
    }
    void TearDown() override {
        orvia::mfc::setMessageBoxHook(nullptr);
        for (HWND w : m_windows) {
            // The shutdown under test may have closed some of these already, so only windows that
            // still exist are destroyed.
            if (IsWindow(w)) {
                DestroyWindow(w);
            }
        }
    }

    // Starts a program whose file is named `file`, in this sysroot or in another one.
    ChildProcess& start(const std::string& key, const std::string& file, bool ours = true) {
        fs::path program = m_programs / file;
        // Several children can share one file, such as linkhost in both sysroots, and copy_file
        // without options fails on an existing target. "linkhost" and "LinkHost" are separate
        // files here.
        if (!fs::exists(program)) {
            fs::copy_file("/bin/sleep", program);
        }
        ChildOptions options;
        // Only this variable tells a program of this sysroot from one of the other: both are run
        // from the same folder.
        options.environment = {"ORVIA_SYSROOT=" + (ours ? m_root : m_other).string()};
        options.outputFile = m_programs / (key + ".out");
        // The child sleeps for 600 seconds, far beyond the 60 of kEndWait, so an end seen by a
        // test comes from the shutdown and not from the sleep running out.
        auto [it, added] = m_children.emplace(
            key, std::make_unique<ChildProcess>(program.string(), std::vector<std::string>{"600"},
                                                options));
        // A key used twice would leave the first child in the map, and the test would watch the
        // wrong process.
        EXPECT_TRUE(added) << key;
        EXPECT_TRUE(it->second->started()) << key;
        return *it->second;
    }

    // The programs that ended, by key; the others must still run.
    std::set<std::string> endedPrograms() {
        std::set<std::string> ended;
        for (auto& [key, child] : m_children) {
            if (!orvia::base::processRunning(child->pid())) {
                ended.insert(key);
            }
        }
        return ended;
    }

    // Children named in the set get up to kEndWait to go, because a program may still be on its
    // way out when the shutdown call returns. The others are checked once, without waiting. An
    // empty set therefore means that every child must still run.
    void expectEnded(const std::set<std::string>& expected) {
        for (auto& [key, child] : m_children) {
            if (expected.count(key)) {
                EXPECT_TRUE(child->waitExit(kEndWait).has_value()) << key << " still runs";
            } else {
                EXPECT_TRUE(orvia::base::processRunning(child->pid())) << key << " was ended";
            }
        }
    }

    HWND window(const char* title) {
        // A window class can be registered only once in a process, while many tests ask for
        // windows. The static keeps the first result, and each call checks it.
        static bool registered = [] {
            WNDCLASS wc{};
            // The default procedure destroys the window on WM_CLOSE, so these windows close as
            // soon as they are asked to.
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "ShutdownTestWindow";
            return RegisterClass(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        HWND w = CreateWindow("ShutdownTestWindow", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        m_windows.push_back(w);
        return w;
    }

    fs::path m_root, m_other, m_programs;
    std::map<std::string, std::unique_ptr<ChildProcess>> m_children;
    std::vector<HWND> m_windows;
    std::vector<std::string> m_questions, m_captions;
    int m_answer = IDOK;
};

// One run of the shutdown: `install` is passed on as it is, and `ended` holds the keys of the
// children that must go. All the others must survive.
struct ListCase {
    const char* name;
    int install;
    std::set<std::string> ended;
};

class ShutdownLists : public SuiteShutdown, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ShutdownLists, WithoutOwnerEndsTheListsProgramsOfThisSysrootOnly) {
    const ListCase& c = GetParam();
    // Another sysroot's programs first, so they come first in the process list.
    start("other-linkhost", "linkhost", false);
    start("other-telesend", "telesend", false);
    // Keys are the program files; some differ from the listed names in letter case.
    for (const char* file :
         {"hubstart", "watchpick", "Viewer", "telesend", "siteopen", "devconsole", "ConsoleSwap",
          "prefsapp", "LINKHOST", "pushserve", "addrcheck", "capturer", "lpdadmin", "sleeper"}) {
        // The file name is also the key, so the sets in the cases below must spell it the same
        // way, as in "LINKHOST" and "ConsoleSwap".
        start(file, file);
    }

    EXPECT_EQ(Orv_ShutDownApps(nullptr, c.install), 1);
    // Without an owner window no question is asked; the programs are ended straight away.
    EXPECT_TRUE(m_questions.empty());
    // The two "other-" children, "lpdadmin" and "sleeper" are in none of the sets, so each case
    // also proves that they are left running.
    expectEnded(c.ended);
}

// Zero selects the uninstallation list, which covers twelve of the fourteen programs started in
// this sysroot. Other values select the installation list of five, and 7 stands beside 1 to show
// that the argument is a flag and not compared with 1.
INSTANTIATE_TEST_SUITE_P(
    Lists, ShutdownLists,
    ::testing::Values(ListCase{"Uninstallation",
                               0,
                               {"hubstart", "watchpick", "Viewer", "telesend", "siteopen",
                                "devconsole", "ConsoleSwap", "prefsapp", "LINKHOST", "pushserve",
                                "addrcheck", "capturer"}},
                      ListCase{"Installation",
                               1,
                               {"telesend", "siteopen", "devconsole", "ConsoleSwap", "LINKHOST"}},
                      ListCase{"InstallationAnyNonZero",
                               7,
                               {"telesend", "siteopen", "devconsole", "ConsoleSwap", "LINKHOST"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The linkhost child is the witness for the order of steps: windows are settled first and programs
// are ended afterwards. A Cancel therefore returns 0 with the window open and linkhost still
// running.
TEST_F(SuiteShutdown, CancelEndsNothingAndOkClosesEveryWindowOfTheTitle) {
    start("linkhost", "linkhost");
    HWND owner = window("Setup wizard");
    HWND viewer = window("Orvia Viewer");

    m_answer = IDCANCEL;
    EXPECT_EQ(Orv_ShutDownApps(owner, 0), 0);
    EXPECT_TRUE(IsWindow(viewer));
    // Asserted and not just expected, because the next lines index the vector.
    ASSERT_EQ(m_questions.size(), 1u);
    // The 0 passed as `install` selects the words "Uninstallation" and "uninstaller"; the fax log
    // case below shows the other pair.
    EXPECT_EQ(m_questions[0], "Uninstallation cannot continue until 'Orvia Viewer' is closed.\n"
                              "Clicking OK will close it now.\n"
                              "Clicking Cancel will stop the uninstaller.");
    EXPECT_EQ(m_captions[0], "Setup");
    expectEnded({});

    // Two windows of the same title: asked once for each, both closed, then the run goes on.
    HWND second = window("Orvia Viewer");
    HWND remote = window("Orvia Remote Control");
    // Drops the question from the cancelled run, so that the count below covers the second run
    // alone.
    m_questions.clear();
    m_answer = IDOK;
    EXPECT_EQ(Orv_ShutDownApps(owner, 0), 1);
    EXPECT_FALSE(IsWindow(viewer));
    EXPECT_FALSE(IsWindow(second));
    EXPECT_FALSE(IsWindow(remote));
    // Two questions for the viewer windows and one for the remote control. The index 2 below also
    // fixes the order: all windows of one title come before the next title.
    ASSERT_EQ(m_questions.size(), 3u);
    EXPECT_NE(m_questions[2].find("'Orvia Remote Control'"), std::string::npos);
    expectEnded({"linkhost"});
}

// The window's full title is "Orvia PC FAX - Communication Log", but the question names it by the
// shorter 'Orvia PC FAX'. The text shown to the user is thus not always the title used to find the
// window.
TEST_F(SuiteShutdown, TheFaxLogWindowIsNamedByTheFaxNameWhenInstalling) {
    HWND owner = window("Setup wizard");
    HWND log = window("Orvia PC FAX - Communication Log");
    EXPECT_EQ(Orv_ShutDownApps(owner, 1), 1);
    EXPECT_FALSE(IsWindow(log));
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0], "Installation cannot continue until 'Orvia PC FAX' is closed.\n"
                              "Clicking OK will close it now.\n"
                              "Clicking Cancel will stop the installer.");
}

// Only the first %s is replaced by the name. A second %s, %n, %x and %d are copied through as
// plain characters, which a printf call would instead take as requests for arguments that were
// never passed. A text without %s, or an empty one, comes back unchanged.
TEST(CloseQuestion, TheLanguageFilesTextIsATemplateNotAFormat) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A translated question is outside input: its other conversions stand as written.
    for (const Case& c : {Case{"Close '%s' now.", "Close 'Orvia Viewer' now."},
                          Case{"%n%x close '%s' %s", "%n%x close 'Orvia Viewer' %s"},
                          Case{"No name here %d", "No name here %d"}, Case{"", ""}}) {
        EXPECT_EQ(orvia::setupkit::fillCloseQuestion(c.text, "Orvia Viewer"), c.expected) << c.text;
    }
}

// `asked` may be null, and `result` is 1 only when a program of this sysroot was found and ended.
struct SpecifiedCase {
    const char* name;
    const char* asked;
    int result;
    std::set<std::string> ended;
};

class ShutdownSpecified : public SuiteShutdown,
                          public ::testing::WithParamInterface<SpecifiedCase> {};

// The other sysroot's capturer is started before ours, so a search that stopped at the first
// matching name without looking at the sysroot would end the wrong one and fail the case.
TEST_P(ShutdownSpecified, EndsTheFirstOfThisSysroot) {
    const SpecifiedCase& c = GetParam();
    start("theirs", "pushserve", false);
    start("theirs-capturer", "capturer", false);
    start("ours", "capturer");
    start("unlisted", "sleeper");
    EXPECT_EQ(Orv_ShutDownSpecifiedApps(c.asked), c.result);
    expectEnded(c.ended);
}

// The first three cases show that an ".exe" ending and letter case make no difference to the
// match. A program that runs only in the other sysroot counts as not running, and an empty or null
// name gives 0 without ending anything.
INSTANTIATE_TEST_SUITE_P(
    Names, ShutdownSpecified,
    ::testing::Values(SpecifiedCase{"WindowsName", "capturer.exe", 1, {"ours"}},
                      SpecifiedCase{"OtherCase", "CAPTURER.EXE", 1, {"ours"}},
                      SpecifiedCase{"BareName", "capturer", 1, {"ours"}},
                      SpecifiedCase{"OtherSysroot", "pushserve.exe", 0, {}},
                      SpecifiedCase{"NotRunning", "addrcheck.exe", 0, {}},
                      SpecifiedCase{"Empty", "", 0, {}}, SpecifiedCase{"Null", nullptr, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The LAN manager's stand-in: records what it gets and does not close on WM_CLOSE.
std::vector<UINT>& lanManagerMessages() {
    // Held in a function so that the window procedure can reach it: a lambda used as a plain
    // function pointer cannot capture anything. The list is shared by all tests in the process and
    // keeps growing until a test clears it.
    static std::vector<UINT> messages;
    return messages;
}

HWND lanManagerWindow() {
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            lanManagerMessages().push_back(msg);
            // Answering WM_CLOSE with 0 keeps the window alive, because only the default procedure
            // would destroy it.
            return msg == WM_CLOSE ? 0 : DefWindowProc(h, msg, w, l);
        };
        wc.lpszClassName = "Olm_Main_Winwdow_Class_R7Q";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindow("Olm_Main_Winwdow_Class_R7Q", "LAN manager", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                        100, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(SuiteShutdown, TheLanManagerGoesWhenItsWindowDoesNotClose) {
    // No window: nothing to close, lpdadmin left alone.
    start("lpdadmin", "lpdadmin");
    EXPECT_EQ(Orv_ShutDownLPDManager(), 1);
    expectEnded({});

    // A window that ignores WM_CLOSE: after three waits the program is ended.
    HWND manager = lanManagerWindow();
    ASSERT_NE(manager, nullptr);
    // The window ignores WM_CLOSE and outlives the shutdown, so TearDown has to destroy it.
    // Otherwise a later test would find a LAN manager it did not create.
    m_windows.push_back(manager);
    EXPECT_EQ(Orv_ShutDownLPDManager(), 1);
    // The window belongs to the test process, yet the lpdadmin child is what ends. The program is
    // therefore picked by its name and not as the owner of the window.
    expectEnded({"lpdadmin"});
}

// Two of the three children count, "linkhost" and "LinkHost" in this sysroot; "theirs" does not.
TEST_F(SuiteShutdown, ProgramsAreCountedInThisSysrootOnly) {
    start("theirs", "linkhost", false);
    start("first", "linkhost");
    start("second", "LinkHost");
    struct Case {
        const char* name;
        int count;
    };
    for (const Case& c : {Case{"linkhost.exe", 2}, Case{"LINKHOST.EXE", 2}, Case{"linkhost", 2},
                          Case{"capturer.exe", 0}}) {
        // Starting at -1 shows that the count is written even when it is 0, as for capturer.exe.
        // The return value is 1 there too, so it reports a valid request and not a match.
        int count = -1;
        EXPECT_EQ(Orv_EnumSpecifyProcess(c.name, &count), 1) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
    int count = -1;
    // A missing name or a missing place for the count gives 0.
    EXPECT_EQ(Orv_EnumSpecifyProcess(nullptr, &count), 0);
    EXPECT_EQ(Orv_EnumSpecifyProcess("linkhost.exe", nullptr), 0);
}

TEST_F(SuiteShutdown, AHelperProgramRunsToItsEndWithItsArgumentsAsGiven) {
    fs::path out = m_programs / "helper.out";
    // The program gets three arguments: -c, a small script, and the text a b;c. The outer quotes
    // group the script, and the escaped ones reach the shell as quotes around $0. With -c the
    // shell puts the first argument after the script into $0, so the file receives that text.
    std::string args = "-c \"sleep 1; printf '%s' \\\"$0\\\" > " + out.string() + "\" \"a b;c\"";
    // The script sleeps for a second before it writes, so a call that did not wait would find no
    // text in the file.
    EXPECT_EQ(Orv_LaunchAppAndWait_NoDisp("/bin/sh", args.c_str()), 1);
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Waited for, and the quoted argument arrived whole, its ';' not run as a command.
    EXPECT_EQ(text, "a b;c");

    EXPECT_EQ(Orv_LaunchAppAndWait_NoDisp((m_programs / "missing").c_str(), ""), 0);
    EXPECT_EQ(Orv_LaunchAppAndWait_NoDisp(nullptr, ""), 0);
    // /bin/true would succeed by itself, so the 0 comes from the 600 characters of arguments: text
    // that long is refused.
    EXPECT_EQ(Orv_LaunchAppAndWait_NoDisp("/bin/true", std::string(600, 'x').c_str()), 0);
}

TEST_F(SuiteShutdown, TheStopBroadcastAndTheLanManagersNoticeReachTheirWindows) {
    orvia::testing::RecordingWindow status("status monitor");
    // Registering the same text again gives the same message number, which is how the test learns
    // the number that the broadcast uses.
    UINT stop = RegisterWindowMessage("Tvk command message");
    EXPECT_NE(Orv_MyPostStopMessage(0x10001), 0);
    ASSERT_TRUE(status.waitFor(stop));
    // For 0x10001 wParam is 1 while lParam carries the whole value, so nothing is cut to 16 bits
    // on the way.
    EXPECT_EQ(status.messages(stop)[0].wParam, 1u);
    EXPECT_EQ(status.messages(stop)[0].lParam, 0x10001);

    // No LAN manager window exists yet, so there is nobody to notify and the result is 0.
    EXPECT_EQ(Orv_SendDrvChangeMsgToLPDManager(), 0);
    HWND manager = lanManagerWindow();
    ASSERT_NE(manager, nullptr);
    m_windows.push_back(manager);
    // Creating the window already sent it messages. The list is emptied so that only later ones
    // are searched.
    lanManagerMessages().clear();
    EXPECT_NE(Orv_SendDrvChangeMsgToLPDManager(), 0);
    // The script's wait serves the posted notice.
    Orv_GetMessage(300);
    EXPECT_NE(std::find(lanManagerMessages().begin(), lanManagerMessages().end(), 0x8080u),
              lanManagerMessages().end());
}

} // namespace
