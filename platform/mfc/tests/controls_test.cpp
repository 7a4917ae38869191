// The common controls through their messages: what they keep, and which notifications the
// parent gets for the user's actions and for the program's.
#include "mfc_test_support.h"

#include <QComboBox>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

enum {
    IDC_LV = 300,
    IDC_TV,
    IDC_CB,
    IDC_PB,
    IDC_SL,
    IDC_ED,
    IDC_UD,
    IDC_TAB,
    IDC_R1,
    IDC_R2,
    IDC_R3,
    IDC_SB
};

const DialogTemplate kControls = {
    WS_POPUP | WS_CAPTION,
    0,
    0,
    0,
    300,
    200,
    "Controls",
    nullptr,
    0,
    {
        {IDC_LV, WC_LISTVIEW, "", LVS_REPORT | WS_BORDER, 5, 5, 150, 80},
        {IDC_TV, WC_TREEVIEW, "", TVS_HASLINES | WS_BORDER, 160, 5, 120, 80},
        {IDC_CB, WC_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_SORT, 5, 90, 100, 60},
        {IDC_PB, PROGRESS_CLASS, "", 0, 110, 90, 100, 10},
        {IDC_SL, TRACKBAR_CLASS, "", 0, 110, 105, 100, 20},
        {IDC_ED, WC_EDIT, "0", WS_BORDER, 5, 110, 40, 14},
        {IDC_UD, UPDOWN_CLASS, "", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 0, 0, 10, 14},
        {IDC_TAB, WC_TABCONTROL, "", 0, 5, 130, 200, 60},
        {IDC_R1, WC_BUTTON, "A", BS_AUTORADIOBUTTON | WS_GROUP, 220, 130, 40, 10},
        {IDC_R2, WC_BUTTON, "B", BS_AUTORADIOBUTTON, 220, 142, 40, 10},
        {IDC_R3, WC_BUTTON, "C", BS_AUTORADIOBUTTON | WS_GROUP, 220, 154, 40, 10},
        {IDC_SB, WC_SCROLLBAR, "", SBS_VERT, 270, 5, 10, 40},
    }};

class CControlsDialog : public CDialog {
public:
    CControlsDialog() : CDialog(&kControls) {}
    std::vector<std::string> events;
    bool refuseTabChange{false};
    bool refuseSpin{false};

protected:
    afx_msg void OnItemChanged(NMHDR* h, LRESULT* r) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        events.push_back("lv:" + std::to_string(nm->iItem) + ":" + std::to_string(nm->uOldState) +
                         ">" + std::to_string(nm->uNewState) + ":" + std::to_string(nm->lParam));
        *r = 0;
    }
    afx_msg void OnTreeSel(NMHDR* h, LRESULT* r) {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(h);
        events.push_back("tv:" + std::to_string(nm->itemNew.lParam));
        *r = 0;
    }
    afx_msg void OnComboChange() {
        events.push_back("cb:" +
                         std::to_string(static_cast<CComboBox*>(GetDlgItem(IDC_CB))->GetCurSel()));
    }
    afx_msg void OnTabChanging(NMHDR*, LRESULT* r) {
        events.push_back("tab-changing");
        *r = refuseTabChange ? TRUE : FALSE;
    }
    afx_msg void OnTabChange(NMHDR*, LRESULT* r) {
        events.push_back("tab:" +
                         std::to_string(static_cast<CTabCtrl*>(GetDlgItem(IDC_TAB))->GetCurSel()));
        *r = 0;
    }
    afx_msg void OnDeltaPos(NMHDR* h, LRESULT* r) {
        auto* nm = reinterpret_cast<NMUPDOWN*>(h);
        events.push_back("ud:" + std::to_string(nm->iPos) +
                         std::string(nm->iDelta > 0 ? "+" : "-"));
        *r = refuseSpin ? 1 : 0;
    }
    afx_msg void OnHScroll(UINT code, UINT pos, CWnd* bar) {
        if (code == TB_THUMBTRACK) {
            events.push_back("slider:" + std::to_string(pos));
        }
    }
    afx_msg void OnVScroll(UINT code, UINT pos, CWnd* bar) {
        if (bar && bar->GetDlgCtrlID() == IDC_SB)
            events.push_back("sb:" + std::to_string(code) + ":" + std::to_string(pos));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDialog, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_LV, OnItemChanged)
