// Dialogs from templates: where their controls land, how clicks reach the message map, how
// modal loops end and nest.
#include "mfc_test_support.h"
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/icons.h"
#include "platform/testing/modal_answer.h"
#include "platform/window/user_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Numbered from 200 so that none of them meets IDOK or IDCANCEL, which the same template uses.
enum { IDC_GO = 200, IDC_CHECK, IDC_LIST, IDC_EDIT, IDC_END42, IDC_NESTED, IDC_ASK };

// Positions and sizes are in dialog units, not pixels, and the 200 by 120 is the client area
// without frame or caption. The geometry test computes its expected pixels from these same
// entries, so a control can be moved here without touching that test. OK carries BS_DEFPUSHBUTTON,
// which is what lets Return end the dialog with IDOK.
const DialogTemplate kTemplate = {
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    10,
    10,
    200,
    120,
    "Test dialog",
    "MS Shell Dlg",
    8,
    {
        {IDC_GO, WC_BUTTON, "&Go", BS_PUSHBUTTON | WS_TABSTOP, 7, 7, 50, 14},
        {IDC_CHECK, WC_BUTTON, "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 25, 60, 10},
        {IDC_LIST, WC_LISTBOX, "", LBS_NOTIFY | WS_BORDER, 80, 7, 100, 40},
        {IDC_EDIT, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL, 80, 55, 100, 14},
        {IDC_END42, WC_BUTTON, "42", BS_PUSHBUTTON, 7, 40, 50, 14},
        {IDC_NESTED, WC_BUTTON, "Nested", BS_PUSHBUTTON, 7, 58, 50, 14},
        {IDC_ASK, WC_BUTTON, "Ask", BS_PUSHBUTTON, 7, 76, 50, 14},
        {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON, 86, 99, 50, 14},
        {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON, 143, 99, 50, 14},
    }};

// The dialog most tests drive. Its handlers append a word to events, so a test can compare both
// what arrived and in which order; nested and message box results are kept in fields because the
// handlers cannot return them.
class CTestDialog : public CDialog {
public:
    // The base class gets the address of the template, which works because kTemplate lives as long
    // as the program.
    explicit CTestDialog(CWnd* parent = nullptr) : CDialog(&kTemplate, parent) {}
    std::vector<std::string> events;
    CString text{"initial"};
    // Nonzero so that the box starts checked: a first click must then be logged as "unchecked".
    int checked{1};
    INT_PTR nestedResult{0};
    // 0 is no button's id, so a box that was never answered differs from every real answer.
    int answer{0};

protected:
    // One function for both directions: it fills the controls from the fields when the dialog
    // opens and reads them back on OK. A cancelled dialog leaves the fields as they were.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, IDC_EDIT, text);
        DDX_Check(dx, IDC_CHECK, checked);
    }
    BOOL OnInitDialog() override {
        // The base call comes first because it runs the data exchange that puts "initial" and the
        // check mark into the controls.
        CDialog::OnInitDialog();
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
        list->AddString("one");
        list->AddString("two");
        list->AddString("three");
        // Logged once the list is filled, so "init" stands first in the event lists that the tests
        // compare in full.
        events.push_back("init");
        return TRUE;
    }
    afx_msg void OnGo() { events.push_back("go"); }
    afx_msg void OnCheck() {
        // An auto check box has already flipped when BN_CLICKED arrives, so this logs the new
        // state, not the one the user clicked on.
        events.push_back(IsDlgButtonChecked(IDC_CHECK) ? "checked" : "unchecked");
    }
    afx_msg void OnListChange() {
        CString s;
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
        // The text is looked up by the selected index, so a click on row 1 is logged as
        // "list:two".
        list->GetText(list->GetCurSel(), s);
        events.push_back("list:" + s.str());
    }
    afx_msg void OnEnd42() { EndDialog(42); }
    afx_msg void OnNested() {
        CTestDialog inner(this);
        // Blocks inside the click handler until the inner dialog has ended with 7. Only then does
        // "nested-done" get logged, which makes that word the proof that control came back here.
        nestedResult = mfctest::runModal(inner, [&inner] {
            EXPECT_FALSE(inner.GetParent() == nullptr);
            inner.EndDialog(7);
        });
        events.push_back("nested-done");
    }
    afx_msg void OnEditFocus() { events.push_back("edit-focus"); }
    afx_msg void OnEditLeave() { events.push_back("edit-leave"); }
    afx_msg void OnAsk() { answer = AfxMessageBox("Really?", MB_YESNO | MB_ICONQUESTION); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
ON_BN_CLICKED(IDC_GO, OnGo)
ON_BN_CLICKED(IDC_CHECK, OnCheck)
ON_LBN_SELCHANGE(IDC_LIST, OnListChange)
ON_BN_CLICKED(IDC_END42, OnEnd42)
ON_BN_CLICKED(IDC_NESTED, OnNested)
ON_BN_CLICKED(IDC_ASK, OnAsk)
ON_EN_SETFOCUS(IDC_EDIT, OnEditFocus)
ON_EN_KILLFOCUS(IDC_EDIT, OnEditLeave)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
protected:
    // Runs before each test, since a dialog can only be created once the layer is set up.
    void SetUp() override { orvia::mfc::ensureMfc(); }
    void click(HWND dialog, int id) { mfctest::click(dialog, id); }
};

// Checks each control twice, through the Win32 rectangle and through the geometry of its Qt
// widget, so the two views of the layout cannot drift apart.
TEST_F(DialogTest, ControlsSitAtTheDialogUnitsOfTheFont) {
    CTestDialog dlg;
    // Created modeless: geometry can be read straight away with no modal loop, but the test then
    // has to destroy the window itself.
    ASSERT_TRUE(dlg.CreateIndirect(&kTemplate));
    // Base units measured here the way Windows defines them, from the dialog's own font.
    QFontMetrics fm(dlg.GetWidget()->font());
    // Average width of the 52 letters, rounded to nearest with integers. An extent of 338 gives
    // 338 / 26 = 13, then (13 + 1) / 2 = 7, where the exact average is 6.5.
    int baseX =
        (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    int baseY = fm.height();
    // Without usable font metrics the expected coordinates would shrink towards 0 and the
    // comparisons below would mean little.
    ASSERT_GT(baseX, 2);
    // Four horizontal units make one base width and eight vertical units one base height. MulDiv
    // rounds to nearest where plain integer division truncates: 7 units at a base width of 6 are
    // 10.5, hence 11 pixels and not 10.
    auto px = [&](int dlu, int base, int div) { return MulDiv(dlu, base, div); };

    RECT client{};
    dlg.GetClientRect(&client);
    EXPECT_EQ(client.right, px(200, baseX, 4));
    EXPECT_EQ(client.bottom, px(120, baseY, 8));
    RECT window{};
    dlg.GetWindowRect(&window);
    int frame = GetSystemMetrics(SM_CXFIXEDFRAME);
    // The frame counts on both sides, while the caption below is added once, to the height only.
    EXPECT_EQ(window.right - window.left, client.right + 2 * frame);
    EXPECT_EQ(window.bottom - window.top,
              client.bottom + 2 * frame + GetSystemMetrics(SM_CYCAPTION));

    for (const DialogItem& item : kTemplate.items) {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, item.id), &r);
        // GetWindowRect answers in screen coordinates; the template's positions count from the
        // dialog's client corner.
        dlg.ScreenToClient(&r);
        // The far edges are converted from x + cx and y + cy, not by adding a converted size. With
        // a base height of 13 the Ask button ends at 90 units, which is 146 pixels; its top (124)
        // plus its height converted alone (23) would give 147.
        RECT expected{px(item.x, baseX, 4), px(item.y, baseY, 8), px(item.x + item.cx, baseX, 4),
                      px(item.y + item.cy, baseY, 8)};
        EXPECT_EQ(r.left, expected.left) << item.id;
        EXPECT_EQ(r.top, expected.top) << item.id;
        EXPECT_EQ(r.right, expected.right) << item.id;
        EXPECT_EQ(r.bottom, expected.bottom) << item.id;
        QWidget* w = mfctest::widget(dlg.m_hWnd, item.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), QRect(expected.left, expected.top, expected.right - expected.left,
                                       expected.bottom - expected.top))
            << item.id;
    }
    // Chosen so that the answer is the base units themselves: 4 horizontal units are one base
    // width and 8 vertical units one base height.
    RECT mapped{4, 8, 8, 16};
    dlg.MapDialogRect(&mapped);
    EXPECT_EQ(mapped.left, baseX);
    EXPECT_EQ(mapped.top, baseY);
    dlg.DestroyWindow();
}

