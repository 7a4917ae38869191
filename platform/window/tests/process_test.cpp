// Messages between two processes: the test process and window_peer_helper, started directly.
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/sysroot.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/published.h"
#include "platform/window/queue.h"
#include "platform/window/tests/peer_protocol.h"
#include "platform/window/window.h"
#include "platform/window/wire.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

std::vector<pid_t> g_broadcastSeen;

// The local window: answers kAnswer with 41 and notes who saw a broadcast.
orvia::testing::RecordingWindow::Setup localWindow() {
    orvia::testing::RecordingWindow::Setup setup;
    UINT broadcast = RegisterWindowMessage(orvia::window::peer::kBroadcastName);
    setup.remote = {broadcast, orvia::window::peer::kAnswer, orvia::window::peer::kBroadcastSeen};
    setup.answers[broadcast] = [](const auto&, bool&) -> LRESULT {
        g_broadcastSeen.push_back(getpid());
        return 0;
    };
    setup.answers[orvia::window::peer::kAnswer] = [](const auto&, bool&) -> LRESULT { return 41; };
    setup.answers[orvia::window::peer::kBroadcastSeen] = [](const auto& m, bool&) -> LRESULT {
        g_broadcastSeen.push_back(static_cast<pid_t>(m.lParam));
        return 0;
    };
    return setup;
}

class Helper {
public:
    explicit Helper(std::vector<std::string> args, std::vector<std::string> env = {}) {
        std::string program = (orvia::testing::binDirectory() / "window_peer_helper").string();
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        auto key = [](const std::string& e) { return e.substr(0, e.find('=')); };
        std::vector<std::string> envStrings = env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            if (std::none_of(env.begin(), env.end(),
                             [&](const std::string& o) { return key(o) == key(entry); })) {
                envStrings.push_back(entry);
            }
        }
        std::vector<char*> envp;
        for (auto& e : envStrings) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()),
                  0);
    }
    ~Helper() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Waits for the helper to leave by itself; false if it does not within the time.
    bool exited(std::chrono::milliseconds within) {
        auto end = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    pid_t pid{-1};
};

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_recorder = std::make_unique<orvia::testing::RecordingWindow>("local", localWindow());
        m_local = m_recorder->hwnd();
        g_broadcastSeen.clear();
    }
    void TearDown() override { m_recorder.reset(); }

    HWND startPeer(Helper& helper) {
        EXPECT_EQ(orvia::window::waitForInputIdle(helper.pid, 20000), 0u);
        HWND peer = FindWindow(orvia::window::peer::kClass, nullptr);
        EXPECT_NE(peer, nullptr);
        return peer;
    }
    void pumpFor(std::chrono::milliseconds time, std::function<bool()> done) {
        auto end = std::chrono::steady_clock::now() + time;
        MSG m;
        while (!done() && std::chrono::steady_clock::now() < end) {
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessage(&m);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::unique_ptr<orvia::testing::RecordingWindow> m_recorder;
    HWND m_local{};
};

TEST_F(ProcessTest, FindSendAndCopyData) {
    Helper helper({});
    HWND peer = startPeer(helper);
    ASSERT_NE(peer, nullptr);
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(peer, &pid), 0u);
    EXPECT_EQ(pid_t(pid), helper.pid);
    EXPECT_TRUE(IsWindow(peer));
    char title[16];
    EXPECT_EQ(GetWindowText(peer, title, sizeof title), 4);
    EXPECT_STREQ(title, "peer");

    EXPECT_EQ(SendMessage(peer, orvia::window::peer::kArithmetic, 20, 2), 42);
    EXPECT_EQ(SendMessage(peer, orvia::window::peer::kSenderPid, 0, 0), getpid());

    COPYDATASTRUCT cds{orvia::window::peer::kCopyTag,
                       DWORD(std::strlen(orvia::window::peer::kCopyText)),
                       const_cast<char*>(orvia::window::peer::kCopyText)};
    EXPECT_EQ(SendMessage(peer, WM_COPYDATA, reinterpret_cast<WPARAM>(m_local),
                          reinterpret_cast<LPARAM>(&cds)),
              1);
    cds.dwData = 1;
    EXPECT_EQ(SendMessage(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);

    EXPECT_TRUE(SetWindowText(peer, "renamed"));
    EXPECT_EQ(GetWindowText(peer, title, sizeof title), 7);
    EXPECT_STREQ(title, "renamed");

    // A property the other process sets on its window is seen here (a second start finds the
    // first instance's window so), under any case of its name, and goes when it is removed.
    EXPECT_EQ(GetProp(peer, "orviapeermark"), nullptr);
    SendMessage(peer, orvia::window::peer::kMark, 0x51, 0);
    EXPECT_EQ(GetProp(peer, "orviapeermark"), reinterpret_cast<HANDLE>(0x51));
    EXPECT_EQ(GetProp(peer, "OtherName"), nullptr);
    SendMessage(peer, orvia::window::peer::kMark, 0, 0);
    EXPECT_EQ(GetProp(peer, orvia::window::peer::kMarkName), nullptr);
}

TEST_F(ProcessTest, InlineDataComesBackChanged) {
    Helper helper({});
    HWND peer = startPeer(helper);
    std::vector<char> data{'1', '2', '3', '4', '5'};
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageWithData(peer, orvia::window::peer::kInline, 0, 0, data.data(),
                                    data.size(), 5000, &result));
    EXPECT_EQ(result, 5u);
    EXPECT_EQ(std::string(data.begin(), data.end()), "54321");
    std::vector<char> big(300000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i % 251);
    }
    ASSERT_TRUE(SendMessageWithData(peer, orvia::window::peer::kInline, 0, 0, big.data(),
                                    big.size(), 5000, &result));
    EXPECT_EQ(big.front(), static_cast<char>((big.size() - 1) % 251));
    EXPECT_EQ(big.back(), 0);
}

