// linkhost as a process: debug texts into its log and the log window's menu, and a simulated
// USB device that is detected, announced to, heard from and released.
#include "devicelink/include/device_broadcast.h"
#include "devicelink/include/devman_records.h"
#include "devicelink/linkhost/log_window.h"
#include "devicelink/table/request_area.h"
#include "devicelink/testing/linkhost_control.h"
#include "platform/base/registry.h"
#include "platform/kernel/object_names.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/message_ids.h"
#include "platform/window/published.h"
#include "platform/window/window.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

using orvia::testing::ChildProcess;
using namespace std::chrono_literals;

namespace {

class LinkhostProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        logPath = (orvia::testing::makeTempDirectory("linkhost") / "log.txt").string();
        host = std::make_unique<ChildProcess>("linkhost_test_host",
                                              std::vector<std::string>{"--save-as", logPath});
        window = orvia::devlink::testing::waitForLinkhost(10s);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { orvia::devlink::testing::stopLinkhost(); }

    // Saves the log through the menu and reads the file back. The file appears empty before
    // it is written: once it exists, a sent message answered means linkhost's thread is back
    // in its message loop, so the save has finished.
    std::string savedLog() {
        std::remove(logPath.c_str());
        PostMessage(window, WM_COMMAND, orvia::linkhost::ID_FILE_SAVEAS, 0);
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (access(logPath.c_str(), F_OK) != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return {};
            }
            std::this_thread::sleep_for(20ms);
        }
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeout(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored)) {
            return {};
        }
        std::ifstream in(logPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A request through the worker: once it is answered, everything posted to the worker
    // before it has been done.
    LONG requestThroughWorker() {
        DEVMANREQUEST request{-1, DEVMAN_CMD_SERVICECOMMAND, 0, nullptr, 0};
        auto area = orvia::devman::packRequest(request);
        DWORD_PTR result = 99;
        SendMessageWithData(window, WM_DEVMAN_REQUEST, getpid(), 0, area.data(), area.size(), 10000,
                            &result);
        return static_cast<LONG>(result);
    }

    std::string logPath;
    std::unique_ptr<ChildProcess> host;
    HWND window{};
};

TEST_F(LinkhostProcessTest, DebugTextsArriveInlineAndTheLogIsSaved) {
    std::string text = "API: ReadDBItem DBITEM=0x05\r\n";
    ASSERT_TRUE(SendMessageWithData(window, WM_DEVMAN_DEBUGTEXT, getpid(), 0, text.data(),
                                    text.size() + 1, 5000, nullptr));
    std::string ignored = "from process id 0\n";
    SendMessageWithData(window, WM_DEVMAN_DEBUGTEXT, 0, 0, ignored.data(), ignored.size() + 1, 5000,
                        nullptr);
    // A text named only by its address in our memory is never read.
    SendMessage(window, WM_DEVMAN_DEBUGTEXT, getpid(), reinterpret_cast<LPARAM>("secret"));

    std::string log = savedLog();
    EXPECT_EQ(log, "API: ReadDBItem DBITEM=0x05\r\nDEVMAN: OpenProcess failed (5)\r\n");
    char title[128] = {};
    GetWindowText(window, title, sizeof title);
    EXPECT_STREQ(title, "ResistUnitlinkR7Q - log.txt");

    // Exit from the menu ends linkhost.
    PostMessage(window, WM_COMMAND, orvia::linkhost::ID_FILE_EXIT, 0);
    EXPECT_EQ(host->waitExit(15s), std::optional<int>(0));
}

