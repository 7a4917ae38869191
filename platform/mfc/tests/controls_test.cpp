// The common controls through their messages: what they keep, and which notifications the
// parent gets for the user's actions and for the program's.
#include "mfc_test_support.h"

#include "platform/mfc/controls_impl.h"
#include "platform/mfc/tray.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives a dialog full of controls from two sides: MFC wrappers make the program's changes, while
// Qt input events or setters on the widgets beneath stand for the user's. CControlsDialog's
// handlers turn notifications into short strings in events, so a test can compare what was
// reported, in which order, or that nothing was. ControlsTest creates and destroys that dialog
// around each test, and tests clear events between steps. The editable combo box has a smaller
// dialog of its own, and the picture conversion is tested without a window.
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
    IDC_SB,
    IDC_DATE,
    IDC_TIME,
    IDC_IP
};

// The order of the entries matters. UDS_AUTOBUDDY pairs the spin control with the control just
// before it, so IDC_ED has to precede IDC_UD. WS_GROUP starts a radio group, which makes A and B
// one group and C another.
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
        {IDC_DATE, DATETIMEPICK_CLASS, "", DTS_SHORTDATEFORMAT, 220, 170, 70, 12},
        {IDC_TIME, DATETIMEPICK_CLASS, "", DTS_TIMEFORMAT, 220, 184, 70, 12},
        {IDC_IP, WC_IPADDRESS, "", WS_BORDER, 110, 170, 100, 12},
    }};

// Each handler appends one string with a prefix for its control. The two refuse flags let a test
// change the answer given to the control while the notification is still logged.
class CControlsDialog : public CDialog {
public:
    CControlsDialog() : CDialog(&kControls) {}
    std::vector<std::string> events;
    bool refuseTabChange{false};
    bool refuseSpin{false};

protected:
    // Writes row, old state, new state and the row's data. Selecting row 2 with data 501 gives
    // "lv:2:0>2:501", where the 2 after the arrow is LVIS_SELECTED.
    afx_msg void OnItemChanged(NMHDR* h, LRESULT* r) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        events.push_back("lv:" + std::to_string(nm->iItem) + ":" + std::to_string(nm->uOldState) +
                         ">" + std::to_string(nm->uNewState) + ":" + std::to_string(nm->lParam));
        *r = 0;
    }
    afx_msg void OnBeginDrag(NMHDR* h, LRESULT* r) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        events.push_back("drag:" + std::to_string(nm->iItem));
        *r = 0;
    }
    afx_msg void OnTreeSel(NMHDR* h, LRESULT* r) {
        // The item is identified by its data, not its handle, so the expected text can be a fixed
        // number.
        auto* nm = reinterpret_cast<NMTREEVIEW*>(h);
        events.push_back("tv:" + std::to_string(nm->itemNew.lParam));
        *r = 0;
    }
    // The selection is read back from the control during the notification, so the string also
    // proves that the new choice is already in place by then.
    afx_msg void OnComboChange() {
        events.push_back("cb:" +
                         std::to_string(static_cast<CComboBox*>(GetDlgItem(IDC_CB))->GetCurSel()));
    }
    // Comes before the switch; TRUE in the result keeps the old tab, and then no "tab:" string
    // follows.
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
        // iPos is the position before the step and iDelta its direction, so a click upwards from 2
        // is logged as "ud:2+". A nonzero result stops the step.
        auto* nm = reinterpret_cast<NMUPDOWN*>(h);
        events.push_back("ud:" + std::to_string(nm->iPos) +
                         std::string(nm->iDelta > 0 ? "+" : "-"));
        *r = refuseSpin ? 1 : 0;
    }
    // Serves both pickers, so the control's id is part of the text. The number after the slash is
    // the flags value, 0 for GDT_VALID.
    afx_msg void OnDateChange(NMHDR* h, LRESULT* r) {
        auto* nm = reinterpret_cast<NMDATETIMECHANGE*>(h);
        char text[48];
        std::snprintf(text, sizeof text, "dt:%d:%04d-%02d-%02d %02d:%02d:%02d/%d",
                      int(nm->nmhdr.idFrom), nm->st.wYear, nm->st.wMonth, nm->st.wDay, nm->st.wHour,
                      nm->st.wMinute, nm->st.wSecond, int(nm->dwFlags));
        events.push_back(text);
        *r = 0;
    }
    afx_msg void OnIpChange() { events.push_back("ip:change"); }
    afx_msg void OnContextMenu(CWnd* from, CPoint at) {
        // Compares wrapper pointers, which relies on the same CWnd object being returned for the
        // tree both times.
        if (from == GetDlgItem(IDC_TV))
            events.push_back("menu:" + std::to_string(at.x) + "," + std::to_string(at.y));
    }
    afx_msg void OnHScroll(UINT code, UINT pos, CWnd* bar) {
        // Other scroll codes are dropped, so one change of the slider leaves exactly one string.
        if (code == TB_THUMBTRACK) {
            events.push_back("slider:" + std::to_string(pos));
        }
    }
    // Logs the raw scroll code: 0 is a line up, 1 a line down, 3 a page down and 8 the end of
    // scrolling.
    afx_msg void OnVScroll(UINT code, UINT pos, CWnd* bar) {
        if (bar && bar->GetDlgCtrlID() == IDC_SB)
            events.push_back("sb:" + std::to_string(code) + ":" + std::to_string(pos));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDialog, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_LV, OnItemChanged)
