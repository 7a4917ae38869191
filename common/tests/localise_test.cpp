// Dialogs localised from a language INI, offscreen: caption, control texts, positions and font
// come from the INI; what it lacks or gets wrong stays as the template made it.
#include "common/DialogTexts.h"
#include "common/ResIni.h"
#include "common/ResIniForSDK.h"

#include "platform/base/module.h"
#include "platform/mfc/control.h"
#include "platform/testing/test_support.h"

#include <QFont>
#include <QWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// IDC_ABSENT has an entry in the INI below but no control in the template, which lets
// ControlResults ask for an id the dialog does not have.
enum { IDC_NAME = 1001, IDC_GO = 1002, IDC_KEEP = 1003, IDC_TABS = 1004, IDC_ABSENT = 1999 };

// Positions and sizes are in dialog units, so the tests convert expected rectangles through
// mapped() before comparing them with pixels. The texts differ from the INI's, which makes it
// visible which source won. The tab control starts without tabs; PlainWindowClassOnHandles inserts
// its own.
const DialogTemplate kTemplate = {
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    30,
    20,
    200,
    100,
    "Template caption",
    "MS Shell Dlg",
    8,
    {
        {IDC_NAME, WC_STATIC, "Template name", SS_LEFT, 7, 7, 80, 10},
        {IDC_GO, WC_BUTTON, "Template go", BS_PUSHBUTTON, 7, 30, 50, 14},
        {IDC_KEEP, WC_BUTTON, "Kept", BS_PUSHBUTTON, 7, 50, 50, 14},
        {IDC_TABS, WC_TABCONTROL, "", 0, 100, 7, 90, 40},
    }};

// An entry is text followed by x, y, cx and cy. The numbers are taken from the end, so "Localised,
// name,10,12,100,12" keeps the comma in its text. IDC_GO has the four numbers alone and so gives a
// position but no text. IDC_KEEP has an empty cx, which makes the whole entry count as wrong, its
// text included.
const char* const kIni = "[IDD_TEST]\n"
                         "ID_FONT=DejaVu Sans,-15,0,0,0,700,1,0,0,0,0,0,0,0\n"
                         "ID_TITLE=Localised caption,0,0,240,120\n"
                         "IDC_NAME=Localised, name,10,12,100,12\n"
                         "IDC_GO=120,90,60,16\n"
                         "IDC_KEEP=Broken,1,2,,4\n"
                         "IDC_ABSENT=Nobody,1,1,1,1\n"
                         "[IDD_TAB1]\nID_TITLE=First page,0,0,10,10\n"
                         "[IDD_TAB2]\nID_TITLE=0,0,10,10\n";

std::string writeIni(const char* content) {
    // The stream below is a temporary, so the file is flushed and closed at the end of that
    // statement, before a caller can open the returned path.
    auto path = orvia::testing::makeTempDirectory("localise") / "program.ini";
    std::ofstream(path) << content;
    return path.string();
}

std::string windowText(HWND hwnd) {
    // Zeroed first, so a window without text reads as an empty string; a text longer than 255
    // bytes would be cut.
    char text[256] = {};
    ::GetWindowText(hwnd, text, sizeof text);
    return text;
}

// A control's rectangle in its dialog's client coordinates.
RECT clientRect(CDialog& dialog, int id) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, id), &r);
    // GetWindowRect answers in screen coordinates. Converting them makes the result independent of
    // where the dialog stands and comparable with mapped().
    dialog.ScreenToClient(&r);
    return r;
}

// Takes a position and a size in dialog units and returns edges in pixels: 10, 12, 100, 12 first
// becomes the rectangle 10, 12, 110, 24, which the dialog then scales. Asking the dialog avoids
// fixed pixel values, as the size of a dialog unit depends on the font.
RECT mapped(CDialog& dialog, int x, int y, int cx, int cy) {
    RECT r{x, y, x + cx, y + cy};
    dialog.MapDialogRect(&r);
    return r;
}

