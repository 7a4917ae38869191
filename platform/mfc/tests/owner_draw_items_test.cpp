// Owner-drawn list and combo box items: their heights (LB_/CB_SETITEMHEIGHT and GETITEMHEIGHT),
// the parent's order for sorted lists without strings (WM_COMPAREITEM) and the report of every
// item that goes (WM_DELETEITEM); owner-drawn menu items measured and drawn by the menu's owner
// window (ODT_MENU), seen in the shown pop-up's picture.
#include "mfc_test_support.h"
#include "platform/mfc/owner_draw.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/recording_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QWidgetAction>
#include <memory>
#include <vector>

namespace {

using orvia::testing::RecordedMessage;
using orvia::testing::RecordingWindow;

constexpr int kControlId = 77;

// One kind of control for the table-driven tests. The same test body runs for list and combo
// boxes, with msgFor picking the matching message.
struct ListKind {
    const char* name;
    const char* windowClass;
    DWORD style;
    UINT odt; // 0: not owner-drawn
};

constexpr UINT LB = ODT_LISTBOX, CB = ODT_COMBOBOX;

bool isCombo(const ListKind& k) {
    // Compared as strings, since == on two char pointers would compare addresses.
    return std::string(k.windowClass) == WC_COMBOBOX;
}
UINT msgFor(const ListKind& k, UINT lbMsg, UINT cbMsg) {
    return isCombo(k) ? cbMsg : lbMsg;
}

// A parent that answers WM_MEASUREITEM with `measured` and records what it is asked.
class Parent {
public:
    // The answers are in place before create can be called, so a control that asks for its item
    // height while it is being made already gets one. Two of them capture this, so a Parent must
    // stay where it was built.
    explicit Parent(UINT measured = 22)
        : window("lists", {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .rect = {0, 0, 400, 300}}) {
        window.answer(WM_MEASUREITEM, [measured](const RecordedMessage& m, bool&) {
            // The answer travels back in the sender's structure; the return value just says that
            // it was filled in.
            reinterpret_cast<MEASUREITEMSTRUCT*>(m.lParam)->itemHeight = measured;
            return LRESULT(TRUE);
        });
        window.answer(WM_DELETEITEM, [this](const RecordedMessage& m, bool&) {
            // Copied, because the structure is the sender's and need not outlive the message.
            deleted.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(m.lParam));
            return LRESULT(TRUE);
        });
        // The parent's order: larger data first, so it cannot be mistaken for ours.
        window.answer(WM_COMPAREITEM, [this](const RecordedMessage& m, bool&) {
            auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(m.lParam);
            compared.push_back(*c);
            // A negative result puts the first item ahead: 9 against 5 gives -1, so 9 comes first.
            return LRESULT(c->itemData1 > c->itemData2 ? -1 : c->itemData1 < c->itemData2 ? 1 : 0);
        });
    }
    HWND create(const ListKind& k, DWORD extra = 0) {
        // For a child window the menu argument carries the control's id, which comes back as CtlID
        // in the messages to the parent.
        return CreateWindow(k.windowClass, "", WS_CHILD | WS_VISIBLE | k.style | extra, 10, 10, 200,
                            150, window, reinterpret_cast<HMENU>(kControlId), nullptr, nullptr);
    }
    RecordingWindow window;
    // These vectors are declared after the window and so go before it. A control still alive then
    // would report its items into a destroyed vector, which is why the tests destroy their
    // controls first.
    std::vector<DELETEITEMSTRUCT> deleted;
    std::vector<COMPAREITEMSTRUCT> compared;
};

// Finds the Qt view that shows the items: a combo box keeps it in its drop-down, a list box is the
// view itself. The result is null for any other widget.
QAbstractItemView* viewOf(HWND control) {
    QWidget* w = orvia::mfc::widgetOf(control);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        return combo->view();
    }
    return qobject_cast<QAbstractItemView*>(w);
}