// The Edit menu's commands act on the edit control whose text "Save" writes; the file dialog
// is asked as the log window asks it.
TEST_F(LinkhostProcessTest, EditCommandsChangeWhatIsSaved) {
    std::string text = "first line\r\nsecond line\r\n";
    ASSERT_TRUE(SendMessageWithData(window, WM_DEVMAN_DEBUGTEXT, getpid(), 0, text.data(),
                                    text.size() + 1, 5000, nullptr));
    ASSERT_EQ(savedLog(), text);
    EXPECT_TRUE(host->waitFor("file dialog: save ext=txt filters=2 overwrite=1", 5s));
    auto command = [&](WORD id) { PostMessage(window, WM_COMMAND, id, 0); };
    using namespace orvia::linkhost;
    struct Step {
        const char* name;
        std::vector<WORD> commands;
        std::string saved;
    };
    const Step steps[] = {
        {"select all, cut", {ID_EDIT_SELECTALL, ID_EDIT_CUT}, ""},
        {"paste it back", {ID_EDIT_PASTE}, text},
        {"paste again at the caret", {ID_EDIT_PASTE}, text + text},
        {"undo the paste", {ID_EDIT_UNDO}, text},
        {"select all, copy, delete", {ID_EDIT_SELECTALL, ID_EDIT_COPY, ID_EDIT_CLEAR}, ""},
        {"paste the copy", {ID_EDIT_PASTE}, text},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (WORD id : step.commands) {
            command(id);
        }
        EXPECT_EQ(savedLog(), step.saved);
    }
    // New text goes to the end of what the control holds.
    std::string more = "third\n";
    SendMessageWithData(window, WM_DEVMAN_DEBUGTEXT, getpid(), 0, more.data(), more.size() + 1,
                        5000, nullptr);
    EXPECT_EQ(savedLog(), text + "third\r\n");
}

// The window's menu bar holds the menu of resource 4501, and "Exit" chosen there stops linkhost.
TEST(LinkhostMenu, ExitChosenInTheMenuBarStopsLinkhost) {
    orvia::testing::useFreshSysroot();
    ChildProcess host("linkhost_test_host", std::vector<std::string>{"--menu-exit-after", "300"});
    ASSERT_NE(orvia::devlink::testing::waitForLinkhost(10s), nullptr);
    EXPECT_TRUE(host.waitFor("menu: &File: &Save|Save &As...|E&xit", 10s));
    EXPECT_TRUE(host.waitFor("menu: &Edit: &Undo\tCtrl+Z|Cu&t\tCtrl+X|&Copy\tCtrl+C|"
                             "&Paste\tCtrl+V|De&lete\tDel|&Select All\tCtrl+A",
                             10s));
    EXPECT_EQ(host.waitExit(15s), std::optional<int>(0));
}

// Messages another process can post or send to linkhost with addresses in them: none is read
// through, none is taken for a request, and linkhost answers the next request.
TEST_F(LinkhostProcessTest, HostileMessagesFromAnotherProcessAreSurvived) {
    static const char secret[] = "never read";
    const LPARAM addresses[] = {0x10, reinterpret_cast<LPARAM>(secret), LPARAM(0x7FFFDEAD0000)};
    for (LPARAM address : addresses) {
        PostMessage(window, WM_DEVMAN_DEBUGTEXT, getpid(), address);
        PostMessage(window, WM_DEVMAN_REQUEST, getpid(), address);
        PostMessage(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, address);
        SendMessage(window, WM_DEVMAN_DEBUGTEXT, getpid(), address);
        // The worker's thread messages, to every thread of linkhost: a request named by
        // address, and detection and release.
        for (const auto& task : std::filesystem::directory_iterator(
                 "/proc/" + std::to_string(host->pid()) + "/task")) {
            DWORD thread = static_cast<DWORD>(std::stoul(task.path().filename().string()));
            for (UINT message : {UINT(WM_DEVMAN_REQUEST), 0x501u, 0x502u}) {
                PostThreadMessage(thread, message, getpid(), address);
            }
        }
    }
    EXPECT_EQ(requestThroughWorker(), 0);
    EXPECT_TRUE(host->waitFor("beep", 5s)); // a text that came without its copy
    std::string log = savedLog();
    EXPECT_EQ(log.find("never read"), std::string::npos);
    EXPECT_NE(log.find("DEVMAN: OpenProcess failed (5)\r\n"), std::string::npos);
    EXPECT_EQ(requestThroughWorker(), 0);
    EXPECT_FALSE(host->waitExit(0ms));
}