// Compares edge by edge with non-fatal checks, so one failure still reports the other edges.
void expectRect(const RECT& actual, const RECT& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

class LocaliseTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a dialog without a window.
    void SetUp() override { ASSERT_TRUE(dialog.CreateIndirect(&kTemplate)); }
    void TearDown() override { dialog.DestroyWindow(); }

    // What a program does in OnInitDialog: font, then title, then the controls.
    int localise(CResIni& r, CFont& font) {
        // The result doubles as the flag for the calls below: 1 when a font was made, 0 when there
        // was none, in which case they leave the font alone.
        int flag = r.GetDlgFont({0, "IDD_TEST", "ID_FONT"}, &font);
        // Without a title entry the controls are not tried at all, which is how a missing INI ends
        // in 0.
        if (!r.SetDlgMain({0, "IDD_TEST", "ID_TITLE"}, &font, flag, &dialog)) {
            return 0;
        }
        for (auto [id, key] : {std::pair{IDC_NAME, "IDC_NAME"}, std::pair{IDC_GO, "IDC_GO"},
                               std::pair{IDC_KEEP, "IDC_KEEP"}}) {
            // The result is dropped on purpose, because IDC_KEEP's entry is malformed and gives 0.
            // The 1 returned below therefore speaks for the title, not for each control.
            r.SetDlgCtrl({UINT(id), "IDD_TEST", key}, &font, flag, &dialog);
        }
        return 1;
    }

    CDialog dialog;
};

TEST_F(LocaliseTest, CaptionTextsPositionsAndFontFromTheIni) {
    CResIni r;
    ASSERT_EQ(r.InitIniFile(writeIni(kIni).c_str()), 0);
    RECT before{};
    dialog.GetWindowRect(&before);
    // Recorded before localising, since the broken entry must leave the control exactly here.
    RECT keepBefore = clientRect(dialog, IDC_KEEP);
    CFont font;
    ASSERT_EQ(localise(r, font), 1);

    EXPECT_EQ(windowText(dialog.m_hWnd), "Localised caption");
    EXPECT_EQ(windowText(::GetDlgItem(dialog.m_hWnd, IDC_NAME)), "Localised, name");
    EXPECT_EQ(windowText(::GetDlgItem(dialog.m_hWnd, IDC_GO)), "Template go"); // no text given
    EXPECT_EQ(windowText(::GetDlgItem(dialog.m_hWnd, IDC_KEEP)), "Kept");      // malformed

    expectRect(clientRect(dialog, IDC_NAME), mapped(dialog, 10, 12, 100, 12));
    expectRect(clientRect(dialog, IDC_GO), mapped(dialog, 120, 90, 60, 16));
    expectRect(clientRect(dialog, IDC_KEEP), keepBefore);

    // The dialog keeps its place; its size is the INI's rectangle plus frame and caption.
    RECT after{};
    dialog.GetWindowRect(&after);
    // Mapped from the origin, so right and bottom are the client width and height in pixels.
    RECT size = mapped(dialog, 0, 0, 240, 120);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, size.right + 2 * GetSystemMetrics(SM_CXEDGE));
    EXPECT_EQ(after.bottom - after.top,
              size.bottom + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYEDGE));

    // The INI's font, on the dialog and on the controls it placed.
    LOGFONT lf{};
    ASSERT_EQ(font.GetLogFont(&lf), int(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    // The fields after the face name follow the order of LOGFONT: -15 is the height, 700 the
    // weight and the 1 after it italic. A negative height measures the characters rather than the
    // cell.
    EXPECT_EQ(lf.lfHeight, -15);
    EXPECT_EQ(lf.lfWeight, 700);
    // IDC_KEEP is left out because its entry was rejected and it was not placed.
    for (int id : {IDC_NAME, IDC_GO}) {
        HWND control = ::GetDlgItem(dialog.m_hWnd, id);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0)), font.m_hObject);
        // WM_GETFONT proves just that the handle was stored. The widget behind the control shows
        // whether the font reached what is drawn.
        QWidget* widget = orvia::mfc::widgetOf(control);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->font().family(), "DejaVu Sans");
        EXPECT_TRUE(widget->font().bold());
        EXPECT_TRUE(widget->font().italic());
    }
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(dialog.m_hWnd, WM_GETFONT, 0, 0)),
              font.m_hObject);
}