// Adds one item for each value and makes the value its item data, whether or not the control keeps
// strings.
void addItems(HWND control, const ListKind& k, std::initializer_list<ULONG_PTR> values) {
    // A control that is not owner-drawn keeps strings in any case; an owner-drawn one does so if
    // its style says so. Without strings the lParam is the item's data and not a pointer to text.
    bool strings = !k.odt || (k.style & (isCombo(k) ? CBS_HASSTRINGS : LBS_HASSTRINGS));
    for (ULONG_PTR v : values) {
        std::string text = "item " + std::to_string(v);
        LPARAM arg = strings ? reinterpret_cast<LPARAM>(text.c_str()) : LPARAM(v);
        LRESULT at = SendMessage(control, msgFor(k, LB_ADDSTRING, CB_ADDSTRING), 0, arg);
        // A failed assertion leaves this helper and not the calling test, which goes on with fewer
        // items.
        ASSERT_GE(at, 0);
        // The index returned by the add is used, since a sorted control may not have put the item
        // at the end.
        SendMessage(control, msgFor(k, LB_SETITEMDATA, CB_SETITEMDATA), WPARAM(at), LPARAM(v));
    }
}

class OwnerDrawItems : public ::testing::Test {
protected:
    void SetUp() override { orvia::mfc::ensureMfc(); }
};

TEST_F(OwnerDrawItems, ItemHeightsAreMeasuredSetAndRead) {
    const ListKind kinds[] = {
        {"list, fixed", WC_LISTBOX, LBS_OWNERDRAWFIXED, LB},
        {"list, variable", WC_LISTBOX, LBS_OWNERDRAWVARIABLE, LB},
        {"list, plain", WC_LISTBOX, LBS_HASSTRINGS, 0},
        {"combo, fixed", WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, CB},
        {"combo, variable", WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, CB},
        {"combo, plain", WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0},
    };
    for (const ListKind& k : kinds) {
        SCOPED_TRACE(k.name);
        // The measure of 22 differs from the 30 set later, so the test can tell an untouched item
        // from a changed one.
        Parent parent(22);
        HWND control = parent.create(k);
        ASSERT_TRUE(control);
        addItems(control, k, {1, 2, 3});
        const UINT set = msgFor(k, LB_SETITEMHEIGHT, CB_SETITEMHEIGHT);
        const UINT get = msgFor(k, LB_GETITEMHEIGHT, CB_GETITEMHEIGHT);
        const LRESULT err = isCombo(k) ? CB_ERR : LB_ERR;
        const bool variable =
            k.style & (isCombo(k) ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE);

        // Owner-drawn lists start at the parent's measure; plain ones at a line of text.
        if (k.odt) {
            EXPECT_EQ(SendMessage(control, get, 0, 0), 22);
        } else {
            EXPECT_GT(SendMessage(control, get, 0, 0), 0);
        }
        // Success is 0 here, not the height or the index. The height goes in the low word of
        // lParam.
        EXPECT_EQ(SendMessage(control, set, 1, MAKELPARAM(30, 0)), 0);
        EXPECT_EQ(SendMessage(control, get, 1, 0), 30);
        // A variable list sets one item, any other all of them.
        EXPECT_EQ(SendMessage(control, get, 0, 0), variable ? 22 : 30);
        QAbstractItemView* view = viewOf(control);
        ASSERT_TRUE(view);
        // The stored height must also reach the Qt view, since that is what lays out the rows.
        EXPECT_EQ(view->sizeHintForRow(1), 30);
        EXPECT_EQ(view->sizeHintForRow(0), variable ? 22 : 30);

        // 255 is the largest height taken. 256 is refused with the control's own error value.
        EXPECT_EQ(SendMessage(control, set, 0, MAKELPARAM(256, 0)), err) << "above a byte";
        if (variable) {
            // The control has three items, so index 7 does not exist. This is checked for variable
            // lists, where the index selects the item.
            EXPECT_EQ(SendMessage(control, set, 7, MAKELPARAM(30, 0)), err);
            EXPECT_EQ(SendMessage(control, get, 7, 0), err);
        }
        if (isCombo(k)) {
            // Index -1 is the selection field: the closed box takes its height.
            EXPECT_EQ(SendMessage(control, set, WPARAM(-1), MAKELPARAM(40, 0)), 0);
            EXPECT_EQ(SendMessage(control, get, WPARAM(-1), 0), 40);
            EXPECT_EQ(orvia::mfc::widgetOf(control)->height(), 40);
        }
        DestroyWindow(control);
    }
}

