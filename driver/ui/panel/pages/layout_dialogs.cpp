// The layout dialogs and Duplex Options.
#include "driver/ui/panel/pages/layout_dialogs.h"

#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/decimal_text.h"
#include "driver/ui/panel/pages/draw_helpers.h"
#include "driver/ui/panel/pages/layout_rules.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/text.h"
#include "platform/mfc/icons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orvia::panel {

namespace {

// Sends BM_SETCHECK to the button directly. Unlike a user's click, the message raises no
// BN_CLICKED, so the Refresh methods can set checks without running the click handlers again.
void check(CWnd* dialog, int id, bool on) {
    ::SendMessage(::GetDlgItem(dialog->m_hWnd, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED,
                  0);
}

void enableItem(CWnd* dialog, int id, bool on) {
    ::EnableWindow(::GetDlgItem(dialog->m_hWnd, id), on ? TRUE : FALSE);
}

void showItem(CWnd* dialog, int id, bool on) {
    ::ShowWindow(::GetDlgItem(dialog->m_hWnd, id), on ? SW_SHOW : SW_HIDE);
}

// Returns an empty string when the id has no string, because the buffer starts zeroed and the
// result of LoadString is not looked at. CScaleDlg::refresh tests for that empty string. Longer
// texts are cut to 255 characters.
std::string text(HINSTANCE resources, UINT id) {
    char buffer[256] = {};
    ::LoadString(resources, id, buffer, sizeof buffer);
    return buffer;
}

// Sets a caption only when it differs (ignoring case), as the order buttons do.
void setCaption(CWnd* dialog, int id, const std::string& caption) {
    char current[256] = {};
    HWND w = ::GetDlgItem(dialog->m_hWnd, id);
    ::GetWindowText(w, current, sizeof current);
    if (strcasecmp(current, caption.c_str()) != 0) {
        ::SetWindowText(w, caption.c_str());
    }
}

// The pointer comes from MFC's GetDlgItem and may belong to a temporary object, so callers use it
// within one statement and do not store it.
CComboBox* combo(CWnd* dialog, int id) {
    return static_cast<CComboBox*>(dialog->GetDlgItem(id));
}

} // namespace

// ---- the frame ----

BEGIN_MESSAGE_MAP(CLayoutDlg, CLocalDlg)
ON_CBN_SELCHANGE(673, OnOutputPaper)
ON_BN_CLICKED(23, OnHelpButton)
END_MESSAGE_MAP()

CLayoutDlg::CLayoutDlg(UINT templateId, int layout, UISESSION* session, CWnd* parent)
    : CLocalDlg(templateId, parent, session->resources), m_session(session), m_layout(layout),
      m_copy(session->working) {}

void CLayoutDlg::fillOutputList() {
    FillPaperSizeCombo(m_session->resources, &m_outputList, &m_session->binding, &m_copy,
                       m_session->valueLists[0], m_session->users.get(), SameAsPaperEntry(),
                       m_session->features.get());
}

// The cast makes the stored word signed before the lookup, so that 65535, for example, is searched
// for as -1.
void CLayoutDlg::selectOutputPaper() {
    SelectComboByData(&m_outputList, short(m_copy.priv.wOutputPaper));
}

// An icon that fails to load leaves the button with the picture it already has.
void CLayoutDlg::setButtonIcon(int id, UINT icon) {
    if (HICON picture = ::LoadIcon(m_session->resources, MAKEINTRESOURCE(icon))) {
        ::SendMessage(::GetDlgItem(m_hWnd, id), BM_SETIMAGE, IMAGE_ICON,
                      reinterpret_cast<LPARAM>(picture));
    }
}

// The caption doubles as the button's tooltip. m_toolTip must exist by then, which is why
// OnInitDialog creates it before it calls OpenLayout.
void CLayoutDlg::setButtonText(int id, const std::string& caption) {
    setCaption(this, id, caption);
    if (CWnd* button = GetDlgItem(id)) {
        m_toolTip.AddTool(button, caption.c_str());
    }
}

// Grows the buttons one by one and hands the growth of the final one back through last. Callers
// pass that to growGroup, so that the frame around the buttons grows with them.
bool CLayoutDlg::growButtons(std::initializer_list<int> ids, int width, int height, GROWTH& last) {
    bool grew = false;
    for (int id : ids) {
        GROWTH g;
        grew = GrowControlToSize(m_hWnd, ::GetDlgItem(m_hWnd, id), width, height, &g, 0) != 0;
        last = g;
    }
    return grew;
}

void CLayoutDlg::growGroup(int id, const GROWTH& growth) {
    ShiftWindowRect(m_hWnd, ::GetDlgItem(m_hWnd, id), growth, 2);
}

// Opens any of the layout dialogs in a fixed order: controls are attached, BeforeOpening adjusts
// m_copy, the layout and the rules are applied to it, the lists are filled, OpenLayout sets up the
// derived dialog's own controls, and Refresh shows the result. Edits go to m_copy, so the
// session's working devmode stays as it was until OnOK.
BOOL CLayoutDlg::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    m_toolTip.Create(this);
    m_toolTip.Activate(TRUE);
    m_outputList.SubclassDlgItem(673, this);
    m_preview.SubclassDlgItem(424, this);
    // Clearing WS_EX_CONTEXTHELP removes the question mark button from the title bar.
    if (FollowUp()) {
        const LONG_PTR ex = ::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE);
        ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_CONTEXTHELP));
    }
    // This hook comes before the layout word and ApplyKinsoku, so what a derived dialog changes in
    // m_copy here (the poster grid, or the output paper of layout 8) is already in place when the
    // rules run and the output list is filled.
    BeforeOpening();
    m_copy.priv.wLayout = WORD(m_layout);
    if (FollowUp() && m_session->tracker) {
        m_session->tracker->ChangePaperSize(&m_copy);
    }
    ApplyKinsoku(m_session, &m_copy, 0);
    std::string name;
    // The page size appears by name in a disabled field: these dialogs change the output paper,
    // and the page size is there for reference.
    LoadPaperSizeName(name, m_session->resources, &m_session->binding, m_copy.dm.dmPaperSize,
                      m_session->users.get());
    SetDlgItemText(675, name.c_str());
    enableItem(this, 675, false);
    fillOutputList();
    selectOutputPaper();
    // The preview gets the address of m_copy. Later changes pass it no data and just call Redraw,
    // so m_copy has to stay at this address while the dialog is open.
    m_preview.Attach(m_session, 2, &m_copy);
    // OpenLayout has to come before Refresh, which selects entries in the combo boxes filled there
    // and, in Pages per Sheet, places a button by the pitch measured there.
    OpenLayout();
    Refresh();
    return TRUE;
}

