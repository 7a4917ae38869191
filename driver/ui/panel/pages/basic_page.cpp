// The Basic page.
#include "driver/ui/panel/pages/basic_page.h"

#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/kinsoku_build.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/cover_page.h"
#include "driver/ui/panel/pages/custom_paper.h"
#include "driver/ui/panel/pages/decimal_text.h"
#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/layout_dialogs.h"
#include "driver/ui/panel/pages/layout_rules.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/text.h"
#include "platform/mfc/accel.h"
#include "platform/mfc/icons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orvia::panel {

namespace {

// A flag above the 16-bit duplex value in the duplex combo's item data. It marks the entry that
// prints with a margin: duplex 2 gives 0x10002, which OnDuplexChange splits again.
constexpr DWORD kDuplexMarginEntry = 0x10000;

// Does nothing for a control without a window, so callers need not check whether the control was
// attached.
void show(CWnd& w, bool visible) {
    if (w.m_hWnd) {
        w.ShowWindow(visible ? SW_SHOW : SW_HIDE);
    }
}

void enable(CWnd& w, bool on) {
    if (w.m_hWnd) {
        w.EnableWindow(on ? TRUE : FALSE);
    }
}

// Without a localizer the result is empty. OnInitDialog relies on that to leave a button's own
// caption in place.
std::string localized(const CLocalize* l, UINT id) {
    std::string text;
    if (l) {
        l->LoadString(id, text);
    }
    return text;
}

} // namespace

// Button 133 has its own handler because it needs no dialog, and the other five layouts share one
// by range. Edit 127 reports twice: each change stores the margin, and losing the focus brings it
// into range.
BEGIN_MESSAGE_MAP(CPaperSet, CProfilePropPage)
ON_CBN_SELCHANGE(122, OnSourceChange)
ON_CBN_SELCHANGE(118, OnOutputPaperChange)
ON_CBN_SELCHANGE(112, OnPaperSizeChange)
ON_CBN_SELCHANGE(120, OnMediaChange)
ON_CBN_SELCHANGE(125, OnDuplexChange)
ON_CBN_SELCHANGE(115, OnOrientationChange)
ON_BN_CLICKED(113, OnCustomPaper)
ON_BN_CLICKED(123, OnCoverPage)
ON_BN_CLICKED(133, OnLayoutNone)
ON_CONTROL_RANGE(BN_CLICKED, 134, 138, OnLayoutButton)
ON_BN_CLICKED(130, OnDuplexOptions)
ON_BN_CLICKED(142, OnRestoreDefaults)
ON_EN_KILLFOCUS(127, OnMarginKillFocus)
ON_EN_CHANGE(127, OnMarginChange)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CPaperSet::CPaperSet(UISESSION* session) : CProfilePropPage(100, session) {}

void CPaperSet::DoDataExchange(CDataExchange* dx) {
    CProfilePropPage::DoDataExchange(dx);
    DDX_Control(dx, 112, m_paper);
    DDX_Control(dx, 113, m_customPaper);
    DDX_Control(dx, 115, m_orientation);
    DDX_Control(dx, 118, m_output);
    DDX_Control(dx, 120, m_media);
    DDX_Control(dx, 122, m_source);
    DDX_Control(dx, 123, m_cover);
    DDX_Control(dx, 124, m_duplexLabel);
    DDX_Control(dx, 125, m_duplex);
    DDX_Control(dx, 130, m_duplexOptions);
    DDX_Control(dx, 132, m_layoutName);
    for (int i = 0; i < 6; ++i) {
        DDX_Control(dx, kLayoutButtons[i][0], m_layout[i]);
    }
    DDX_Control(dx, 139, m_arrow);
    DDX_Control(dx, 142, m_restore);
}

// Without a session or a constraint list nothing counts as prohibited, so controls are then
// limited only by what the model offers.
bool CPaperSet::prohibited(std::uint16_t feature, std::uint32_t value) const {
    return m_session && m_session->list && m_session->list->IsValueProhibited(feature, value);
}

std::uint16_t CPaperSet::duplexWord(int subItem, int info) const {
    return ItemWord(ModelItem(&m_session->binding, 25, subItem, info), 2);
}

// Undoes the packing of the combo value: 0x10002 becomes duplex 2 with margin flag 1. The context
// is the session's working devmode, so the icon is chosen from the settings as they are when it is
// asked for.
std::uint32_t CPaperSet::duplexIcon(long value, void* context) {
    const auto* dm = static_cast<const DRVDEVMODEW*>(context);
    return std::uint32_t(GetLayoutIconId(dm, int(value & 0xFFFF), int((value >> 16) & 0xFFFF)));
}

