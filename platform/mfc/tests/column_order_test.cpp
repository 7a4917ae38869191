// The shown order of a report list's columns: with LVS_EX_HEADERDRAGDROP the user drags a
// header to another place, the program reads and sets the order with the column order
// messages, and every column keeps its index for texts, clicks and sorting. Both kinds of list
// (the one keeping its rows and the one whose owner keeps them) answer alike.
#include "mfc_test_support.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

enum { IDC_KEPT = 500, IDC_OWNED };

const DialogTemplate kLists = {
    WS_POPUP | WS_CAPTION,
    0,
    0,
    0,
    420,
    120,
    "Columns",
    nullptr,
    0,
    {
        {IDC_KEPT, WC_LISTVIEW, "", LVS_REPORT | WS_BORDER, 5, 5, 200, 100},
        {IDC_OWNED, WC_LISTVIEW, "", LVS_REPORT | LVS_OWNERDATA | WS_BORDER, 210, 5, 200, 100},
    }};

class CListsDialog : public CDialog {
public:
    CListsDialog() : CDialog(&kLists) {}
    std::vector<int> clickedColumns;

protected:
    afx_msg void OnGetDispInfo(NMHDR* h, LRESULT* r) {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(h);
        if (info->item.mask & LVIF_TEXT)
            std::snprintf(info->item.pszText, std::size_t(info->item.cchTextMax), "%c%d",
                          'a' + info->item.iSubItem, info->item.iItem);
        *r = 0;
    }
    afx_msg void OnColumnClick(NMHDR* h, LRESULT* r) {
        clickedColumns.push_back(reinterpret_cast<NMLISTVIEW*>(h)->iSubItem);
        *r = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CListsDialog, CDialog)
ON_NOTIFY(LVN_GETDISPINFO, IDC_OWNED, OnGetDispInfo)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_KEPT, OnColumnClick)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_OWNED, OnColumnClick)
END_MESSAGE_MAP()

// Each case runs on both kinds of list.
class ColumnOrderTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        ASSERT_TRUE(dlg.CreateIndirect(&kLists));
        dlg.ShowWindow(SW_SHOW);
        list = static_cast<CListCtrl*>(dlg.GetDlgItem(GetParam()));
        header = mfctest::widget<QTreeView>(dlg.m_hWnd, GetParam())->header();
        for (int c = 0; c < 3; ++c)
            list->InsertColumn(c, std::string(1, char('A' + c)).c_str(), LVCFMT_LEFT, 60);
        if (GetParam() == IDC_OWNED) {
            list->SetItemCount(2);
        } else {
            for (int i = 0; i < 2; ++i) {
                list->InsertItem(i, ("a" + std::to_string(i)).c_str());
                list->SetItemText(i, 1, ("b" + std::to_string(i)).c_str());
                list->SetItemText(i, 2, ("c" + std::to_string(i)).c_str());
            }
        }
    }
    void TearDown() override { dlg.DestroyWindow(); }

    std::vector<int> order(int count = 3) {
        std::vector<int> out(std::size_t(count), -7);
        EXPECT_TRUE(ListView_GetColumnOrderArray(list->m_hWnd, count, out.data()));
        return out;
    }
    // Where the user sees the column: its header's left edge in the header.
    int shownAt(int column) { return header->sectionViewportPosition(column); }
    // A person's drag of the header shown at `place` to the right end of the header shown at
    // `onto`, with the left button held all the way.
    void dragHeader(int place, int onto) {
        QWidget* surface = header->viewport();
        const int from = header->logicalIndex(place), to = header->logicalIndex(onto);
        const int y = header->height() / 2;
        const QPoint start(shownAt(from) + header->sectionSize(from) / 2, y);
        const QPoint end(shownAt(to) + header->sectionSize(to) - 8, y);
        QTest::mousePress(surface, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(surface, start + (end - start) * step / 6);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, end);
    }
    std::string cell(int row, int column) { return std::string(list->GetItemText(row, column)); }

    CListsDialog dlg;
    CListCtrl* list{};
    QHeaderView* header{};
};