// Stores the chosen paper in m_copy and then calls OutputPaperChanged, which lets a derived dialog
// bring values that depend on the paper back into line, as the poster and zoom dialogs do.
void CLayoutDlg::OnOutputPaper() {
    ChooseOutputPaper(m_copy, int(GetComboSelData(&m_outputList)), m_session->users.get());
    OutputPaperChanged();
}

void CLayoutDlg::OnHelpButton() {
    ShowHelpTopic(nullptr, m_session->helpFile, 1, HelpIdOf(m_templateId));
}

// Commits by copying the whole of m_copy over the working devmode. The booklet and poster dialogs
// replace this method, because their typed length is kept outside m_copy.
void CLayoutDlg::OnOK() {
    m_session->working = m_copy;
    EndDialog(IDOK);
}

// ---- Pages per Sheet ----

BEGIN_MESSAGE_MAP(CPagesperSheetDlg, CLayoutDlg)
ON_CONTROL_RANGE(BN_CLICKED, 762, 767, OnCount)
ON_CONTROL_RANGE(BN_CLICKED, 769, 772, OnOrder)
ON_CBN_SELCHANGE(774, OnBorder)
ON_CBN_SELCHANGE(776, OnMixed)
END_MESSAGE_MAP()

CPagesperSheetDlg::CPagesperSheetDlg(UISESSION* s, CWnd* parent) : CLayoutDlg(750, 1, s, parent) {}

// Fills the border and mixed lists, dresses the count and order buttons, and repairs the button
// rows if they had to grow. The pictures and captions of the order buttons depend on the page
// count, so Refresh sets those.
void CPagesperSheetDlg::OpenLayout() {
    constexpr COMBOTABLEENTRY borders[] = {{4616, 0, 0, 0}, {4617, 0, 1, 0}};
    constexpr COMBOTABLEENTRY mixed[] = {{4571, 0, 0, 0}, {4572, 0, 1, 0}, {4570, 0, 2, 0}};
    FillComboFromTable(m_session->resources, combo(this, 774), borders, 2);
    FillComboFromTable(m_session->resources, combo(this, 776), mixed, 3);
    constexpr UINT counts[6] = {4602, 4603, 4604, 4605, 4606, 4607};
    const bool portrait = m_copy.dm.dmOrientation == DMORIENT_PORTRAIT;
    // The index matches the counts in OnCount: 2, 4, 6, 8, 9, 16. Pictures for 2, 6 and 8 pages
    // differ by orientation, while 4, 9 and 16 use one picture for both. Button 765 is index 3, so
    // in portrait it gets 2216.
    const UINT icons[6] = {portrait ? 2210u : 2211u, 2212, portrait ? 2213u : 2214u,
                           portrait ? 2216u : 2217u, 2215, 2218};
    for (int i = 0; i < 6; ++i) {
        setButtonIcon(762 + i, icons[i]);
        setButtonText(762 + i, text(m_session->resources, counts[i]));
    }
    GROWTH grown;
    if (growButtons({762, 763, 764, 765, 766, 767}, 36, 39, grown)) {
        growGroup(761, grown);
        // The second row stays 2 pixels below the first.
        RECT first{}, second{};
        ::GetWindowRect(::GetDlgItem(m_hWnd, 762), &first);
        ::GetWindowRect(::GetDlgItem(m_hWnd, 765), &second);
        // Growing 762 to 764 can push their lower edge into the row of 765 to 767. With a first
        // row ending at 140 and a second starting at 130, down is 140 + 2 - 130 = 12, and the
        // three lower buttons move by that amount.
        if (second.top < first.bottom + 2) {
            const int down = first.bottom + 2 - second.top;
            for (int id : {765, 766, 767}) {
                HWND w = ::GetDlgItem(m_hWnd, id);
                RECT r{};
                ::GetWindowRect(w, &r);
                // GetWindowRect gives screen coordinates, but MoveWindow places a child in its
                // parent's client coordinates. The distance down is a difference, so it holds in
                // both.
                ScreenToClient(&r);
                ::MoveWindow(w, r.left, r.top + down, r.right - r.left, r.bottom - r.top, TRUE);
            }
        }
    }
    if (growButtons({769, 770, 771, 772}, 36, 39, grown)) {
        growGroup(768, grown);
    }
    RECT a{}, b{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, 769), &a);
    ::GetWindowRect(::GetDlgItem(m_hWnd, 770), &b);
    // Measured after the growth, so the pitch includes the final button width. Refresh uses it to
    // move button 771.
    m_pitch = b.left - a.left;
}