// Reads the model's answers and capability bits that do not change while the page lives, then
// fills and arranges the controls. The current selections are left to UpdateControls, which
// OnSetActive calls.
BOOL CPaperSet::OnInitDialog() {
    CProfilePropPage::OnInitDialog();
    UISESSION& s = *m_session;
    const SpecBinding* b = &s.binding;
    auto& p = s.working.priv;
    m_millimetres = (p.wUnits & 2) != 0;
    const auto duplexFlags = ModelItem(b, 25, 0, 1);
    const std::uint32_t duplexBits = ItemDword(duplexFlags);
    // With this bit the margin is chosen through extra entries in the duplex combo, and the
    // separate margin controls stay hidden.
    m_marginByEntries = duplexBits & 0x100;
    // The default margin: the model's largest, at 600 dpi.
    const auto margins = ModelItem(b, 25, 0, 4);
    const double whole = MaximumLength(m_millimetres, margins.empty() ? 0 : ItemWord(margins, 3),
                                       margins.empty() ? 0 : ItemWord(margins, 1));
    // The length is kept as dots because OnDuplexChange stores it directly in wDuplexMargin when a
    // margin entry is picked.
    CMMInch defaultMargin;
    defaultMargin.resolution = 600;
    if (m_millimetres) {
        defaultMargin.SetMillimeters(whole, true);
    } else {
        defaultMargin.SetInches(whole, true);
    }
    m_defaultMargin = std::uint16_t(defaultMargin.dots);
    m_duplexAvailable = (duplexBits & 0x3) || (duplexBits & 0xC);
    m_reverseOffered = p.dwCaps1 & 0x2;
    RECT preview{}, restore{};
    m_preview.GetWindowRect(&preview);
    m_restore.GetWindowRect(&restore);
    ScreenToClient(&preview);
    ScreenToClient(&restore);
    // The restore button is moved only when it would overlap the preview. With the preview ending
    // at 300 and the button starting at 290, it goes to 303 and keeps its size.
    if (restore.top < preview.bottom) {
        m_restore.MoveWindow(restore.left, preview.bottom + 3, restore.right - restore.left,
                             restore.bottom - restore.top);
    }
    m_fitOffered = p.dwCaps2 & 0x1;
    m_zoomOffered = p.dwCaps2 & 0x2;
    m_nupOffered = p.dwCaps2 & 0x8;
    m_posterOffered = p.dwCaps2 & 0x10;
    m_noticeOffered = p.dwCaps3 & 0x10;
    m_typeOffered = p.dwCaps1 & 0x200;
    m_coverSupported = !ModelItem(b, 57, 0, 2).empty();
    m_customSupported = ItemDword(ModelItem(b, 21, 0, 1)) != 0;
    const auto media = ModelItem(b, 22, 0, 8);
    // The media list is hidden only when the model answers and sets bit 0; no answer leaves it
    // visible.
    m_mediaShown = media.empty() || !(media[0] & 1);

    m_duplex.SetResources(s.resources, m_localize.get());
    FillPaperSizeList();
    FillComboFromList(s.resources, &m_media, s.valueLists[1], &s.binding, 22);
    FillComboFromList(s.resources, &m_source, s.valueLists[2], &s.binding, 24);
    show(m_cover, m_coverSupported);
    enable(m_cover, m_coverSupported);
    // The combo is given the address of the working devmode, so later changes must be assigned
    // into that object, as OnCoverPage does, and not put in a new one.
    m_duplex.SetIconCallback(duplexIcon, &s.working);

    m_margin.millimetres = m_millimetres;
    m_margin.Setup(this, 127, 128, 129, whole, short(p.wLayoutResolution), p.wDuplexMargin,
                   s.resources);

    show(m_customPaper, m_customSupported);
    enable(m_customPaper, m_customSupported);
    show(m_media, m_mediaShown);
    if (CWnd* label = GetDlgItem(119)) {
        label->ShowWindow(m_mediaShown ? SW_SHOW : SW_HIDE);
    }
    const bool marginControls = m_duplexAvailable && !m_marginByEntries;
    for (int id : {126, 127, 128, 129}) {
        if (CWnd* w = GetDlgItem(id)) {
            w->ShowWindow(marginControls ? SW_SHOW : SW_HIDE);
        }
    }
    if (!m_duplexAvailable) {
        show(m_duplex, false);
        show(m_duplexLabel, false);
    }
    // One row of layout buttons; Booklet only with duplex printing.
    CONTROLROW rows[6] = {{{133}, 1}, {{134}, 1}, {{135}, m_duplexAvailable ? 1u : 0u},
                          {{136}, 1}, {{137}, 1}, {{138}, 1}};
    ArrangeControlRows(m_hWnd, rows, 6, false);
    // Text ids in the order of m_layout: None, Pages per Sheet, Booklet, Fit, Zoom, Poster. The
    // picture ids 2200 to 2205 follow the same order, so the three must be changed together.
    constexpr UINT texts[6] = {4400, 4600, 4550, 4500, 4450, 4650};
    for (int i = 0; i < 6; ++i) {
        // The layout's picture above its text; without the picture the text alone.
        if (HICON icon = ::LoadIcon(s.resources, MAKEINTRESOURCE(2200 + i))) {
            m_layout[i].SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
        }
        const std::string text = localized(m_localize.get(), texts[i]);
        if (!text.empty()) {
            m_layout[i].SetWindowText(text.c_str());
            m_toolTip.AddTool(&m_layout[i], text.c_str());
        }
    }
    m_arrow.SetResources(s.resources);
    return TRUE;
}

