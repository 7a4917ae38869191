// Message queues within a process: order, loops written out and nested, Qt's own loop,
// sends across threads (including two threads sending to each other), time-outs and timers.
#include "platform/base/errors.h"
#include "platform/testing/recording_window.h"
#include "platform/window/message.h"
#include "platform/window/queue.h"
#include "platform/window/window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Drives the message functions from one test process and checks results, order and timing. The
// test windows route a handful of private numbers and WM_TIMER to one answer function, and what
// its handlers note lands in g_record, so a typical test posts messages, pumps a loop and compares
// that list. Tests that need a second thread start a worker with its own window and loop. A
// window's messages go to the thread that created it, so the fixture's window has to be pumped on
// the test's thread.
constexpr UINT kNumber = WM_USER + 1;  // returns wParam * 2
constexpr UINT kAskBack = WM_USER + 2; // sends kNumber to the window in wParam, adds 1
constexpr UINT kSleep = WM_USER + 3;   // sleeps wParam ms
constexpr UINT kRecord = WM_USER + 4;  // records wParam
constexpr UINT kNested = WM_USER + 5;  // runs a loop of its own until kRecord 99
constexpr UINT kQuitQt = WM_USER + 6;  // ends the running Qt loop
constexpr UINT kInline = WM_USER + 7;  // upper-cases its data area

// Has no lock: the tests send a worker only messages that leave this list alone, so it is touched
// on the test's thread.
std::vector<WPARAM> g_record;
// Points at a loop on a test's stack, and kQuitQt uses it unchecked, so set it before posting that
// number.
QEventLoop* g_qtLoop = nullptr;

using orvia::testing::RecordedMessage;
using orvia::testing::RecordingWindow;

// What the test windows answer; the rest goes to DefWindowProc.
LRESULT answer(const RecordedMessage& m, bool& handled) {
    const WPARAM wParam = m.wParam;
    switch (m.msg) {
    case kNumber:
        return static_cast<LRESULT>(wParam * 2);
    case kAskBack:
        // The first sender is still waiting for this handler and has to serve the inner send
        // meanwhile: 20 * 2 + 1 gives 41.
        return SendMessage(reinterpret_cast<HWND>(wParam), kNumber, 20, 0) + 1;
    case kSleep:
        // Blocks the whole thread, so its loop takes nothing else until the sleep is over.
        std::this_thread::sleep_for(std::chrono::milliseconds(wParam));
        return 1;
    case kRecord:
        g_record.push_back(wParam);
        return 0;
    case kNested: {
        MSG m;
        // 1000 and 1001 bracket whatever the inner loop dispatched, which makes the nesting
        // visible in the recorded list.
        g_record.push_back(1000);
        while (GetMessage(&m, nullptr, 0, 0)) {
            DispatchMessage(&m);
            // Checked after the dispatch, so 99 is itself recorded before the loop ends; later
            // messages stay queued for the outer loop.
            if (m.message == kRecord && m.wParam == 99) {
                break;
            }
        }
        g_record.push_back(1001);
        return 0;
    }
    case kQuitQt:
        g_qtLoop->quit();
        return 0;
    case kInline: {
        auto data = InSendMessageData();
        // The bytes are changed in place, and that is what the sender gets back; the size is the
        // result.
        for (auto& b : data) {
            b = static_cast<std::byte>(std::toupper(static_cast<int>(b)));
        }
        return static_cast<LRESULT>(data.size());
    }
    case WM_TIMER:
        g_record.push_back(wParam);
        return 0;
    }
    // Each number set up in testWindow returns from the switch, so this is reached when one is
    // added there without a case here.
    handled = false;
    return 0;
}

RecordingWindow::Setup testWindow() {
    RecordingWindow::Setup setup;
    // Keep this list in step with the switch: a case whose number is missing here is not routed to
    // answer.
    for (UINT msg : {kNumber, kAskBack, kSleep, kRecord, kNested, kQuitQt, kInline, WM_TIMER}) {
        setup.answers[msg] = answer;
    }
    return setup;
}

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is global and outlives a test, so leftovers would break the exact comparisons.
        g_record.clear();
        m_recorder = std::make_unique<RecordingWindow>("main", testWindow());
        m_window = m_recorder->hwnd();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can use m_window
        // unchecked.
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override { m_recorder.reset(); }

    // Ends only when GetMessage returns 0 for WM_QUIT, so PostQuitMessage has to be called
    // beforehand or by a handler; otherwise it keeps waiting.
    void pumpUntilQuit() {
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) {
            DispatchMessage(&m);
        }
    }
    std::unique_ptr<RecordingWindow> m_recorder;
    HWND m_window{};
};

