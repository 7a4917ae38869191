// The manager's message dialog offscreen: its texts from the program's resources or from a
// language INI, the INI's layout, the address put into text 3010 and nothing else read as a
// format, and the close that tells the owner.
#include "devicelink/lpdadmin/message_dialog.h"

#include "platform/base/timing.h"
#include "platform/mfc/control.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QWidget>
#include <fstream>
#include <gtest/gtest.h>

using namespace orvia::lpdadmin;

namespace {

const std::string kCountOver =
    "Your PC cannot be registered on the fax unit because of the available registered counts "
    "over.\nIf you would like to scan by network operation from the fax unit,\nplease select 'OK' "
    "in the Network Scan Setup dialog box after another PC setup changed.\nIf you do not use this "
    "scanning operation, please turn off the setting of this function.";

// The dialog needs the widgets' application. Other cases of this program make windows too, and
// the window layer gives the first window a plain application: the widgets' one comes first.
class WidgetsApplication : public ::testing::Environment {
    void SetUp() override { orvia::mfc::ensureMfc(); }
};
::testing::Environment* const kWidgetsApplication =
    ::testing::AddGlobalTestEnvironment(new WidgetsApplication);

std::string windowText(HWND hwnd) {
    char text[1024] = {};
    ::GetWindowText(hwnd, text, sizeof text);
    return text;
}

// The owner: a plain window that keeps the dialog each 0x532 names.
WPARAM g_closed = 0;
LRESULT CALLBACK ownerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_OLM_DIALOG_CLOSED) {
        g_closed = wParam;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class MessageDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orvia::testing::useFreshSysroot();
        orvia::mfc::ensureMfc();
        WNDCLASS wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "MessageDialogOwner";
        RegisterClass(&wc);
    }
    void SetUp() override {
        owner = CreateWindow("MessageDialogOwner", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
        ASSERT_NE(owner, nullptr);
        g_closed = 0;
    }
    void TearDown() override { DestroyWindow(owner); }

    struct Shown {
        std::string caption, buttonText, message;
        bool topmost{false};
        bool visible{false};
        RECT button{};    // the button's rectangle in the dialog's client area
        RECT iniButton{}; // 70,70,60,16 in the dialog's units, where the INI puts it
    };
    // Opens the dialog, reads what it shows, clicks its button and waits for the owner's notice.
    Shown show(ManagerLanguage& language, int textId, const std::string& address) {
        auto dialog =
            std::make_unique<CMessageDialog>(CWnd::FromHandle(owner), language, textId, address);
        Shown s;
        g_closed = 0;
        if (!dialog->open()) {
            ADD_FAILURE() << "the dialog did not open";
            return s;
        }
        HWND hwnd = dialog->GetSafeHwnd();
        s.caption = windowText(hwnd);
        s.buttonText = windowText(::GetDlgItem(hwnd, ID_MSG_OK));
        s.message = windowText(::GetDlgItem(hwnd, IDC_MSG_MESSAGE));
        s.topmost = (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        s.visible = ::IsWindowVisible(hwnd) != FALSE;
        ::GetWindowRect(::GetDlgItem(hwnd, ID_MSG_OK), &s.button);
        dialog->ScreenToClient(&s.button);
        s.iniButton = {70, 70, 130, 86};
        dialog->MapDialogRect(&s.iniButton);
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(ID_MSG_OK, BN_CLICKED),
                    LPARAM(::GetDlgItem(hwnd, ID_MSG_OK)));
        MSG msg{};
        for (int i = 0; i < 100 && g_closed == 0; ++i) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessage(&msg);
            }
            Sleep(10);
        }
        EXPECT_EQ(g_closed, WPARAM(dialog.get()));
        EXPECT_FALSE(::IsWindow(hwnd));
        return s;
    }

    HWND owner{nullptr};
};

} // namespace

TEST_F(MessageDialogTest, TheProgramsTextsWithoutALanguageFile) {
    ManagerLanguage language(
        (orvia::testing::makeTempDirectory("nolang") / "lpdadmin.INI").string());
    struct Case {
        int textId;
        std::string address;
        std::string message;
    } cases[] = {
        {3020, "127.0.0.9", kCountOver},
        {3010, "127.0.0.9",
         "It was failed to register this PC to Orvalis (127.0.0.9) for network scan."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textId);
        Shown s = show(language, c.textId, c.address);
        EXPECT_EQ(s.caption, "Arventa Orvalis");
        EXPECT_EQ(s.buttonText, "OK");
        EXPECT_EQ(s.message, c.message);
        EXPECT_TRUE(s.topmost);
        EXPECT_TRUE(s.visible);
    }
}

TEST_F(MessageDialogTest, TextsAndLayoutFromTheLanguageFile) {
    auto ini = orvia::testing::makeTempDirectory("lang") / "lpdadmin.INI";
    std::ofstream(ini) << "[Message]\n"
                          "IDS_MSG_DIALOG_TITLE=Netzwerk-Scan\n"
                          "IDS_MSG_OK=Schliessen\n"
                          "IDS_MSG_CLIENTREG_FAIL_MSG=%d%n%x: Gerät %s nicht erreicht (%s)\n"
                          "[OLMMSGDLG]\n"
                          "ID_FONT=DejaVu Sans,-13,0,0,0,400,0,0,0,0,0,0,0,0\n"
                          "ID_TITLE=Layout title,0,0,200,90\n"
                          "IDC_MSG_MESSAGE=,5,5,190,60\n"
                          "ID_MSG_OK=70,70,60,16\n";
    ManagerLanguage language(ini.string());
    // Only the first %s takes the address; the rest of the text is shown as it stands.
    Shown fail = show(language, 3010, "10.1.2.3");
    EXPECT_EQ(fail.caption, "Netzwerk-Scan");
    EXPECT_EQ(fail.buttonText, "Schliessen");
    EXPECT_EQ(fail.message, "%d%n%x: Gerät 10.1.2.3 nicht erreicht (%s)");
    // The button where the INI put it.
    EXPECT_EQ(fail.button.left, fail.iniButton.left);
    EXPECT_EQ(fail.button.top, fail.iniButton.top);
    EXPECT_EQ(fail.button.right, fail.iniButton.right);
    EXPECT_EQ(fail.button.bottom, fail.iniButton.bottom);
    // A text the file lacks comes from the program.
    Shown over = show(language, 3020, "10.1.2.3");
    EXPECT_EQ(over.message, kCountOver);
    EXPECT_EQ(over.caption, "Netzwerk-Scan");
}
