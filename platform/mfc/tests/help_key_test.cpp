// F1: the window with the focus is asked for help with WM_HELP and a HELPINFO naming it; a
// window without help of its own passes the request to its parent or owner, so the dialog
// answers for all of its controls. An accelerator that takes F1 keeps the request from coming.
#include "mfc_test_support.h"
#include "platform/testing/modal_answer.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Presses F1 on real widgets and checks which dialog records the request. pressF1 focuses a
// control and sends the key; a CHelpDialog then either adds what the HELPINFO says to the list it
// was given or leaves the message to Default, which lets it travel outward. The fixture owns that
// list and the dialogs only point to it, so a test that presses keys several times clears it in
// between. The last test sends the key from inside a modal message box.
enum { IDC_EDIT = 300, IDC_BUTTON, IDC_CHILD = 310, IDC_CHILD_EDIT };

// The style has no WS_VISIBLE, so a test shows the dialog itself before it presses keys.
const DialogTemplate kDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION,
                                0,
                                10,
                                10,
                                160,
                                80,
                                "Help",
                                "MS Shell Dlg",
                                8,
                                {
                                    {IDC_EDIT, WC_EDIT, "", WS_BORDER | WS_TABSTOP, 7, 7, 80, 14},
                                    {IDC_BUTTON, WC_BUTTON, "B", BS_PUSHBUTTON, 7, 30, 50, 14},
                                }};
// A dialog inside another one, as a property page sits in its sheet.
const DialogTemplate kChildDialog = {
    DS_CONTROL | WS_CHILD | WS_VISIBLE,
    0,
    0,
    50,
    150,
    30,
    "",
    "MS Shell Dlg",
    8,
    {{IDC_CHILD_EDIT, WC_EDIT, "", WS_BORDER | WS_TABSTOP, 7, 7, 80, 14}}};

struct Heard {
    std::string window;
    int contextType, controlId;
    HANDLE item;
};

// Plays both parts of the passing on: with answers set it records the request under its own name
// and ends it, otherwise it behaves like a dialog without help. The list must outlive the dialog.
class CHelpDialog : public CDialog {
public:
    CHelpDialog(const DialogTemplate* t, std::string name, std::vector<Heard>* heard, bool answers)
        : CDialog(t), m_name(std::move(name)), m_heard(heard), m_answers(answers) {}
    bool m_takeF1{false};
    // Stands in for an accelerator table: TRUE tells the caller that the key press is used up, so
    // no help request may follow from it.
    BOOL PreTranslateMessage(MSG* msg) override {
        return m_takeF1 && msg->message == WM_KEYDOWN && msg->wParam == VK_F1;
    }

protected:
    LRESULT OnHelpMessage(WPARAM, LPARAM lParam) {
        if (!m_answers) {
            // Default processing of WM_HELP is what moves the request on to the parent or owner;
            // returning TRUE here instead would end it unrecorded.
            return Default();
        }
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        m_heard->push_back({m_name, info->iContextType, info->iCtrlId, info->hItemHandle});
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::string m_name;
    std::vector<Heard>* m_heard;
    bool m_answers;
};

BEGIN_MESSAGE_MAP(CHelpDialog, CDialog)
ON_MESSAGE(WM_HELP, OnHelpMessage)
END_MESSAGE_MAP()

class HelpKeyTest : public ::testing::Test {
protected:
    void SetUp() override { orvia::mfc::ensureMfc(); }
    // A failed assertion leaves only this helper, not the test that called it, though the failure
    // is still recorded.
    void pressF1(HWND dialog, int id, Qt::KeyboardModifiers mods = {}) {
        QWidget* w = mfctest::widget(dialog, id);
        ASSERT_NE(w, nullptr);
        // The request starts from the window with the focus, so the focus must be on the control
        // before the key arrives.
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F1, mods);
    }
    std::vector<Heard> heard;
};