TEST_F(DialogTest, ClicksAndSelectionsReachTheMessageMap) {
    CTestDialog dlg;
    // The lambda acts while the dialog's modal loop is running; the value returned is the one the
    // dialog ended with.
    INT_PTR result = mfctest::runModal(dlg, [&] {
        click(dlg.m_hWnd, IDC_GO);
        click(dlg.m_hWnd, IDC_CHECK); // initially checked by DDX: now unchecked
        click(dlg.m_hWnd, IDC_CHECK);
        auto* list = mfctest::widget<QListWidget>(dlg.m_hWnd, IDC_LIST);
        // The rectangle is in the viewport's coordinates, so the click must go to the viewport and
        // not to the list widget around it.
        QRect row = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        // A selection the program makes is not a user's and is not notified.
        static_cast<CListBox*>(dlg.GetDlgItem(IDC_LIST))->SetCurSel(2);
        dlg.SetDlgItemText(IDC_EDIT, "typed");
        click(dlg.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Exact comparison: a "list:three" from the SetCurSel(2) above would make it fail.
    EXPECT_EQ(dlg.events,
              (std::vector<std::string>{"init", "go", "unchecked", "checked", "list:two"}));
    EXPECT_EQ(dlg.text, "typed"); // OnOK saved the controls with DDX
    EXPECT_EQ(dlg.checked, 1);
    // After the modal run the object is still usable for its fields, but its window is gone.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// Input another program gives (a test driving a program as its user): it takes the path of a
// click and of typing, the focus included, and a control the user could not use ignores it.
TEST_F(DialogTest, ClicksAndTypingFromAnotherProgramActAsTheUsers) {
    CTestDialog dlg;
    INT_PTR result = mfctest::runModal(dlg, [&] {
        namespace w = orvia::window;
        // One control disabled and one hidden, the two ways in which a user could not use it.
        dlg.GetDlgItem(IDC_CHECK)->EnableWindow(FALSE);
        dlg.GetDlgItem(IDC_NESTED)->ShowWindow(SW_HIDE);
        EXPECT_TRUE(w::ClickControl(dlg.m_hWnd, IDC_GO));
        // The call answers TRUE for a disabled or hidden control too. That nothing happened shows
        // only after the loop, in the unchanged check mark and the absent "nested-done".
        EXPECT_TRUE(w::ClickControl(dlg.m_hWnd, IDC_CHECK));
        EXPECT_TRUE(w::ClickControl(dlg.m_hWnd, IDC_NESTED));
        // Typed where the focus is: in the edit, once the click has put it there.
        EXPECT_TRUE(w::TypeText(dlg.m_hWnd, "x"));
        EXPECT_TRUE(w::ClickControl(dlg.m_hWnd, IDC_EDIT));
        // The backspace takes away the b, so "ac 1" is added after the "initial" that DDX put
        // there. The earlier "x" must be missing from the result, since the edit did not have the
        // focus yet.
        EXPECT_TRUE(w::TypeText(dlg.m_hWnd, "ab\bc 1"));
        EXPECT_TRUE(w::ClickControl(dlg.m_hWnd, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.text, "initialac 1");
    EXPECT_EQ(dlg.checked, 1);
    // Must stop the test if it fails: begin() + 3 on a shorter vector would be undefined. Only the
    // first three events are compared, which leaves later focus changes open.
    ASSERT_GE(dlg.events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(dlg.events.begin(), dlg.events.begin() + 3),
              (std::vector<std::string>{"init", "go", "edit-focus"}));
    EXPECT_EQ(std::count(dlg.events.begin(), dlg.events.end(), "nested-done"), 0);
    EXPECT_FALSE(orvia::window::ClickControl(nullptr, IDOK));
}

TEST_F(DialogTest, ModalDialogsReturnTheIdThatEndedThem) {
    // Each action takes the dialog as an argument because the table is built before any dialog
    // exists.
    struct Case {
        const char* what;
        std::function<void(CTestDialog&)> act;
        INT_PTR expected;
    } cases[] = {
        {"cancel button", [this](CTestDialog& d) { click(d.m_hWnd, IDCANCEL); }, IDCANCEL},
        {"EndDialog(42)", [this](CTestDialog& d) { click(d.m_hWnd, IDC_END42); }, 42},
        {"Enter presses the default button",
         [](CTestDialog& d) { QTest::keyClick(d.GetWidget(), Qt::Key_Return); }, IDOK},
        {"Escape", [](CTestDialog& d) { QTest::keyClick(d.GetWidget(), Qt::Key_Escape); },
         IDCANCEL},
        {"close box", [](CTestDialog& d) { d.GetWidget()->close(); }, IDCANCEL},
    };
    for (auto& c : cases) {
        // A new dialog for each way of ending, so no state carries over from the case before.
        CTestDialog dlg;
        INT_PTR result = mfctest::runModal(dlg, [&] {
            c.act(dlg);
            // The close box posts WM_CLOSE; give the loop a message to end on otherwise.
        });
        EXPECT_EQ(result, c.expected) << c.what;
    }
}

// Two loops are on the stack at once, and each must return its own result: 7 for the inner dialog,
// 42 for the outer.
TEST_F(DialogTest, NestedModalLoopsEndInnermostFirst) {
    CTestDialog outer;
    INT_PTR result = mfctest::runModal(outer, [&] {
        // Returns only when the inner dialog has ended, because the click runs OnNested and its
        // whole modal loop.
        click(outer.m_hWnd, IDC_NESTED);
        // Runs after the inner dialog's loop is over: the outer one is enabled again.
        EXPECT_TRUE(outer.IsWindowEnabled());
        click(outer.m_hWnd, IDC_END42);
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(outer.nestedResult, 7);
    EXPECT_EQ(outer.events.back(), "nested-done");
}

TEST_F(DialogTest, FocusMovesAreNotified) {
    CTestDialog dlg;
    mfctest::runModal(dlg, [&] {
        // Qt gives the keyboard focus only within the active window; without this the setFocus
        // calls below need not produce focus events.
        QApplication::setActiveWindow(dlg.GetWidget());
        // Drops "init" and any focus event from opening the dialog, so that exactly the two moves
        // below are compared.
        dlg.events.clear();
        mfctest::widget(dlg.m_hWnd, IDC_EDIT)->setFocus();
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg.m_hWnd, IDC_EDIT));
        mfctest::widget(dlg.m_hWnd, IDC_LIST)->setFocus();
        EXPECT_EQ(CWnd::GetFocus()->m_hWnd, ::GetDlgItem(dlg.m_hWnd, IDC_LIST));
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"edit-focus", "edit-leave"}));
        dlg.EndDialog(IDCANCEL);
    });
}

TEST_F(DialogTest, MessageBoxesAreAnsweredThroughTheHook) {
    std::vector<orvia::mfc::MessageBoxRequest> asked;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        // Copied, because the request is only a reference during the call and is examined after
        // the dialog has ended.
        asked.push_back(r);
        return IDNO;
    });
    CTestDialog dlg;
    mfctest::runModal(dlg, [&] {
        click(dlg.m_hWnd, IDC_ASK);
        click(dlg.m_hWnd, IDCANCEL);
    });
    // The hook is global and refers to the local vector, so it must be removed before the test
    // function returns.
    orvia::mfc::setMessageBoxHook(nullptr);
    EXPECT_EQ(dlg.answer, IDNO);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Really?");
    EXPECT_EQ(asked[0].type, MB_YESNO | MB_ICONQUESTION);
}

// A real box, no hook: it must take the user's click and Return while its owner is disabled,
// and come back to an owner that works again; it shows the layer's picture of its icon.
TEST_F(DialogTest, MessageBoxOfAnOwnerTakesClicksAndReturn) {
    struct Case {
        UINT type;
        const char* click; // a button's text, or nullptr to press Return
        int expected;
    };
    // Return presses the default button: the first one, hence IDYES, unless MB_DEFBUTTON2 moves it
    // to the second, hence IDCANCEL. Button texts keep their ampersand because they are compared
    // with the raw text of the Qt button.
    const Case cases[] = {
        {MB_OK, "OK", IDOK},
        {MB_OK | MB_ICONERROR, nullptr, IDOK},
        {MB_YESNO | MB_ICONQUESTION, "&No", IDNO},
        {MB_YESNO | MB_ICONQUESTION, nullptr, IDYES},
        {MB_OKCANCEL | MB_DEFBUTTON2, nullptr, IDCANCEL},
        {MB_RETRYCANCEL, "&Retry", IDRETRY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click ? c.click : "Return");
        CTestDialog dlg;
        int result = 0;
        mfctest::runModal(dlg, [&] {
            HWND ownerChild = ::GetDlgItem(dlg.m_hWnd, IDC_EDIT); // a child names its window
            // Armed before the call to MessageBox, which blocks until the box is closed.
            orvia::testing::answerModalWhenShown([&](QWidget* shown) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                if (!box) {
                    ADD_FAILURE() << "not a message box";
                    return;
                }
                EXPECT_FALSE(::IsWindowEnabled(dlg.m_hWnd));
                EXPECT_TRUE(box->isEnabled());
                ASSERT_NE(box->windowHandle(), nullptr);
                EXPECT_EQ(box->windowHandle()->transientParent(), dlg.GetWidget()->windowHandle());
                // Strips the button and default bits; what remains is 0 for a box without an icon,
                // which must then show no picture at all.
                const UINT icon = c.type & MB_ICONMASK;
                if (icon) {
                    const QImage expected = orvia::mfc::systemIconPicture(
                        icon == MB_ICONERROR ? IDI_ERROR : IDI_QUESTION, 32);
                    // The expected image goes through a pixmap as well, so both sides have
                    // undergone the same conversion before their pixels are compared.
                    EXPECT_EQ(box->iconPixmap().toImage(), QPixmap::fromImage(expected).toImage());
                } else {
                    EXPECT_TRUE(box->iconPixmap().isNull());
                }
                if (c.click) {
                    QAbstractButton* button = nullptr;
                    for (auto* b : box->buttons()) {
                        if (b->text() == QString::fromUtf8(c.click)) {
                            button = b;
                        }
                    }
                    if (button) {
                        EXPECT_TRUE(button->isEnabled());
                        QTest::mouseClick(button, Qt::LeftButton);
                    } else {
                        ADD_FAILURE() << "no button " << c.click;
                    }
                } else {
                    QTest::keyClick(box, Qt::Key_Return);
                }
                if (box->isVisible()) { // it ignored the user: end it so the test goes on
                    ADD_FAILURE() << "the box did not take the answer";
                    box->done(0);
                }
            });
            result = ::MessageBox(ownerChild, "Really?", "Ask", c.type);
            EXPECT_TRUE(::IsWindowEnabled(dlg.m_hWnd));
            dlg.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(result, c.expected);
    }
}

// OK is pressed three times. "abc" is no number and fails in DDX_Text, "11" is read but fails the
// range check, and "9" passes; each failure shows one box and leaves the dialog open, hence two
// boxes.
TEST_F(DialogTest, ValidationFailureKeepsTheDialogOpen) {
    // Static because the local class below refers to it, and a local class cannot use an automatic
    // variable of its function.
    static const DialogTemplate numberTemplate = {
        WS_POPUP | WS_CAPTION,
        0,
        0,
        0,
        100,
        40,
        "Number",
        nullptr,
        0,
        {{IDC_EDIT, WC_EDIT, "", WS_BORDER, 5, 5, 50, 14},
         {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON, 45, 22, 50, 14}}};
    struct CNumberDialog : CDialog {
        CNumberDialog() : CDialog(&numberTemplate) {}
        int value{5};
        void DoDataExchange(CDataExchange* dx) override {
            DDX_Text(dx, IDC_EDIT, value);
            // Comes after DDX_Text so that it checks the value just read. Both bounds are allowed
            // values.
            DDV_MinMaxInt(dx, value, 1, 10);
        }
    } dlg;
    int boxes = 0;
    // Counts the complaints and answers them, so that no real box waits for a click.
    orvia::mfc::setMessageBoxHook(
        [&](const orvia::mfc::MessageBoxRequest&) { return ++boxes, IDOK; });
    INT_PTR result = mfctest::runModal(dlg, [&] {
        dlg.SetDlgItemText(IDC_EDIT, "abc");
        click(dlg.m_hWnd, IDOK);
        EXPECT_TRUE(dlg.IsWindowVisible());
        dlg.SetDlgItemText(IDC_EDIT, "11");
        click(dlg.m_hWnd, IDOK);
        EXPECT_TRUE(dlg.IsWindowVisible());
        dlg.SetDlgItemText(IDC_EDIT, "9");
        click(dlg.m_hWnd, IDOK);
    });
    orvia::mfc::setMessageBoxHook(nullptr);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.value, 9);
    EXPECT_EQ(boxes, 2);
}

// A control's notifications reach the control's own object first: ON_CONTROL_REFLECT keeps
// them from the parent, ON_CONTROL_REFLECT_EX passes them on when its handler returns FALSE.
class CReflectingButton : public CButton {
public:
    int clicks{0};

protected:
    afx_msg void OnClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflectingButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class CSharingEdit : public CEdit {
public:
    int changes{0};

protected:
    // FALSE means the notification is not used up here: the count goes up and the parent's
    // OnEditChange still runs. TRUE would end it at the control.
    afx_msg BOOL OnChange() {
        ++changes;
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSharingEdit, CEdit)
ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

class CReflectDialog : public CTestDialog {
public:
    CReflectingButton go;
    CSharingEdit edit;

protected:
    BOOL OnInitDialog() override {
        CTestDialog::OnInitDialog();
        // Attached after the base class has filled the controls, so the initial text does not
        // count as a change in edit.changes.
        go.SubclassDlgItem(IDC_GO, this);
        edit.SubclassDlgItem(IDC_EDIT, this);
        return TRUE;
    }
    afx_msg void OnEditChange() { events.push_back("edit-change"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflectDialog, CTestDialog)
ON_EN_CHANGE(IDC_EDIT, OnEditChange)
END_MESSAGE_MAP()

// A filter as the setup pages write one: the caret is read when the edit tells of the update,
// and a refused text is put back with the caret where the refused character was.
class CDigitsDialog : public CTestDialog {
public:
    // The caret position at each update that was not caused by the filter itself. OnEditChange
    // relies on the last entry, so the update must be notified before the change.
    std::vector<int> carets;

protected:
    afx_msg void OnEditUpdate() {
        if (m_filling) {
            return;
        }
        int from = 0, to = 0;
        static_cast<CEdit*>(GetDlgItem(IDC_EDIT))->GetSel(from, to);
        // The end of the selection, which is the caret when nothing is selected.
        carets.push_back(to);
    }
    afx_msg void OnEditChange() {
        if (m_filling) {
            return;
        }
        CString text;
        GetDlgItemText(IDC_EDIT, text);
        const std::string now(text);
        // An empty text has no offending character either, so clearing the edit is accepted and
        // remembered as the previous text.
        if (now.find_first_not_of("0123456789") == std::string::npos) {
            m_previous = now;
            return;
        }
        // Putting the old text back notifies again. Without the flag those nested calls would add
        // a caret to the list and run the filter on its own text.
        m_filling = true;
        SetDlgItemText(IDC_EDIT, m_previous.c_str());
        m_filling = false;
        // The recorded caret stands after the refused character, so one less is where it was
        // typed: "12x" was seen at 3 and the caret returns to 2. With no record, or at 0, it stays
        // at the start.
        const int caret = carets.empty() ? 0 : std::max(carets.back() - 1, 0);
        static_cast<CEdit*>(GetDlgItem(IDC_EDIT))->SetSel(caret, caret);
    }
    DECLARE_MESSAGE_MAP()

private:
    std::string m_previous;
    bool m_filling{false};
};
BEGIN_MESSAGE_MAP(CDigitsDialog, CTestDialog)
ON_EN_UPDATE(IDC_EDIT, OnEditUpdate)
ON_EN_CHANGE(IDC_EDIT, OnEditChange)
END_MESSAGE_MAP()

TEST_F(DialogTest, TypingTellsOfTheUpdateWithTheCaretAfterTheKeyThenOfTheChange) {
    CDigitsDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&kTemplate));
    dlg.SetDlgItemText(IDC_EDIT, "");
    // Forgets what was recorded while the dialog was created and emptied, leaving only the typed
    // keys.
    dlg.carets.clear();
    auto* edit = mfctest::widget<QLineEdit>(dlg.m_hWnd, IDC_EDIT);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, "12x34");
    CString text;
    dlg.GetDlgItemText(IDC_EDIT, text);
    EXPECT_EQ(std::string(text), "1234");
    // One entry for each key. The x is seen at 3 and then refused, which puts the caret back to 2,
    // so the following "3" is seen at 3 again.
    EXPECT_EQ(dlg.carets, (std::vector<int>{1, 2, 3, 3, 4}));
    EXPECT_EQ(edit->cursorPosition(), 4);
    dlg.DestroyWindow();
}

// A control reached once through GetDlgItem (a temporary wrapper) can still be attached to an
// object of the program's own.
TEST_F(DialogTest, AttachReplacesATemporaryWrapper) {
    CTestDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&kTemplate));
    HWND list = dlg.GetDlgItem(IDC_LIST)->GetSafeHwnd();
    CListBox box;
    ASSERT_TRUE(box.Attach(list));
    EXPECT_EQ(CWnd::FromHandle(list), &box);
    // Compared relatively, because OnInitDialog has already put strings into this list.
    const int before = box.GetCount();
    box.AddString("one");
    EXPECT_EQ(box.GetCount(), before + 1);
    // Given back before the dialog is destroyed, so box no longer holds the handle when the window
    // goes away.
    EXPECT_EQ(box.Detach(), list);
    dlg.DestroyWindow();
}

TEST_F(DialogTest, NotificationsAreReflectedToTheControlsObject) {
    CReflectDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&kTemplate));
    // Removes the events of creation, so the final comparison covers the click and the text change
    // only.
    dlg.events.clear();
    click(dlg.m_hWnd, IDC_GO);
    EXPECT_EQ(dlg.go.clicks, 1);
    // Setting the text from the program notifies EN_CHANGE here, in contrast to a list selection
    // made by the program.
    dlg.SetDlgItemText(IDC_EDIT, "typed");
    EXPECT_EQ(dlg.edit.changes, 1);
    EXPECT_EQ(dlg.events, std::vector<std::string>{"edit-change"}); // no "go"
    dlg.DestroyWindow();
}

} // namespace
