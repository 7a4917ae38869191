// Property sheets: pages built on first view, switching by the tab, a page that refuses to be
// left, Apply and OK.
#include "mfc_test_support.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Drives CPropertySheet with pages that count their OnApply and OnSetActive calls and can refuse
// to lose activation. DDX ties each page's one edit field to its value, and a change in that field
// marks the page modified, which is what enables Apply. The modal tests check the open sheet
// inside a lambda given to mfctest::runModal, then read the result and counters once it returns;
// the modeless ones call Create and must destroy the sheet themselves. Pages are declared ahead of
// their sheet, so they outlive it.
enum { IDC_FIELD = 400 };

// Both templates use the same control id, so one page class with one DDX line serves either. The
// caption doubles as the tab's text.
const DialogTemplate kPageTemplate1 = {WS_CHILD | WS_CAPTION,
                                       0,
                                       0,
                                       0,
                                       160,
                                       80,
                                       "General",
                                       nullptr,
                                       0,
                                       {{IDC_FIELD, WC_EDIT, "", WS_BORDER, 10, 10, 100, 14}}};
const DialogTemplate kPageTemplate2 = {WS_CHILD | WS_CAPTION,
                                       0,
                                       0,
                                       0,
                                       180,
                                       90,
                                       "Advanced",
                                       nullptr,
                                       0,
                                       {{IDC_FIELD, WC_EDIT, "", WS_BORDER, 10, 10, 100, 14}}};