TEST_F(HelpKeyTest, F1OnAControlReachesItsDialog) {
    CHelpDialog dialog(&kDialog, "dialog", &heard, true);
    ASSERT_TRUE(dialog.CreateIndirect(&kDialog));
    dialog.ShowWindow(SW_SHOW);
    for (int id : {IDC_EDIT, IDC_BUTTON}) {
        heard.clear();
        pressF1(dialog.m_hWnd, id);
        ASSERT_EQ(heard.size(), 1u) << id;
        EXPECT_EQ(heard[0].window, "dialog");
        EXPECT_EQ(heard[0].contextType, HELPINFO_WINDOW);
        EXPECT_EQ(heard[0].controlId, id);
        EXPECT_EQ(heard[0].item, ::GetDlgItem(dialog.m_hWnd, id));
    }
    // Only plain F1 asks; Shift+F1 and Ctrl+F1 are other keys.
    heard.clear();
    pressF1(dialog.m_hWnd, IDC_EDIT, Qt::ShiftModifier);
    pressF1(dialog.m_hWnd, IDC_EDIT, Qt::ControlModifier);
    EXPECT_TRUE(heard.empty());
    dialog.DestroyWindow();
}

TEST_F(HelpKeyTest, AnAcceleratorThatTakesF1KeepsTheRequest) {
    CHelpDialog dialog(&kDialog, "dialog", &heard, true);
    dialog.m_takeF1 = true;
    ASSERT_TRUE(dialog.CreateIndirect(&kDialog));
    dialog.ShowWindow(SW_SHOW);
    pressF1(dialog.m_hWnd, IDC_EDIT);
    EXPECT_TRUE(heard.empty());
    dialog.DestroyWindow();
}

TEST_F(HelpKeyTest, UnansweredRequestsGoToTheParentThenTheOwner) {
    struct Case {
        bool childAnswers, outerAnswers, ownerAnswers;
        const char* expected; // nullptr: nobody answers, nothing breaks
    };
    // Row by row one more dialog falls silent, from the inside outward, so the expected answerer
    // moves from child to outer to owner and at last to nobody.
    const Case cases[] = {{true, true, true, "child"},
                          {false, true, true, "outer"},
                          {false, false, true, "owner"},
                          {false, false, false, nullptr}};
    for (const Case& c : cases) {
        heard.clear();
        CHelpDialog owner(&kDialog, "owner", &heard, c.ownerAnswers);
        ASSERT_TRUE(owner.CreateIndirect(&kDialog));
        CHelpDialog outer(&kDialog, "outer", &heard, c.outerAnswers);
        // kDialog is a popup, so the dialog passed here becomes the owner of outer; kChildDialog
        // has WS_CHILD, so outer becomes the parent of child. One key press thus covers both kinds
        // of link.
        ASSERT_TRUE(outer.CreateIndirect(&kDialog, &owner));
        CHelpDialog child(&kChildDialog, "child", &heard, c.childAnswers);
        ASSERT_TRUE(child.CreateIndirect(&kChildDialog, &outer));
        // The child has WS_VISIBLE and appears together with outer.
        outer.ShowWindow(SW_SHOW);
        pressF1(child.m_hWnd, IDC_CHILD_EDIT);
        if (c.expected == nullptr) {
            EXPECT_TRUE(heard.empty());
        } else {
            ASSERT_EQ(heard.size(), 1u) << c.expected;
            EXPECT_EQ(heard[0].window, c.expected);
            // The request still names the control where F1 was pressed, not the dialog that passed
            // it on.
            EXPECT_EQ(heard[0].controlId, IDC_CHILD_EDIT);
        }
        child.DestroyWindow();
        outer.DestroyWindow();
        owner.DestroyWindow();
    }
}

TEST_F(HelpKeyTest, F1InAMessageBoxAsksItsOwner) {
    CHelpDialog owner(&kDialog, "owner", &heard, true);
    ASSERT_TRUE(owner.CreateIndirect(&kDialog));
    owner.ShowWindow(SW_SHOW);
    bool seen = false;
    // Set up before the box, because MessageBox does not return until the box is answered; the
    // lambda runs while it is open.
    orvia::testing::ScopedModalAnswer f1([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        // Without a focused button the key goes to the box itself.
        QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(focus, Qt::Key_F1);
        // Ends the box's modal loop, so that MessageBox returns and the checks below can run.
        box->done(QMessageBox::Cancel);
    });
    ::MessageBox(owner.m_hWnd, "Question", "Caption", MB_OKCANCEL);
    EXPECT_TRUE(seen);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].window, "owner");
    // The request names the owner window, not a button of the box.
    EXPECT_EQ(heard[0].item, owner.m_hWnd);
    owner.DestroyWindow();
}

} // namespace