TEST_F(ProcessTest, RegisteredNumbersMatchAndBroadcastReachesBothProcesses) {
    Helper helper({"qt"}); // this one runs Qt's loop, not a GetMessage loop
    HWND peer = startPeer(helper);
    char name[] = "Orvia.Test.SharedName";
    DWORD_PTR theirs = 0;
    ASSERT_TRUE(SendMessageWithData(peer, orvia::window::peer::kRegister, 0, 0, name,
                                    std::strlen(name), 5000, &theirs));
    EXPECT_EQ(theirs, RegisterWindowMessage("orvia.test.sharedname"));

    UINT broadcast = RegisterWindowMessage(orvia::window::peer::kBroadcastName);
    ASSERT_TRUE(PostMessage(HWND_BROADCAST, broadcast, reinterpret_cast<WPARAM>(m_local), 0));
    pumpFor(std::chrono::seconds(10), [] { return g_broadcastSeen.size() >= 2; });
    std::sort(g_broadcastSeen.begin(), g_broadcastSeen.end());
    std::vector<pid_t> expected{getpid(), helper.pid};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(g_broadcastSeen, expected);
}

TEST_F(ProcessTest, PostedMessagesArriveInOrder) {
    Helper helper({});
    HWND peer = startPeer(helper);
    constexpr int kCount = 2000;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(PostMessage(peer, orvia::window::peer::kRecord, i, 0));
    }
    LRESULT seen = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen >= 0 && seen < kCount && std::chrono::steady_clock::now() < end) {
        seen = SendMessage(peer, orvia::window::peer::kCheckOrder, 0, 0);
    }
    EXPECT_EQ(seen, kCount);
}

TEST_F(ProcessTest, ThreadMessagesReachTheOtherProcessInOrder) {
    Helper helper({});
    HWND peer = startPeer(helper);
    DWORD pid = 0;
    DWORD thread = GetWindowThreadProcessId(peer, &pid);
    ASSERT_NE(thread, 0u);
    char cls[32];
    EXPECT_EQ(GetClassName(peer, cls, sizeof cls), int(std::strlen(orvia::window::peer::kClass)));
    EXPECT_STREQ(cls, orvia::window::peer::kClass);
    // A message of the program's range that the thread did not accept from other processes
    // never arrives (it would break the order below), whatever its parameters are.
    PostThreadMessage(thread, orvia::window::peer::kLocalOnly, 0, 0x1000);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(PostThreadMessage(thread, orvia::window::peer::kRecord, i, 0));
    }
    LRESULT seen = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen >= 0 && seen < 50 && std::chrono::steady_clock::now() < end) {
        seen = SendMessage(peer, orvia::window::peer::kCheckOrder, 0, 0);
    }
    EXPECT_EQ(seen, 50);
    EXPECT_FALSE(
        PostThreadMessage(0x7FFFFFF0, orvia::window::peer::kRecord, 0, 0)); // no such thread
}