// A thread with a window and a message loop of its own.
class WorkerThread {
public:
    // Waits on the future until the thread has made its window, so hwnd is set once the
    // constructor returns.
    WorkerThread() {
        std::promise<HWND> made;
        auto future = made.get_future();
        m_thread = std::thread([&made, this] {
            RecordingWindow w("worker", testWindow());
            // Stored before set_value, which orders this write ahead of the constructor's return
            // and so ahead of the destructor's read.
            m_threadId = orvia::window::currentThreadId();
            made.set_value(w.hwnd());
            MSG m;
            while (GetMessage(&m, nullptr, 0, 0)) {
                DispatchMessage(&m);
            }
        });
        hwnd = future.get();
    }
    ~WorkerThread() {
        PostThreadMessage(m_threadId, WM_QUIT, 0, 0);
        PostMessage(hwnd, WM_NULL, 0, 0);
        // Waits for a handler that is still running; destroying a joinable std::thread would end
        // the program.
        m_thread.join();
    }
    HWND hwnd{};

private:
    std::thread m_thread;
    DWORD m_threadId{};
};

TEST_F(MessageTest, SendWithinThreadCallsDirectly) {
    EXPECT_EQ(SendMessage(m_window, kNumber, 21, 0), 42);
    // 0 could also be a handler's answer; the error code is what tells a bad handle apart.
    EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(0x1234), kNumber, 1, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageTest, PostedMessagesArriveInOrderThenQuit) {
    for (WPARAM i = 0; i < 500; ++i) {
        ASSERT_TRUE(PostMessage(m_window, kRecord, i, 0));
    }
    // All 500 posts are still queued here and the quit must not overtake them; the 3 comes back as
    // the wParam of WM_QUIT.
    PostQuitMessage(3);
    MSG m;
    int n = 0;
    while (GetMessage(&m, nullptr, 0, 0)) {
        DispatchMessage(&m);
        ++n;
    }
    // GetMessage fills in m for WM_QUIT as well, so it can be read after the loop.
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_EQ(g_record.size(), 500u);
    for (WPARAM i = 0; i < 500; ++i) {
        EXPECT_EQ(g_record[i], i);
    }
}

TEST_F(MessageTest, PeekMessageFiltersAndLeavesMessages) {
    PostMessage(m_window, kRecord, 1, 0);
    PostMessage(m_window, kNumber, 2, 0);
    MSG m;
    // The filter passes over the older kRecord, and PM_NOREMOVE leaves kNumber for the next call
    // to find again.
    ASSERT_TRUE(PeekMessage(&m, nullptr, kNumber, kNumber, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, kNumber, kNumber, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, kRecord);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, NestedLoopTakesMessagesUntilItEnds) {
    PostMessage(m_window, kRecord, 1, 0);
    PostMessage(m_window, kNested, 0, 0);
    PostMessage(m_window, kRecord, 2, 0);
    PostMessage(m_window, kRecord, 99, 0);
    PostMessage(m_window, kRecord, 3, 0);
    PostQuitMessage(0);
    pumpUntilQuit();
    // The outer loop dispatches 1 and kNested (1000); the inner loop takes 2 and 99 and ends
    // (1001), leaving 3 and the quit to the outer loop.
    EXPECT_EQ(g_record, (std::vector<WPARAM>{1, 1000, 2, 99, 1001, 3}));
}

TEST_F(MessageTest, QtLoopDispatchesPostedMessagesWithoutAMessageLoop) {
    QEventLoop loop;
    g_qtLoop = &loop;
    PostMessage(m_window, kRecord, 7, 0);
    PostMessage(m_window, kQuitQt, 0, 0);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit); // a safety net, not the expectation
    loop.exec();
    EXPECT_EQ(g_record, std::vector<WPARAM>{7});
}

TEST_F(MessageTest, SendAcrossThreadsWaitsForTheResult) {
    WorkerThread worker;
    EXPECT_EQ(SendMessage(worker.hwnd, kNumber, 5, 0), 10);
    char text[16];
    // The returned length leaves out the terminator: 6 for "worker", which fills 7 bytes.
    EXPECT_EQ(GetWindowText(worker.hwnd, text, sizeof text), 6);
    EXPECT_STREQ(text, "worker");
    EXPECT_TRUE(SetWindowText(worker.hwnd, "renamed"));
    GetWindowText(worker.hwnd, text, sizeof text);
    EXPECT_STREQ(text, "renamed");
}

TEST_F(MessageTest, ThreadsSendingToEachOtherDoNotDeadlock) {
    WorkerThread worker;
    // The worker's handler sends back to us while we wait for it: we serve that meanwhile.
    EXPECT_EQ(SendMessage(worker.hwnd, kAskBack, reinterpret_cast<WPARAM>(m_window), 0), 41);
}

