// Owner-drawn controls: the parent (or, reflected, the control's own object) draws them on
// WM_DRAWITEM and sizes list items on WM_MEASUREITEM; what it draws is what the control shows.
#include "mfc_test_support.h"

#include "platform/mfc/owner_draw.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <vector>

namespace {

constexpr UINT kButton = 101, kStatic = 102, kList = 103, kCombo = 104;

std::vector<DRAWITEMSTRUCT> g_draws;
std::vector<MEASUREITEMSTRUCT> g_measures;

COLORREF colourOf(ULONG_PTR data) {
    return RGB(40 * (data % 6), 255 - 30 * (data % 8), 100);
}

QRgb qrgbOf(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF;
}

void fill(HDC hdc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

// Reflected: the button draws itself, blue, with a red core while pressed.
class CColourButton : public CButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT d) override {
        g_draws.push_back(*d);
        fill(d->hDC, d->rcItem, RGB(0, 0, 255));
        if (d->itemState & ODS_SELECTED) {
            RECT core{d->rcItem.left + 5, d->rcItem.top + 5, d->rcItem.right - 5,
                      d->rcItem.bottom - 5};
            fill(d->hDC, core, RGB(255, 0, 0));
        }
    }
};

// Reflected list items: their data picks their colour and their height.
class CColourList : public CListBox {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT m) override {
        g_measures.push_back(*m);
        m->itemHeight = UINT(10 + m->itemData);
    }
    void DrawItem(LPDRAWITEMSTRUCT d) override {
        g_draws.push_back(*d);
        fill(d->hDC, d->rcItem, colourOf(d->itemData));
    }
};

class CColourCombo : public CComboBox {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT m) override {
        g_measures.push_back(*m);
        m->itemHeight = 18;
    }
    void DrawItem(LPDRAWITEMSTRUCT d) override {
        g_draws.push_back(*d);
        fill(d->hDC, d->rcItem, colourOf(int(d->itemID) + 1));
    }
};

// The frame draws the static itself and leaves the rest to the default (reflection).
class COwnerFrame : public CFrameWnd {
protected:
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT d) {
        if (id == int(kStatic)) {
            g_draws.push_back(*d);
            fill(d->hDC, d->rcItem, RGB(0, 200, 0));
            return;
        }
        CFrameWnd::OnDrawItem(id, d);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerFrame, CFrameWnd)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

const DRAWITEMSTRUCT* lastDraw(UINT id, int item = -2) {
    for (auto it = g_draws.rbegin(); it != g_draws.rend(); ++it) {
        if (it->CtlID == id && (item == -2 || int(it->itemID) == item)) {
            return &*it;
        }
    }
    return nullptr;
}