TEST_F(OwnerDrawItems, SortedListsWithoutStringsTakeTheParentsOrder) {
    const ListKind kinds[] = {
        {"list", WC_LISTBOX, LBS_OWNERDRAWFIXED | LBS_SORT, LB},
        {"combo", WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT, CB},
    };
    // Each add is checked for the place it returns. The list grows as 5; 9 5; 9 5 1; 9 7 5 1; 9 9
    // 7 5 1, so 7 lands at 1 and the second 9 also at 1, behind the first.
    struct Add {
        ULONG_PTR data;
        LRESULT at; // where the parent's order puts it
    };
    // Larger first; an equal item goes after the ones already there.
    const Add adds[] = {{5, 0}, {9, 0}, {1, 2}, {7, 1}, {9, 1}};
    const ULONG_PTR order[] = {9, 9, 7, 5, 1};
    for (const ListKind& k : kinds) {
        SCOPED_TRACE(k.name);
        Parent parent;
        HWND control = parent.create(k);
        ASSERT_TRUE(control);
        for (const Add& a : adds) {
            SCOPED_TRACE(a.data);
            // Cleared for each add, so the loop below sees just the comparisons made for this
            // item. The first add may leave it empty, having nothing to compare with.
            parent.compared.clear();
            EXPECT_EQ(
                SendMessage(control, msgFor(k, LB_ADDSTRING, CB_ADDSTRING), 0, LPARAM(a.data)),
                a.at);
            for (const COMPAREITEMSTRUCT& c : parent.compared) {
                EXPECT_EQ(c.CtlType, k.odt);
                EXPECT_EQ(c.CtlID, UINT(kControlId));
                EXPECT_EQ(c.hwndItem, control);
                EXPECT_EQ(c.itemID1, UINT(-1)) << "the new item is not in the list yet";
                EXPECT_EQ(c.itemData1, a.data);
                // itemID2 is the place before the insertion, but the data is read after it, so
                // items at or behind the new one have moved by one. Adding 7 at 1 to 9 5 1: the 5
                // was compared as item 1 and is now read at 2, while the 9 stays at 0.
                EXPECT_EQ(c.itemData2, ULONG_PTR(SendMessage(
                                           control, msgFor(k, LB_GETITEMDATA, CB_GETITEMDATA),
                                           WPARAM(c.itemID2 + (a.at <= LRESULT(c.itemID2))), 0)));
            }
        }
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(ULONG_PTR(SendMessage(control, msgFor(k, LB_GETITEMDATA, CB_GETITEMDATA),
                                            WPARAM(i), 0)),
                      order[i]);
        }
        // An insertion at a position and a sorted list with strings ask nothing.
        parent.compared.clear();
        // The parent's order would put 3 just before the 1, at 4. That it stays at 2 shows that
        // the given position wins.
        EXPECT_EQ(SendMessage(control, msgFor(k, LB_INSERTSTRING, CB_INSERTSTRING), 2, LPARAM(3)),
                  2);
        HWND strings = parent.create(k, isCombo(k) ? CBS_HASSTRINGS : LBS_HASSTRINGS);
        SendMessage(strings, msgFor(k, LB_ADDSTRING, CB_ADDSTRING), 0, LPARAM("b"));
        // "a" goes before the "b" already there, by text. The compared list is still empty after
        // this and after the insertion above, so neither asked the parent.
        EXPECT_EQ(SendMessage(strings, msgFor(k, LB_ADDSTRING, CB_ADDSTRING), 0, LPARAM("a")), 0);
        EXPECT_TRUE(parent.compared.empty());
        DestroyWindow(strings);
        DestroyWindow(control);
    }
}