ON_NOTIFY(LVN_BEGINDRAG, IDC_LV, OnBeginDrag)
ON_NOTIFY(TVN_SELCHANGED, IDC_TV, OnTreeSel)
ON_CBN_SELCHANGE(IDC_CB, OnComboChange)
ON_NOTIFY(TCN_SELCHANGING, IDC_TAB, OnTabChanging)
ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnTabChange)
ON_NOTIFY(UDN_DELTAPOS, IDC_UD, OnDeltaPos)
ON_NOTIFY(DTN_DATETIMECHANGE, IDC_DATE, OnDateChange)
ON_EN_CHANGE(IDC_IP, OnIpChange)
ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIME, OnDateChange)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

class ControlsTest : public ::testing::Test {
protected:
    // The library has to be ready before the first window is created. If creation fails, the fatal
    // assertion here keeps the test body from running on a missing dialog.
    void SetUp() override {
        orvia::mfc::ensureMfc();
        ASSERT_TRUE(dlg.CreateIndirect(&kControls));
        dlg.ShowWindow(SW_SHOW);
    }
    void TearDown() override { dlg.DestroyWindow(); }
    // The cast is unchecked, so the caller must name the wrapper class that fits the control
    // behind the id.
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
    // Afterwards file0, file1 and file2 sit at 1, 2 and 3. Their second column and data must move
    // with them: row 2 reads "10" and row 3 holds 502.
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
    // Qt's item views take mouse input on their viewport, and visualItemRect uses the viewport's
    // coordinates, so clicks are sent there.
    auto* tree = mfctest::widget<QTreeWidget>(dlg.m_hWnd, IDC_LV);
    QRect row = tree->visualItemRect(tree->topLevelItem(3));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(lv->GetNextItem(-1, LVNI_SELECTED), 3);
    bool lost = false, gained = false;
    // Only the start of each string is matched, because a click may change focus bits along with
    // the selection and the order of the two rows is left open.
    for (const auto& e : dlg.events) {
        lost = lost || e.rfind("lv:2:", 0) == 0;
        gained = gained || e.rfind("lv:3:", 0) == 0;
    }
    EXPECT_TRUE(lost && gained);
    EXPECT_TRUE(lv->DeleteItem(0));
    EXPECT_EQ(lv->GetItemText(0, 0), "file0");