// Runs each time the page comes to the front, when another page may have changed the settings, so
// the options that depend on them are read again here.
BOOL CPaperSet::OnSetActive() {
    UISESSION& s = *m_session;
    m_bookletOffered =
        (s.working.priv.dwCaps2 & 0x4) && s.features && IsBookletAvailable(*s.features);
    show(m_duplexOptions, (s.working.priv.dwCaps1 & 0x200) || (s.working.priv.dwCaps3 & 0x10));
    // While this is set OnMarginChange returns at once, so text put into the margin edit by the
    // refresh is not taken for the user's typing.
    m_refreshing = true;
    UpdateControls(0, false);
    m_refreshing = false;
    FitPageHeight();
    return UpdateStatusButton();
}

// Makes room for the restore button below the preview. The measuring and enlarging happen on the
// first call only; later calls just give the page its recorded height back if it has become
// shorter.
void CPaperSet::FitPageHeight() {
    HWND sheet = ::GetParent(m_hWnd);
    if (m_sized) {
        RECT page{};
        ::GetWindowRect(m_hWnd, &page);
        if (page.bottom - page.top < m_pageHeight) {
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, page.right - page.left, m_pageHeight,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return;
    }
    // Set before the early return, so a page without a parent is not measured again either.
    m_sized = true;
    if (!sheet) {
        return;
    }
    // A parent that is not one of our property sheets gives no tab control, and without it nothing
    // but the restore button is moved.
    auto* host = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
    HWND tab = host ? host->GetTabControl()->m_hWnd : nullptr;
    // A sheet that carries windows of someone else's beside its own buttons is not resized.
    bool foreign = false;
    for (HWND child = ::GetWindow(sheet, GW_CHILD); child && tab;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        const bool ours = id == 0 || id == IDOK || id == IDCANCEL || id == IDHELP ||
                          id == ID_APPLY_NOW || child == tab ||
                          dynamic_cast<CPropertyPage*>(CWnd::FromHandlePermanent(child));
        foreign = foreign || !ours;
    }
    RECT preview{}, restore{}, client{};
    m_preview.GetWindowRect(&preview);
    m_restore.GetWindowRect(&restore);
    ScreenToClient(&preview);
    GetClientRect(&client);
    const int restoreHeight = restore.bottom - restore.top;
    // The room needed below the preview is the button's height plus 12. With the preview ending at
    // 400, a button of 24 and a client area ending at 420, the growth is 16; zero or less means
    // that everything fits.
    const int growth = preview.bottom + restoreHeight + 12 - client.bottom;
    bool resized = false;
    if (growth > 0 && tab && !foreign) {
        auto taller = [growth](HWND w, HWND parent) {
            RECT r{};
            ::GetWindowRect(w, &r);
            // SetWindowPos takes a child's position in its parent's client coordinates, while
            // GetWindowRect gives screen ones, so a child's rectangle is converted first. The
            // sheet itself is passed without a parent and keeps its position.
            if (parent) {
                POINT origin{r.left, r.top};
                ::ScreenToClient(parent, &origin);
                r = RECT{origin.x, origin.y, origin.x + (r.right - r.left),
                         origin.y + (r.bottom - r.top)};
            }
            ::SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top + growth,
                           SWP_NOZORDER | SWP_NOACTIVATE | (parent ? 0 : SWP_NOMOVE));
        };
        // From the outside in: the sheet and the tab have to grow by the same amount as the page
        // they surround.
        taller(sheet, nullptr);
        taller(tab, sheet);
        taller(m_hWnd, sheet);
        RECT page{};
        ::GetWindowRect(m_hWnd, &page);
        m_pageHeight = page.bottom - page.top;
        // The sheet's own buttons sit below the tab, so they move down by the same growth. A
        // button the sheet does not have is skipped.
        for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) {
            if (HWND button = ::GetDlgItem(sheet, id)) {
                RECT r{};
                ::GetWindowRect(button, &r);
                POINT origin{r.left, r.top};
                ::ScreenToClient(sheet, &origin);
                ::SetWindowPos(button, nullptr, origin.x, origin.y + growth, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        resized = true;
    }
    if (growth > 0) {
        RECT r{};
        m_restore.GetWindowRect(&r);
        ScreenToClient(&r);
        // This happens even when the sheet could not be enlarged, so the button never covers the
        // preview. It starts 3 below the preview, which leaves 9 of the 12 spare units under it.
        m_restore.MoveWindow(r.left, preview.bottom + 3, r.right - r.left, restoreHeight);
    }
    if (resized) {
        RECT window{};
        ::GetWindowRect(sheet, &window);
        const RECT desktop{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        RECT bar{};
        HWND taskbar = ::FindWindow("Shell_traywnd", nullptr);
        const bool hasBar = taskbar && ::GetWindowRect(taskbar, &bar);
        const RECT before = window;
        // The taller sheet may now reach below the usable screen. It is moved only when the
        // adjusted rectangle has another top, and its size stays as it is.
        if (KeepAboveTaskbar(window, desktop, hasBar ? &bar : nullptr) &&
            window.top != before.top) {
            ::SetWindowPos(sheet, nullptr, window.left, window.top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

// Lists the papers that the constraints currently allow. A paper for which no name can be built is
// left out.
void CPaperSet::FillPaperSizeList() {
    UISESSION& s = *m_session;
    m_paper.ResetContent();
    const std::u16string separator = UserDecimalSeparator();
    for (const KINSOKUVALUE* v = s.valueLists[0]; v; v = v->next) {
        if (v->prohibited) {
            continue;
        }
        std::string text;
        BuildPaperSizeName(text, s.resources, &s.binding, s.users.get(), v->value);
        if (text.empty()) {
            continue;
        }
        text = base::utf16ToUtf8(LocalizeDecimalPoint(base::utf8ToUtf16(text), separator));
        const int index = m_paper.AddString(text.c_str());
        // The paper id travels as item data because the row number says nothing about the paper
        // once prohibited ones are skipped. SelectComboByData and the change handlers work with
        // this id.
        m_paper.SetItemData(index, v->value);
    }
}

// Brings every control in line with the working devmode and the current constraints, so
// ApplyKinsoku has to run first after a change. `changed` is the id of the control the user just
// used; only 125, the duplex combo, is treated differently. `forceMarginText` rewrites the margin
// even while the user is in that field.
void CPaperSet::UpdateControls(int changed, bool forceMarginText) {
    UISESSION& s = *m_session;
    DRVDEVMODEW& dm = s.working;
    auto& p = dm.priv;
    m_preview.Redraw();
    // The list is rebuilt only if other settings can change what it allows; otherwise the one
    // filled in OnInitDialog still holds and only the selection is set.
    if (s.list && s.list->IsDependentOfAny(1)) {
        FillPaperSizeList();
    }
    SelectComboByData(&m_paper, dm.dm.dmPaperSize);
    FillPaperSizeCombo(s.resources, &m_output, &s.binding, &dm, s.valueLists[0], s.users.get(),
                       true, s.features.get());
    SelectComboByData(&m_output, short(p.wOutputPaper));
    if (s.list && s.list->IsDependentOfAny(2)) {
        FillComboFromList(s.resources, &m_media, s.valueLists[1], &s.binding, 22);
    }
    SelectComboByData(&m_media, long(dm.dm.dmMediaType));
    if (s.list && s.list->IsDependentOfAny(3)) {
        FillComboFromList(s.resources, &m_source, s.valueLists[2], &s.binding, 24);
    }
    SelectComboByData(&m_source, dm.dm.dmDefaultSource);

    // The two extra rows are the reversed orientations. The count of rows tells whether the combo
    // already has the right set, so it is rebuilt only when that changes.
    const int rows = m_reverseOffered && !prohibited(7, 1) ? 4 : 2;
    if (m_orientation.GetCount() != rows) {
        m_orientation.ResetContent();
        for (int i = 0; i < rows; ++i) {
            const int index = m_orientation.AddString(
                localized(m_localize.get(), kOrientationRows[i].textId).c_str());
            m_orientation.SetItemData(index, kOrientationRows[i].data);
        }
    }
    // The orientation is in the high word and the rotation in the low one: orientation 2 with
    // wRotate180 1 is looked up as 0x20001. The rows' data must be packed alike.
    SelectComboByData(&m_orientation,
                      long((std::uint32_t(dm.dm.dmOrientation) << 16) | p.wRotate180));

    const bool typeChoosable = ItemDword(ModelItem(&s.binding, 25, 0, 1)) & 0xC;
    const UINT label = typeChoosable ? (short(p.wDuplexType) == 1 ? 4108 : 4107) : 4101;
    m_duplexLabel.SetWindowText(localized(m_localize.get(), label).c_str());

    std::uint16_t reasons[8] = {};
    const int n = s.list ? s.list->GetReasons(43, 1, reasons, 8) : 0;
    // Margin entries are offered when nothing prohibits the margin, or when feature 225 is the one
    // reason against it. Any other or further reason removes them.
    const bool marginEntries = m_marginByEntries && (n == 0 || (n == 1 && reasons[0] == 225));
    // After a choice in the duplex combo itself its items are left alone, so the list is not
    // rebuilt under the user's hand.
    if (changed != 125) {
        std::vector<ICONCOMBOITEM> entries;
        for (const KINSOKUVALUE* v = s.valueLists[3]; v; v = v->next) {
            if (!v->prohibited) {
                entries.push_back({v->param1, v->param2, v->value, 0});
            }
        }
        m_duplex.SetItems(entries.data(), int(entries.size()));
        if (marginEntries && !m_duplex.IsDroppedDown()) {
            // Every two-sided entry gets a twin with the margin flag, so the values 1, 2 and 3
            // grow to 1, 2, 3, 0x10002 and 0x10003. Value 1 is one-sided printing and has no twin.
            // For 2 and 3 the model may supply another text; a zero answer keeps the original one.
            for (const ICONCOMBOITEM base : std::vector<ICONCOMBOITEM>(entries)) {
                if (base.value == 1) {
                    continue;
                }
                ICONCOMBOITEM copy = base;
                copy.value |= kDuplexMarginEntry;
                if (base.value == 2 || base.value == 3) {
                    if (const std::uint16_t text = duplexWord(int(base.value), 5)) {
                        copy.textId = text;
                    }
                }
                if (std::find(m_duplex.Items().begin(), m_duplex.Items().end(), copy) ==
                    m_duplex.Items().end()) {
                    m_duplex.AddItem(copy);
                }
            }
        }
        // Picks the twin when a margin is set: duplex 2 with a nonzero margin selects 0x10002,
        // with a zero margin plain 2. One-sided printing never carries the flag, since no such
        // entry exists.
        const long want = marginEntries && dm.dm.dmDuplex != DMDUP_SIMPLEX
                              ? long(dm.dm.dmDuplex | (p.wDuplexMargin ? kDuplexMarginEntry : 0))
                              : long(dm.dm.dmDuplex);
        m_duplex.SelectValue(want);
    }
    // The text is not rewritten while the user is typing in it, unless forced. A margin that is
    // negative as a signed word is shown as 0.
    if (m_margin.edit.m_hWnd && (forceMarginText || ::GetFocus() != m_margin.edit.m_hWnd)) {
        m_margin.ShowDots(std::uint32_t(std::max<int>(0, short(p.wDuplexMargin))));
    }
    const bool marginOn = !prohibited(43, 1);
    for (int id : {126, 127, 128, 129}) {
        if (CWnd* w = GetDlgItem(id)) {
            w->EnableWindow(marginOn ? TRUE : FALSE);
        }
    }
    enable(m_layout[0], !IsPaperSizeOverLimit(&s.binding, dm.dm.dmPaperSize));
    enable(m_layout[1], m_nupOffered && !prohibited(11, 1));
    enable(m_layout[2], m_bookletOffered && !prohibited(10, 2));
    enable(m_layout[3], m_fitOffered && !prohibited(12, 8));
    enable(m_layout[4], m_zoomOffered && !prohibited(13, 16));
    enable(m_layout[5], m_posterOffered && !prohibited(14, 4));
    constexpr UINT names[6] = {4400, 4600, 4550, 4500, 4450, 4650};
    UINT name = 4400;
    for (int i = 0; i < 6; ++i) {
        const int layout = kLayoutButtons[i][1];
        const bool checked = layout == 0 ? p.wLayout == 0 : (p.wLayout & layout) != 0;
        m_layout[i].SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
        if (checked) {
            name = names[i];
        }
    }
    // The name follows the buttons' order None, Pages per Sheet, Booklet, Zoom, Fit, Poster.
    constexpr int order[6] = {0, 1, 2, 4, 3, 5};
    // The last match wins. If both the Zoom and the Fit bit were set, the name shown would be
    // Fit's, because index 3 comes after index 4 here.
    for (int i : order) {
        const int layout = kLayoutButtons[i][1];
        if (layout == 0 ? p.wLayout == 0 : (p.wLayout & layout) != 0) {
            name = names[i];
        }
    }
    m_layoutName.SetWindowText(localized(m_localize.get(), name).c_str());
    const bool noticeOn = m_noticeOffered && !prohibited(40, 1);
    // The binding type can be chosen only if one of its two values is still allowed and the
    // model's flags for the current duplex value include 0x100.
    const bool typeOn = m_typeOffered && (!prohibited(21, 0) || !prohibited(21, 1)) &&
                        (duplexWord(dm.dm.dmDuplex, 3) & 0x100);
    enable(m_duplexOptions, noticeOn || typeOn);
    // If no window has the focus, for instance because its control was just disabled, the focus
    // moves on so that the keyboard keeps working in the dialog.
    if (!::GetFocus() && m_hWnd) {
        NextDlgCtrl();
    }
}

// The common end of the change handlers. The constraints come before the refresh because they can
// alter the settings and decide which entries and buttons UpdateControls allows.
void CPaperSet::commonTail(int changed, bool force) {
    SetChanged(TRUE);
    ApplyKinsoku(m_session, nullptr, force ? 1 : 0);
    UpdateControls(changed, false);
}

void CPaperSet::clampZoom() {
    UISESSION& s = *m_session;
    std::uint16_t minimum = 25, maximum = 400;
    if (GetZoomRange(&s.binding, s.users.get(), s.working, s.working.dm.dmPrintQuality, &minimum,
                     &maximum)) {
        auto& zoom = s.working.priv.wZoom;
        // std::clamp needs a lower bound that is not above the upper one, hence the inner max.
        // With a range of 25 to 400 a zoom of 500 becomes 400; without a range from the model the
        // zoom is not touched.
        zoom = WORD(std::clamp<int>(short(zoom), minimum, std::max(minimum, maximum)));
    }
}

void CPaperSet::OnSourceChange() {
    m_session->working.dm.dmDefaultSource = short(GetComboSelData(&m_source));
    commonTail();
}

void CPaperSet::OnMediaChange() {
    m_session->working.dm.dmMediaType = DWORD(GetComboSelData(&m_media));
    commonTail();
}

void CPaperSet::OnPaperSizeChange() {
    UISESSION& s = *m_session;
    DRVDEVMODEW& dm = s.working;
    const long paper = GetComboSelData(&m_paper);
    // No usable selection leaves the settings as they are.
    if (paper <= 0) {
        return;
    }
    dm.dm.dmPaperSize = short(paper);
    std::uint16_t w = 0, l = 0;
    // A paper of the model is named by its id alone, so the length and width flags are cleared
    // although the sizes are filled in. A user paper, 456 and above, sets the flags so that its
    // dimensions count.
    if (paper < 456) {
        dm.dm.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
        if (GetPaperSizeDimensions(&s.binding, int(paper), &w, &l)) {
            dm.dm.dmPaperWidth = short(w);
            dm.dm.dmPaperLength = short(l);
        }
    } else if (s.users && s.users->GetSize(std::uint16_t(paper), &w, &l)) {
        dm.dm.dmPaperWidth = short(w);
        dm.dm.dmPaperLength = short(l);
        dm.dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    }
    // The old output paper belonged to the previous page size, so it is reset and worked out
    // again. The zoom is clamped last because its range is asked for with the finished devmode.
    dm.priv.wOutputPaper = 0;
    ReviseOutputPaperSize(s.printer, &s.binding, s.users.get(), dm);
    ReviseFitToPaperLayout(dm);
    clampZoom();
    commonTail();
}

void CPaperSet::OnOutputPaperChange() {
    ChooseOutputPaperOnPage(m_session->working, int(GetComboSelData(&m_output)),
                            m_session->users.get());
    clampZoom();
    commonTail();
}

void CPaperSet::OnOrientationChange() {
    ChooseOrientation(m_session->working, std::uint32_t(GetComboSelData(&m_orientation)));
    commonTail(115);
}

void CPaperSet::OnDuplexChange() {
    const long data = m_duplex.GetSelectedValue();
    if (data < 0) {
        return;
    }
    DRVDEVMODEW& dm = m_session->working;
    dm.dm.dmDuplex = short(data & 0xFFFF);
    if (m_marginByEntries) {
        // The flag decides the margin: 0x10002 gives duplex 2 with the default margin, plain 2
        // gives duplex 2 with margin 0. Models with separate margin controls keep the margin they
        // have.
        dm.priv.wDuplexMargin = data < long(kDuplexMarginEntry) ? 0 : m_defaultMargin;
    }
    commonTail(125);
}

void CPaperSet::OnMarginChange() {
    if (m_refreshing || !m_margin.edit.m_hWnd) {
        return;
    }
    m_margin.TextChanged();
    m_session->working.priv.wDuplexMargin = WORD(m_margin.value.dots);
    commonTail();
}

void CPaperSet::OnMarginKillFocus() {
    // Clamping comes before Show so that the field displays the corrected value. The settings are
    // touched only if the value was really out of range, since OnMarginChange stored it already.
    const bool clamped = m_margin.Clamp();
    m_margin.Show();
    if (clamped) {
        m_session->working.priv.wDuplexMargin = WORD(m_margin.value.dots);
        commonTail();
    }
}

void CPaperSet::OnVScroll(UINT, UINT, CWnd* bar) {
    // Scroll messages that do not come from the margin's own spin control go on to the default
    // handling.
    if (!m_margin.Scrolled(bar)) {
        Default();
    }
}

void CPaperSet::OnLayoutNone() {
    m_session->working.priv.wLayout = 0;
    m_session->working.priv.wOutputPaper = 0;
    commonTail();
}

void CPaperSet::OnLayoutButton(UINT id) {
    const int index = int(id) - 133;
    // Ids 134 to 138 become indexes 1 to 5 of m_layout. A click notice from a button that did not
    // end up checked is ignored.
    if (index < 1 || index > 5 || m_layout[index].GetCheck() != BST_CHECKED) {
        return;
    }
    // GetKeyState is negative while a key is down, and the sign bit survives the OR, so one held
    // arrow key makes the whole value negative.
    const bool arrows = (GetKeyState(VK_UP) | GetKeyState(VK_DOWN) | GetKeyState(VK_LEFT) |
                         GetKeyState(VK_RIGHT)) < 0;
    ChooseLayout(int(id), arrows);
}

void CPaperSet::ChooseLayout(int button, bool arrowKeys) {
    UISESSION& s = *m_session;
    DRVDEVMODEW& dm = s.working;
    int layout = 0;
    for (const auto& b : kLayoutButtons) {
        if (b[0] == button) {
            layout = b[1];
        }
    }
    if (layout == 0) {
        return;
    }
    // Arrow keys walk through the buttons and select each on the way, so the layout is taken at
    // once without opening its dialog. Layout 8 then needs an output paper and layout 4 a grid
    // that suits the orientation, which are set here directly.
    if (arrowKeys) {
        dm.priv.wLayout = WORD(layout);
        if (layout == 8) {
            TakePaperAsOutputPaper(dm);
            ReviseOutputPaperSize(s.printer, &s.binding, s.users.get(), dm);
        } else if (layout == 4) {
            FitPosterGridToOrientation(dm);
        }
        SetChanged(TRUE);
    } else if (RunLayoutDialog(layout, m_session, this) == IDOK) {
        SetChanged(TRUE);
    } else {
        // After a cancel the layout is still the old one, so the focus goes back to its button.
        // The steps below run in every case and set the check marks right again.
        focusLayoutButton();
    }
    ApplyKinsoku(m_session, nullptr, 1);
    UpdateControls(0, false);
}

void CPaperSet::focusLayoutButton() {
    const int layout = m_session->working.priv.wLayout;
    // A layout value that equals none of the buttons' values falls back to the first button.
    int index = 0;
    for (int i = 0; i < 6; ++i) {
        if (kLayoutButtons[i][1] == layout) {
            index = i;
        }
    }
    GotoDlgCtrl(&m_layout[index]);
}

void CPaperSet::OnDuplexOptions() {
    CDupOpt dialog(m_session, this);
    if (dialog.DoModal() == IDOK) {
        m_session->working.priv.wDuplexType = dialog.m_type;
        m_session->working.priv.wDuplexNotice = dialog.m_notice;
        SetChanged(TRUE);
        ApplyKinsoku(m_session, nullptr, 1);
    }
    // Also runs after a cancel. It enables controls by the constraints alone, so a read-only
    // session has to be locked again afterwards.
    UpdateControls(0, false);
    if (IsReadOnlySession(*m_session)) {
        ApplyReadOnly();
    }
}

void CPaperSet::OnRestoreDefaults() {
    UISESSION& s = *m_session;
    std::uint8_t kept[4];
    // These four bytes of the working devmode must outlive the reset, so they are saved before the
    // defaults are merged in and put back after it.
    std::memcpy(kept, s.working.priv.bReserved936, sizeof kept);
    ReviseContext context;
    context.printer = s.printer;
    context.binding = &s.binding;
    context.features = s.features.get();
    context.list = s.list.get();
    context.users = s.users.get();
    context.port = s.portName;
    const DRVDEVMODEW defaults = s.defaults;
    ReviseUiDevmode(context, &defaults, &s.working, 2);
    std::memcpy(s.working.priv.bReserved936, kept, sizeof kept);
    SetChanged(TRUE);
    ApplyKinsoku(m_session, nullptr, 1);
    // The margin text is forced because the restored value must show even if the focus is still in
    // that field.
    UpdateControls(0, true);
}

void CPaperSet::OnCustomPaper() {
    UISESSION& s = *m_session;
    DRVDEVMODEW& dm = s.working;
    CCustomPaperlist dialog(m_session, this, std::uint16_t(dm.dm.dmPaperSize));
    const INT_PTR result = dialog.DoModal();
    // Checked whatever button closed the dialog. The papers are registered first, then the
    // constraint items refreshed, and only then is the combo filled, because it is filled from
    // those items.
    if (dialog.m_listChanged) {
        // The papers of the list become the paper-size values again.
        RegisterUserPapers(&s.binding, s.list.get(), s.users.get());
        RefreshKinsokuItems(m_session);
        FillPaperSizeList();
    }
    if (result == IDOK) {
        dm.dm.dmPaperSize = short(dialog.m_selectedId);
    }
    // A cancel matters too when the current paper is a user paper, since it may have been resized
    // or deleted in the dialog.
    if (result == IDOK || std::uint16_t(dm.dm.dmPaperSize) >= kFirstUserPaperId) {
        std::uint16_t w = 0, l = 0;
        if (s.users && std::uint16_t(dm.dm.dmPaperSize) >= kFirstUserPaperId &&
            s.users->GetSize(std::uint16_t(dm.dm.dmPaperSize), &w, &l)) {
            dm.dm.dmPaperWidth = short(w);
            dm.dm.dmPaperLength = short(l);
            dm.dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        } else {
            // No user paper chosen, or it is gone: the model's default paper for the unit.
            dm.dm.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
            const std::vector<std::uint8_t> defaults = ModelItem(&s.binding, 20, 0, 1);
            // The answer holds two words: word 1 is used when bit 0x2 of wUnits is set, otherwise
            // word 0. An answer shorter than four bytes gives paper 1.
            const std::uint16_t paper =
                defaults.size() >= 4 ? ItemWord(defaults, (dm.priv.wUnits & 0x2) ? 1 : 0) : 1;
            dm.dm.dmPaperSize = short(paper);
            if (GetPaperSizeDimensions(&s.binding, paper, &w, &l)) {
                dm.dm.dmPaperWidth = short(w);
                dm.dm.dmPaperLength = short(l);
            }
        }
        dm.priv.wOutputPaper = 0;
        ReviseOutputPaperSize(s.printer, &s.binding, s.users.get(), dm);
        ReviseFitToPaperLayout(dm);
        clampZoom();
    }
    SelectComboByData(&m_paper, dm.dm.dmPaperSize);
    commonTail();
    if (IsReadOnlySession(s)) {
        ApplyReadOnly();
    }
}

void CPaperSet::OnCoverPage() {
    CCoverPageDlg dialog(m_session, this);
    if (dialog.DoModal() == IDOK) {
        // The dialog edits its own copy, so nothing reaches the session before OK. The assignment
        // replaces the contents in place, and the address held by the duplex combo stays valid.
        m_session->working = dialog.Copy();
        if (m_session->tracker) {
            m_session->tracker->Load(&m_session->working); // remembers the new media and source
        }
        SetChanged(TRUE);
        ApplyKinsoku(m_session, nullptr, 1);
        UpdateControls(0, false);
    } else {
        ApplyKinsoku(m_session, nullptr, 1);
    }
    if (IsReadOnlySession(*m_session)) {
        ApplyReadOnly();
    }
}

} // namespace orvia::panel
