// The pages' shared helpers on a real dialog (offscreen): combos filled from value lists and
// tables, paper names with their sizes, the output-paper combo under each layout rule, rows of
// controls closing their gaps, controls grown from an anchor, read-only pages and finished
// inputs checked against their rules.
#include "driver/ui/panel/core/tests/fake_model.h"
#include "driver/ui/panel/core/user_paper.h"
#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/display_controls.h"
#include "driver/ui/panel/pages/draw_helpers.h"
#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/paper_controls.h"

#include "platform/mfc/control.h"
#include "platform/testing/test_support.h"

#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace orvia::panel {
namespace {

using test::Bytes;
using test::FakeModel;

// The ids tie the template below to the tests. kRow3 and kRow3b stand side by side and form one
// row, so a test can check that the controls of a row move together.
constexpr int kCombo = 100, kList = 101, kEdit = 102, kPassword = 103;
constexpr int kRow1 = 201, kRow2 = 202, kRow3 = 203, kRow3b = 204, kGrow = 205;
constexpr int kPanel = 206, kPanelBar = 207;

// kRow1 to kRow3 are equally high and evenly spaced (y 20, 35, 50), so closing the gap of a hidden
// row puts the next one exactly where the hidden one was. ES_PASSWORD on kPassword matters to the
// input checks, and the window text of kPanel to the coloured static.
const DialogTemplate kPage{WS_POPUP | WS_CAPTION,
                           0,
                           0,
                           0,
                           240,
                           160,
                           "Helpers",
                           nullptr,
                           8,
                           {{kCombo, WC_COMBOBOX, "", CBS_DROPDOWNLIST, 5, 5, 120, 80},
                            {kList, WC_LISTBOX, "", 0, 130, 5, 100, 40},
                            {kEdit, WC_EDIT, "", 0, 5, 100, 60, 12},
                            {kPassword, WC_EDIT, "", ES_PASSWORD, 70, 100, 60, 12},
                            {kRow1, WC_STATIC, "one", 0, 5, 20, 40, 8},
                            {kRow2, WC_STATIC, "two", 0, 5, 35, 40, 8},
                            {kRow3, WC_STATIC, "three", 0, 5, 50, 40, 8},
                            {kRow3b, WC_STATIC, "three b", 0, 50, 50, 40, 8},
                            {kGrow, WC_STATIC, "grow", 0, 5, 70, 40, 10},
                            {kPanel, WC_STATIC, "window text", 0, 130, 50, 96, 40},
                            {kPanelBar, WC_SCROLLBAR, "", SBS_VERT, 228, 50, 8, 40},
                            {23, WC_BUTTON, "Help", BS_PUSHBUTTON, 100, 140, 40, 14},
                            {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON, 145, 140, 40, 14},
                            {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON, 190, 140, 40, 14}}};

// The tests compare whole strings built from these texts, so a change here changes their
// expectations. 6312 is what follows a paper's name: width, length and unit, the unit coming from
// 4003 or 4004. Ids 9999 and 4242 are used by tests and must stay absent.
const StringResource kTexts[] = {{4003, "in."},
                                 {4004, "mm"},
                                 {6312, "   %s x %s %s"},
                                 {7998, "Same as Paper Size"},
                                 {8100, "Custom Paper"},
                                 {9001, "Letter"},
                                 {9009, "A4"},
                                 {9005, "Legal"},
                                 {9013, "B5"},
                                 {500, "Plain"},
                                 {501, "Thick"}};

// Builds a fresh dialog for each test, so a control moved, hidden or disabled by one test doesn't
// affect the next.
class Helpers : public ::testing::Test {
protected:
    void SetUp() override {
        // The texts are registered before any helper runs, since the helpers look them up by id.
        AfxRegisterStringTable(kTexts);
        ASSERT_TRUE(dialog.CreateIndirect(&kPage));
        // IsWindowVisible is true only when the parents are visible too, so the row tests need the
        // dialog itself shown.
        dialog.ShowWindow(SW_SHOW);
        combo.Attach(::GetDlgItem(dialog.GetSafeHwnd(), kCombo));
        list.Attach(::GetDlgItem(dialog.GetSafeHwnd(), kList));
    }
    void TearDown() override {
        // The wrappers let go of their handles before the dialog destroys the child windows;
        // otherwise they would still hold handles of windows that are gone.
        combo.Detach();
        list.Detach();
        dialog.DestroyWindow();
    }
    HWND item(int id) { return ::GetDlgItem(dialog.GetSafeHwnd(), id); }
    // The result is in screen coordinates. Rectangles from here compare directly with each other,
    // but need ScreenToClient before they can be used to place a child with SetWindowPos.
    RECT rectOf(int id) {
        RECT r{};
        GetWindowRect(item(id), &r);
        return r;
    }
    // Joins each line with its item data, as in "Letter=1", so one comparison checks texts, values
    // and order. The data is printed as a signed number, which makes a sign-extended 0xFFFF
    // visible as -1.
    std::vector<std::string> comboTexts() {
        std::vector<std::string> out;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString t;
            combo.GetLBText(i, t);
            out.push_back(std::string(t.GetString()) + "=" +
                          std::to_string(long(combo.GetItemData(i))));
        }
        return out;
    }