TEST_P(ColumnOrderTest, DraggingAHeaderMovesItsColumnOnlyWithTheStyle) {
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    // Without the style the header stays where it is, the first one too.
    dragHeader(0, 2);
    dragHeader(1, 2);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(shownAt(0), 0);

    // Turned on beside the other styles, which stay.
    EXPECT_EQ(list->SetExtendedStyle(LVS_EX_FULLROWSELECT), 0u);
    EXPECT_EQ(ListView_SetExtendedListViewStyleEx(list->m_hWnd, LVS_EX_HEADERDRAGDROP,
                                                  LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES),
              LVS_EX_FULLROWSELECT);
    EXPECT_EQ(ListView_GetExtendedListViewStyle(list->m_hWnd),
              LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);

    dragHeader(0, 2);
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(shownAt(1), 0);
    EXPECT_GT(shownAt(0), shownAt(2));
    // The columns keep their indexes: texts, and the click on the header shown first.
    EXPECT_EQ(cell(1, 0), "a1");
    EXPECT_EQ(cell(1, 2), "c1");
    dlg.clickedColumns.clear();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(10, header->height() / 2));
    EXPECT_EQ(dlg.clickedColumns, (std::vector<int>{1}));

    // Turned off again, the order stays and no drag changes it.
    EXPECT_EQ(ListView_SetExtendedListViewStyleEx(list->m_hWnd, LVS_EX_HEADERDRAGDROP, 0),
              LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    dragHeader(2, 0);
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 0}));
}

TEST_P(ColumnOrderTest, TheProgramSetsTheOrderAndColumnsComeAndGoInIt) {
    const std::array<int, 3> wanted{2, 0, 1};
    EXPECT_TRUE(ListView_SetColumnOrderArray(list->m_hWnd, 3, wanted.data()));
    EXPECT_EQ(order(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(shownAt(2), 0);
    EXPECT_EQ(shownAt(1), 120);
    EXPECT_EQ(cell(0, 2), "c0");

    // The others keep their places; a new column is shown where it was inserted.
    EXPECT_TRUE(list->SendMessage(LVM_DELETECOLUMN, 0));
    EXPECT_EQ(order(2), (std::vector<int>{1, 0}));
    if (GetParam() == IDC_KEPT)
        EXPECT_EQ(cell(0, 1), "c0"); // the owner keeps its own texts
    EXPECT_EQ(list->InsertColumn(1, "N", LVCFMT_LEFT, 50), 1);
    EXPECT_EQ(order(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(header->model()->headerData(header->logicalIndex(1), Qt::Horizontal).toString(), "N");
}

// A count other than the number of columns, no array, or an order that does not name every
// column once is refused before the array is touched, and the order stays.
TEST_P(ColumnOrderTest, BadCountsAndOrdersAreRefused) {
    struct Case {
        const char* what;
        int count;
        std::array<int, 4> values;
    };
    const Case cases[] = {
        {"too few", 2, {1, 0, 9, 9}},
        {"too many", 4, {3, 2, 1, 0}},
        {"a column twice", 3, {0, 0, 1, 9}},
        {"a column past the last", 3, {0, 1, 3, 9}},
        {"a negative column", 3, {-1, 0, 1, 9}},
        {"a negative count", -1, {0, 1, 2, 9}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ListView_SetColumnOrderArray(list->m_hWnd, c.count, c.values.data()))
            << c.what;
        std::array<int, 4> out{-7, -7, -7, -7};
        if (c.count >= 0 && c.count != 3) {
            EXPECT_FALSE(ListView_GetColumnOrderArray(list->m_hWnd, c.count, out.data())) << c.what;
            EXPECT_EQ(out, (std::array<int, 4>{-7, -7, -7, -7})) << c.what;
        }
    }
    EXPECT_FALSE(list->SendMessage(LVM_GETCOLUMNORDERARRAY, 3, 0));
    EXPECT_FALSE(list->SendMessage(LVM_SETCOLUMNORDERARRAY, 3, 0));
    int one = -7;
    EXPECT_FALSE(list->SendMessage(LVM_GETCOLUMNORDERARRAY, WPARAM(-1), LPARAM(&one)));
    EXPECT_EQ(one, -7);
    EXPECT_EQ(list->SendMessage(LVM_INSERTCOLUMN, 0, 0), -1); // no column record
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(BothLists, ColumnOrderTest, ::testing::Values(IDC_KEPT, IDC_OWNED),
                         [](const auto& info) {
                             return std::string(info.param == IDC_KEPT ? "Kept" : "OwnerData");
                         });

} // namespace