    // Dragging a row with the left button tells the owner which row; the drag is the owner's.
    dlg.events.clear();
    // The rectangle is fetched again because deleting the first row moved the rest up; row 1 is
    // now file1.
    row = tree->visualItemRect(tree->topLevelItem(1));
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // In Qt a move names no button of its own and carries the held ones in the last set, while
        // a press or release names the button that changed.
        QMouseEvent e(type, QPointF(at), QPointF(tree->viewport()->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
        QApplication::sendEvent(tree->viewport(), &e);
    };
    mouse(QEvent::MouseButtonPress, row.center(), Qt::LeftButton);
    // The moves reach 12, 24, 36 and 48 pixels from the press, far enough to count as a drag.
    // Despite several moves, the owner must be told just once.
    for (int step = 1; step <= 4; ++step)
        mouse(QEvent::MouseMove, row.center() + QPoint(0, 12 * step), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, row.center() + QPoint(0, 48), Qt::NoButton);
    // Counts one string instead of comparing the whole log, since the press may report selection
    // changes too.
    EXPECT_EQ(std::count(dlg.events.begin(), dlg.events.end(), "drag:1"), 1)
        << ::testing::PrintToString(dlg.events);
    EXPECT_EQ(lv->GetItemCount(), 3); // nothing moved
}

// Check boxes are the rows' state images: 1 empty, 2 ticked. Ticks by the program and by the
// user come to the parent as state changes; turning the boxes on changes no row's state.
TEST_F(ControlsTest, ListViewCheckBoxesAreStateImagesAndReportTicks) {
    auto* lv = item<CListCtrl>(IDC_LV);
    lv->InsertColumn(0, "Name", LVCFMT_LEFT, 100);
    // This row is inserted before the boxes are turned on, so it shows that existing rows get one
    // as well as later ones.
    lv->InsertItem(0, "before");
    EXPECT_EQ(lv->GetItemState(0, LVIS_STATEIMAGEMASK), 0u); // no boxes yet
    dlg.events.clear();
    // Setting the style returns the one before it, here 0.
    EXPECT_EQ(lv->SetExtendedStyle(LVS_EX_FULLROWSELECT), 0u);
    // The first argument is a mask: only the check box bit changes, so the full-row bit set before
    // survives.
    EXPECT_EQ(lv->SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES),
              LRESULT(LVS_EX_FULLROWSELECT));
    EXPECT_EQ(lv->GetExtendedStyle(), LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    for (int i = 1; i < 3; ++i)
        lv->InsertItem(i, ("row" + std::to_string(i)).c_str());
    EXPECT_TRUE(dlg.events.empty()) << ::testing::PrintToString(dlg.events);
    for (int i = 0; i < 3; ++i) {
        // The image number sits in bits 12 to 15 of the state, so image 1 reads as 4096 and image
        // 2 as 8192. The check state is the image number less one.
        EXPECT_EQ(lv->GetItemState(i, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1)) << i;
        EXPECT_EQ(ListView_GetCheckState(lv->m_hWnd, i), 0) << i;
    }

    ListView_SetCheckState(lv->m_hWnd, 2, TRUE);
    EXPECT_EQ(ListView_GetCheckState(lv->m_hWnd, 2), 1);
    EXPECT_TRUE(lv->GetCheck(2));
    EXPECT_EQ(lv->GetNextItem(-1, LVNI_SELECTED), -1); // a tick selects nothing
    ASSERT_EQ(dlg.events.size(), 1u);
    // Image 1 gives way to image 2, and the last 0 is the row's data, which was not set.
    EXPECT_EQ(dlg.events[0], "lv:2:4096>8192:0");
    lv->SetCheck(2, TRUE); // no change, no notice
    EXPECT_EQ(dlg.events.size(), 1u);

    // An item inserted with its state image comes ticked.
    LVITEM ticked{};
    // LVIF_STATE makes the insertion take the state into account, and stateMask limits it to the
    // image bits.
    ticked.mask = LVIF_TEXT | LVIF_STATE;
    ticked.iItem = 3;
    ticked.pszText = const_cast<LPSTR>("row3");
    ticked.state = INDEXTOSTATEIMAGEMASK(2);
    ticked.stateMask = LVIS_STATEIMAGEMASK;
    EXPECT_EQ(lv->InsertItem(&ticked), 3);
    EXPECT_TRUE(lv->GetCheck(3));

    // The user ticks row 0 with the space bar and unticks row 2 by clicking its box.
    dlg.events.clear();
    auto* tree = mfctest::widget<QTreeWidget>(dlg.m_hWnd, IDC_LV);
    tree->setFocus();
    // The space bar acts on the row with the focus, so row 0 is given the focus first, without
    // being selected.
    lv->SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_TRUE(lv->GetCheck(0));
    // Finds a string for the row whose new state shows the given image. The number after the arrow
    // is parsed up to the next colon and masked, so selection or focus bits in it do not matter:
    // 8192 and 8193 both mean image 2.
    const auto reported = [&](int row, UINT image) {
        const std::string prefix = "lv:" + std::to_string(row) + ":";
        for (const auto& e : dlg.events) {
            if (e.rfind(prefix, 0) == 0 && (std::stoul(e.substr(e.find('>') + 1)) &
                                            LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(image))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(reported(0, 2)) << ::testing::PrintToString(dlg.events);

    dlg.events.clear();
    // The style is asked where it draws the box, because its place and size vary from style to
    // style. The option must say that there is a check indicator, or no place is reserved for it.
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualItemRect(tree->topLevelItem(2));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_FALSE(lv->GetCheck(2));
    EXPECT_TRUE(reported(2, 1)) << ::testing::PrintToString(dlg.events);

    // Without the style the rows lose their boxes.
    lv->SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, 0);
    EXPECT_EQ(lv->GetItemState(0, LVIS_STATEIMAGEMASK), 0u);
    EXPECT_EQ(lv->GetExtendedStyle(), LVS_EX_FULLROWSELECT);
}

TEST_F(ControlsTest, TreeViewBuildsAHierarchyAndRefusesStaleHandles) {
    auto* tv = item<CTreeCtrl>(IDC_TV);
    HTREEITEM root = tv->InsertItem("Root");
    HTREEITEM b = tv->InsertItem("b", root);
    // TVI_FIRST puts a ahead of b although it is inserted later, which gives the sibling order a,
    // b.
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

    // The item under a point of the tree's client area; a right click there asks the parent
    // for a context menu at that point.
    tv->Expand(root, TVE_EXPAND);
    auto* tree = mfctest::widget<QTreeWidget>(dlg.m_hWnd, IDC_TV);
    // The cast relies on a tree handle being the address of its QTreeWidgetItem.
    const QRect aRect = tree->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(a));
    // HitTest counts from the corner of the tree widget, while the item's rectangle counts from
    // its viewport, so the point is mapped across the border.
    const QPoint aCentre = tree->viewport()->mapTo(tree, aRect.center());
    EXPECT_EQ(tv->HitTest(POINT{aCentre.x(), aCentre.y()}), a);
    UINT flags = 0;
    // Two pixels above the bottom edge lies below the last of the three rows, where no item is
    // found.
    EXPECT_EQ(tv->HitTest(POINT{aCentre.x(), tree->height() - 2}, &flags), nullptr);
    EXPECT_EQ(flags, TVHT_NOWHERE);
    dlg.events.clear();
    QContextMenuEvent click(QContextMenuEvent::Mouse, aRect.center(),
                            tree->viewport()->mapToGlobal(aRect.center()));
    QApplication::sendEvent(tree->viewport(), &click);
    ASSERT_EQ(dlg.events.size(), 1u);
    POINT at{};
    ASSERT_EQ(std::sscanf(dlg.events[0].c_str(), "menu:%d,%d", &at.x, &at.y), 2) << dlg.events[0];
    // The menu request carries screen coordinates. Turned back into the tree's own, they must hit
    // the item that was clicked.
    ScreenToClient(tv->m_hWnd, &at);
    EXPECT_EQ(tv->HitTest(at), a);

    // Deleting the root takes a and b with it. The handle in b then stands for nothing, and using
    // it must fail with FALSE.
    EXPECT_TRUE(tv->DeleteItem(root));
    EXPECT_EQ(tv->GetCount(), 0u);
    EXPECT_FALSE(tv->SetItemText(b, "gone"));
}

TEST_F(ControlsTest, ComboSortsAndNotifiesOnlyTheUsersChoice) {
    auto* cb = item<CComboBox>(IDC_CB);
    cb->AddString("Legal");
    cb->AddString("A4");
    cb->AddString("letter");
    // The list is now A4, Legal, letter, which is the order behind the indexes used below.
    EXPECT_EQ(cb->GetCurSel(), CB_ERR); // nothing chosen until someone chooses
    CString text;
    cb->GetLBText(1, text);
    EXPECT_EQ(text, "Legal");
    // The search ignores case, and -1 makes it start at the first entry.
    EXPECT_EQ(cb->FindStringExact(-1, "LETTER"), 2);
    // Choosing entry 0 from the program leaves events empty, and the later pick of 2 is a real
    // change, so its string stands alone.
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
    // SetPos and StepIt both return the position before the change, hence 0 here and 30 from the
    // step.
    EXPECT_EQ(pb->SetPos(30), 0);
    EXPECT_EQ(pb->StepIt(), 30);
    EXPECT_EQ(pb->GetPos(), 50); // 30 + 20 reaches the top exactly
    pb->SetPos(45);
    // 45 + 20 is 65, which is 15 past the top of 50, so the bar goes on from 0 to 15.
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
    // UDS_SETBUDDYINT writes the position into the paired edit, so the edit's text follows without
    // further calls.
    ud->SetPos(2);
    CString buddy;
    dlg.GetDlgItemText(IDC_ED, buddy);
    EXPECT_EQ(buddy, "2");
    auto arrows = orvia::mfc::widgetOf(ud->m_hWnd)->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // The up arrow is picked by its arrow type, because the order of the child buttons is not
    // something to rely on.
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton); // at the top of the range: no wrap without UDS_WRAP
    dlg.GetDlgItemText(IDC_ED, buddy);
    EXPECT_EQ(buddy, "3");
    // The second click is still announced as "ud:3+" although the position cannot rise: the parent
    // is asked before the range is applied.
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"ud:2+", "ud:3+"}));
    dlg.refuseSpin = true;
    // This is the down arrow. A step from 3 to 2 would be within the range, so only the parent's
    // refusal can hold the position.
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
        // Each action yields its own code and then the end-of-scroll code 8. The dialog's handler
        // sets no position, so both the wrapper and the widget must be back at 10.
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
    // The question comes first and the change after it, so "tab-changing" has to precede "tab:1".
    bar->setCurrentIndex(1); // as a click on the second tab
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"tab-changing", "tab:1"}));
    dlg.refuseTabChange = true;
    bar->setCurrentIndex(0);
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_EQ(tab->SetCurSel(0), 1); // the program's change asks nobody
    // Two strings come from the accepted change and one from the refused one; SetCurSel added
    // none.
    EXPECT_EQ(dlg.events.size(), 3u);
}