ON_NOTIFY(TVN_SELCHANGED, IDC_TV, OnTreeSel)
ON_CBN_SELCHANGE(IDC_CB, OnComboChange)
ON_NOTIFY(TCN_SELCHANGING, IDC_TAB, OnTabChanging)
ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnTabChange)
ON_NOTIFY(UDN_DELTAPOS, IDC_UD, OnDeltaPos)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        ASSERT_TRUE(dlg.CreateIndirect(&kControls));
        dlg.ShowWindow(SW_SHOW);
    }
    void TearDown() override { dlg.DestroyWindow(); }
    template <class T> T* item(int id) { return static_cast<T*>(dlg.GetDlgItem(id)); }
    CControlsDialog dlg;
};

TEST_F(ControlsTest, ListViewKeepsColumnsItemsAndReportsSelection) {
    auto* lv = item<CListCtrl>(IDC_LV);
    EXPECT_EQ(lv->InsertColumn(0, "Name", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(lv->InsertColumn(1, "Size", LVCFMT_RIGHT, 40), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lv->InsertItem(i, ("file" + std::to_string(i)).c_str()), i);
        lv->SetItemText(i, 1, std::to_string(i * 10).c_str());
        lv->SetItemData(i, DWORD_PTR(500 + i));
    }
    EXPECT_EQ(lv->InsertItem(0, "first"), 0); // inserting moves the others down
    EXPECT_EQ(lv->GetItemCount(), 4);
    EXPECT_EQ(lv->GetItemText(1, 0), "file0");
    EXPECT_EQ(lv->GetItemText(2, 1), "10");
    EXPECT_EQ(lv->GetItemData(3), 502u);
    EXPECT_EQ(lv->GetNextItem(-1, LVNI_SELECTED), -1);

    // The program's selection is reported too, with the item's data.
    lv->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(lv->GetNextItem(-1, LVNI_SELECTED), 2);
    ASSERT_FALSE(dlg.events.empty());
    EXPECT_EQ(dlg.events.back(), "lv:2:0>2:501");

    // The user's click moves the selection: one item loses it, another gains it.
    dlg.events.clear();
    auto* tree = mfctest::widget<QTreeWidget>(dlg.m_hWnd, IDC_LV);
    QRect row = tree->visualItemRect(tree->topLevelItem(3));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(lv->GetNextItem(-1, LVNI_SELECTED), 3);
    bool lost = false, gained = false;
    for (const auto& e : dlg.events) {
        lost = lost || e.rfind("lv:2:", 0) == 0;
        gained = gained || e.rfind("lv:3:", 0) == 0;
    }
    EXPECT_TRUE(lost && gained);
    EXPECT_TRUE(lv->DeleteItem(0));
    EXPECT_EQ(lv->GetItemText(0, 0), "file0");
}

TEST_F(ControlsTest, TreeViewBuildsAHierarchyAndRefusesStaleHandles) {
    auto* tv = item<CTreeCtrl>(IDC_TV);
    HTREEITEM root = tv->InsertItem("Root");
    HTREEITEM b = tv->InsertItem("b", root);
    HTREEITEM a = tv->InsertItem("a", root, TVI_FIRST);
    tv->SetItemData(b, 22);
    EXPECT_EQ(tv->GetChildItem(root), a);
    EXPECT_EQ(tv->GetNextSiblingItem(a), b);
    EXPECT_EQ(tv->GetParentItem(b), root);
    EXPECT_EQ(tv->GetItemText(b), "b");
    EXPECT_EQ(tv->GetCount(), 3u);
    EXPECT_TRUE(tv->SelectItem(b));
    EXPECT_EQ(dlg.events.back(), "tv:22");
    EXPECT_EQ(tv->GetSelectedItem(), b);
    EXPECT_TRUE(tv->DeleteItem(root));
    EXPECT_EQ(tv->GetCount(), 0u);
    EXPECT_FALSE(tv->SetItemText(b, "gone"));
}

TEST_F(ControlsTest, ComboSortsAndNotifiesOnlyTheUsersChoice) {
    auto* cb = item<CComboBox>(IDC_CB);
    cb->AddString("Legal");
    cb->AddString("A4");
    cb->AddString("letter");
    EXPECT_EQ(cb->GetCurSel(), CB_ERR); // nothing chosen until someone chooses
    CString text;
    cb->GetLBText(1, text);
    EXPECT_EQ(text, "Legal");
    EXPECT_EQ(cb->FindStringExact(-1, "LETTER"), 2);
    cb->SetCurSel(0);
    EXPECT_TRUE(dlg.events.empty());
    mfctest::widget<QComboBox>(dlg.m_hWnd, IDC_CB)->setCurrentIndex(2); // as the user picks
    EXPECT_EQ(dlg.events, std::vector<std::string>{"cb:2"});
    CString shown;
    dlg.GetDlgItemText(IDC_CB, shown);
    EXPECT_EQ(shown, "letter");
}

TEST_F(ControlsTest, RangesProgressSliderAndSpin) {
    auto* pb = item<CProgressCtrl>(IDC_PB);
    pb->SetRange(0, 50);
    pb->SetStep(20);
    EXPECT_EQ(pb->SetPos(30), 0);
    EXPECT_EQ(pb->StepIt(), 30);
    EXPECT_EQ(pb->GetPos(), 50); // 30 + 20 reaches the top exactly
    pb->SetPos(45);
    pb->StepIt(); // passes the top: starts over from the bottom
    EXPECT_EQ(pb->GetPos(), 15);

    auto* sl = item<CSliderCtrl>(IDC_SL);
    sl->SetRange(0, 20);
    sl->SetPos(5);
    EXPECT_TRUE(dlg.events.empty());
    mfctest::widget<QSlider>(dlg.m_hWnd, IDC_SL)->setValue(7); // the user drags
    EXPECT_EQ(dlg.events, std::vector<std::string>{"slider:7"});
    EXPECT_EQ(sl->GetPos(), 7);

    dlg.events.clear();
    auto* ud = item<CSpinButtonCtrl>(IDC_UD);
    EXPECT_EQ(ud->GetBuddy()->m_hWnd, ::GetDlgItem(dlg.m_hWnd, IDC_ED));
    ud->SetRange(0, 3);
    ud->SetPos(2);
    CString buddy;
    dlg.GetDlgItemText(IDC_ED, buddy);
    EXPECT_EQ(buddy, "2");
    auto arrows = orvia::mfc::widgetOf(ud->m_hWnd)->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton); // at the top of the range: no wrap without UDS_WRAP
    dlg.GetDlgItemText(IDC_ED, buddy);
    EXPECT_EQ(buddy, "3");
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"ud:2+", "ud:3+"}));
    dlg.refuseSpin = true;
    QTest::mouseClick(up == arrows[0] ? arrows[1] : arrows[0], Qt::LeftButton);
    EXPECT_EQ(ud->GetPos32(), 3);

    // The scroll bar tells its owner what the user did and stays where the owner put it.
    dlg.events.clear();
    auto* sb = item<CScrollBar>(IDC_SB);
    sb->SetScrollRange(1, 99);
    EXPECT_EQ(sb->SetScrollPos(150), 1); // the range held it at its bottom; now at its top
    EXPECT_EQ(sb->GetScrollPos(), 99);
    sb->SetScrollPos(10);
    auto* bar = mfctest::widget<QScrollBar>(dlg.m_hWnd, IDC_SB);
    ASSERT_NE(bar, nullptr);
    const struct {
        QAbstractSlider::SliderAction action;
        const char* event;
    } actions[] = {
        {QAbstractSlider::SliderSingleStepSub, "sb:0:0"},
        {QAbstractSlider::SliderSingleStepAdd, "sb:1:0"},
        {QAbstractSlider::SliderPageStepAdd, "sb:3:0"},
    };
    for (const auto& a : actions) {
        dlg.events.clear();
        bar->triggerAction(a.action);
        EXPECT_EQ(dlg.events, (std::vector<std::string>{a.event, "sb:8:0"})) << a.event;
        EXPECT_EQ(sb->GetScrollPos(), 10);
        EXPECT_EQ(bar->value(), 10);
    }
    int lo = 0, hi = 0;
    sb->GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 99);
}