TEST_F(OwnerDrawItems, EveryItemThatGoesIsReportedToTheParent) {
    const ListKind kinds[] = {
        {"list", WC_LISTBOX, LBS_OWNERDRAWFIXED, LB},
        {"combo", WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, CB},
        {"plain list", WC_LISTBOX, LBS_HASSTRINGS, 0},
    };
    // The three ways an item can go: alone, with all others, or with its control.
    enum class Act { DeleteOne, Reset, Destroy };
    struct Case {
        const char* name;
        Act act;
        std::vector<std::pair<UINT, ULONG_PTR>> reported; // item id and data, in order
    };
    const Case cases[] = {
        {"delete the second", Act::DeleteOne, {{1, 22}}},
        {"reset", Act::Reset, {{0, 11}, {1, 22}, {2, 33}}},
        {"destroy", Act::Destroy, {{0, 11}, {1, 22}, {2, 33}}},
    };
    for (const ListKind& k : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            Parent parent;
            HWND control = parent.create(k);
            ASSERT_TRUE(control);
            // Items 0, 1 and 2 get the data 11, 22 and 33, so id and data together show which item
            // a report is about.
            addItems(control, k, {11, 22, 33});
            switch (c.act) {
            case Act::DeleteOne:
                // The return value is the number of items left.
                EXPECT_EQ(SendMessage(control, msgFor(k, LB_DELETESTRING, CB_DELETESTRING), 1, 0),
                          2);
                break;
            case Act::Reset:
                SendMessage(control, msgFor(k, LB_RESETCONTENT, CB_RESETCONTENT), 0, 0);
                break;
            case Act::Destroy:
                DestroyWindow(control);
                break;
            }
            if (!k.odt) {
                EXPECT_TRUE(parent.deleted.empty());
            } else {
                // The size is asserted first, as the loop indexes both vectors. On a reset or
                // destruction the items are reported from the first to the last under their
                // original ids; they do not move up as earlier ones go.
                ASSERT_EQ(parent.deleted.size(), c.reported.size());
                for (size_t i = 0; i < c.reported.size(); ++i) {
                    EXPECT_EQ(parent.deleted[i].CtlType, k.odt);
                    EXPECT_EQ(parent.deleted[i].CtlID, UINT(kControlId));
                    EXPECT_EQ(parent.deleted[i].hwndItem, control);
                    EXPECT_EQ(parent.deleted[i].itemID, c.reported[i].first);
                    EXPECT_EQ(parent.deleted[i].itemData, c.reported[i].second);
                }
            }
            // Destroyed only after the checks, because the items still in the control are then
            // reported too and would add to parent.deleted.
            if (c.act != Act::Destroy) {
                DestroyWindow(control);
            }
        }
    }
}