TEST_F(LocaliseTest, MissingIniLeavesTheTemplate) {
    CResIni r;
    // A failed load returns -1, yet the object can still be used: the lookups below find nothing
    // and report 0.
    EXPECT_EQ(r.InitIniFile("/no/such/program.ini"), -1);
    RECT nameBefore = clientRect(dialog, IDC_NAME);
    CFont font;
    EXPECT_EQ(localise(r, font), 0);
    // No font object is made when the description is missing, so the CFont stays empty.
    EXPECT_EQ(font.m_hObject, nullptr);
    EXPECT_EQ(windowText(dialog.m_hWnd), "Template caption");
    EXPECT_EQ(windowText(::GetDlgItem(dialog.m_hWnd, IDC_NAME)), "Template name");
    expectRect(clientRect(dialog, IDC_NAME), nameBefore);
    // The controls alone, as a program would not do: still nothing changes.
    EXPECT_EQ(r.SetDlgCtrl({IDC_NAME, "IDD_TEST", "IDC_NAME"}, &font, 0, &dialog), 0);
}

// The shared helper: the font made first, then title and controls in it; without a font
// description the title and texts still come and the template's font stays.
TEST_F(LocaliseTest, DialogTextsHelperAppliesFontTitleAndControls) {
    const orvia::common::DialogControlKey controls[] = {{IDC_NAME, "IDC_NAME"}, {IDC_GO, "IDC_GO"}};
    HWND name = ::GetDlgItem(dialog.m_hWnd, IDC_NAME);
    {
        CResIni r;
        ASSERT_EQ(r.InitIniFile(writeIni(kIni).c_str()), 0);
        CFont font;
        // The returned pointer is the caller's own font when one was made. It is null otherwise,
        // even if title and texts were applied.
        EXPECT_EQ(orvia::common::ApplyDialogTexts(r, "IDD_TEST", controls, font, &dialog), &font);
        EXPECT_EQ(windowText(dialog.m_hWnd), "Localised caption");
        EXPECT_EQ(windowText(name), "Localised, name");
        expectRect(clientRect(dialog, IDC_GO), mapped(dialog, 120, 90, 60, 16));
        for (HWND w : {dialog.m_hWnd, name, ::GetDlgItem(dialog.m_hWnd, IDC_GO)})
            EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(w, WM_GETFONT, 0, 0)), font.m_hObject);
        // The font dies at the closing brace, so the dialog goes first and its windows do not
        // outlive the handle they were given.
        dialog.DestroyWindow();
    }
    ASSERT_TRUE(dialog.CreateIndirect(&kTemplate));
    // The old handle belonged to the destroyed dialog and has to be fetched again.
    name = ::GetDlgItem(dialog.m_hWnd, IDC_NAME);
    const HFONT templateFont = reinterpret_cast<HFONT>(SendMessage(name, WM_GETFONT, 0, 0));
    CResIni r;
    // This ID_FONT stops after the height. Such a short description makes no font, while the other
    // entries are complete and still apply.
    ASSERT_EQ(r.InitIniFile(writeIni("[IDD_TEST]\nID_FONT=DejaVu Sans,-15\n"
                                     "ID_TITLE=Plain caption,0,0,240,120\n"
                                     "IDC_NAME=Plain name,10,12,100,12\n")
                                .c_str()),
              0);
    CFont font;
    EXPECT_EQ(orvia::common::ApplyDialogTexts(r, "IDD_TEST", controls, font, &dialog), nullptr);
    EXPECT_EQ(windowText(dialog.m_hWnd), "Plain caption");
    EXPECT_EQ(windowText(name), "Plain name");
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(name, WM_GETFONT, 0, 0)), templateFont);
    EXPECT_EQ(orvia::common::LoadDialogFont(r, {0, "IDD_TEST", "ID_MISSING"}, font), nullptr);
}