// The id picks the count by its distance from 762, so 765 gives counts[3], which is 8 pages. The
// ids must stay consecutive for this to work.
void CPagesperSheetDlg::OnCount(UINT id) {
    constexpr int counts[6] = {2, 4, 6, 8, 9, 16};
    ChoosePagesPerSheet(m_copy, counts[id - 762]);
    Refresh();
}

void CPagesperSheetDlg::OnOrder(UINT id) {
    // The last two values are swapped on purpose: button 771 stands for order 3 and 772 for order
    // 2. The buttonOrder table in Refresh holds the same pairs, and both must change together, or
    // a click would check a different button.
    constexpr int orders[4] = {0, 1, 3, 2};
    ChoosePageOrder(m_copy, orders[id - 769]);
    Refresh();
}

void CPagesperSheetDlg::OnBorder() {
    m_copy.priv.wNupBorder = WORD(GetComboSelData(combo(this, 774)));
    Refresh();
}

void CPagesperSheetDlg::OnMixed() {
    m_copy.priv.wNupMode = WORD(GetComboSelData(combo(this, 776)));
    Refresh();
}

// Rebuilds what the dialog shows from m_copy alone. The handlers therefore just store a value and
// call this, without touching related controls themselves.
void CPagesperSheetDlg::Refresh() {
    const auto& p = m_copy.priv;
    selectOutputPaper();
    constexpr int counts[6] = {2, 4, 6, 8, 9, 16};
    for (int i = 0; i < 6; ++i) {
        check(this, 762 + i, p.wNupPages == counts[i]);
    }
    // Two pages on a sheet leave two orders to choose from, so 770 and 772 are hidden and 771
    // slides into the gap. With 769 at 20 and a pitch of 40, 771 sits at 60 for two pages and at
    // 100 otherwise.
    const bool many = p.wNupPages != 2;
    showItem(this, 770, many);
    showItem(this, 772, many);
    RECT first{};
    HWND firstButton = ::GetDlgItem(m_hWnd, 769);
    ::GetWindowRect(firstButton, &first);
    ScreenToClient(&first);
    HWND third = ::GetDlgItem(m_hWnd, 771);
    RECT r{};
    ::GetWindowRect(third, &r);
    ScreenToClient(&r);
    ::MoveWindow(third, first.left + (many ? 2 : 1) * m_pitch, r.top, r.right - r.left,
                 r.bottom - r.top, TRUE);
    constexpr int buttonOrder[4][2] = {{769, 0}, {770, 1}, {771, 3}, {772, 2}};
    // The order pictures by pages per sheet: 769, 770, 771, 772.
    constexpr struct {
        int pages;
        UINT icons[4];
    } orderIcons[] = {{4, {2278, 2280, 2277, 2279}},
                      {6, {2282, 2284, 2281, 2283}},
                      {8, {2286, 2288, 2285, 2287}},
                      {9, {2290, 2292, 2289, 2291}},
                      {16, {2294, 2296, 2293, 2295}}};
    const bool portrait = m_copy.dm.dmOrientation == DMORIENT_PORTRAIT;
    for (int i = 0; i < 4; ++i) {
        // Zero means that the button keeps its picture. That happens for the two hidden buttons in
        // the two-page case, and for a page count that has no row in orderIcons.
        UINT icon = 0;
        if (!many) {
            icon = i == 0 ? (portrait ? 2273 : 2275) : i == 2 ? (portrait ? 2274 : 2276) : 0;
        }
        // Takes the icon from the row whose page count matches and carries the earlier value past
        // the other rows. For 9 pages, button 771 is i = 2 and ends up with 2289.
        for (const auto& o : orderIcons) {
            icon = many && o.pages == p.wNupPages ? o.icons[i] : icon;
        }
        if (icon) {
            setButtonIcon(769 + i, icon);
        }
    }
    for (const auto& b : buttonOrder) {
        check(this, b[0], p.wNupOrder == b[1]);
        // The caption depends on orientation and page count as well as on the order. An id of 0
        // leaves the present caption and tooltip alone.
        const int id = GetPageOrderStringId(m_copy.dm.dmOrientation, p.wNupPages, b[1]);
        if (id) {
            setButtonText(b[0], text(m_session->resources, UINT(id)));
        }
    }
    SelectComboByData(combo(this, 774), p.wNupBorder);
    SelectComboByData(combo(this, 776), p.wNupMode);
    m_preview.Redraw();
}