TEST_F(ControlsTest, AutoRadioButtonsClearTheirGroupOnly) {
    // C is checked before the others are clicked, so a click that cleared more than its own group
    // would show.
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

// Fills the fields as given without checking them, so impossible dates can be built. The weekday
// stays 0, which means the right one in a value read back was worked out by the picker.
SYSTEMTIME pickerTestTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(mo);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    return st;
}

// The number after the w is the weekday counted from Sunday as 0, so w4 is a Thursday.
std::string pickerTestText(const SYSTEMTIME& st) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d w%d", st.wYear, st.wMonth,
                  st.wDay, st.wHour, st.wMinute, st.wSecond, st.wDayOfWeek);
    return text;
}

} // namespace

// The picker keeps a valid date and time to the second, refuses impossible ones, holds its
// value inside the range the program sets (an earlier or later value shows the nearer end), and
// tells its parent of the user's changes only.
TEST_F(ControlsTest, DateTimePickerValuesRangesAndNotices) {
    CDateTimeCtrl dateCtrl, timeCtrl;
    // The wrappers are attached to controls the template has already created, so they use the
    // window, style and id that are there.
    ASSERT_TRUE(dateCtrl.SubclassDlgItem(IDC_DATE, &dlg));
    ASSERT_TRUE(timeCtrl.SubclassDlgItem(IDC_TIME, &dlg));
    auto* date = &dateCtrl;
    auto* time = &timeCtrl;
    // A leap day with a time of day: the picker shows a short date only, yet the hour, minute and
    // second must come back too.
    SYSTEMTIME st = pickerTestTime(2024, 2, 29, 13, 45, 30);
    EXPECT_TRUE(date->SetTime(&st));
    SYSTEMTIME out{};
    EXPECT_EQ(date->GetTime(&out), DWORD(GDT_VALID));
    EXPECT_EQ(pickerTestText(out), "2024-02-29 13:45:30 w4"); // a Thursday
    EXPECT_EQ(date->SendMessage(DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);

    // Each entry breaks one rule: 29 February outside a leap year, month 13, month 0, 31 April,
    // hour 24, minute 60 and second 60.
    const SYSTEMTIME refused[] = {
        pickerTestTime(2023, 2, 29),          pickerTestTime(2024, 13, 1),
        pickerTestTime(2024, 0, 1),           pickerTestTime(2024, 4, 31),
        pickerTestTime(2024, 1, 1, 24),       pickerTestTime(2024, 1, 1, 0, 60),
        pickerTestTime(2024, 1, 1, 0, 0, 60),
    };
    for (const auto& bad : refused) {
        SCOPED_TRACE(pickerTestText(bad));
        EXPECT_FALSE(date->SetTime(&bad));
        // A refused value must leave the earlier one untouched, so it is read back after each
        // attempt.
        date->GetTime(&out);
        EXPECT_EQ(pickerTestText(out), "2024-02-29 13:45:30 w4");
    }
    // GDT_NONE needs a picker with the DTS_SHOWNONE style, which this one lacks.
    EXPECT_FALSE(date->SendMessage(DTM_SETSYSTEMTIME, GDT_NONE, 0)); // no "none" box

    SYSTEMTIME lowest = pickerTestTime(2001, 1, 1);
    SYSTEMTIME highest = pickerTestTime(2035, 12, 31, 23, 59, 59);
    SYSTEMTIME gotLow{}, gotHigh{};
    EXPECT_EQ(date->GetRange(&gotLow, &gotHigh), 0u);
    ASSERT_TRUE(date->SetRange(&lowest, &highest));
    EXPECT_EQ(date->GetRange(&gotLow, &gotHigh), DWORD(GDTR_MIN | GDTR_MAX));
    EXPECT_EQ(pickerTestText(gotLow), "2001-01-01 00:00:00 w1");
    EXPECT_EQ(pickerTestText(gotHigh), "2035-12-31 23:59:59 w1");
    const struct {
        SYSTEMTIME set;
        const char* shown;
    } clamped[] = {
        {pickerTestTime(1999, 5, 5, 5, 5, 5), "2001-01-01 00:00:00 w1"},
        {pickerTestTime(2040, 1, 1, 1, 1, 1), "2035-12-31 23:59:59 w1"},
        {pickerTestTime(2010, 6, 15, 8, 30), "2010-06-15 08:30:00 w2"},
    };
    // Setting a value outside the range succeeds but stores the nearer end whole, time included: 5
    // May 1999 at 05:05:05 becomes 1 January 2001 at midnight.
    for (const auto& c : clamped) {
        SCOPED_TRACE(c.shown);
        EXPECT_TRUE(date->SetTime(&c.set));
        date->GetTime(&out);
        EXPECT_EQ(pickerTestText(out), c.shown);
    }
    EXPECT_FALSE(date->SetRange(&highest, &lowest)); // the ends the wrong way round
    // The refused call leaves both limits in force.
    EXPECT_EQ(date->GetRange(&gotLow, &gotHigh), DWORD(GDTR_MIN | GDTR_MAX));
    EXPECT_TRUE(date->SetRange(nullptr, &highest)); // only a latest time
    EXPECT_EQ(date->GetRange(&gotLow, nullptr), DWORD(GDTR_MAX));
    // The earlier calls left 2001 in this structure, so a year of 0 shows that an absent limit is
    // cleared and not just skipped.
    EXPECT_EQ(gotLow.wYear, 0);

    // A time_t goes in and comes back as local time.
    std::time_t when = 1700000000; // 2023-11-14 22:13:20 UTC
    ASSERT_TRUE(time->SetTime(when));
    std::time_t back = 0;
    EXPECT_EQ(time->GetTime(back), DWORD(GDT_VALID));
    EXPECT_EQ(back, when);

    // The program's own changes are not reported; an arrow key on the hour is.
    EXPECT_TRUE(dlg.events.empty());
    ASSERT_TRUE(time->SetFormat("HH:mm"));
    // The hour is 22, so one step up gives 23 without running past midnight, and the date in the
    // report stays the same.
    st = pickerTestTime(2020, 3, 4, 22, 15, 0);
    time->SetTime(&st);
    auto* edit = mfctest::widget<QDateTimeEdit>(dlg.m_hWnd, IDC_TIME);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "22:15");
    edit->setFocus();
    // The arrow key steps the section that is current, and section 0 is the hour in "HH:mm".
    edit->setCurrentSectionIndex(0);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(dlg.events, std::vector<std::string>{"dt:" + std::to_string(IDC_TIME) +
                                                   ":2020-03-04 23:15:00/0"});
    time->GetTime(&out);
    EXPECT_EQ(pickerTestText(out), "2020-03-04 23:15:00 w3");
}