    CDialog dialog{&kPage};
    CComboBox combo;
    CListBox list;
};

// Paper records: id, name id, unit kind, 0.1 mm sizes, 1/600 inch sizes, duplex flags (56),
// layout flags (76).
Bytes paper(std::uint16_t id, std::uint16_t name, std::uint16_t unit, std::uint16_t w,
            std::uint16_t l, std::uint8_t duplex, std::uint8_t layout) {
    // Bytes not written below stay 0. The values are copied with memcpy, so the offsets need no
    // alignment.
    std::vector<std::uint8_t> r(160, 0);
    auto put = [&](std::size_t at, std::uint16_t v) { std::memcpy(&r[at], &v, 2); };
    put(0, id);
    put(2, name);
    put(4, unit);
    put(8, w);
    put(10, l);
    // 0.1 mm to 1/600 inch, rounded down: 2159 * 600 / 254 = 5100 for the width of Letter, 2100
    // gives 4960 for A4. The length of Legal, 3556, becomes 8400, beyond the limit of 7795 set in
    // PaperModel.
    put(12, std::uint16_t(w * 600 / 254));
    put(14, std::uint16_t(l * 600 / 254));
    r[56] = duplex;
    r[76] = layout;
    return Bytes().put(r.data(), r.size());
}

// Four papers that differ in their duplex and layout flags, plus two user papers, so that each
// layout rule removes a different set from the output-paper combo.
struct PaperModel {
    PaperModel() {
        model.set(20, 1, 4, paper(1, 9001, 1, 2159, 2794, 0x1, 0x3)); // booklet, rotates
        model.set(20, 9, 4, paper(9, 9009, 2, 2100, 2970, 0x2, 0x2)); // manual duplex only
        model.set(20, 5, 4, paper(5, 9005, 1, 2159, 3556, 0x3, 0x3));
        model.set(20, 13, 4, paper(13, 9013, 2, 1820, 2570, 0x0, 0x9)); // not for pages per sheet
        // Only A4 gets an info-3 record. LoadPaperSizeName therefore finds its plain name, while
        // Letter, which has just the info-4 record, falls back to "Custom Paper".
        model.set(20, 9, 3, Bytes().u16(9).u16(9009));
        // Printable up to 216 x 330 mm in 1/600 inch: Legal is over the limit.
        model.set(21, 0, 1, Bytes().u32(0).u16(2160).u16(3300).u16(5102).u16(7795).pad(120));
        // The unit codes differ from those of the paper records: here 1 is shown in mm and 0 in
        // inches, there 1 is inches and 2 is mm. The first user paper answers to id 456, the
        // second to 457.
        USERPAPERENTRY e{};
        std::strcpy(e.name, "Card");
        e.unit = 1;
        e.widthMm10 = 1000;
        e.lengthMm10 = 1480;
        users.Add(&e);
        std::strcpy(e.name, "Strip");
        // Strip is measured in 1/100 inch, so 350 x 1100 reads "3.50 x 11.00 in.". The mm sizes
        // left over from Card remain in the entry and must not show up in its name.
        e.unit = 0;
        e.widthIn100 = 350;
        e.lengthIn100 = 1100;
        users.Add(&e);
    }
    FakeModel model;
    CUserPaper users;
};