// ---- Booklet ----

BEGIN_MESSAGE_MAP(CBookletDlg, CLayoutDlg)
ON_BN_CLICKED(662, OnLeft)
ON_BN_CLICKED(663, OnRight)
ON_CBN_SELCHANGE(665, OnUnit)
ON_CBN_SELCHANGE(671, OnMixed)
ON_EN_CHANGE(667, OnGutterChange)
ON_EN_KILLFOCUS(667, OnGutterKillFocus)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CBookletDlg::CBookletDlg(UISESSION* s, CWnd* parent) : CLayoutDlg(650, 2, s, parent) {}

// Sets up the binding buttons, the sheet and mixed lists, and the gutter field. The choices
// offered come from the model's data where there is some, with built-in values in their place
// otherwise.
void CBookletDlg::OpenLayout() {
    const SpecBinding* b = &m_session->binding;
    // Bit 1 of wUnits (value 2) selects millimetres. It must be set before MaximumLength and Setup
    // below, which depend on the unit.
    m_gutter.millimetres = (m_copy.priv.wUnits & 2) != 0;
    const auto flags = ModelItem(b, 29, 0, 1);
    // Button 663, which stores binding 2, is shown only if bit 0x10 is set in the first byte of
    // the model's flags. With no flags it stays hidden.
    showItem(this, 663, !flags.empty() && (flags[0] & 0x10));
    // Stays null if the session has no list, the list has no item 39, or the item has no values.
    // In each case the fixed table with the values 0, 1, 2, 4 and 8 is used.
    const KINSOKUVALUE* units = nullptr;
    if (m_session->list) {
        if (CKinsokuItem* unit = m_session->list->LookupItem(39)) {
            units = unit->GetValueList();
        }
    }
    if (units) {
        FillComboFromList(m_session->resources, combo(this, 665), units);
    } else {
        constexpr COMBOTABLEENTRY table[] = {
            {4555, 0, 0, 0}, {4556, 0, 1, 0}, {4557, 0, 2, 0}, {4558, 0, 4, 0}, {4559, 0, 8, 0}};
        FillComboFromTable(m_session->resources, combo(this, 665), table, 5);
    }
    constexpr COMBOTABLEENTRY mixed[] = {{4571, 0, 0, 0}, {4572, 0, 1, 0}, {4570, 0, 2, 0}};
    FillComboFromTable(m_session->resources, combo(this, 671), mixed, 3);
    const auto limits = ModelItem(b, 29, 0, 3);
    const int maximum =
        MaximumLength(m_gutter.millimetres, limits.empty() ? 0 : ItemWord(limits, 7),
                      limits.empty() ? 0 : ItemWord(limits, 5));
    // The gutter starts from the session's margin and from then on lives in m_gutter. OnOK takes
    // it from there.
    m_gutter.Setup(this, 667, 668, 669, maximum, short(m_session->working.priv.wLayoutResolution),
                   m_session->working.priv.wBookletMargin, m_session->resources);
    setButtonIcon(662, 2230);
    if (::IsWindowVisible(::GetDlgItem(m_hWnd, 663))) {
        setButtonIcon(663, 2231);
    }
    GROWTH grown;
    if (growButtons({662, 663}, 36, 44, grown)) {
        growGroup(661, grown);
    }
    setButtonText(662, text(m_session->resources, 4553));
    setButtonText(663, text(m_session->resources, 4554));
}

void CBookletDlg::OnLeft() {
    m_copy.priv.wBookletBinding = 1;
    Refresh();
}

void CBookletDlg::OnRight() {
    m_copy.priv.wBookletBinding = 2;
    Refresh();
}

void CBookletDlg::OnUnit() {
    m_copy.priv.wBookletSheets = WORD(GetComboSelData(combo(this, 665)));
    Refresh();
}

void CBookletDlg::OnMixed() {
    m_copy.priv.wBookletMode = WORD(GetComboSelData(combo(this, 671)));
    Refresh();
}

void CBookletDlg::OnGutterChange() {
    m_gutter.TextChanged();
}

// Clamping waits until the field loses the focus, so that a number still being typed is not
// corrected halfway through.
void CBookletDlg::OnGutterKillFocus() {
    m_gutter.Clamp();
    Refresh();
}

// Scrolled returns false when the message is not for the gutter's spin control. Default then
// passes it on to the normal handling.
void CBookletDlg::OnVScroll(UINT, UINT, CWnd* bar) {
    if (!m_gutter.Scrolled(bar)) {
        Default();
        return;
    }
    Refresh();
}

// Pressing Enter can close the dialog while the edit still has the focus, so the value is clamped
// here as well. The margin is written after the copy, because m_copy does not hold the typed value
// and assigning it later would overwrite the margin.
void CBookletDlg::OnOK() {
    m_gutter.Clamp();
    m_session->working = m_copy;
    m_session->working.priv.wBookletMargin = WORD(m_gutter.value.dots);
    EndDialog(IDOK);
}