// Pictures of the locale and of programs as the widget's display format: runs of each letter,
// quoted texts (two quotes for one), letters with no field left out.
TEST(DateTimePicture, PicturesBecomeDisplayFormats) {
    // Separators come out quoted so that Qt takes them as plain text. Runs are fitted to lengths
    // Qt knows: "y" becomes "yy", "yyyyy" shrinks to "yyyy", and both forms of the day-half marker
    // become "AP". An unclosed quote is closed at the end.
    const struct {
        const char* picture;
        const char* format;
    } cases[] = {
        {"HH:mm:ss", "HH':'mm':'ss"},
        {"H:mm", "H':'mm"},
        {"h:mm tt", "h':'mm' 'AP"},
        {"hh:mm t", "hh':'mm' 'AP"},
        {"M/d/yyyy", "M'/'d'/'yyyy"},
        {"dd.MM.yy", "dd'.'MM'.'yy"},
        {"y", "yy"},
        {"yyyyy", "yyyy"},
        {"dddd, MMMM dd", "dddd', 'MMMM' 'dd"},
        {"ddddd MMMMM", "dddd' 'MMMM"},
        {"'Date:' d", "'Date: 'd"},
        {"'It''s' H", "'It''s 'H"},
        {"H''m", "H''''m"},
        {"gg yyyy", "' 'yyyy"},
        {"", ""},
        {"'unclosed", "'unclosed'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(orvia::mfc::qtFormatOfPicture(c.picture).toStdString(), c.format);
    }
}

// The address control keeps four fields of 0 to 255: set and read as one number, cleared to
// blank fields (which read 0), its window text the dotted address; typing moves on after three
// digits or at a dot, holds a field at 255 and tells the parent of each change.
TEST_F(ControlsTest, IpAddressFieldsTypingAndText) {
    CIPAddressCtrl ip;
    ASSERT_TRUE(ip.SubclassDlgItem(IDC_IP, &dlg));
    EXPECT_TRUE(ip.IsBlank());
    ip.SetAddress(10, 0, 200, 7);
    BYTE a = 0, b = 0, c = 0, d = 0;
    // The result is the number of fields that are filled in, so a full address gives 4 and a
    // cleared one 0.
    EXPECT_EQ(ip.GetAddress(a, b, c, d), 4);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({10, 0, 200, 7}));
    CString text;
    ip.GetWindowText(text);
    EXPECT_EQ(text, "10.0.200.7");
    ip.ClearAddress();
    EXPECT_TRUE(ip.IsBlank());
    // Starts at 1, so the 0 read afterwards must have been written by the call.
    DWORD whole = 1;
    EXPECT_EQ(ip.GetAddress(whole), 0);
    EXPECT_EQ(whole, 0u);
    // Text with only three parts fills three fields. The fourth stays blank: it is not counted but
    // reads as 0.
    ip.SetWindowText("172.16.5");
    EXPECT_EQ(ip.GetAddress(a, b, c, d), 3);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({172, 16, 5, 0}));
    EXPECT_TRUE(dlg.events.empty()); // the program's changes are not reported

    ip.ClearAddress();
    auto fields = orvia::mfc::widgetOf(ip.m_hWnd)->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 4);
    // Keyboard focus can only move between the fields while their window is the active one.
    QApplication::setActiveWindow(orvia::mfc::widgetOf(dlg.m_hWnd)->window());
    fields[0]->setFocus();
    // 192 fills the first field and moves on by itself, as does 168. The dot that follows meets an
    // empty field and must not skip it; the dot after 1 does move on. The last field would be 300
    // and is held at 255.
    for (char ch : std::string("192168.1.300")) {
        // The focused widget is asked for anew before each key, because the control moves the
        // focus as fields fill up.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, ch);
    }
    EXPECT_EQ(ip.GetAddress(a, b, c, d), 4);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({192, 168, 1, 255}));
    ip.GetWindowText(text);
    EXPECT_EQ(text, "192.168.1.255");
    ASSERT_FALSE(dlg.events.empty());
    EXPECT_EQ(dlg.events.back(), "ip:change");
}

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