// The list's own object orders and releases its items (reflected from the parent).
class CNumberList : public CListBox {
public:
    // Smallest first, the reverse of Parent's order, with the data compared and not subtracted, as
    // the difference of two unsigned values has no sign.
    int CompareItem(LPCOMPAREITEMSTRUCT c) override {
        return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    void DeleteItem(LPDELETEITEMSTRUCT d) override { deleted.push_back(d->itemData); }
    std::vector<ULONG_PTR> deleted;
};

TEST_F(OwnerDrawItems, AListsOwnObjectComparesAndDeletesItsItems) {
    // On the heap, as a frame deletes itself when its window is destroyed. The list is a local and
    // is destroyed before the frame.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Sorted"));
    CNumberList list;
    ASSERT_TRUE(list.Create(LBS_OWNERDRAWFIXED | LBS_SORT | WS_VISIBLE, CRect(10, 10, 150, 150),
                            frame, kControlId));
    // There is no LBS_HASSTRINGS, so the "string" passed is the item's data itself and is not read
    // as text.
    for (ULONG_PTR v : {30, 10, 20}) {
        list.AddString(reinterpret_cast<LPCSTR>(v));
    }
    EXPECT_EQ(list.GetItemData(0), DWORD_PTR(10));
    EXPECT_EQ(list.GetItemData(1), DWORD_PTR(20));
    EXPECT_EQ(list.GetItemData(2), DWORD_PTR(30));
    list.DeleteString(0);
    EXPECT_EQ(list.deleted, std::vector<ULONG_PTR>({10}));
    EXPECT_EQ(list.SetItemHeight(0, 25), 0);
    EXPECT_EQ(list.GetItemHeight(0), 25);
    list.DestroyWindow();
    // The list adds up over both steps: 10 from DeleteString, then 20 and 30 as the window goes.
    // The C++ object must still exist at that point to receive them.
    EXPECT_EQ(list.deleted, std::vector<ULONG_PTR>({10, 20, 30}));
    frame->DestroyWindow();
}

// ---------------------------------------------------------------------------------------
// Menus.

constexpr UINT ID_RED = 501, ID_BLUE = 502, ID_TEXT = 503;

// Items carry 1 for red and 2 for blue as their data, and both the drawing code and the expected
// values come from here.
COLORREF colourOfData(ULONG_PTR data) {
    return data == 1 ? RGB(255, 0, 0) : RGB(0, 0, 255);
}

void fillRect(HDC dc, const RECT& r, COLORREF c) {
    // The brush belongs to this function and is deleted after use, since FillRect does not take it
    // over.
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the parts are taken out
// one by one. The mask drops the alpha byte that qRgb sets, and the tests mask the picture's
// pixels the same way.
QRgb rgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF;
}

// The two owner-drawn items of a shown pop-up: their widgets and the pop-up's picture.
struct ShownPopup {
    // The widget pointers are for use while the pop-up is shown. Sizes and colours are copied
    // beside them, so the tests can read them after the menu has closed.
    QWidget* red{};
    QWidget* blue{};
    QImage picture;
    QSize redSize, blueSize;
    QColor redColour, blueColour;
};

// While TrackPopupMenu waits: takes the picture, then chooses the item at `choose` (or
// escapes when null); a popup that is not the one expected is escaped too, so the menu ends.
std::unique_ptr<orvia::testing::ScopedModalAnswer> whileShown(ShownPopup& shown,
                                                              QWidget* ShownPopup::*choose) {
    // The caller must keep the returned object while the menu is tracked, and shown must live as
    // long, being captured by reference.
    return std::make_unique<orvia::testing::ScopedModalAnswer>(
        [&shown, choose](QWidget* popup) {
            // Owner-drawn items appear as widget actions and are collected in menu order, red
            // before blue. The plain text item is an ordinary action and is skipped.
            std::vector<QWidget*> widgets;
            for (QAction* a : popup->actions()) {
                if (auto* wa = qobject_cast<QWidgetAction*>(a)) {
                    widgets.push_back(wa->defaultWidget());
                }
            }
            EXPECT_EQ(widgets.size(), 2u);
            // The pop-up must be closed before leaving, or TrackPopupMenu would go on waiting and
            // the test would hang.
            if (widgets.size() != 2u) {
                QTest::keyClick(popup, Qt::Key_Escape);
                return;
            }
            shown.red = widgets[0];
            shown.blue = widgets[1];
            // Lets outstanding layout and paint events run, so that sizes and picture are final.
            QApplication::processEvents();
            shown.picture = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
            shown.redSize = shown.red->size();
            shown.blueSize = shown.blue->size();
            // The item widget's geometry is relative to the pop-up, as is the picture, so the
            // centre can be used as a pixel position.
            shown.redColour = shown.picture.pixelColor(shown.red->geometry().center());
            shown.blueColour = shown.picture.pixelColor(shown.blue->geometry().center());
            if (choose) {
                // choose names a member, not a widget, because the widgets are not known until the
                // pop-up is up. It is looked up here, after red and blue have been filled in.
                QWidget* target = shown.*choose;
                QPoint at = target->geometry().center();
                // The pointer moves onto the item first, so that the item is the active one when
                // the click comes.
                QTest::mouseMove(popup, at);
                QTest::mouseClick(popup, Qt::LeftButton, {}, at);
            } else {
                QTest::keyClick(popup, Qt::Key_Escape);
            }
        },
        orvia::testing::ScopedModalAnswer::popup);
}

// For an owner-drawn item the last argument is not text but a value handed back as itemData. The
// plain item stands between the two to show that it is neither measured nor drawn by the owner.
// The caller destroys the menu.
HMENU ownerDrawnPopup() {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_OWNERDRAW, ID_RED, reinterpret_cast<LPCSTR>(ULONG_PTR(1)));
    AppendMenu(menu, MF_STRING, ID_TEXT, "Plain");
    AppendMenu(menu, MF_OWNERDRAW, ID_BLUE, reinterpret_cast<LPCSTR>(ULONG_PTR(2)));
    return menu;
}