TEST_F(LocaliseTest, ControlResults) {
    CResIni r;
    ASSERT_EQ(r.InitIniFile(writeIni(kIni).c_str()), 0);
    // The result tells whether the entry could be read, not whether a control changed. That is why
    // the absent control gives 1, while a malformed or missing entry gives 0.
    struct Case {
        UINT id;
        const char* key;
        int result;
    } cases[] = {
        {IDC_ABSENT, "IDC_ABSENT", 1}, // the dialog has no such control
        {IDC_KEEP, "IDC_KEEP", 0},     // empty cx
        {IDC_NAME, "IDC_MISSING", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(r.SetDlgCtrl({c.id, "IDD_TEST", c.key}, nullptr, 0, &dialog), c.result);
    }
    // The cast selects the CDialog overload, as SetDlgCtrl also accepts a window handle; likewise
    // for SetDlgMain below.
    EXPECT_EQ(r.SetDlgCtrl({IDC_NAME, "IDD_TEST", "IDC_NAME"}, nullptr, 0,
                           static_cast<CDialog*>(nullptr)),
              0);
    EXPECT_EQ(r.SetDlgMain({0, "IDD_TEST", "ID_TITLE"}, nullptr, 0, static_cast<HWND>(nullptr)), 0);
    // A flag of 2 gives the dialog the font but not the controls.
    CFont font;
    ASSERT_EQ(r.GetDlgFont({0, "IDD_TEST", "ID_FONT"}, &font), 1);
    HWND name = ::GetDlgItem(dialog.m_hWnd, IDC_NAME);
    HFONT templateFont = reinterpret_cast<HFONT>(SendMessage(name, WM_GETFONT, 0, 0));
    // The result is still 1, because text and position were set. Only the font handle, compared
    // with the one read before the call, shows that the font was held back.
    EXPECT_EQ(r.SetDlgCtrl({IDC_NAME, "IDD_TEST", "IDC_NAME"}, &font, 2, dialog.m_hWnd), 1);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(name, WM_GETFONT, 0, 0)), templateFont);
}