TEST_F(ControlsTest, TabChangesCanBeRefused) {
    auto* tab = item<CTabCtrl>(IDC_TAB);
    tab->InsertItem(0, "One");
    tab->InsertItem(1, "Two");
    EXPECT_EQ(tab->GetCurSel(), 0);
    auto* bar = orvia::mfc::widgetOf(tab->m_hWnd)->findChild<QTabBar*>();
    bar->setCurrentIndex(1); // as a click on the second tab
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"tab-changing", "tab:1"}));
    dlg.refuseTabChange = true;
    bar->setCurrentIndex(0);
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_EQ(tab->SetCurSel(0), 1); // the program's change asks nobody
    EXPECT_EQ(dlg.events.size(), 3u);
}

TEST_F(ControlsTest, AutoRadioButtonsClearTheirGroupOnly) {
    dlg.CheckDlgButton(IDC_R3, BST_CHECKED);
    mfctest::click(dlg.m_hWnd, IDC_R1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_R1), BST_CHECKED);
    mfctest::click(dlg.m_hWnd, IDC_R2);
    mfctest::click(dlg.m_hWnd, IDC_R2); // a second click leaves it checked
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_R1), BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_R2), BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_R3), BST_CHECKED); // another group
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_R1, IDC_R2), IDC_R2);
}

} // namespace