void CBookletDlg::Refresh() {
    const auto& p = m_copy.priv;
    selectOutputPaper();
    check(this, 662, p.wBookletBinding == 1);
    check(this, 663, p.wBookletBinding == 2);
    SelectComboByData(combo(this, 665), p.wBookletSheets);
    if (m_gutter.edit.m_hWnd) {
        m_gutter.Show();
    }
    SelectComboByData(combo(this, 671), p.wBookletMode);
    m_preview.Redraw();
}

// ---- Poster ----

BEGIN_MESSAGE_MAP(CPosterDlg, CLayoutDlg)
ON_CONTROL_RANGE(BN_CLICKED, 812, 815, OnGrid)
ON_EN_CHANGE(817, OnOverlapChange)
ON_EN_KILLFOCUS(817, OnOverlapKillFocus)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CPosterDlg::CPosterDlg(UISESSION* s, CWnd* parent) : CLayoutDlg(800, 4, s, parent) {}

// Runs before the rules are applied and the buttons drawn, so that both work with a grid suited to
// the orientation.
void CPosterDlg::BeforeOpening() {
    FitPosterGridToOrientation(m_copy);
}

// Prepares the overlap field, then the four grid buttons. Only the picture and caption of 812
// depend on the orientation, since its grid is 1 x 2 in portrait and 2 x 1 in landscape.
void CPosterDlg::OpenLayout() {
    const SpecBinding* b = &m_session->binding;
    m_overlap.millimetres = (m_copy.priv.wUnits & 2) != 0;
    const auto limits = ModelItem(b, 67, 0, 3);
    const int maximum =
        MaximumLength(m_overlap.millimetres, limits.empty() ? 0 : ItemWord(limits, 5),
                      limits.empty() ? 0 : ItemWord(limits, 3));
    m_overlap.Setup(this, 817, 818, 819, maximum, short(m_session->working.priv.wLayoutResolution),
                    m_session->working.priv.wPosterOverlap, m_session->resources);
    const bool portrait = m_copy.dm.dmOrientation == DMORIENT_PORTRAIT;
    setButtonIcon(812, portrait ? 2261 : 2262);
    setButtonIcon(813, 2263);
    setButtonIcon(814, 2264);
    setButtonIcon(815, 2265);
    GROWTH grown;
    if (growButtons({812, 813, 814, 815}, 43, 45, grown)) {
        growGroup(811, grown);
        // The grown buttons close up to 5 pixels apart.
        RECT before{};
        ::GetWindowRect(::GetDlgItem(m_hWnd, 812), &before);
        ScreenToClient(&before);
        // Each button is placed from the final position of the one before it, so the order from
        // left to right matters. If 812 ends at 53, 813 starts at 58; with a width of 43 it ends
        // at 101, and 814 starts at 106.
        for (int id : {813, 814, 815}) {
            HWND w = ::GetDlgItem(m_hWnd, id);
            RECT r{};
            ::GetWindowRect(w, &r);
            ScreenToClient(&r);
            ::MoveWindow(w, before.right + 5, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            ::GetWindowRect(w, &before);
            ScreenToClient(&before);
        }
    }
    setButtonText(812, text(m_session->resources, portrait ? 4651 : 4652));
    setButtonText(813, text(m_session->resources, 4653));
    setButtonText(814, text(m_session->resources, 4654));
    setButtonText(815, text(m_session->resources, 4655));
}

// ChoosePosterGrid takes the control id itself, not an index, so renumbering the buttons affects
// that function too.
void CPosterDlg::OnGrid(UINT id) {
    ChoosePosterGrid(m_copy, int(id));
    Refresh();
}

// The rules are applied again because a new output paper can change what is allowed. Refresh then
// asks for the largest grid once more.
void CPosterDlg::OutputPaperChanged() {
    ApplyKinsoku(m_session, &m_copy, 0);
    Refresh();
}

void CPosterDlg::OnOverlapChange() {
    m_overlap.TextChanged();
}

void CPosterDlg::OnOverlapKillFocus() {
    m_overlap.Clamp();
    Refresh();
}

void CPosterDlg::OnVScroll(UINT, UINT, CWnd* bar) {
    if (!m_overlap.Scrolled(bar)) {
        Default();
        return;
    }
    Refresh();
}

// Clamps and commits in the same order as the booklet dialog: the overlap is kept in m_overlap, so
// it has to be written after the whole copy.
void CPosterDlg::OnOK() {
    m_overlap.Clamp();
    m_session->working = m_copy;
    m_session->working.priv.wPosterOverlap = WORD(m_overlap.value.dots);
    EndDialog(IDOK);
}

void CPosterDlg::Refresh() {
    const auto& p = m_copy.priv;
    const bool portrait = m_copy.dm.dmOrientation == DMORIENT_PORTRAIT;
    selectOutputPaper();
    // One button stands for both two-sheet grids and is checked only if the grid fits the current
    // orientation: 1 column by 2 rows in portrait, 2 by 1 in landscape.
    check(this, 812,
          (portrait && p.wPosterColumns == 1 && p.wPosterRows == 2) ||
              (!portrait && p.wPosterColumns == 2 && p.wPosterRows == 1));
    check(this, 813, p.wPosterColumns == 2 && p.wPosterRows == 2);
    check(this, 814, p.wPosterColumns == 3 && p.wPosterRows == 3);
    check(this, 815, p.wPosterColumns == 4 && p.wPosterRows == 4);
    std::uint16_t columns = 4, rows = 4;
    // GetMaxScale fills in the largest columns and rows. Without a list, or when it gives no
    // answer, known is false and the grid buttons keep their enabled state.
    const bool known = m_session->list && m_session->list->GetMaxScale(&m_copy, &columns, &rows);
    if (known) {
        const POSTERBUTTONS b = PosterButtons(true, columns, rows);
        enableItem(this, 812, b.first);
        enableItem(this, 813, b.twoByTwo);
        enableItem(this, 814, b.threeByThree);
        enableItem(this, 815, b.fourByFour);
    }
    if (m_overlap.edit.m_hWnd) {
        m_overlap.Show();
    }
    // Unlike the grid buttons, OK is set in both cases; with no known limit, PosterButtons decides
    // from known being false.
    enableItem(this, IDOK, PosterButtons(known, columns, rows).ok);
    m_preview.Redraw();
}

// ---- Zoom ----

BEGIN_MESSAGE_MAP(CScaleDlg, CLayoutDlg)
ON_CONTROL_RANGE(BN_CLICKED, 865, 873, OnAnchor)
ON_EN_CHANGE(862, OnZoomChange)
ON_EN_KILLFOCUS(862, OnZoomKillFocus)
END_MESSAGE_MAP()

CScaleDlg::CScaleDlg(UISESSION* s, CWnd* parent) : CLayoutDlg(850, 16, s, parent) {}

// Narrows the range reported for the current paper and print quality to 25 to 400 percent. A
// reported range of 10 to 200, for example, becomes 25 to 200.
void CScaleDlg::range(int& minimum, int& maximum) const {
    std::uint16_t low = 25, high = 400;
    GetZoomRange(&m_session->binding, m_session->users.get(), m_copy, m_copy.dm.dmPrintQuality,
                 &low, &high);
    minimum = std::max<int>(25, low);
    maximum = std::min<int>(400, high);
}

void CScaleDlg::OpenLayout() {
    m_zoom.SubclassDlgItem(862, this);
    m_spin.SubclassDlgItem(863, this);
    m_spin.SetBuddy(&m_zoom);
    // Three digits are enough for the highest zoom, 400.
    m_zoom.SetLimitText(3);
    for (int i = 0; i < 9; ++i) {
        setButtonIcon(865 + i, UINT(2240 + i));
    }
    GROWTH grown;
    if (growButtons({865, 866, 867, 868, 869, 870, 871, 872, 873}, 36, 39, grown)) {
        growGroup(864, grown);
        // Each row of the 3 x 3 grid stays 2 pixels below the one above.
        for (int row = 1; row < 3; ++row) {
            // Rows are handled from top to bottom, since each is measured against the row above
            // after that one has moved. With rows 39 high starting at 100, 130 and 160, the second
            // moves to 141 and ends at 180, and the third then moves down 22 to 182.
            RECT above{}, first{};
            ::GetWindowRect(::GetDlgItem(m_hWnd, 865 + 3 * (row - 1)), &above);
            ::GetWindowRect(::GetDlgItem(m_hWnd, 865 + 3 * row), &first);
            if (first.top >= above.bottom + 2)
                continue;
            const int down = above.bottom + 2 - first.top;
            for (int id = 865 + 3 * row; id < 868 + 3 * row; ++id) {
                HWND w = ::GetDlgItem(m_hWnd, id);
                RECT r{};
                ::GetWindowRect(w, &r);
                ScreenToClient(&r);
                ::MoveWindow(w, r.left, r.top + down, r.right - r.left, r.bottom - r.top, TRUE);
            }
        }
    }
    for (int i = 0; i < 9; ++i) {
        setButtonText(865 + i, text(m_session->resources, UINT(4452 + i)));
    }
    // Set last, so that change notices the edit sends while it is being set up are not taken for a
    // typed zoom.
    m_opened = true;
}

// The anchors run 0 to 8, row by row, in the order of the ids. Button 869 gives 4, the middle of
// the 3 x 3 grid.
void CScaleDlg::OnAnchor(UINT id) {
    m_copy.priv.wZoomAnchor = WORD(id - 865);
    refresh(false);
}

// Follows the typing: the number is limited to the range and stored in m_copy so that the preview
// keeps up, but the text is left as typed. Rewriting it at each keystroke would get in the way of
// someone typing 150, whose first digit alone is below the minimum.
void CScaleDlg::OnZoomChange() {
    if (!m_opened) {
        return;
    }
    char typed[16] = {};
    m_zoom.GetWindowText(typed, sizeof typed);
    int minimum = 25, maximum = 400;
    range(minimum, maximum);
    m_copy.priv.wZoom =
        WORD(ClampZoom(int(ParseInteger(base::utf8ToUtf16(typed))), minimum, maximum));
    refresh(true);
}

// Once the field is left, the text is brought into line with the stored zoom. It is rewritten only
// if the two differ, for instance when the typed number was outside the range.
void CScaleDlg::OnZoomKillFocus() {
    char typed[16] = {};
    m_zoom.GetWindowText(typed, sizeof typed);
    if (ParseInteger(base::utf8ToUtf16(typed)) != short(m_copy.priv.wZoom)) {
        refresh(false);
    }
}

void CScaleDlg::OutputPaperChanged() {
    int minimum = 25, maximum = 400;
    range(minimum, maximum);
    // The allowed range depends on the output paper, so the stored zoom is pulled into the new
    // one. A zoom of 300 becomes 200 if the range is now 25 to 200.
    m_copy.priv.wZoom = WORD(std::min(std::max<int>(short(m_copy.priv.wZoom), minimum), maximum));
    refresh(false);
}

// Shows the range, anchor, zoom and preview from m_copy. fromEdit is true when the change came
// from typing, and then the edit's text is not replaced.
void CScaleDlg::refresh(bool fromEdit) {
    int minimum = 25, maximum = 400;
    range(minimum, maximum);
    if (m_spin.m_hWnd) {
        m_spin.SetRange32(minimum, maximum);
    }
    std::string format = text(m_session->resources, 4451);
    if (format.empty()) {
        format = "(%d - %d %%)";
    }
    char rangeText[64] = {};
    // The format needs exactly two integer places, minimum first. The built-in one gives "(25 -
    // 400 %)". Longer results are cut to fit the 64-byte buffer.
    std::snprintf(rangeText, sizeof rangeText, format.c_str(), minimum, maximum);
    SetDlgItemText(874, rangeText);
    selectOutputPaper();
    for (int i = 0; i < 9; ++i) {
        check(this, 865 + i, m_copy.priv.wZoomAnchor == i);
    }
    if (!fromEdit && m_zoom.m_hWnd) {
        // The earlier value is put back rather than true, because this can also run before the
        // dialog counts as opened.
        const bool opened = m_opened;
        m_opened = false; // the edit's own change notice is not a typed zoom
        SetDlgItemInt(862, UINT(short(m_copy.priv.wZoom)), TRUE);
        m_opened = opened;
    }
    m_preview.Redraw();
}

// ---- Fit to Output Paper Size ----

BEGIN_MESSAGE_MAP(CBitmapPicture, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CBitmapPicture::~CBitmapPicture() {
    // The picture owns the bitmap loaded in Show and has to free it.
    if (m_bitmap) {
        DeleteObject(m_bitmap);
    }
}

// Loads and shows another bitmap, and does nothing if the id is the current one, so Refresh can
// call it freely. The resources member must be set first. The id is stored even if loading fails,
// so the same id is not tried again.
void CBitmapPicture::Show(UINT id) {
    if (id == m_id) {
        return;
    }
    if (m_bitmap) {
        DeleteObject(m_bitmap);
    }
    m_id = id;
    m_bitmap = ::LoadBitmap(resources, MAKEINTRESOURCE(id));
    PaintThroughWmPaint(m_hWnd);
    if (m_hWnd) {
        Invalidate(FALSE);
    }
}

void CBitmapPicture::OnPaint() {
    // Created before the early return, because CPaintDC validates the update region. Without it
    // Windows would go on sending WM_PAINT.
    CPaintDC paint(this);
    BITMAP info{};
    if (!m_bitmap || !GetObject(m_bitmap, sizeof info, &info)) {
        return;
    }
    HDC source = CreateCompatibleDC(paint.m_hDC);
    HGDIOBJ old = SelectObject(source, m_bitmap);
    BitBlt(paint.m_hDC, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    // The bitmap is taken out of the memory DC before that is deleted. GDI does not delete a
    // bitmap that is still selected into a DC, and Show and the destructor delete this one later.
    SelectObject(source, old);
    DeleteDC(source);
}

BEGIN_MESSAGE_MAP(CFitOutputPaperDlg, CLayoutDlg)
ON_BN_CLICKED(711, OnAspect)
END_MESSAGE_MAP()

CFitOutputPaperDlg::CFitOutputPaperDlg(UISESSION* s, CWnd* parent)
    : CLayoutDlg(700, 8, s, parent) {}

// The paper's own size is first taken as the output paper and then revised for the printer.
// OnInitDialog calls this before it fills and selects the output list.
void CFitOutputPaperDlg::BeforeOpening() {
    TakePaperAsOutputPaper(m_copy);
    ReviseOutputPaperSize(m_session->printer, &m_session->binding, m_session->users.get(), m_copy);
}

void CFitOutputPaperDlg::OpenLayout() {
    m_picture.SubclassDlgItem(712, this);
    m_picture.resources = m_session->resources;
    // An output paper the list does not offer becomes its first entry.
    if (m_outputList.GetCount() > 0 &&
        !SelectComboByData(&m_outputList, short(m_copy.priv.wOutputPaper))) {
        // Only m_copy is changed here; the Refresh that follows OpenLayout selects the entry in
        // the list. The count test above keeps an empty list from being read.
        m_copy.priv.wOutputPaper = WORD(m_outputList.GetItemData(0));
    }
}

void CFitOutputPaperDlg::OnAspect() {
    const bool checked = ::SendMessage(::GetDlgItem(m_hWnd, 711), BM_GETCHECK, 0, 0) == BST_CHECKED;
    // A checked box is stored as 0 and an unchecked one as 1. Refresh treats any value other than
    // 1 as checked.
    m_copy.priv.wFitOption = checked ? 0 : 1;
    Refresh();
}

void CFitOutputPaperDlg::Refresh() {
    selectOutputPaper();
    const bool keep = m_copy.priv.wFitOption != 1;
    check(this, 711, keep);
    m_picture.Show(keep ? 2621 : 2620);
    m_preview.Redraw();
}

// Runs the dialog for one layout value, the same number its constructor passes to CLayoutDlg: 1,
// 2, 4, 8 or 16. Any other value opens nothing and returns IDCANCEL, as if the user had cancelled.
INT_PTR RunLayoutDialog(int layout, UISESSION* session, CWnd* parent) {
    switch (layout) {
    case 1:
        return CPagesperSheetDlg(session, parent).DoModal();
    case 2:
        return CBookletDlg(session, parent).DoModal();
    case 4:
        return CPosterDlg(session, parent).DoModal();
    case 8:
        return CFitOutputPaperDlg(session, parent).DoModal();
    case 16:
        return CScaleDlg(session, parent).DoModal();
    default:
        return IDCANCEL;
    }
}

// ---- Duplex Options ----

BEGIN_MESSAGE_MAP(CDupOpt, CLocalDlg)
ON_CBN_SELCHANGE(1112, OnType)
ON_BN_CLICKED(516, OnNotice)
ON_BN_CLICKED(23, OnHelpButton)
END_MESSAGE_MAP()

CDupOpt::CDupOpt(UISESSION* session, CWnd* parent)
    : CLocalDlg(1100, parent, session->resources), m_session(session) {}

// Shows the duplex type and the notice box as far as the model offers them. The choices are kept
// in m_type and m_notice, and the handlers below change those two members, not the session.
BOOL CDupOpt::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    const auto& p = m_session->working.priv;
    m_type = p.wDuplexType;
    const KINSOKUVALUE* types = nullptr;
    if (m_session->list) {
        if (CKinsokuItem* t = m_session->list->LookupItem(21)) {
            types = t->GetValueList();
        }
    }
    FillComboFromList(m_session->resources, combo(this, 1112), types);
    SelectComboByData(combo(this, 1112), short(m_type));
    const auto flags = ModelItem(&m_session->binding, 25, 0, 1);
    // Needs at least four bytes of flags and uses the low two; fewer count as no options. A first
    // byte of 0x14 offers both the notice (0x10) and the type list (0x4), while 0x10 offers the
    // notice alone.
    const std::uint32_t bits = flags.size() >= 4 ? std::uint32_t(flags[0] | (flags[1] << 8)) : 0;
    const bool noticeOffered = bits & 0x10, typeOffered = bits & 0xC;
    showItem(this, 516, noticeOffered);
    m_notice = p.wDuplexNotice ? 1 : 0;
    check(this, 516, m_notice != 0);
    // The box is disabled when the rules prohibit value 1 of item 40. Without a list it stays
    // enabled.
    enableItem(this, 516, !(m_session->list && m_session->list->IsValueProhibited(40, 1)));
    showItem(this, 1111, typeOffered);
    showItem(this, 1112, typeOffered);
    // In a read-only session each child control except OK, Cancel and button 23 (help) is
    // disabled. This comes after the enabling above, which could otherwise turn the notice box on
    // again.
    if (IsReadOnlySession(*m_session)) {
        for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            const int id = ::GetDlgCtrlID(c);
            if (id != IDOK && id != IDCANCEL && id != 23) {
                ::EnableWindow(c, FALSE);
            }
        }
    }
    // With the type row hidden, the notice box moves up to where the label 1111 stands, keeping
    // its own size, so that no gap is left. A hidden control still reports its position.
    if (!typeOffered && noticeOffered) {
        RECT label{}, box{};
        ::GetWindowRect(::GetDlgItem(m_hWnd, 1111), &label);
        ::GetWindowRect(::GetDlgItem(m_hWnd, 516), &box);
        ScreenToClient(&label);
        ScreenToClient(&box);
        ::MoveWindow(::GetDlgItem(m_hWnd, 516), label.left, label.top, box.right - box.left,
                     box.bottom - box.top, TRUE);
    }
    return TRUE;
}

void CDupOpt::OnType() {
    m_type = std::uint16_t(GetComboSelData(combo(this, 1112)));
}

void CDupOpt::OnNotice() {
    m_notice = ::SendMessage(::GetDlgItem(m_hWnd, 516), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void CDupOpt::OnHelpButton() {
    ShowHelpTopic(nullptr, m_session->helpFile, 1, HelpIdOf(1100));
}

} // namespace orvia::panel
