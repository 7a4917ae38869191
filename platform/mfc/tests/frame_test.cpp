// Frame windows, the program's message loop, and message-map entries for messages, registered
// messages, timers, commands and WM_COPYDATA.
#include "mfc_test_support.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr UINT kPing = WM_USER + 50;
constexpr UINT ID_FILE_SAVE = 0xE103;
UINT g_registered = 0;
std::vector<std::string> g_events;
bool g_frameDeleted = false;

class CTestFrame : public CFrameWnd {
public:
    ~CTestFrame() override { g_frameDeleted = true; }

protected:
    afx_msg LRESULT OnPing(WPARAM wParam, LPARAM) {
        g_events.push_back("ping:" + std::to_string(wParam));
        return LRESULT(wParam + 1);
    }
    afx_msg LRESULT OnRegistered(WPARAM, LPARAM lParam) {
        g_events.push_back("registered:" + std::to_string(lParam));
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR id) {
        g_events.push_back("timer:" + std::to_string(id));
        KillTimer(id);
    }
    afx_msg void OnSave() { g_events.push_back("save"); }
    afx_msg BOOL OnCopyData(CWnd*, COPYDATASTRUCT* data) {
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
    HWND hwnd = frame->m_hWnd;
    EXPECT_EQ(FindWindow("AfxFrameOrView", "Frame test"), hwnd);
    EXPECT_EQ(frame->SendMessage(kPing, 41), 42);
    frame->PostMessage(g_registered, 0, 7);
    frame->SetTimer(9, 10);
    COPYDATASTRUCT cds{1, 5, const_cast<char*>("bytes")};
    EXPECT_EQ(frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);
    // The user acts once the timer has fired, however loaded the machine is (5 s at most).
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [frame, poll, waited = 0]() mutable {
        bool fired = std::find(g_events.begin(), g_events.end(), "timer:9") != g_events.end();
        if (!fired && (waited += 10) < 5000) {
            return;
        }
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