TEST_F(OwnerDrawItems, MenuItemsShowWhatTheirOwnerWindowDraws) {
    RecordingWindow owner("menu owner", {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
    std::vector<MEASUREITEMSTRUCT> measures;
    std::vector<DRAWITEMSTRUCT> draws;
    owner.answer(WM_MEASUREITEM, [&](const RecordedMessage& m, bool&) {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(m.lParam);
        // Copied before the answer is written into it, so the checks see what was asked.
        measures.push_back(*mi);
        mi->itemWidth = 60;
        // The height depends on the data, 30 for item 1 and 40 for item 2, so swapped or shared
        // measurements would show in the sizes.
        mi->itemHeight = UINT(20 + 10 * mi->itemData);
        return LRESULT(TRUE);
    });
    owner.answer(WM_DRAWITEM, [&](const RecordedMessage& m, bool&) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam);
        draws.push_back(*d);
        fillRect(d->hDC, d->rcItem, colourOfData(d->itemData));
        return LRESULT(TRUE);
    });
    HMENU menu = ownerDrawnPopup();
    EXPECT_EQ(GetMenuState(menu, ID_RED, MF_BYCOMMAND) & MF_OWNERDRAW, MF_OWNERDRAW);
    EXPECT_EQ(GetMenuState(menu, ID_TEXT, MF_BYCOMMAND) & MF_OWNERDRAW, 0u);

    ShownPopup shown;
    // Set up before the call below, which does not return until the pop-up has closed.
    auto answer = whileShown(shown, &ShownPopup::blue);
    // With TPM_RETURNCMD the chosen id is the return value, here that of the blue item clicked by
    // the answer.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, owner, nullptr), BOOL(ID_BLUE));

    // Two in all: each owner-drawn item is measured once, and the plain one not at all.
    ASSERT_EQ(measures.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(measures[i].CtlType, ODT_MENU);
        EXPECT_EQ(measures[i].CtlID, 0u);
        EXPECT_EQ(measures[i].itemID, i == 0 ? ID_RED : ID_BLUE);
        EXPECT_EQ(measures[i].itemData, ULONG_PTR(i + 1));
    }
    EXPECT_EQ(shown.redSize, QSize(60, 30));
    EXPECT_EQ(shown.blueSize, QSize(60, 40));
    EXPECT_EQ(shown.redColour.rgb() & 0xFFFFFF, rgb(colourOfData(1)));
    EXPECT_EQ(shown.blueColour.rgb() & 0xFFFFFF, rgb(colourOfData(2)));
    ASSERT_FALSE(draws.empty());
    // An item may be drawn more than once, so the loop accepts any number of draws. This flag
    // makes sure that the checks on the red item were reached at least once.
    bool sawRed = false;
    for (const DRAWITEMSTRUCT& d : draws) {
        EXPECT_EQ(d.CtlType, ODT_MENU);
        EXPECT_EQ(d.hwndItem, reinterpret_cast<HWND>(menu)) << "a menu item names its menu";
        if (d.itemID == ID_RED) {
            sawRed = true;
            EXPECT_EQ(d.itemData, 1u);
            EXPECT_EQ(d.rcItem.right - d.rcItem.left, 60);
            EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 30);
        }
    }
    EXPECT_TRUE(sawRed);
    DestroyMenu(menu);
}

// The program's CMenu draws its own items, handed over by the owner's CWnd.
class CSwatchMenu : public CMenu {
public:
    // Sizes unlike those of the window-drawn menu, and the same for both items. measured shows
    // that the menu's own object was asked, and in which order.
    void MeasureItem(LPMEASUREITEMSTRUCT m) override {
        measured.push_back(m->itemID);
        m->itemWidth = 50;
        m->itemHeight = 24;
    }
    // A selected item turns green. The test expects red and blue in the picture, so it also checks
    // that no item is drawn as selected when the menu opens.
    void DrawItem(LPDRAWITEMSTRUCT d) override {
        fillRect(d->hDC, d->rcItem,
                 d->itemState & ODS_SELECTED ? RGB(0, 160, 0) : colourOfData(d->itemData));
    }
    std::vector<UINT> measured;
};

TEST_F(OwnerDrawItems, ACMenuDrawsItsItemsForItsOwnerFrame) {
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Swatches"));
    frame->ShowWindow(SW_SHOW);
    CSwatchMenu menu;
    // Attach takes over the handle and enters it in the permanent map, so looking it up finds this
    // very object and not a temporary one. That link lets the frame's messages reach the overrides
    // above.
    ASSERT_TRUE(menu.Attach(ownerDrawnPopup()));
    EXPECT_EQ(CMenu::FromHandlePermanent(menu.m_hMenu), &menu);
    EXPECT_EQ(CMenu::FromHandle(menu.m_hMenu), &menu);

    ShownPopup shown;
    auto answer = whileShown(shown, nullptr);
    // The answer was made with a null choice and escapes the pop-up, so no command is chosen and
    // the result is 0.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, frame), 0);
    EXPECT_EQ(menu.measured, std::vector<UINT>({ID_RED, ID_BLUE}));
    EXPECT_EQ(shown.redSize, QSize(50, 24));
    EXPECT_EQ(shown.redColour.rgb() & 0xFFFFFF, rgb(colourOfData(1)));
    EXPECT_EQ(shown.blueColour.rgb() & 0xFFFFFF, rgb(colourOfData(2)));

    // Detach breaks the link without destroying the menu, so the handle has to be destroyed by the
    // test, and the CMenu goes out of scope holding nothing.
    HMENU handle = menu.Detach();
    EXPECT_EQ(CMenu::FromHandlePermanent(handle), nullptr);
    DestroyMenu(handle);
    frame->DestroyWindow();
}

} // namespace