// A clean stop and a termination signal leave none of linkhost's named objects behind.
TEST_F(LinkhostProcessTest, StopsRemoveTheirNamedObjects) {
    const std::vector<std::filesystem::path> objects = {
        *orvia::kernel::sharedObjectPath(kLinkhostInstanceMutex),
        *orvia::kernel::sharedObjectPath(kDevmanTableName),
        *orvia::kernel::sharedObjectPath(kDevmanRequestMutex),
    };
    for (bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "WM_CLOSE");
        // Once a request is answered, the table and the request mutex exist (a linkhost just
        // started makes them after its window).
        LONG ready = -1;
        for (int i = 0; i < 100 && ready != 0; ++i) {
            if ((ready = requestThroughWorker()) != 0) {
                std::this_thread::sleep_for(50ms);
            }
        }
        ASSERT_EQ(ready, 0);
        std::vector<std::filesystem::path> all = objects;
        all.push_back(orvia::window::publishedFile(host->pid()));
        all.push_back(orvia::window::socketFile(host->pid()));
        for (const auto& path : all) {
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
        }
        if (bySignal) {
            ::kill(host->pid(), SIGTERM);
        } else {
            PostMessage(window, WM_CLOSE, 0, 0);
        }
        EXPECT_EQ(host->waitExit(15s), std::optional<int>(0));
        for (const auto& path : all) {
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
        }
        // The next linkhost starts in the same place.
        host = std::make_unique<ChildProcess>("linkhost_test_host");
        window = orvia::devlink::testing::waitForLinkhost(10s);
        ASSERT_NE(window, nullptr);
    }
}

TEST_F(LinkhostProcessTest, SimulatedUsbDeviceIsDetectedAnnouncedHeardAndReleased) {
    HKEY model = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                             "Software\\Arventa\\Orvia\\Device List\\Orvia Test Model", 0, nullptr,
                             0, KEY_ALL_ACCESS, nullptr, &model, nullptr),
              0);
    DWORD productId = 0x1501;
    RegSetValueEx(model, "Product ID", 0, REG_DWORD, reinterpret_cast<BYTE*>(&productId),
                  sizeof productId);
    RegCloseKey(model);

    auto device =
        std::make_unique<ChildProcess>("devsim", std::vector<std::string>{"--usb", "dev1"});
    ASSERT_TRUE(device->waitFor("ready", 10s));
    // Plugging in reached linkhost, which found the device by its product id and told it the
    // PC's environment.
    auto announcement = device->waitFor("recv app=34 code=30", 10s);
    ASSERT_TRUE(announcement);
    EXPECT_EQ(*announcement, "recv app=34 code=30 params=0000000000000000");

    // An event raised by the device reaches linkhost's interrupt thread.
    ASSERT_TRUE(device->writeLine("event 35 02 0102"));
    EXPECT_TRUE(host->waitFor("event app=35 code=02 length=2", 10s));
    EXPECT_NE(savedLog().find("USB EVENT: app=53 event=2 length=2\r\n"), std::string::npos);

    // Another arrival notice for the same device gives it no second object.
    std::string record = deviceInterfaceRecord(
        kStillImageClass, "\\\\?\\USB#VID_2F6B&PID_1501#SIM000000001#{6BDD1FC6}");
    SendMessageWithData(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0, record.data(), record.size(),
                        5000, nullptr);
    EXPECT_EQ(requestThroughWorker(), 0);
    EXPECT_FALSE(device->waitFor("recv", 300ms));

    // Unplugging releases the object: the same device plugged in again is announced to again.
    ASSERT_TRUE(device->writeLine("quit"));
    ASSERT_TRUE(device->waitFor("unplugged", 10s));
    EXPECT_EQ(device->waitExit(10s), std::optional<int>(0));
    device = std::make_unique<ChildProcess>("devsim", std::vector<std::string>{"--usb", "dev1"});
    ASSERT_TRUE(device->waitFor("ready", 10s));
    EXPECT_TRUE(device->waitFor("recv app=34 code=30", 10s));
}

} // namespace