TEST_F(Helpers, ValueListsAndTablesFillCombos) {
    // Declared from the tail because each entry points to the next; the list reads a, b, c. The 1
    // in b marks it prohibited, and its text id 9999 has no text.
    KINSOKUVALUE c{0xFFFF, 501, 0, 0, nullptr}, b{7, 9999, 0, 1, &c}, a{3, 500, 0, 0, &b};
    ASSERT_TRUE(FillComboFromList(nullptr, &combo, &a));
    // The prohibited value is left out; the values are sign-extended.
    EXPECT_EQ(comboTexts(), (std::vector<std::string>{"Plain=3", "Thick=-1"}));
    EXPECT_TRUE(SelectComboByData(&combo, -1));
    // -1 is also CB_ERR, the answer for no selection, so this line alone can't tell the two apart;
    // the index checked next proves that "Thick" is selected.
    EXPECT_EQ(GetComboSelData(&combo), -1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    // 7 belongs to the prohibited entry, which never reached the combo.
    EXPECT_FALSE(SelectComboByData(&combo, 7));
    combo.SetCurSel(-1);
    EXPECT_EQ(GetComboSelData(&combo), CB_ERR);
    EXPECT_FALSE(FillComboFromList(nullptr, nullptr, &a));

    const COMBOTABLEENTRY table[] = {{9001, 0, 11, 0}, {9009, 0, 22, 0}};
    // The combo still holds the lines of the value list; the expected texts show that filling it
    // again replaces them.
    ASSERT_TRUE(FillComboFromTable(nullptr, &combo, table, 2));
    EXPECT_EQ(comboTexts(), (std::vector<std::string>{"Letter=11", "A4=22"}));

    list.AddString("x");
    list.SetItemData(0, 5);
    list.AddString("y");
    list.SetItemData(1, 6);
    EXPECT_EQ(GetListSelData(&list), LB_ERR);
    // The search goes by item data, not by index: 6 is the data of the second line.
    EXPECT_TRUE(SelectListByData(&list, 6));
    EXPECT_EQ(GetListSelData(&list), 6);
    EXPECT_FALSE(SelectListByData(&list, 8));
}

TEST_F(Helpers, PaperNamesWithTheirSizes) {
    PaperModel p;
    auto b = p.model.binding();
    // "built" is the name with its size, "loaded" the name alone. 458 is one past the last user
    // paper and 77 has no record: neither has a size to build, and both load as "Custom Paper".
    struct Case {
        int id;
        const char* built;
        const char* loaded;
    } cases[] = {
        {9, "A4   210.0 x 297.0 mm", "A4"},
        {1, "Letter   8.50 x 11.00 in.", "Custom Paper"}, // no info-3 record
        {456, "Card   100.0 x 148.0 mm", "Card"},
        {457, "Strip   3.50 x 11.00 in.", "Strip"},
        {458, "", "Custom Paper"},
        {77, "", "Custom Paper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string built, loaded;
        BuildPaperSizeName(built, nullptr, &b, &p.users, c.id);
        LoadPaperSizeName(loaded, nullptr, &b, c.id, &p.users);
        EXPECT_EQ(built, c.built);
        EXPECT_EQ(loaded, c.loaded);
    }
}

TEST_F(Helpers, OutputPaperComboFollowsTheLayout) {
    PaperModel p;
    auto b = p.model.binding();
    // Linked from the tail again: Letter, A4, Legal, B5, Card. The combo keeps this order after
    // its leading "Same as Paper Size", whose value is 0.
    KINSOKUVALUE card{456, 0, 0, 0, nullptr}, b5{13, 0, 0, 0, &card}, legal{5, 0, 0, 0, &b5},
        a4{9, 0, 0, 1, &legal}, letter{1, 0, 0, 0, &a4};
    // Nothing is set in this model, so a feature context built on it finds no duplex. The paper
    // records still come from the other model, which leaves duplex as the only difference in that
    // case.
    FakeModel noDuplexModel;
    auto nb = noDuplexModel.binding();
    test::FakePrinterData printerData;
    CInstalledOptions none(&printerData, &nb);
    struct Case {
        const char* what;
        int layout;
        int rotate;
        bool noDuplex; // a feature context whose model has no duplex
        std::vector<std::string> papers;
    } cases[] = {
        // A prohibited entry (A4) still counts; Legal is over the limit.
        {"no layout",
         0,
         0,
         false,
         {"Same as Paper Size=0", "Letter   8.50 x 11.00 in.=1", "A4   210.0 x 297.0 mm=9",
          "B5   182.0 x 257.0 mm=13", "Card   100.0 x 148.0 mm=456"}},
        {"pages per sheet",
         1,
         0,
         false,
         {"Same as Paper Size=0", "Letter   8.50 x 11.00 in.=1", "A4   210.0 x 297.0 mm=9",
          "Card   100.0 x 148.0 mm=456"}},
        {"booklet",
         2,
         0,
         false,
         {"Same as Paper Size=0", "Letter   8.50 x 11.00 in.=1", "A4   210.0 x 297.0 mm=9"}},
        {"booklet without duplex", 2, 0, true, {"Same as Paper Size=0"}},
        {"reverse orientation",
         0,
         1,
         false,
         {"Same as Paper Size=0", "Letter   8.50 x 11.00 in.=1", "B5   182.0 x 257.0 mm=13"}},
    };
    // Every case starts from the same list and drops entries by flags. Booklet needs a non-zero
    // duplex byte: Letter (0x1) and A4 (0x2) stay, B5 (0x0) and the user paper go. Reverse
    // orientation needs bit 0 of the layout byte: Letter (0x3) and B5 (0x9) stay, A4 (0x2) goes,
    // and so does the user paper.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DRVDEVMODEW dm{};
        // The document is on A4, which is within the size limit, so "Same as Paper Size" is
        // offered in each case.
        dm.dm.dmPaperSize = 9;
        dm.priv.wLayout = std::uint16_t(c.layout);
        dm.priv.wRotate180 = std::uint16_t(c.rotate);
        FeatureContext context{&nb, &none};
        ASSERT_TRUE(FillPaperSizeCombo(nullptr, &combo, &b, &dm, &letter, &p.users, true,
                                       c.noDuplex ? &context : nullptr));
        EXPECT_EQ(comboTexts(), c.papers);
    }
    // Over the limit, the paper has no "Same as Paper Size".
    DRVDEVMODEW dm{};
    // Legal as the document's paper, with no value list: neither source gives a line, and those of
    // the last case must be gone as well.
    dm.dm.dmPaperSize = 5;
    ASSERT_TRUE(FillPaperSizeCombo(nullptr, &combo, &b, &dm, nullptr, &p.users, true, nullptr));
    EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(Helpers, HiddenRowsCloseTheirGaps) {
    // Taken before anything moves; the checks below compare with these original places.
    const RECT one = rectOf(kRow1), two = rectOf(kRow2), three = rectOf(kRow3),
               threeB = rectOf(kRow3b);
    // Each row holds up to four control ids, padded with 0, followed by 1 for shown or 0 for
    // hidden.
    CONTROLROW rows[] = {{{kRow1, 0, 0, 0}, 1}, {{kRow2, 0, 0, 0}, 0}, {{kRow3, kRow3b, 0, 0}, 1}};
    ArrangeControlRows(dialog.GetSafeHwnd(), rows, 3, true);
    EXPECT_FALSE(IsWindowVisible(item(kRow2)));
    EXPECT_FALSE(IsWindowEnabled(item(kRow2)));
    EXPECT_EQ(rectOf(kRow1).top, one.top);
    EXPECT_EQ(rectOf(kRow3).top, two.top); // moved up into the gap
    EXPECT_EQ(rectOf(kRow3b).top, two.top);
    // The whole row moves up, but only vertically: the second control keeps its left edge.
    EXPECT_EQ(rectOf(kRow3b).left, threeB.left);
    EXPECT_EQ(rectOf(kRow3).bottom - rectOf(kRow3).top, three.bottom - three.top);

    // A hidden last row moves nothing; showing the middle row again keeps the others.
    CONTROLROW again[] = {{{kRow1, 0, 0, 0}, 1}, {{kRow2, 0, 0, 0}, 1}, {{kRow3, 0, 0, 0}, 0}};
    ArrangeControlRows(dialog.GetSafeHwnd(), again, 3, true);
    EXPECT_TRUE(IsWindowVisible(item(kRow2)));
    EXPECT_TRUE(IsWindowEnabled(item(kRow2)));
    EXPECT_FALSE(IsWindowVisible(item(kRow3)));
    // Row two kept its place while hidden, so it reappears there. Row three still has the same top
    // from the first call, and being hidden it doesn't move down again.
    EXPECT_EQ(rectOf(kRow2).top, two.top);
    EXPECT_EQ(rectOf(kRow3).top, two.top);
}

TEST_F(Helpers, ControlsGrowFromTheirAnchor) {
    const RECT r0 = rectOf(kGrow);
    // A GROWTH says how many pixels each edge moves outwards. Anchor 0 keeps the centre and gives
    // the odd pixel to the right or bottom: 5 splits into 2 and 3, 3 into 1 and 2. Anchors 1 to 4
    // hold the top left, top right, bottom left and bottom right corner, so all growth goes to the
    // opposite edges.
    const int w = r0.right - r0.left, h = r0.bottom - r0.top;
    struct Case {
        int anchor;
        int dw, dh;
        GROWTH growth;
    } cases[] = {
        {0, 5, 0, {2, 0, 3, 0}}, {1, 5, 4, {0, 0, 5, 4}}, {2, 5, 4, {5, 0, 0, 4}},
        {3, 5, 4, {0, 4, 5, 0}}, {4, 5, 4, {5, 4, 0, 0}}, {0, 0, 3, {0, 1, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor * 100 + c.dh);
        // Each case starts from the original size and place, because the one before has grown the
        // control. The place is converted first: SetWindowPos takes a child's position in client
        // coordinates of its parent, while r0 is in screen coordinates.
        SetWindowPos(item(kGrow), nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOMOVE);
        POINT at{r0.left, r0.top};
        ScreenToClient(dialog.GetSafeHwnd(), &at);
        SetWindowPos(item(kGrow), nullptr, at.x, at.y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        GROWTH g;
        ASSERT_EQ(
            GrowControlToSize(dialog.GetSafeHwnd(), item(kGrow), w + c.dw, h + c.dh, &g, c.anchor),
            1);
        // All four fields are compared, so an edge that stays must be reported as 0.
        EXPECT_EQ(
            (std::array<int, 4>{g.left, g.top, g.right, g.bottom}),
            (std::array<int, 4>{c.growth.left, c.growth.top, c.growth.right, c.growth.bottom}));
        // The reported growth must match what happened on screen: left and top decrease by it,
        // right and bottom increase.
        const RECT r = rectOf(kGrow);
        EXPECT_EQ((std::array<long, 4>{r.left, r.top, r.right, r.bottom}),
                  (std::array<long, 4>{r0.left - c.growth.left, r0.top - c.growth.top,
                                       r0.right + c.growth.right, r0.bottom + c.growth.bottom}));
    }
    GROWTH g{};
    // A size smaller than the present one is no growth, and the result is 0.
    EXPECT_EQ(GrowControlToSize(dialog.GetSafeHwnd(), item(kGrow), 1, 1, &g, 0), 0);

    // Moving edges by a growth: only the edges asked for.
    const RECT before = rectOf(kRow1);
    // With 2 only top and bottom move: the top goes up by 2 and the bottom down by 4, while the 1
    // and 3 for left and right are ignored.
    EXPECT_EQ(ShiftWindowRect(dialog.GetSafeHwnd(), item(kRow1), GROWTH{1, 2, 3, 4}, 2), 1);
    const RECT after = rectOf(kRow1);
    EXPECT_EQ((std::array<long, 4>{after.left, after.top, after.right, after.bottom}),
              (std::array<long, 4>{before.left, before.top - 2, before.right, before.bottom + 4}));
    // With 1 the vertical amounts don't count, and the horizontal ones are 0, so there is nothing
    // to move. The checks after MoveControlBy start from "after", taken before this call, and
    // would fail if it had moved an edge.
    EXPECT_EQ(ShiftWindowRect(dialog.GetSafeHwnd(), item(kRow1), GROWTH{0, 2, 0, 4}, 1), 0);
    MoveControlBy(dialog.GetSafeHwnd(), item(kRow1), 7, -3);
    EXPECT_EQ(rectOf(kRow1).left, after.left + 7);
    EXPECT_EQ(rectOf(kRow1).top, after.top - 3);
    EXPECT_EQ(rectOf(kRow1).right, after.right + 7);
}

TEST_F(Helpers, ReadOnlyPagesKeepOnlyTheirButtons) {
    // Which flag makes a page read-only depends on its kind: 0x20 for kind 1, 0x1 for kind 2. The
    // other two cases give each kind the flag of the other, which must disable nothing.
    struct Case {
        int kind;
        std::uint32_t flags;
        bool disabled;
    } cases[] = {{1, 0x20, true}, {1, 0x1, false}, {2, 0x1, true}, {2, 0x20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind * 100 + int(c.flags));
        // Enabled again for each case, since the one before may have disabled them.
        for (int id : {kCombo, kEdit, kRow1, 23, IDOK, IDCANCEL})
            EnableWindow(item(id), TRUE);
        DisableChildWindows(c.kind, c.flags, dialog.GetSafeHwnd());
        for (int id : {kCombo, kEdit, kRow1})
            EXPECT_EQ(!IsWindowEnabled(item(id)), c.disabled) << id;
        // Help, OK and Cancel stay usable in either state, so a read-only page can still be
        // closed.
        for (int id : {23, IDOK, IDCANCEL})
            EXPECT_TRUE(IsWindowEnabled(item(id))) << id;
    }
}

TEST_F(Helpers, FinishedInputsAgainstTheirRules) {
    // With kLimitMinimumLength the 4 is also the least length accepted: "123" is too short, "1234"
    // passes. "12a4" has the full length, so only its letter can be the reason for its result.
    LimitEditState digits;
    SetupLimitEdit(item(kEdit), kLimitFilter | kLimitDigits | kLimitMinimumLength, 4, nullptr, 0,
                   &digits);
    // No rule flags at all, so whatever is refused under this state is refused because of the
    // control.
    LimitEditState open;
    SetupLimitEdit(item(kPassword), 0, 8, nullptr, 0, &open);
    struct Case {
        int edit;
        const LimitEditState* rules;
        const char* text;
        int result;
    } cases[] = {
        {kEdit, &digits, "", kInputEmpty},
        {kEdit, &digits, "123", kInputTooShort},
        {kEdit, &digits, "1234", kInputValid},
        {kEdit, &digits, "12a4", kInputBadCharacter},
        {kPassword, &open, "pässwort", kInputValid},          // below 256 in UTF-16
        {kPassword, &open, "pass\u20ac", kInputBadCharacter}, // a password holds no euro sign
        {kEdit, &open, "pass\u20ac", kInputValid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is handed over directly rather than typed into the edit. The last two cases
        // share rules and text and differ only in the control: the euro sign, 0x20AC and so above
        // 255, fails in the password edit and passes in the plain one.
        EXPECT_EQ(ValidateInputText(item(c.edit), c.text, *c.rules), c.result);
    }
}

TEST_F(Helpers, ToolTipsShowTheLocalisedText) {
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                              dialog.GetSafeHwnd(), nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // Reads the tip from the Qt widget behind the control, which is where the shown text ends up.
    auto tipOf = [&](int id) { return mfc::widgetOf(item(id))->toolTip().toStdString(); };
    std::string out;
    // MAKEINTRESOURCE packs a string id into the pointer, so 9009 is looked up and gives "A4"; a
    // real pointer, as for IDCANCEL, is taken as the text itself.
    EXPECT_EQ(AddToolTip(nullptr, tip, item(IDOK), MAKEINTRESOURCE(9009), out), TRUE);
    EXPECT_EQ(out, "A4");
    EXPECT_EQ(tipOf(IDOK), "A4");
    EXPECT_EQ(AddToolTip(nullptr, tip, item(IDCANCEL), "Plain text", out), TRUE);
    EXPECT_EQ(tipOf(IDCANCEL), "Plain text");
    // An id without a text: nothing to show.
    EXPECT_EQ(AddToolTip(nullptr, tip, item(23), MAKEINTRESOURCE(4242), out), TRUE);
    // "out" still held an earlier text, so an empty result means the call cleared it. A missing
    // text doesn't count as a failure: the call above returns TRUE.
    EXPECT_EQ(out, "");
    EXPECT_EQ(tipOf(23), "");
    DestroyWindow(tip);
}

// The coloured static: its window text over the whole control while its text is empty; its
// text in the content rectangle moved up by the linked scroll bar; its tabs at the tab width.
TEST_F(Helpers, ColouredStaticFollowsItsScrollBarAndTabs) {
    // A local object on a control of the dialog: it goes out of scope before TearDown destroys the
    // window.
    CBKStatic panel;
    ASSERT_TRUE(panel.SubclassDlgItem(kPanel, &dialog));
    panel.Paint();
    RECT client{};
    ::GetClientRect(item(kPanel), &client);
    const RECT whole = panel.DrawingRect();
    EXPECT_TRUE(EqualRect(&whole, &client)) << "an empty text shows the window text";

    panel.text = "A\tB";
    // Content and scroll position are chosen so that the shift is easy to read: at position 30 the
    // rectangle runs from 0 - 30 = -30 to 120 - 30 = 90. Left stays 0 because only the vertical
    // bar is linked.
    panel.content = RECT{0, 0, 300, 120};
    panel.vertical = {kPanelBar, true};
    // The range is set before the position, because a scroll bar limits its position to its range.
    HWND bar = item(kPanelBar);
    ::SendMessage(bar, SBM_SETRANGE, 0, 80);
    ::SendMessage(bar, SBM_SETPOS, 30, TRUE);
    const RECT moved = panel.DrawingRect();
    EXPECT_EQ(moved.top, -30);
    EXPECT_EQ(moved.left, 0);
    EXPECT_EQ(moved.bottom, 90);
    // The text and the content rectangle are still set; switching off "follows" alone brings back
    // the client rectangle.
    panel.vertical.follows = false;
    const RECT still = panel.DrawingRect();
    EXPECT_TRUE(EqualRect(&still, &client)) << "without scrolling, the whole control";

    // The tab moves "B" to the tab width, a whole number of average characters.
    panel.background = RGB(255, 255, 255);
    // Black on white, so that the grey threshold of 128 below separates ink from background.
    panel.foreground = 0;
    panel.tabWidth = 60;
    panel.SetWindowText(""); // only the static's own text
    ::InvalidateRect(item(kPanel), nullptr, FALSE);
    ::UpdateWindow(item(kPanel));
    const QImage image = mfc::widgetOf(item(kPanel))->grab().toImage();
    int firstInk = -1, secondInk = -1;
    // Looks for the left edges of the two letters, column by column in the top 16 pixel rows. Ink
    // counts as a new letter only after more than 6 blank columns; starting at 99 lets the first
    // letter count even at x = 0. If "A" covers columns 1 to 8 and "B" starts at 60, firstInk
    // becomes 1 and secondInk 60.
    for (int x = 0, blank = 99; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < 16 && y < image.height(); ++y) {
            ink = ink || qGray(image.pixel(x, y)) < 128;
        }
        if (ink && blank > 6) {
            (firstInk < 0 ? firstInk : secondInk) = x;
            if (secondInk >= 0) {
                break;
            }
        }
        blank = ink ? 0 : blank + 1;
    }
    // -1 means not found, so these checks also fail when a letter is missing. The 10 pixels either
    // side of the tab width 60 allow for rounding to whole characters and for the blank edge of
    // the letter.
    EXPECT_GE(firstInk, 0);
    EXPECT_GE(secondInk, 50);
    EXPECT_LE(secondInk, 70);
}

TEST(Draw, PicturesCentredWithoutTheirTransparentColour) {
    constexpr COLORREF kMagenta = RGB(255, 0, 255), kWhite = RGB(255, 255, 255);
    // Indexed by row, then column. Neither row is symmetric, so a mirrored or swapped copy would
    // be noticed, and the almost black pixel shows that colours arrive exactly.
    const COLORREF picture[2][4] = {{kMagenta, RGB(255, 0, 0), RGB(0, 0, 255), kMagenta},
                                    {RGB(0, 128, 0), kMagenta, kMagenta, RGB(1, 2, 3)}};
    HDC source = CreateCompatibleDC(nullptr);
    // 32 bits per pixel, so that the colours set here can be read back unchanged.
    HBITMAP bitmap = CreateBitmap(4, 2, 1, 32, nullptr);
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i)
            SetPixel(source, i, j, picture[j][i]);
    // GDI lets a bitmap be selected into only one device context at a time, so it is released here
    // before DrawBitmapTransparent gets it.
    SelectObject(source, oldSource);
    DeleteDC(source);

    HDC target = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmap(20, 20, 1, 32, nullptr);
    HGDIOBJ oldTarget = SelectObject(target, canvas);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i)
            SetPixel(target, i, j, kWhite);
    DrawBitmapTransparent(target, 10, 10, bitmap, kMagenta);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(j * 10 + i);
            const COLORREF want = picture[j][i] == kMagenta ? kWhite : picture[j][i];
            EXPECT_EQ(GetPixel(target, 8 + i, 9 + j), want); // left 10 - 4/2, top 10 - 2/2
        }
    // The picture covers x 8 to 11; the pixels just outside on both sides must keep the white of
    // the canvas.
    EXPECT_EQ(GetPixel(target, 7, 9), kWhite);
    EXPECT_EQ(GetPixel(target, 12, 9), kWhite);
    // The canvas has to leave its device context before it is deleted: GDI doesn't delete a bitmap
    // that is still selected.
    SelectObject(target, oldTarget);
    DeleteDC(target);
    DeleteObject(canvas);
    DeleteObject(bitmap);
}

} // namespace
} // namespace orvia::panel