TEST_F(LocaliseTest, PlainWindowClassOnHandles) {
    CResIniForSDK r;
    ASSERT_EQ(r.InitIniFile(writeIni(kIni).c_str(), GetModuleHandle(nullptr)), 0);
    // A plain HFONT has no owner to release it, unlike the CFont of the other tests, so this test
    // deletes it at the end.
    HFONT font = nullptr;
    EXPECT_EQ(r.GetDlgFont({0, "IDD_TEST", "ID_MISSING"}, &font), 0);
    EXPECT_EQ(font, nullptr);
    ASSERT_EQ(r.GetDlgFont({0, "IDD_TEST", "ID_FONT"}, &font), 1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(r.SetDlgMain({0, "IDD_TEST", "ID_TITLE"}, &font, 1, dialog.m_hWnd), 1);
    EXPECT_EQ(r.SetDlgCtrl({IDC_NAME, "IDD_TEST", "IDC_NAME"}, &font, 1, dialog.m_hWnd), 1);
    EXPECT_EQ(windowText(dialog.m_hWnd), "Localised caption");
    EXPECT_EQ(windowText(::GetDlgItem(dialog.m_hWnd, IDC_NAME)), "Localised, name");
    EXPECT_EQ(reinterpret_cast<HFONT>(
                  SendMessage(::GetDlgItem(dialog.m_hWnd, IDC_NAME), WM_GETFONT, 0, 0)),
              font);

    HWND tabs = ::GetDlgItem(dialog.m_hWnd, IDC_TABS);
    // TCITEM takes a pointer to writable text, hence arrays instead of literals.
    char first[] = "One", second[] = "Two";
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = first;
    SendMessage(tabs, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    item.pszText = second;
    SendMessage(tabs, TCM_INSERTITEM, 1, reinterpret_cast<LPARAM>(&item));
    // Takes the section and the tab's index, and puts the text of that section's ID_TITLE on the
    // tab. A null tab window or a missing section gives 0, as checked below.
    EXPECT_EQ(r.SetPropSheetMain("IDD_TAB1", tabs, 0), 1);
    EXPECT_EQ(r.SetPropSheetMain("IDD_TAB2", tabs, 1), 1); // numbers only: caption stays
    EXPECT_EQ(r.SetPropSheetMain("IDD_TAB1", nullptr, 0), 0);
    EXPECT_EQ(r.SetPropSheetMain("IDD_NONE", tabs, 0), 0);
    char text[64];
    for (auto [index, expected] : {std::pair{0, "First page"}, std::pair{1, "Two"}}) {
        TCITEM got{};
        got.mask = TCIF_TEXT;
        got.pszText = text;
        // The control needs the room in the buffer to copy the text back; with char text, bytes
        // and characters are the same count.
        got.cchTextMax = sizeof text;
        SendMessage(tabs, TCM_GETITEM, WPARAM(index), reinterpret_cast<LPARAM>(&got));
        EXPECT_STREQ(text, expected);
    }
    ::DeleteObject(font);
}

TEST(PropertySheetLayoutTest, TabAreaFromTheIni) {
    CResIni r;
    ASSERT_EQ(r.InitIniFile(writeIni("[IDD_PROPSHEET]\nID_TABCTRL=,4,4,180,90\n"
                                     "[IDD_PAGE]\nID_TITLE=Page caption,0,0,170,80\n")
                                .c_str()),
              0);
    static const DialogTemplate page = {
        WS_CHILD | WS_CAPTION,
        0,
        0,
        0,
        170,
        80,
        "Page",
        "MS Shell Dlg",
        8,
        {{IDC_NAME, WC_STATIC, "On the page", SS_LEFT, 5, 5, 80, 10}}};
    CPropertyPage first(&page);
    char caption[518] = {};
    // A missing key leaves the page's template caption in place, which the next check relies on.
    EXPECT_EQ(r.SetPropPageCaption({0, "IDD_PAGE", "ID_NONE"}, &first, caption), 0);
    EXPECT_EQ(first.GetCaption(), "Page");
    EXPECT_EQ(r.SetPropPageCaption({0, "IDD_PAGE", "ID_TITLE"}, nullptr, caption), 0);
    // Success sets the caption on the page and also copies it to the caller's buffer. It comes
    // before the sheet is created, so the tab is made with the INI's text.
    EXPECT_EQ(r.SetPropPageCaption({0, "IDD_PAGE", "ID_TITLE"}, &first, caption), 1);
    EXPECT_STREQ(caption, "Page caption");
    CPropertySheet sheet("Sheet");
    sheet.AddPage(&first);
    ASSERT_TRUE(sheet.Create());
    char tabText[64] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = tabText;
    item.cchTextMax = sizeof tabText;
    SendMessage(sheet.GetTabControl()->m_hWnd, TCM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(tabText, "Page caption");

    // A null tab control and a missing key are each refused before the real call, so the rectangle
    // checked below comes from that call alone.
    EXPECT_EQ(r.SetPropPageSize({0, "IDD_PROPSHEET", "ID_TABCTRL"}, nullptr, &sheet), 0);
    EXPECT_EQ(r.SetPropPageSize({0, "IDD_PROPSHEET", "ID_NONE"}, sheet.GetTabControl(), &sheet), 0);
    ASSERT_EQ(r.SetPropPageSize({0, "IDD_PROPSHEET", "ID_TABCTRL"}, sheet.GetTabControl(), &sheet),
              1);
    RECT tab{};
    ::GetWindowRect(sheet.GetTabControl()->m_hWnd, &tab);
    sheet.ScreenToClient(&tab);
    // The entry ",4,4,180,90" has an empty text, then position and size: right is 4 + 180 = 184
    // and bottom is 4 + 90 = 94, still in dialog units.
    RECT expected{4, 4, 184, 94};
    sheet.MapDialogRect(&expected);
    expectRect(tab, expected);
    EXPECT_EQ(sheet.GetActivePage(), &first);
    sheet.DestroyWindow();
}

} // namespace
