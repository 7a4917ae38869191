// The wizard dialog helpers on a real dialog of the window layer, and the default TWAIN source.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/control.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "setup/setupkit/setupkit.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// The dialogs need the widgets' application. Other cases of this program make windows too, and
// the window layer gives the first window a plain application: the widgets' one comes first.
class WidgetsApplication : public ::testing::Environment {
    void SetUp() override { orvia::mfc::ensureMfc(); }
};
::testing::Environment* const kWidgetsApplication =
    ::testing::AddGlobalTestEnvironment(new WidgetsApplication);

const char* kTwainKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Twain";

// Text past 511 characters is cut to fit the buffer. The buffer starts zeroed, so a window with no
// text reads as an empty string.
std::string windowText(HWND hwnd) {
    char text[512] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

// The texts "a" and "b" are there to be overwritten: a case tells from them whether a control got
// a new text. The edit's six characters give the selection case room for positions 3 to 5.
const DialogTemplate kWizard = {
    WS_POPUP | WS_CAPTION,
    0,
    0,
    0,
    200,
    120,
    "Script",
    nullptr,
    0,
    {
        {1057, WC_STATIC, "a", 0, 5, 5, 150, 10},
        {1060, WC_STATIC, "b", 0, 5, 20, 150, 10},
        {1001, WC_EDIT, "abcdef", WS_BORDER, 5, 40, 100, 14},
    },
};

class WizardDialog : public ::testing::Test {
protected:
    // The hook answers each message box with OK and records it as "text | caption", so no box
    // waits for a user and a case can compare the whole list.
    void SetUp() override {
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_boxes.push_back(r.text + " | " + r.caption);
            return IDOK;
        });
        ASSERT_TRUE(m_dialog.CreateIndirect(&kWizard));
        m_hwnd = m_dialog.GetSafeHwnd();
    }
    // The hook captured this fixture, which is destroyed after the case, so it is taken out here
    // and cannot run on a dead object later.
    void TearDown() override {
        m_dialog.DestroyWindow();
        orvia::mfc::setMessageBoxHook(nullptr);
    }
    CDialog m_dialog;
    HWND m_hwnd{nullptr};
    std::vector<std::string> m_boxes;
};

} // namespace

TEST_F(WizardDialog, KnownDialogsGetTheirTextsAndOthersOnlyTheTitle) {
    EXPECT_EQ(Orv_MyCtrlSetText(m_hwnd, "SelectModifyDialog"), 1);
    EXPECT_EQ(windowText(m_hwnd), "InstallShield Wizard");
    EXPECT_EQ(windowText(GetDlgItem(m_hwnd, 1060)), "Description");
    EXPECT_NE(windowText(GetDlgItem(m_hwnd, 1057)), "a");
    EXPECT_TRUE(m_boxes.empty());

    // The title is put back first; otherwise the check after the second call would pass on the
    // title the first call left.
    SetWindowText(m_hwnd, "Script");
    // The name differs from the known one in case alone and counts as unknown: the title is still
    // written, but a message box reports the failure and the result is 0.
    EXPECT_EQ(Orv_MyCtrlSetText(m_hwnd, "selectmodifydialog"), 0) << "names with case";
    EXPECT_EQ(windowText(m_hwnd), "InstallShield Wizard");
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Failed to set control text. | Error"}));
}

TEST_F(WizardDialog, ControlsAreEnabledAndTheEditSelectionIsReadAndSet) {
    HWND edit = GetDlgItem(m_hwnd, 1001);
    EXPECT_EQ(Orv_EnableWindow(m_hwnd, 1001, 0), 1);
    EXPECT_FALSE(IsWindowEnabled(edit));
    EXPECT_EQ(Orv_EnableWindow(m_hwnd, 1001, 1), 1);
    EXPECT_TRUE(IsWindowEnabled(edit));
    EXPECT_EQ(Orv_EnableWindow(m_hwnd, 4242, 1), 1) << "a missing control is passed over";

    // Both start at -1, which no selection gives, so the checks prove that the call wrote them.
    // The end is passed before the start.
    int end = -1, start = -1;
    // Positions are set counting from 1 and read back counting from 0: 3 and 5 come back as 2 and
    // 4, and 1 and 1 as 0 and 0.
    EXPECT_EQ(Orv_SetTextPos(m_hwnd, 1001, 3, 5), 1);
    EXPECT_EQ(Orv_GetTextPos(m_hwnd, 1001, &end, &start), 1);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(Orv_SetTextPos(m_hwnd, 1001, 1, 1), 1);
    EXPECT_EQ(Orv_GetTextPos(m_hwnd, 1001, &end, &start), 1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(Orv_GetISWindowSize(m_hwnd), 1);
}

TEST(TwainDefault, TheMatchingValueOrElseTheDefaultSourceValues) {
    orvia::testing::useFreshSysroot();
    EXPECT_EQ(Orv_SetTwainDefaultDS("Orv Scanner", "Orv"), 0) << "no key";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kTwainKey, &key), ERROR_SUCCESS);
    // The stored size counts the terminating null, as REG_SZ data should.
    auto set = [&](const char* name, const char* value) {
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                      DWORD(std::strlen(value) + 1));
    };
    // A value that does not exist leaves the zeroed buffer alone and reads as an empty string.
    auto get = [&](const char* name) {
        char value[128] = {};
        DWORD type = 0, size = sizeof value;
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        return std::string(value);
    };
    EXPECT_EQ(Orv_SetTwainDefaultDS("Orv Scanner", "Orv"), 0) << "nothing to set";
    set("Default Source", "Other Camera");
    // "Other Camera" does not contain "orv", so no value matches and the call falls back to
    // overwriting the default source.
    EXPECT_EQ(Orv_SetTwainDefaultDS("Orv Scanner", "orv"), 1);
    EXPECT_EQ(get("Default Source"), "Orv Scanner");
    set("Default Source", "Other Camera");
    set("Last Used", "Orv MF Scan 2");
    // Here "Last Used" contains "MF Scan", so that value is replaced and the fallback to "Default
    // Source" is not taken.
    EXPECT_EQ(Orv_SetTwainDefaultDS("Orv Scanner", "MF Scan"), 1);
    EXPECT_EQ(get("Last Used"), "Orv Scanner");
    EXPECT_EQ(get("Default Source"), "Other Camera") << "only the first match is set";
    RegCloseKey(key);
}