TEST_F(ProcessTest, AddressesNeverCrossTheProcessBoundary) {
    Helper helper({});
    HWND peer = startPeer(helper);
    // A list-box message whose lParam is an address here is refused there...
    char buffer[64];
    EXPECT_EQ(SendMessage(peer, 0x0189 /* LB_GETTEXT */, 0, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // ...and so is a WM_COPYDATA without its data, or the layer's private message.
    EXPECT_EQ(SendMessage(peer, WM_COPYDATA, 0, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // A WM_GETTEXT that claims a larger buffer than it brings gets no more than it brought.
    char small[3];
    EXPECT_EQ(SendMessage(peer, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 2);
    EXPECT_STREQ(small, "pe");
    // A program's own message the window did not declare as carrying numbers only is refused,
    // with any parameters, sent or posted; the declared ones pass.
    const UINT undeclared[] = {orvia::window::peer::kLocalOnly, WM_USER + 0x100, 0x8000, 0xBFFF,
                               RegisterWindowMessage("Orvia.Test.Undeclared")};
    for (UINT msg : undeclared) {
        SCOPED_TRACE(msg);
        DWORD_PTR result = 7;
        EXPECT_EQ(SendMessageTimeout(peer, msg, 0, 0, SMTO_NORMAL, 5000, &result), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(SendMessageTimeout(peer, msg, 1, 0x10000, SMTO_NORMAL, 5000, &result), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
    // A declared message takes its numbers as they come.
    EXPECT_EQ(SendMessage(peer, orvia::window::peer::kArithmetic, 5, 0x10000), 0x1000A);
    // The helper is alive and well.
    EXPECT_EQ(SendMessage(peer, orvia::window::peer::kArithmetic, 1, 1), 3);
}

// A second start of a program finds its first by a window property, restores it when it is
// minimised and brings it to the front: all of it asked of the window's own process.
TEST_F(ProcessTest, PropertiesStateAndForegroundOfAnotherProcessesWindow) {
    Helper helper({"qt"});
    HWND peer = startPeer(helper);
    ASSERT_NE(peer, nullptr);
    SendMessage(peer, orvia::window::peer::kMark, orvia::window::peer::kMarkValue, 0);
    HWND marked = nullptr;
    EnumWindows(
        [](HWND h, LPARAM found) {
            if (GetProp(h, "orviapeermark") == nullptr) { // names compare without case
                return TRUE;
            }
            *reinterpret_cast<HWND*>(found) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&marked));
    EXPECT_EQ(marked, peer);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(GetProp(peer, orvia::window::peer::kMarkName)),
              orvia::window::peer::kMarkValue);
    EXPECT_EQ(GetProp(peer, "NoSuchMark"), nullptr);
    EXPECT_EQ(GetLastActivePopup(peer), peer);

    auto waitFor = [](auto done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    };
    EXPECT_FALSE(IsIconic(peer));
    ShowWindow(peer, SW_MINIMIZE);
    EXPECT_TRUE(waitFor([&] { return IsIconic(peer) != FALSE; }));
    ShowWindow(peer, SW_RESTORE);
    EXPECT_TRUE(waitFor([&] { return IsIconic(peer) == FALSE; }));

    EXPECT_EQ(SendMessage(peer, orvia::window::peer::kForeground, 0, 0), 0);
    EXPECT_TRUE(SetForegroundWindow(peer));
    // The request is posted: sent messages may be served before it.
    EXPECT_TRUE(
        waitFor([&] { return SendMessage(peer, orvia::window::peer::kForeground, 0, 0) == 1; }));
    EXPECT_NE(GetForegroundWindow(), peer); // this process's own front window is unchanged
}

// Frames written straight to the helper's socket, as a faulty or hostile peer could.
TEST_F(ProcessTest, CraftedFramesAreHandledSafely) {
    Helper helper({});
    HWND peer = startPeer(helper);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = orvia::window::socketFile(helper.pid).string();
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    namespace wire = orvia::window::wire;
    auto sendFrame = [&](std::uint32_t message, std::uint64_t wParam, wire::DataKind kind,
                         std::size_t payload, std::int64_t lParam = 0) {
        wire::Frame f;
        f.header.kind = std::uint32_t(wire::Kind::Send);
        f.header.seq = 77;
        f.header.hwnd = reinterpret_cast<std::uint64_t>(peer);
        f.header.message = message;
        f.header.wParam = wParam;
        f.header.lParam = lParam;
        f.header.dataKind = std::uint32_t(kind);
        f.payload.assign(payload, std::byte{'x'});
        auto bytes = wire::encode(f);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    };
    auto readReply = [&]() -> std::optional<wire::Frame> {
        wire::FrameReader reader;
        for (int i = 0; i < 200; ++i) {
            std::byte buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                reader.append(std::span<const std::byte>(buf, std::size_t(n)));
                if (auto f = reader.next()) {
                    return f;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    };
    // WM_GETTEXT claiming a 1 MiB buffer but bringing 2 bytes: the answer fits the 2 bytes
    // (the title "peer" would overrun them).
    sendFrame(WM_GETTEXT, 1 << 20, wire::DataKind::LParamBuffer, 2);
    auto reply = readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.flags, std::uint32_t(wire::Status::Ok));
    EXPECT_EQ(reply->header.result, 1); // "p" and its terminator
    EXPECT_LE(reply->payload.size(), 3u);
    // The private invoke message with an "address" and an inline area is refused.
    sendFrame(0x03FE, 0, wire::DataKind::Inline, 8, 0x4141414141);
    reply = readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.flags, std::uint32_t(wire::Status::Refused));
    // Copy data under another message's number is refused too.
    sendFrame(orvia::window::peer::kArithmetic, 0, wire::DataKind::CopyData, 8);
    reply = readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.flags, std::uint32_t(wire::Status::Refused));
    // Garbage ends the connection, not the helper.
    const char junk[] = "this is not a frame at all, not even close to one......................";
    ASSERT_GT(write(fd, junk, sizeof junk), 0);
    close(fd);
    EXPECT_EQ(SendMessage(peer, orvia::window::peer::kArithmetic, 2, 1), 5);
}

TEST_F(ProcessTest, WaitForInputIdleOnAStartedProcess) {
    std::string program = (orvia::testing::binDirectory() / "window_peer_helper").string();
    std::string commandLine = "\"" + program + "\" qt";
    STARTUPINFO si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, &si, &pi));
    EXPECT_EQ(WaitForInputIdle(pi.hProcess, 20000), 0u);
    HWND peer = FindWindow(orvia::window::peer::kClass, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(peer, &pid);
    EXPECT_EQ(pid, pi.dwProcessId);
    // WM_CLOSE destroys its window, whose WM_DESTROY posts WM_QUIT: that ends its Qt loop.
    PostMessage(peer, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 99;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 0u);
    TerminateProcess(pi.hProcess, 1); // in case it did not end
    EXPECT_EQ(WaitForInputIdle(pi.hProcess, 0), WAIT_FAILED);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

// A program that ended before it ever waited for input, and that nobody has waited for yet,
// is gone for WaitForInputIdle: waiting out the whole bound for it would stall the caller.
TEST_F(ProcessTest, WaitForInputIdleOnAnEndedUnwaitedProcessFailsAtOnce) {
    char commandLine[] = "/bin/true";
    STARTUPINFO si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcess("/bin/true", commandLine, nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &si, &pi));
    // Without noticing the end this waits out the whole bound and times out.
    EXPECT_EQ(WaitForInputIdle(pi.hProcess, 60000), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

TEST_F(ProcessTest, SendingToEachOtherDoesNotDeadlock) {
    Helper helper({});
    HWND peer = startPeer(helper);
    // The helper's handler sends back to our window while we wait for its reply.
    EXPECT_EQ(
        SendMessage(peer, orvia::window::peer::kAskBack, reinterpret_cast<WPARAM>(m_local), 0), 42);
}

TEST_F(ProcessTest, HungAndDeadReceiversGiveFailureResults) {
    Helper helper({});
    HWND peer = startPeer(helper);
    DWORD_PTR result = 99;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        SendMessageTimeout(peer, orvia::window::peer::kHang, 3000, 0, SMTO_NORMAL, 200, &result),
        0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));

    // The receiver exits while handling our message: we learn at once, without a time-out.
    Helper second({});
    HWND other = nullptr;
    ASSERT_EQ(orvia::window::waitForInputIdle(second.pid, 20000), 0u);
    for (HWND h = FindWindow(orvia::window::peer::kClass, nullptr); h;
         h = FindWindowEx(nullptr, h, orvia::window::peer::kClass, nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid_t(pid) == second.pid) {
            other = h;
        }
    }
    ASSERT_NE(other, nullptr);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        SendMessageTimeout(other, orvia::window::peer::kExit, 0, 0, SMTO_NORMAL, 20000, &result),
        0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(second.exited(std::chrono::seconds(5)));
    EXPECT_FALSE(IsWindow(other));
    EXPECT_EQ(SendMessage(other, orvia::window::peer::kArithmetic, 1, 1), 0);
}

// A monitor started again for the same device looks for the running one's window; a process
// killed a moment ago, or ending on a termination signal, must not be handed the work.
TEST_F(ProcessTest, WindowsOfAKilledProcessAreNotFoundAndTheirRecordGoes) {
    Helper helper({});
    HWND peer = startPeer(helper);
    ASSERT_NE(peer, nullptr);
    auto record = orvia::window::publishedFile(helper.pid);
    ASSERT_TRUE(std::filesystem::exists(record));
    ASSERT_EQ(kill(helper.pid, SIGKILL), 0);
    // Not waited for: the helper stays a zombie, which still answers kill(pid, 0). While it is
    // still ending its windows are already not found; once it has ended, the next look takes
    // its record away.
    EXPECT_TRUE(orvia::testing::waitUntil(
        [&] { return !IsWindow(peer) && !std::filesystem::exists(record); },
        std::chrono::seconds(30)));
    EXPECT_NE(FindWindow(orvia::window::peer::kClass, nullptr), peer);
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_FALSE(std::filesystem::exists(orvia::window::socketFile(helper.pid)));
}

// A killed process begins to end only when the kernel runs it again, on a busy machine long
// after the signal was sent. Held stopped, the helper has a termination signal it has not acted
// on yet: a process that dies of it is already not found, one that handles the signal still is
// (it takes its windows away itself once it runs).
TEST_F(ProcessTest, WindowsOfAProcessSignalledToEndAreNotFoundBeforeItRunsAgain) {
    auto stopped = [](pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(") ");
        return close != std::string::npos && line.compare(close + 2, 1, "T") == 0;
    };
    const struct {
        const char* how;
        std::vector<std::string> args;
        bool stillFound;
    } cases[] = {{"dies of the signal", {}, false},
                 {"blocks the signal for now", {"blockterm"}, false},
                 {"handles the signal", {"term"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Helper helper(c.args);
        HWND peer = startPeer(helper);
        ASSERT_NE(peer, nullptr);
        ASSERT_EQ(kill(helper.pid, SIGSTOP), 0);
        ASSERT_TRUE(orvia::testing::waitUntil([&] { return stopped(helper.pid); },
                                              std::chrono::seconds(30)));
        ASSERT_EQ(kill(helper.pid, SIGTERM), 0);
        EXPECT_EQ(IsWindow(peer) != FALSE, c.stillFound);
        EXPECT_EQ(FindWindow(orvia::window::peer::kClass, nullptr) == peer, c.stillFound);
        EXPECT_EQ(orvia::window::processState(helper.pid),
                  c.stillFound ? orvia::window::ProcessState::Running
                               : orvia::window::ProcessState::Ending);
        kill(helper.pid, SIGCONT);
    }
}

TEST_F(ProcessTest, TerminationSignalWithdrawsWindowsBeforeTheProcessEnds) {
    Helper helper({"term"});
    HWND peer = startPeer(helper);
    ASSERT_NE(peer, nullptr);
    // Keep the helper's window thread busy (the send times out once the handler runs), so
    // WM_CLOSE cannot end it for a long while.
    DWORD_PTR result = 0;
    ASSERT_EQ(
        SendMessageTimeout(peer, orvia::window::peer::kHang, 60000, 0, SMTO_NORMAL, 200, &result),
        0);
    ASSERT_EQ(kill(helper.pid, SIGTERM), 0);
    EXPECT_TRUE(
        orvia::testing::waitUntil([&] { return !IsWindow(peer); }, std::chrono::seconds(30)));
    EXPECT_EQ(FindWindow(orvia::window::peer::kClass, nullptr), nullptr);
    EXPECT_EQ(orvia::window::processState(helper.pid), orvia::window::ProcessState::Running);
}

TEST_F(ProcessTest, WindowsOfAnotherSysrootOrUserAreNeverFound) {
    auto otherRoot = orvia::testing::makeTempDirectory("other-sysroot");
    auto readyFile = otherRoot / "ready";
    Helper helper({"getmessage", readyFile.string()},
                  {"ORVIA_SYSROOT=" + (otherRoot / "root").string()});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(readyFile) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(readyFile));
    EXPECT_EQ(FindWindow(orvia::window::peer::kClass, nullptr), nullptr);

    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file of another user";
    }
    // A record in our folder that belongs to another user is ignored.
    auto fake = orvia::window::publishedFile(helper.pid);
    char line[160];
    std::snprintf(line, sizeof line, "orvia-windows 1\t%d\t1\n%llx\t1\t1\t1\tOrviaFakeOther\tx\n",
                  helper.pid, static_cast<unsigned long long>(std::uint64_t(helper.pid) << 32 | 8));
    std::ofstream(fake) << line;
    ASSERT_EQ(chown(fake.c_str(), 0, 0), 0);
    EXPECT_NE(FindWindow("OrviaFakeOther", nullptr), nullptr); // the record itself is good
    ASSERT_EQ(chown(fake.c_str(), 65534, 65534), 0);
    EXPECT_EQ(FindWindow("OrviaFakeOther", nullptr), nullptr);
    std::filesystem::remove(fake);
}

} // namespace
