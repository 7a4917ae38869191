// A report list whose owner keeps the rows (LVS_OWNERDATA): it holds only their number and
// states, asks its parent for what it shows and what it is asked, and tells its parent of the
// selection's changes as single rows and as runs.
#include "mfc_test_support.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

enum { IDC_ROWS = 400, IDC_DRAWN };

// Large enough that a list walking through all its rows would far exceed the limits of 200 in the
// tests.
constexpr int kRows = 100000;

const DialogTemplate kOwnerData = {
    WS_POPUP | WS_CAPTION,
    0,
    0,
    0,
    300,
    200,
    "Owner data",
    nullptr,
    0,
    {
        {IDC_ROWS, WC_LISTVIEW, "", LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER, 5,
         5, 140, 180},
        {IDC_DRAWN, WC_LISTVIEW, "",
         LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | WS_BORDER, 150, 5,
         140, 180},
    }};

// Plays the owner of the rows: it makes up texts and data on request and writes down what the
// lists tell it. Both lists ask it for contents, but selection, click and column notifications are
// mapped for IDC_ROWS alone, so events holds nothing from the drawn list.
class COwnerDataDialog : public CDialog {
public:
    COwnerDataDialog() : CDialog(&kOwnerData) {}
    // One line for each notification in order of arrival, such as "item:5:0>2" for row 5 going
    // from state 0 to 2, the value of LVIS_SELECTED.
    std::vector<std::string> events;
    // A sorted set, so the tests read the lowest and highest row asked for from its two ends.
    std::set<int> asked;       // rows whose texts the lists asked for
    std::set<int> drawn;       // rows the owner-drawn list had drawn
    std::string prefix{"row"}; // the texts the owner keeps: "<prefix> <row>.<column>"

protected:
    // The notification structure starts with the NMHDR, so the header's address is also that of
    // the whole. The row is noted whichever fields are wanted.
    afx_msg void OnGetDispInfo(NMHDR* h, LRESULT* r) {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(h);
        asked.insert(info->item.iItem);
        if (info->item.mask & LVIF_TEXT) {
            const std::string text = prefix + " " + std::to_string(info->item.iItem) + "." +
                                     std::to_string(info->item.iSubItem);
            // The list lends the buffer and its size; snprintf cuts a longer text and still ends
            // it with a zero.
            std::snprintf(info->item.pszText, std::size_t(info->item.cchTextMax), "%s",
                          text.c_str());
        }
        // An offset of 1000 keeps the data distinct from the row number: row 42 gives 1042.
        if (info->item.mask & LVIF_PARAM)
            info->item.lParam = 1000 + info->item.iItem;
        *r = 0;
    }
    afx_msg void OnItemChanged(NMHDR* h, LRESULT* r) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        events.push_back("item:" + std::to_string(nm->iItem) + ":" + std::to_string(nm->uOldState) +
                         ">" + std::to_string(nm->uNewState));
        *r = 0;
    }
    // Both ends of the run belong to it, so "run:6-99999" includes row 99999.
    afx_msg void OnStateRun(NMHDR* h, LRESULT* r) {
        auto* nm = reinterpret_cast<NMLVODSTATECHANGE*>(h);
        events.push_back("run:" + std::to_string(nm->iFrom) + "-" + std::to_string(nm->iTo) + ":" +
                         std::to_string(nm->uOldState) + ">" + std::to_string(nm->uNewState));
        *r = 0;
    }
    afx_msg void OnClickRow(NMHDR* h, LRESULT* r) {
        events.push_back("click:" + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(h)->iItem));
        *r = 0;
    }
    afx_msg void OnDoubleClickRow(NMHDR* h, LRESULT* r) {
        events.push_back("dblclk:" + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(h)->iItem));
        *r = 0;
    }
    afx_msg void OnColumnClick(NMHDR* h, LRESULT* r) {
        events.push_back("column:" + std::to_string(reinterpret_cast<NMLISTVIEW*>(h)->iSubItem));
        *r = 0;
    }
    // The point arrives in screen coordinates and is noted in the list's own, so that it can be
    // compared with an item rectangle.
    afx_msg void OnContextMenu(CWnd* from, CPoint at) {
        if (from == GetDlgItem(IDC_ROWS)) {
            POINT client{at.x, at.y};
            ::ScreenToClient(from->m_hWnd, &client);
            events.push_back("menu:" + std::to_string(client.x) + "," + std::to_string(client.y));
        }
    }
    // Notes the row without painting anything; the tests check which rows are requested, not how
    // they look.
    afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT draw) {
        if (draw && draw->CtlType == ODT_LISTVIEW)
            drawn.insert(int(draw->itemID));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerDataDialog, CDialog)
