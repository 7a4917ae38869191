// Frame windows, the program's message loop, and message-map entries for messages, registered
// messages, timers, commands and WM_COPYDATA.
#include "mfc_test_support.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Drives two CFrameWnd subclasses through real message delivery. In the first test the application
// creates a CTestFrame whose handlers append to g_events; messages are sent and posted, and
// app.Run then delivers what is waiting until a polling timer plays the user and closes the
// window. The second test walks a CStateFrame through show commands and toolkit state changes and
// compares its flags and the WM_SIZE types collected in g_sizeTypes. The records are globals, so
// they can still be read once a frame has deleted itself.
constexpr UINT kPing = WM_USER + 50;
constexpr UINT ID_FILE_SAVE = 0xE103;
// The message map names this variable while it is still 0; the test stores the registered number
// in it before the frame exists, and the entry must match that later value.
UINT g_registered = 0;
std::vector<std::string> g_events;
bool g_frameDeleted = false;

class CTestFrame : public CFrameWnd {
public:
    ~CTestFrame() override { g_frameDeleted = true; }

protected:
    afx_msg LRESULT OnPing(WPARAM wParam, LPARAM) {
        g_events.push_back("ping:" + std::to_string(wParam));
        // The reply differs from the argument, 41 giving 42, so the sender can tell that the
        // handler's own result came back.
        return LRESULT(wParam + 1);
    }
    afx_msg LRESULT OnRegistered(WPARAM, LPARAM lParam) {
        g_events.push_back("registered:" + std::to_string(lParam));
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR id) {
        g_events.push_back("timer:" + std::to_string(id));
        // The timer repeats every 10 ms; without this, further timer:9 entries could land in
        // g_events and spoil the expected list.
        KillTimer(id);
    }
    afx_msg void OnSave() { g_events.push_back("save"); }
    afx_msg BOOL OnCopyData(CWnd*, COPYDATASTRUCT* data) {
        // The length comes from cbData, as the data need not end in a zero.
        g_events.push_back("copy:" +
                           std::string(static_cast<const char*>(data->lpData), data->cbData));
        return TRUE;
    }
    afx_msg void OnClose() {
        g_events.push_back("close");
        CFrameWnd::OnClose(); // destroys the window: the program's end
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_MESSAGE(kPing, OnPing)
ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
ON_WM_TIMER()
ON_COMMAND(ID_FILE_SAVE, OnSave)
ON_WM_COPYDATA()
ON_WM_CLOSE()
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Frame test") {}
    BOOL InitInstance() override {
        auto* frame = new CTestFrame;
        if (!frame->Create(nullptr, "Frame test")) {
            return FALSE;
        }
        // With FVIRTKEY the 'S' is a key code, not a character, so Ctrl+S matches without Shift or
        // caps lock mattering.
        ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'S', WORD(ID_FILE_SAVE)}};
        frame->LoadAccelTable(keys, 1);
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        return TRUE;
    }
};

TEST(FrameTest, MessageMapEntriesAndTheProgramLoop) {
    orvia::mfc::ensureMfc();
    g_registered = RegisterWindowMessage("Orvia.Test.FrameMessage");
    CTestApp app;
    ASSERT_TRUE(app.InitInstance());
    CWnd* frame = app.m_pMainWnd;
    // Kept apart from the frame, which is deleted during Run, so that IsWindow can be asked
    // afterwards.
    HWND hwnd = frame->m_hWnd;
    EXPECT_EQ(FindWindow("AfxFrameOrView", "Frame test"), hwnd);
    EXPECT_EQ(frame->SendMessage(kPing, 41), 42);
    // A posted message waits for the loop, so registered:7 is recorded after copy:bytes although
    // WM_COPYDATA is sent later.
    frame->PostMessage(g_registered, 0, 7);
    frame->SetTimer(9, 10);
    COPYDATASTRUCT cds{1, 5, const_cast<char*>("bytes")};
    EXPECT_EQ(frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);
    // The user acts once the timer has fired, however loaded the machine is (5 s at most).
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [frame, poll, waited = 0]() mutable {
        bool fired = std::find(g_events.begin(), g_events.end(), "timer:9") != g_events.end();
        // waited grows only while the timer has not fired. After 500 ticks it reaches 5000 and the
        // closing goes ahead anyway, so Run ends and the event list shows the failure instead of
        // the test hanging.
        if (!fired && (waited += 10) < 5000) {
            return;
        }
        // Stopped before the window closes: the frame deletes itself then, and another tick would
        // use a dead pointer. deleteLater is needed because the timer is still emitting the signal
        // that runs this lambda.
        poll->stop();
        poll->deleteLater();
        QTest::keyClick(frame->GetWidget(), Qt::Key_S, Qt::ControlModifier);
        frame->GetWidget()->close(); // the close box
    });
    poll->start(10);
    int code = app.Run();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(g_frameDeleted); // a frame deletes itself with its window
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    std::vector<std::string> expected{"ping:41", "copy:bytes", "registered:7",
                                      "timer:9", "save",       "close"};
    EXPECT_EQ(g_events, expected);
}

} // namespace

