// The toolbars' layout a frame keeps in the program's profile: the next frame of the program
// gets its bars back where they were (an edge, or floating at the same place) and hidden where
// they were hidden; a profile that kept nothing leaves the bars as the program docked them.
#include "platform/mfc/app.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/toolbar.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr const char* kSection = "Settings\\ToolBarState";
constexpr UINT kOtherBar = 135;

// A frame with the standard toolbar and one more, both docked at the top, as a program opens it.
struct BarFrame {
    CFrameWnd* frame = new CFrameWnd;
    std::unique_ptr<CToolBar> standard = std::make_unique<CToolBar>();
    std::unique_ptr<CToolBar> other = std::make_unique<CToolBar>();

    bool open() {
        const UINT ids[] = {100, 101};
        const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP;
        if (!frame->Create(nullptr, "Bar state test") ||
            !standard->CreateEx(frame, TBSTYLE_FLAT, style) ||
            !other->CreateEx(frame, TBSTYLE_FLAT, style, kOtherBar) ||
            !standard->SetButtons(ids, 2) || !other->SetButtons(ids, 2)) {
            return false;
        }
        frame->EnableDocking(CBRS_ALIGN_ANY);
        for (CToolBar* bar : {standard.get(), other.get()}) {
            bar->EnableDocking(CBRS_ALIGN_ANY);
            frame->DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
        }
        frame->ShowWindow(SW_SHOW);
        return true;
    }
    void close() {
        other->DestroyWindow();
        standard->DestroyWindow();
        frame->DestroyWindow();
    }
};

RECT floatingRect(const CToolBar& bar) {
    RECT r{};
    ::GetWindowRect(::GetParent(bar.m_hWnd), &r);
    return r;
}

TEST(BarStateTest, TheNextFrameGetsTheBarsBackAsTheyWereLeft) {
    orvia::mfc::ensureMfc();
    CWinApp app("Bar state test");
    app.SetRegistryKey("Orvia");

    // Nothing kept yet: the bars stay as docked.
    BarFrame first;
    ASSERT_TRUE(first.open());
    first.frame->LoadBarState(kSection);
    EXPECT_EQ(first.standard->GetDockBarID(), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(first.other->GetDockBarID(), AFX_IDW_DOCKBAR_TOP);
    EXPECT_TRUE(first.standard->GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(first.other->GetStyle() & WS_VISIBLE);

    // The standard bar floated, the other docked at the left and hidden.
    first.frame->FloatControlBar(first.standard.get(), CPoint(300, 200));
    first.frame->DockControlBar(first.other.get(), AFX_IDW_DOCKBAR_LEFT);
    first.frame->ShowControlBar(first.other.get(), FALSE);
    const RECT floated = floatingRect(*first.standard);
    first.frame->SaveBarState(kSection);
    first.close();
    EXPECT_EQ(app.GetProfileInt(kSection, "Visible", -1), 1u);
    EXPECT_EQ(app.GetProfileInt(kSection, "Docking", -1), AFX_IDW_DOCKBAR_FLOAT);
    EXPECT_EQ(app.GetProfileInt(kSection, "Bar135Visible", -1), 0u);

    BarFrame next;
    ASSERT_TRUE(next.open());
    next.frame->LoadBarState(kSection);
    ASSERT_TRUE(next.standard->IsFloating());
    const RECT again = floatingRect(*next.standard);
    EXPECT_EQ(again.left, floated.left);
    EXPECT_EQ(again.top, floated.top);
    EXPECT_TRUE(::IsWindowVisible(::GetParent(next.standard->m_hWnd)));
    EXPECT_EQ(next.other->GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_FALSE(next.other->GetStyle() & WS_VISIBLE);

    // A floating bar kept hidden comes back with its window hidden too.
    next.frame->ShowControlBar(next.standard.get(), FALSE);
    next.frame->SaveBarState(kSection);
    next.close();
    BarFrame last;
    ASSERT_TRUE(last.open());
    last.frame->LoadBarState(kSection);
    ASSERT_TRUE(last.standard->IsFloating());
    EXPECT_FALSE(::IsWindowVisible(::GetParent(last.standard->m_hWnd)));
    last.close();
}

} // namespace