TEST_F(MessageTest, SendTimeoutToABusyThreadReturnsOnTime) {
    WorkerThread worker;
    DWORD_PTR result = 123;
    auto start = std::chrono::steady_clock::now();
    // The handler sleeps 1500 ms but the sender waits 100. The 1200 ms limit below lies between
    // them: it fails if the send sits out the handler, yet leaves a slow machine some room.
    EXPECT_EQ(SendMessageTimeout(worker.hwnd, kSleep, 1500, 0, SMTO_NORMAL, 100, &result), 0);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    EXPECT_LT(took, std::chrono::milliseconds(1200));
    // Messages that the worker has not started when we give up are dropped.
    DWORD_PTR late = 0;
    EXPECT_EQ(SendMessageTimeout(worker.hwnd, kNumber, 1, 0, SMTO_NORMAL, 50, &late), 0);
    // Long enough for the sleep to end. 8 is 4 * 2; an answer to the dropped send would have been
    // 2.
    EXPECT_EQ(SendMessageTimeout(worker.hwnd, kNumber, 4, 0, SMTO_NORMAL, 5000, &late), 1);
    EXPECT_EQ(late, 8u);
}

TEST_F(MessageTest, InlineDataComesBackChangedAcrossThreads) {
    WorkerThread worker;
    char data[] = "abc-def";
    DWORD_PTR result = 0;
    // 7 leaves out the terminator, so the handler does not touch it and the array stays a valid
    // string.
    ASSERT_TRUE(SendMessageWithData(worker.hwnd, kInline, 0, 0, data, 7, 2000, &result));
    EXPECT_EQ(result, 7u);
    EXPECT_STREQ(data, "ABC-DEF");
    char same[] = "xy";
    // A send within the thread must offer the handler a data area just the same.
    ASSERT_TRUE(SendMessageWithData(m_window, kInline, 0, 0, same, 2, 2000, &result));
    EXPECT_STREQ(same, "XY");
}

TEST_F(MessageTest, PostThreadMessageReachesTheThreadLoop) {
    PostThreadMessage(orvia::window::currentThreadId(), kRecord, 5, 0);
    MSG m;
    // A window handle of -1 asks for thread messages only, those whose hwnd is null.
    ASSERT_TRUE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.wParam, 5u);
}

TEST_F(MessageTest, TimersFireUntilKilled) {
    ASSERT_NE(SetTimer(m_window, 7, 10, nullptr), 0u);
    MSG m;
    // The size is tested first, so the loop stops at the third tick without waiting for a further
    // message.
    while (g_record.size() < 3 && GetMessage(&m, nullptr, 0, 0)) {
        DispatchMessage(&m);
    }
    EXPECT_EQ(g_record, (std::vector<WPARAM>{7, 7, 7}));
    EXPECT_TRUE(KillTimer(m_window, 7));
    EXPECT_FALSE(KillTimer(m_window, 7));

    // Static because only a lambda without captures converts to a plain timer procedure.
    static int procCalls = 0;
    // Without a window the requested id does not count; the returned one is needed to kill the
    // timer.
    UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++procCalls; });
    ASSERT_NE(id, 0u);
    while (procCalls < 2 && GetMessage(&m, nullptr, 0, 0)) {
        DispatchMessage(&m);
    }
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(MessageTest, PostedTimerMessagesNeverCallForeignAddresses) {
    static int calls = 0;
    TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++calls; };
    // A WM_TIMER that names a procedure nobody registered is not called (it could be any
    // address, posted by another process).
    PostMessage(m_window, WM_TIMER, 5, reinterpret_cast<LPARAM>(proc));
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    DispatchMessage(&m);
    EXPECT_EQ(calls, 0);
    // At 10 seconds the timer does not fire by itself here. The one call comes from dispatching
    // the saved message again, now that its id and procedure match a registered timer.
    UINT_PTR id = SetTimer(m_window, 5, 10000, proc);
    ASSERT_NE(id, 0u);
    DispatchMessage(&m);
    EXPECT_EQ(calls, 1);
    KillTimer(m_window, 5);
}

TEST_F(MessageTest, RegisteredMessagesShareOneNumberPerName) {
    UINT a = RegisterWindowMessage("Orvia.Test.Message");
    // Registered messages are numbered from 0xC000 up, clear of the WM_USER numbers above.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("ORVIA.TEST.MESSAGE"), a);
    UINT b = RegisterWindowMessage("Orvia.Other");
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(MessageTest, BroadcastReachesEveryTopLevelWindow) {
    WorkerThread worker;
    UINT msg = RegisterWindowMessage("Orvia.Test.Broadcast");
    // Both windows get the number; testProc ignores it, so count with DefWindowProc's text.
    EXPECT_TRUE(SendMessageTimeout(HWND_BROADCAST, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("all"),
                                   SMTO_NORMAL, 2000, nullptr));
    char text[8];
    GetWindowText(worker.hwnd, text, sizeof text);
    EXPECT_STREQ(text, "all");
    GetWindowText(m_window, text, sizeof text);
    EXPECT_STREQ(text, "all");
    // Only the success of the post is checked, not its delivery.
    EXPECT_TRUE(PostMessage(HWND_BROADCAST, msg, 0, 0));
}

} // namespace