ON_NOTIFY(LVN_GETDISPINFO, IDC_ROWS, OnGetDispInfo)
ON_NOTIFY(LVN_GETDISPINFO, IDC_DRAWN, OnGetDispInfo)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_ROWS, OnItemChanged)
ON_NOTIFY(LVN_ODSTATECHANGED, IDC_ROWS, OnStateRun)
ON_NOTIFY(NM_CLICK, IDC_ROWS, OnClickRow)
ON_NOTIFY(NM_DBLCLK, IDC_ROWS, OnDoubleClickRow)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_ROWS, OnColumnClick)
ON_WM_DRAWITEM()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

class OwnerDataListTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        ASSERT_TRUE(dlg.CreateIndirect(&kOwnerData));
        for (int id : {IDC_ROWS, IDC_DRAWN}) {
            CListCtrl* list = listOf(id);
            list->InsertColumn(0, "Name", LVCFMT_LEFT, 70);
            list->InsertColumn(1, "Size", LVCFMT_RIGHT, 50);
            // The number is all the list is given; no row is ever inserted.
            list->SetItemCount(kRows);
        }
        dlg.ShowWindow(SW_SHOW);
        // Lets the pending show and layout events run. They may already ask for rows, which is why
        // the tests clear asked or events before they measure.
        QApplication::processEvents();
    }
    void TearDown() override { dlg.DestroyWindow(); }
    CListCtrl* listOf(int id) { return static_cast<CListCtrl*>(dlg.GetDlgItem(id)); }
    QTreeView* viewOf(int id) { return mfctest::widget<QTreeView>(dlg.m_hWnd, id); }
    COwnerDataDialog dlg;
};

TEST_F(OwnerDataListTest, OnlyTheRowsShownOrAskedForAreAskedOfTheOwner) {
    CListCtrl* list = listOf(IDC_ROWS);
    EXPECT_EQ(list->GetItemCount(), kRows);
    // Painting both lists asks for the visible rows only.
    dlg.asked.clear();
    // grab paints at once, so the requests have been made by the time it returns. Both lists write
    // into the same set, which must stay small and near the top.
    viewOf(IDC_ROWS)->grab();
    viewOf(IDC_DRAWN)->grab();
    EXPECT_FALSE(dlg.asked.empty());
    EXPECT_LT(dlg.asked.size(), 200u);
    EXPECT_LT(*dlg.asked.rbegin(), 200);
    // drawn is not cleared beforehand, so it covers everything drawn since the dialog was set up,
    // and must stay below 200 rows even so.
    ASSERT_FALSE(dlg.drawn.empty());
    EXPECT_EQ(*dlg.drawn.begin(), 0);
    EXPECT_LT(dlg.drawn.size(), 200u);

    // Texts and data are the owner's, whatever it keeps now.
    EXPECT_EQ(list->GetItemText(kRows - 1, 1), "row 99999.1");
    // The list is not told of the change; the next text it returns shows that it keeps no copy.
    dlg.prefix = "changed";
    EXPECT_EQ(list->GetItemText(7, 0), "changed 7.0");
    LVITEM item{};
    // With the data alone in the mask, the owner leaves the text buffer alone, which is null here.
    item.mask = LVIF_PARAM;
    item.iItem = 42;
    ASSERT_TRUE(list->SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 1042);
    EXPECT_EQ(list->GetItemText(kRows, 0), ""); // past the end: nothing asked
    // The owner keeps texts and order: the list refuses to keep or sort them.
    EXPECT_FALSE(list->SetItemText(3, 0, "mine"));
    EXPECT_FALSE(list->SendMessage(LVM_SORTITEMS, 0, 0));

    // Columns are the list's own.
    EXPECT_EQ(list->GetColumnWidth(1), 50);
    EXPECT_TRUE(list->SetColumnWidth(1, 90));
    EXPECT_EQ(list->GetColumnWidth(1), 90);
    // Column 0 goes and "Size" moves into its place, bringing its alignment and the width of 90
    // set above. Index 1 is then past the end, which the last LVM_GETCOLUMN checks.
    EXPECT_TRUE(list->SendMessage(LVM_DELETECOLUMN, 0));
    LVCOLUMN column{};
    char title[16] = "";
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    ASSERT_TRUE(list->SendMessage(LVM_GETCOLUMN, 0, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(title, "Size");
    EXPECT_EQ(column.fmt, LVCFMT_RIGHT);
    EXPECT_EQ(column.cx, 90);
    EXPECT_FALSE(list->SendMessage(LVM_GETCOLUMN, 1, reinterpret_cast<LPARAM>(&column)));

    // A count no int list can hold is cut to what it can.
    list->SetItemCount(-5);
    // A negative count ends as an empty list.
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(OwnerDataListTest, SelectionsAreKeptByRowAndToldAsRowsAndRuns) {
    CListCtrl* list = listOf(IDC_ROWS);
    dlg.events.clear();
    EXPECT_TRUE(list->SetItemState(5, LVIS_SELECTED, LVIS_SELECTED));
    // The search starts after the row given, so -1 includes row 0, and starting from 5 no longer
    // finds row 5 itself.
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 5);
    EXPECT_EQ(list->GetNextItem(5, LVNI_SELECTED), -1);
    ASSERT_EQ(dlg.events, std::vector<std::string>{"item:5:0>2"});

    // All rows at once are one run.
    dlg.events.clear();
    // Row -1 stands for all rows. Row 5 is selected already and does not change, so it splits the
    // report: the rows behind it come as the run 6-99999.
    EXPECT_TRUE(list->SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list->GetSelectedCount(), UINT(kRows));
    EXPECT_EQ(list->GetNextItem(kRows - 2, LVNI_SELECTED), kRows - 1);
    ASSERT_FALSE(dlg.events.empty());
    EXPECT_NE(std::find(dlg.events.begin(), dlg.events.end(), "run:6-99999:0>2"), dlg.events.end())
        << dlg.events.front();
    // The mask names the bits to change and the state their new value, so 0 under LVIS_SELECTED
    // deselects.
    EXPECT_TRUE(list->SetItemState(-1, 0, LVIS_SELECTED));
    EXPECT_EQ(list->GetSelectedCount(), 0u);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), -1);

    // A deleted row takes its state with it; the rows after it move up with theirs.
    list->SetItemState(5, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), 5);
    // Row 2 lies before the selected row 5, so the selection and the focus must both be found at 4
    // afterwards.
    EXPECT_TRUE(list->DeleteItem(2));
    EXPECT_EQ(list->GetItemCount(), kRows - 1);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 4);
    EXPECT_EQ(list->GetItemState(4, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    // After the deletion the last row is kRows - 2, so this index is out of range and nothing is
    // removed.
    EXPECT_FALSE(list->DeleteItem(kRows));
    // More rows keep the states; none leaves none.
    list->SetItemCount(kRows + 10);
    // The count grew from 99999 to 100010 and the states stayed with their rows.
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 4);
    EXPECT_TRUE(list->DeleteAllItems());
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetSelectedCount(), 0u);
}