// Records the characters that reach the text field as messages, which shows whether keys given to
// the combo box arrive there.
class CharCountingEdit : public CEdit {
public:
    std::string seen;

protected:
    afx_msg LRESULT OnChar(WPARAM wParam, LPARAM) {
        seen += char(wParam);
        // Passing the message on lets the edit insert the character; without this the text would
        // not change and no edit change would follow.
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
    // Logs the text as it stands during the notification, which shows that the typed character is
    // already in it.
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
    // The field is looked up as child 1001 of the combo box itself, not of the dialog.
    HWND field = ::GetDlgItem(combo, 1001);
    ASSERT_NE(field, nullptr);
    char className[32] = {};
    ::GetClassName(field, className, sizeof className);
    EXPECT_STREQ(className, "Edit");
    CharCountingEdit edit;
    // Has to come before the typing, since only messages sent after the subclassing pass through
    // OnChar.
    ASSERT_TRUE(edit.SubclassWindow(field));

    // The keys go to the combo box's widget, not to the field, and each one must bring its own
    // change notice.
    QTest::keyClicks(orvia::mfc::widgetOf(combo), "12a");
    EXPECT_EQ(edit.seen, "12a");
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"change:1", "change:12", "change:12a"}));
    DWORD start = 0, end = 0;
    ::SendMessage(combo, 0x0140 /* CB_GETEDITSEL */, reinterpret_cast<WPARAM>(&start),
                  reinterpret_cast<LPARAM>(&end));
    // Start and end are both 3: the caret stands behind "12a" with nothing selected.
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 3u);

    // A character sent to the box reaches the field; text the program sets is no edit change.
    dialog.events.clear();
    ::SendMessage(combo, WM_CHAR, 'z', 0);
    EXPECT_EQ(edit.seen, "12az");
    ::SetWindowText(combo, "set");
    // The single entry belongs to the z; setting the text to "set" added none.
    EXPECT_EQ(dialog.events, std::vector<std::string>{"change:12az"});
    CString shown;
    dialog.GetDlgItemText(IDC_EDITABLE, shown);
    EXPECT_EQ(shown, "set");
    // The wrapper lets go of the field while the window still exists, before the dialog and its
    // children are destroyed.
    edit.UnsubclassWindow();
    dialog.DestroyWindow();
}