class CTestPage : public CPropertyPage {
public:
    explicit CTestPage(const DialogTemplate* t) : CPropertyPage(t) {}
    CString value;
    int applied{0};
    int activated{0};
    // While true, OnKillActive returns FALSE without reaching the base class, so the sheet has to
    // stay on this page.
    bool keep{false};

protected:
    // Runs in both directions: value goes into the field when the page is built, and the field
    // goes back into value when the page is left or applied.
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_FIELD, value); }
    BOOL OnSetActive() override {
        ++activated;
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override { return keep ? FALSE : CPropertyPage::OnKillActive(); }
    BOOL OnApply() override {
        ++applied;
        return CPropertyPage::OnApply();
    }
    // Text written by DDX arrives here as well as typed text, so a page can become modified
    // without any user input.
    afx_msg void OnFieldChange() { SetModified(TRUE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestPage, CPropertyPage)
ON_EN_CHANGE(IDC_FIELD, OnFieldChange)
END_MESSAGE_MAP()

class PropertySheetTest : public ::testing::Test {
protected:
    void SetUp() override { orvia::mfc::ensureMfc(); }
};

TEST_F(PropertySheetTest, SwitchesPagesAppliesAndCloses) {
    CTestPage general(&kPageTemplate1), advanced(&kPageTemplate2);
    general.value = "alpha";
    CPropertySheet sheet("Settings");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    // A failed ASSERT inside the lambda returns from the lambda only; the expectations after
    // runModal still run.
    INT_PTR result = mfctest::runModal(sheet, [&] {
        char title[64];
        ::GetWindowText(sheet.m_hWnd, title, sizeof title);
        EXPECT_STREQ(title, "Settings");
        // PSH_PROPTITLE adds the word to the given text: "Scanner" becomes "Scanner Properties".
        sheet.SetTitle("Scanner", PSH_PROPTITLE);
        ::GetWindowText(sheet.m_hWnd, title, sizeof title);
        EXPECT_STREQ(title, "Scanner Properties");
        EXPECT_EQ(sheet.GetPageCount(), 2);
        EXPECT_EQ(sheet.GetActivePage(), &general);
        EXPECT_NE(general.m_hWnd, nullptr);
        EXPECT_EQ(advanced.m_hWnd, nullptr); // built when first shown
        CString field;
        general.GetDlgItemText(IDC_FIELD, field);
        EXPECT_EQ(field, "alpha");

        auto* bar = sheet.GetTabControl()->GetWidget()->findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->tabText(1), "Advanced");
        bar->setCurrentIndex(1); // the user clicks the second tab
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_TRUE(advanced.IsWindowVisible());
        EXPECT_FALSE(general.IsWindowVisible());
        EXPECT_EQ(general.value, "alpha"); // OnKillActive saved it

        // A page that refuses to be left stays in front.
        advanced.keep = true;
        // The tab bar changes its own index before it signals, so a refusal must also put the tab
        // back; hence both the sheet's index and the tab control's selection are checked.
        bar->setCurrentIndex(0);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 1);
        // Must be cleared before the SetActivePage call below, which has to leave this page.
        advanced.keep = false;

        // DDX wrote "alpha" into the first page: EN_CHANGE, as on Windows, so it is modified.
        HWND apply = ::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW);
        EXPECT_TRUE(general.IsModified());
        EXPECT_FALSE(advanced.IsModified());
        QTest::keyClicks(mfctest::widget<QLineEdit>(advanced.m_hWnd, IDC_FIELD), "beta");
        EXPECT_TRUE(advanced.IsModified());
        EXPECT_TRUE(::IsWindowEnabled(apply));
        // Apply reaches both pages, not just the one in front, and leaves the sheet open with the
        // button disabled again.
        mfctest::click(sheet.m_hWnd, ID_APPLY_NOW);
        EXPECT_EQ(advanced.value, "beta");
        EXPECT_FALSE(general.IsModified());
        EXPECT_FALSE(advanced.IsModified());
        EXPECT_EQ(general.applied, 1);
        EXPECT_EQ(advanced.applied, 1);
        EXPECT_FALSE(::IsWindowEnabled(apply));
        EXPECT_TRUE(sheet.SetActivePage(&general));
        // Once on opening and once on this return; the refused switch did not count.
        EXPECT_EQ(general.activated, 2);
        mfctest::click(sheet.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // One from Apply and one from OK, which applies the pages again although neither is modified
    // any more.
    EXPECT_EQ(general.applied, 2);
    EXPECT_EQ(advanced.applied, 2);
    EXPECT_EQ(sheet.m_hWnd, nullptr);
}

// The tab text comes from m_psp's title only when its flag says so, also for a page added to a
// sheet that is already open.
TEST_F(PropertySheetTest, TabTextFromThePageRecordTitle) {
    // The late page shares the first template, whose caption is "General", so its expected tab
    // text can only come from its record.
    CTestPage titled(&kPageTemplate1), untitled(&kPageTemplate2), late(&kPageTemplate1);
    titled.m_psp.dwFlags |= PSP_USETITLE;
    titled.m_psp.pszTitle = "Scan settings";
    untitled.m_psp.pszTitle = "Not used without the flag";
    late.m_psp.dwFlags |= PSP_USETITLE;
    late.m_psp.pszTitle = "Added later";
    EXPECT_EQ(titled.m_psp.dwSize, sizeof(PROPSHEETPAGE));
    CPropertySheet sheet("Settings");
    sheet.AddPage(&titled);
    sheet.AddPage(&untitled);
    ASSERT_TRUE(sheet.Create());
    // The sheet's window already exists here, so the tab must be added to the live control, at
    // index 2.
    sheet.AddPage(&late);
    auto* bar = sheet.GetTabControl()->GetWidget()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    for (auto [index, expected] :
         {std::pair{0, "Scan settings"}, std::pair{1, "Advanced"}, std::pair{2, "Added later"}}) {
        EXPECT_EQ(bar->tabText(index), expected) << index;
        EXPECT_EQ(sheet.GetPage(index)->GetCaption(), expected) << index;
    }
    sheet.DestroyWindow();
}

// A program that moves the tab control (its language file's layout) has the pages follow it,
// the active one at once and the others when they are built.
TEST_F(PropertySheetTest, PagesFollowAMovedTabControl) {
    CTestPage general(&kPageTemplate1), advanced(&kPageTemplate2);
    CPropertySheet sheet("Settings");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    ASSERT_TRUE(sheet.Create());
    RECT moved{20, 20, 220, 120};
    sheet.GetTabControl()->MoveWindow(&moved);
    EXPECT_TRUE(sheet.SetActivePage(0));
    auto inside = [&](CPropertyPage& page) {
        RECT r{};
        ::GetWindowRect(page.m_hWnd, &r);
        // GetWindowRect gives screen coordinates; moved is in the sheet's client coordinates, so
        // convert before comparing.
        sheet.ScreenToClient(&r);
        EXPECT_GE(r.left, moved.left);
        EXPECT_GE(r.top, moved.top);
        EXPECT_LE(r.right, moved.right);
        EXPECT_LE(r.bottom, moved.bottom);
    };
    inside(general);
    // The second page is first built here, after the move, so this covers placement at build time.
    EXPECT_TRUE(sheet.SetActivePage(1));
    inside(advanced);
    sheet.DestroyWindow();
}

TEST_F(PropertySheetTest, CancelAppliesNothing) {
    CTestPage general(&kPageTemplate1);
    CPropertySheet sheet("Settings");
    sheet.AddPage(&general);
    INT_PTR result = mfctest::runModal(sheet, [&] { mfctest::click(sheet.m_hWnd, IDCANCEL); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(general.applied, 0);
}

} // namespace