namespace {

std::vector<UINT> g_sizeTypes;

class CStateFrame : public CFrameWnd {
protected:
    afx_msg void OnSize(UINT type, int cx, int cy) {
        g_sizeTypes.push_back(type);
        CFrameWnd::OnSize(type, cx, cy);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CStateFrame, CFrameWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

// What ShowWindow asks for reaches the toolkit's window, and what the window manager does to
// that window (the user's title-bar buttons, here the toolkit's state set on the widget)
// becomes the window's state, with WM_SIZE saying which.
TEST(FrameTest, ShowStatesReachTheToolkitAndTheWindowManagersComeBack) {
    orvia::mfc::ensureMfc();
    auto* frame = new CStateFrame;
    ASSERT_TRUE(frame->Create(nullptr, "States"));
    HWND hwnd = frame->GetSafeHwnd();
    QWidget* w = frame->GetWidget();
    ASSERT_TRUE(w);
    struct Step {
        const char* name;
        int show;                 // ShowWindow's command, or -1: the window manager sets `toolkit`
        Qt::WindowStates toolkit; // the toolkit's state afterwards
        bool iconic, zoomed;
        std::vector<UINT> sizes; // WM_SIZE types the frame got
    };
    const Qt::WindowStates normal = Qt::WindowNoState;
    // Each step starts from the state the one before left, so the order matters. Minimizing a
    // maximized window keeps both toolkit bits, which is why the following restore leads back to
    // maximized, and it counts as iconic but not zoomed. Steps through ShowWindow expect no
    // WM_SIZE here; those made on the widget expect exactly one.
    const std::vector<Step> steps{
        {"show maximized", SW_SHOWMAXIMIZED, Qt::WindowMaximized, false, true, {}},
        {"the user minimizes",
         -1,
         Qt::WindowMinimized | Qt::WindowMaximized,
         true,
         false,
         {UINT(SIZE_MINIMIZED)}},
        {"restore", SW_RESTORE, Qt::WindowMaximized, false, true, {}},
        {"the user restores", -1, normal, false, false, {UINT(SIZE_RESTORED)}},
        {"the user maximizes", -1, Qt::WindowMaximized, false, true, {UINT(SIZE_MAXIMIZED)}},
        {"show normal", SW_SHOWNORMAL, normal, false, false, {}},
        {"minimize", SW_MINIMIZE, Qt::WindowMinimized, true, false, {}},
        {"restore from minimized", SW_RESTORE, normal, false, false, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        g_sizeTypes.clear();
        if (step.show >= 0) {
            ::ShowWindow(hwnd, step.show);
        } else {
            w->setWindowState(step.toolkit);
        }
        QApplication::processEvents();
        // The mask drops other state bits, such as the one for the active window, which the steps
        // do not set out to test.
        EXPECT_EQ(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), step.toolkit);
        EXPECT_EQ(::IsIconic(hwnd) != FALSE, step.iconic);
        EXPECT_EQ(::IsZoomed(hwnd) != FALSE, step.zoomed);
        EXPECT_EQ(g_sizeTypes, step.sizes);
    }
    frame->DestroyWindow();
}

} // namespace