TEST_F(OwnerDataListTest, TheUsersClicksReachTheOwner) {
    CListCtrl* list = listOf(IDC_ROWS);
    QTreeView* view = viewOf(IDC_ROWS);
    dlg.events.clear();
    // visualRect is in viewport coordinates, so the mouse events must go to the viewport and not
    // to the view.
    const QRect row = view->visualRect(view->model()->index(3, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 3);
    // A click also changes the selection, which adds entries of its own, so the click is searched
    // for instead of being expected last.
    EXPECT_NE(std::find(dlg.events.begin(), dlg.events.end(), "click:3"), dlg.events.end());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_NE(std::find(dlg.events.begin(), dlg.events.end(), "dblclk:3"), dlg.events.end());
    // The header's signal is raised directly, which spares working out where the section lies on
    // screen.
    Q_EMIT view->header()->sectionClicked(1);
    EXPECT_EQ(dlg.events.back(), "column:1");
    // LVM_GETITEMRECT reads from left which part is wanted, and zero is LVIR_BOUNDS, the whole
    // row. Its width is thus at least the 70 and 50 of the two columns.
    RECT rect{};
    ASSERT_TRUE(list->SendMessage(LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&rect)));
    EXPECT_GT(rect.bottom, rect.top);
    EXPECT_GE(rect.right - rect.left, 120); // across both columns
    // A right click on the row asks the parent for a menu at the row.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, row.center(),
                           view->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(view->viewport(), &menu);
    POINT at{};
    // The menu request must be the last event noted. Its point and the row's rectangle are both in
    // the list's client coordinates, so they compare directly.
    ASSERT_EQ(std::sscanf(dlg.events.back().c_str(), "menu:%d,%d", &at.x, &at.y), 2)
        << dlg.events.back();
    EXPECT_GE(at.y, rect.top);
    EXPECT_LT(at.y, rect.bottom);
    // Scrolling to the last row asks for rows near it only.
    dlg.asked.clear();
    EXPECT_TRUE(list->EnsureVisible(kRows - 1, FALSE));
    view->grab();
    ASSERT_FALSE(dlg.asked.empty());
    // The lowest row asked for must lie above 99800, so the rows scrolled past were not fetched.
    EXPECT_GT(*dlg.asked.begin(), kRows - 200);
    EXPECT_TRUE(list->RedrawItems(0, kRows - 1));
}

} // namespace