TEST(OwnerDraw, ControlsShowWhatTheirOwnerDraws) {
    orvia::mfc::ensureMfc();
    auto* frame = new COwnerFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Owner draw"));
    frame->MoveWindow(0, 0, 400, 300);
    CColourButton button;
    ASSERT_TRUE(
        button.Create("", BS_OWNERDRAW | WS_VISIBLE, CRect(10, 10, 90, 40), frame, kButton));
    CStatic label;
    ASSERT_TRUE(
        label.Create("", SS_OWNERDRAW | WS_VISIBLE, CRect(100, 10, 160, 40), frame, kStatic));
    CColourList list;
    ASSERT_TRUE(
        list.Create(LBS_OWNERDRAWVARIABLE | WS_VISIBLE, CRect(10, 60, 150, 200), frame, kList));
    CColourCombo combo;
    ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VISIBLE,
                             CRect(200, 60, 330, 200), frame, kCombo));
    frame->ShowWindow(SW_SHOW);

    // The list without strings: each "string" is the item's data, measured as it arrives.
    for (ULONG_PTR data : {4, 12, 7}) {
        list.AddString(reinterpret_cast<LPCSTR>(data));
    }
    ASSERT_EQ(g_measures.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(g_measures[i].CtlType, ODT_LISTBOX);
        EXPECT_EQ(g_measures[i].CtlID, kList);
        EXPECT_EQ(g_measures[i].itemID, i);
    }
    EXPECT_EQ(g_measures[1].itemData, 12u);
    EXPECT_EQ(list.GetItemData(1), DWORD_PTR(12));
    ULONG_PTR asText = 0;
    EXPECT_EQ(list.SendMessage(LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&asText)),
              LRESULT(sizeof asText));
    EXPECT_EQ(asText, 7u);
    list.SetCurSel(1);
    combo.AddString("one");
    combo.AddString("two");
    combo.SetCurSel(1);

    // Button: drawn by its own object through reflection, with its own DC and client area.
    QImage b = mfctest::pictureOf(button.GetWidget());
    const DRAWITEMSTRUCT* d = lastDraw(kButton);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CtlType, ODT_BUTTON);
    EXPECT_EQ(d->hwndItem, button.m_hWnd);
    EXPECT_EQ(d->itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(d->itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(d->rcItem.right - d->rcItem.left, 80);
    EXPECT_EQ(d->rcItem.bottom - d->rcItem.top, 30);
    EXPECT_EQ(b.pixel(40, 15) & 0xFFFFFF, 0x0000FFu);
    // Pressed: the owner is told the selection changed and draws the pressed look.
    size_t before = g_draws.size();
    QTest::mousePress(button.GetWidget(), Qt::LeftButton, {}, QPoint(40, 15));
    b = mfctest::pictureOf(button.GetWidget());
    ASSERT_GT(g_draws.size(), before);
    d = &g_draws[before]; // the first draw after the press; repaints draw entire
    EXPECT_EQ(d->CtlID, kButton);
    EXPECT_TRUE(d->itemState & ODS_SELECTED);
    EXPECT_EQ(d->itemAction, ODA_SELECT);
    EXPECT_EQ(b.pixel(40, 15) & 0xFFFFFF, 0xFF0000u);
    QTest::mouseRelease(button.GetWidget(), Qt::LeftButton, {}, QPoint(40, 15));

    // Static: drawn by the parent's own handler.
    QImage s = mfctest::pictureOf(label.GetWidget());
    d = lastDraw(kStatic);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CtlType, ODT_STATIC);
    EXPECT_EQ(s.pixel(30, 15) & 0xFFFFFF, 0x00C800u);

    // List: item heights from WM_MEASUREITEM, colours from the items' data, the selected one
    // drawn as selected.
    auto* view = qobject_cast<QAbstractItemView*>(list.GetWidget());
    ASSERT_NE(view, nullptr);
    QImage l = mfctest::pictureOf(view->viewport());
    int y = 0;
    for (auto [item, data] : {std::pair{0, 4}, std::pair{1, 12}, std::pair{2, 7}}) {
        SCOPED_TRACE(item);
        const DRAWITEMSTRUCT* di = lastDraw(kList, item);
        ASSERT_NE(di, nullptr);
        EXPECT_EQ(di->CtlType, ODT_LISTBOX);
        EXPECT_EQ(di->itemData, ULONG_PTR(data));
        EXPECT_EQ(di->rcItem.bottom - di->rcItem.top, 10 + data);
        EXPECT_EQ(di->rcItem.top, y);
        EXPECT_EQ((di->itemState & ODS_SELECTED) != 0, item == 1);
        EXPECT_EQ(l.pixel(20, y + (10 + data) / 2) & 0xFFFFFF, qrgbOf(colourOf(ULONG_PTR(data))));
        y += 10 + data;
    }

    // Combo: the closed box's field shows the current item; one measure serves all items.
    QImage c = mfctest::pictureOf(combo.GetWidget());
    d = lastDraw(kCombo);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CtlType, ODT_COMBOBOX);
    EXPECT_EQ(int(d->itemID), 1);
    EXPECT_TRUE(d->itemState & ODS_COMBOBOXEDIT);
    QPoint mid((d->rcItem.left + d->rcItem.right) / 2, (d->rcItem.top + d->rcItem.bottom) / 2);
    EXPECT_EQ(c.pixel(mid) & 0xFFFFFF, qrgbOf(colourOf(2)));
    combo.SendMessage(CB_SHOWDROPDOWN, TRUE);
    QApplication::processEvents();
    const DRAWITEMSTRUCT* listed = lastDraw(kCombo, 0);
    ASSERT_NE(listed, nullptr);
    EXPECT_FALSE(listed->itemState & ODS_COMBOBOXEDIT);
    EXPECT_EQ(listed->rcItem.bottom - listed->rcItem.top, 18);
    combo.SendMessage(CB_SHOWDROPDOWN, FALSE);
    int comboMeasures = 0;
    for (const auto& m : g_measures) {
        comboMeasures += m.CtlID == kCombo;
    }
    EXPECT_EQ(comboMeasures, 1);

    frame->DestroyWindow();
}

} // namespace