namespace {

// An editable combo box whose text field is subclassed, as a number box does.
constexpr int IDC_EDITABLE = 40;
const DialogTemplate kEditableCombo{
    DS_MODALFRAME | WS_POPUP | WS_CAPTION,
    0,
    0,
    0,
    160,
    60,
    "Editable",
    nullptr,
    0,
    {{IDC_EDITABLE, WC_COMBOBOX, "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 10, 10, 120, 80}}};

class CharCountingEdit : public CEdit {
public:
    std::string seen;

protected:
    afx_msg LRESULT OnChar(WPARAM wParam, LPARAM) {
        seen += char(wParam);
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CharCountingEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnChar)
END_MESSAGE_MAP()

class CEditableComboDialog : public CDialog {
public:
    std::vector<std::string> events;

protected:
    afx_msg void OnEditChange() {
        CString text;
        GetDlgItemText(IDC_EDITABLE, text);
        events.push_back("change:" + std::string(text));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEditableComboDialog, CDialog)
ON_CBN_EDITCHANGE(IDC_EDITABLE, OnEditChange)
END_MESSAGE_MAP()

} // namespace

TEST(EditableCombo, ItsTextFieldIsAChildEditThatSeesTheTypedCharacters) {
    orvia::mfc::ensureMfc();
    CEditableComboDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&kEditableCombo));
    dialog.ShowWindow(SW_SHOW);
    HWND combo = ::GetDlgItem(dialog.m_hWnd, IDC_EDITABLE);
    HWND field = ::GetDlgItem(combo, 1001);
    ASSERT_NE(field, nullptr);
    char className[32] = {};
    ::GetClassName(field, className, sizeof className);
    EXPECT_STREQ(className, "Edit");
    CharCountingEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(field));

    QTest::keyClicks(orvia::mfc::widgetOf(combo), "12a");
    EXPECT_EQ(edit.seen, "12a");
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"change:1", "change:12", "change:12a"}));
    DWORD start = 0, end = 0;
    ::SendMessage(combo, 0x0140 /* CB_GETEDITSEL */, reinterpret_cast<WPARAM>(&start),
                  reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 3u);

    // A character sent to the box reaches the field; text the program sets is no edit change.
    dialog.events.clear();
    ::SendMessage(combo, WM_CHAR, 'z', 0);
    EXPECT_EQ(edit.seen, "12az");
    ::SetWindowText(combo, "set");
    EXPECT_EQ(dialog.events, std::vector<std::string>{"change:12az"});
    CString shown;
    dialog.GetDlgItemText(IDC_EDITABLE, shown);
    EXPECT_EQ(shown, "set");
    edit.UnsubclassWindow();
    dialog.DestroyWindow();
}