// Icons: the system's information icon is one handle however often it is loaded and shows as a
// picture in an icon static; a dialog keeps a large and a small icon and shows one in its
// title; a name that is no icon gives none.
TEST_F(ControlsTest, IconsOfSystemStaticsAndWindows) {
    HICON info = LoadIcon(nullptr, IDI_INFORMATION);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(LoadIcon(nullptr, IDI_INFORMATION), info);
    HICON warning = LoadIcon(nullptr, IDI_WARNING);
    ASSERT_NE(warning, nullptr);
    EXPECT_NE(warning, info);
    // An id that names no system icon yields null and not a default picture.
    EXPECT_EQ(LoadIcon(nullptr, reinterpret_cast<LPCSTR>(std::uintptr_t(4711))), nullptr);
    EXPECT_FALSE(orvia::mfc::iconImage(info).isNull());
    EXPECT_TRUE(orvia::mfc::iconImage(nullptr).isNull());

    CStatic icon;
    // Made at run time as a child of the dialog, with an id outside those the template uses.
    ASSERT_TRUE(icon.Create("", SS_ICON | WS_VISIBLE, RECT{5, 5, 37, 37}, &dlg, 400));
    auto* label = qobject_cast<QLabel*>(icon.GetWidget());
    ASSERT_NE(label, nullptr);
    // SetIcon returns the icon shown before, so the first call gives null and the later removal
    // gives info back.
    EXPECT_EQ(icon.SetIcon(info), nullptr);
    EXPECT_EQ(icon.GetIcon(), info);
    EXPECT_FALSE(label->pixmap().isNull());
    EXPECT_EQ(icon.SetIcon(nullptr), info);
    EXPECT_TRUE(label->pixmap().isNull());
    icon.DestroyWindow();

    EXPECT_EQ(dlg.SetIcon(warning, FALSE), nullptr);
    // The large icon has its own place: the result is null although the small one was set just
    // before.
    EXPECT_EQ(dlg.SetIcon(info, TRUE), nullptr);
    EXPECT_EQ(dlg.GetIcon(TRUE), info);
    EXPECT_EQ(dlg.GetIcon(FALSE), warning);
    EXPECT_FALSE(dlg.GetWidget()->windowIcon().isNull());
    // Removing the large icon returns it, as with the static.
    EXPECT_EQ(dlg.SetIcon(nullptr, TRUE), info);
}
