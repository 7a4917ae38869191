// The Output page.
#include "driver/ui/panel/pages/output_page.h"

#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/output_options.h"
#include "driver/ui/panel/pages/ui_session.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace orvia::panel {

namespace {

constexpr std::uint16_t kOutFeatureTray = 4, kOutFeaturePunch = 5, kOutFeatureStaple = 6,
                        kOutFeatureCollate = 8, kOutFeatureSort = 9, kOutFeatureReverse = 15,
                        kOutFeatureMirror = 16;
constexpr std::uint32_t kNoPunchIcon = 2320;
constexpr UINT kCopiesRangeText = 6000;

// Null when there is no list or no item; the loops over the values treat that as an empty list.
const KINSOKUVALUE* outputValues(const UISESSION& s, std::uint16_t feature) {
    CKinsokuItem* item = s.list ? s.list->LookupItem(feature) : nullptr;
    return item ? item->GetValueList() : nullptr;
}

// Values of a feature's constraint item; -1 when the list has no item for it.
int outputValueCount(const UISESSION& s, std::uint16_t feature) {
    CKinsokuItem* item = s.list ? s.list->LookupItem(feature) : nullptr;
    // The callers test for at least one or more than one value, so -1 hides a row just as 0 does.
    if (!item) {
        return -1;
    }
    int n = 0;
    for (const KINSOKUVALUE* v = item->GetValueList(); v; v = v->next) {
        ++n;
    }
    return n;
}

// 1 and 3 and 5 are the sorted forms of 0, 2 and 4.
long foldSortValue(long value) {
    // 3 becomes 2, 5 becomes 4, and 1 becomes 0, as does any value outside 0 to 5.
    return value == 2 || value == 3 ? 2 : value == 4 || value == 5 ? 4 : 0;
}

// The sort row: the model may offer fewer than two of none, shift and rotate.
bool sortRowOffered(const UISESSION& s) {
    if (!(s.working.priv.dwCaps1 & (1u << 20))) {
        return false;
    }
    const std::vector<std::uint8_t> groups = ModelItem(&s.binding, 64, 0, 1);
    // A model that gives no answer keeps the row; the capability bit alone decides then.
    if (groups.empty()) {
        return true;
    }
    const std::uint8_t first = groups[0];
    // Each pair of bits is one group, present if either bit is set. 0x05 has bits in two pairs and
    // shows the row; 0x03 fills only one pair and hides it.
    const int present = ((first & 0x03) != 0) + ((first & 0x0C) != 0) + ((first & 0x30) != 0);
    return present >= 2;
}

} // namespace

// Expects a value already folded by foldSortValue; 1, 3 and 5 get 0. The devmode is the session's
// working one, read at the time of the call, so value 2 gives 2102 uncollated and 2103 collated.
std::uint32_t GetSortIcon(long value, void* devmode) {
    const auto* dm = static_cast<const DRVDEVMODEW*>(devmode);
    if (!dm) {
        return 0;
    }
    const std::uint32_t collated = dm->dm.dmCollate ? 1 : 0;
    switch (value) {
    case 0:
        return 2100 + collated;
    case 2:
        return 2102 + collated;
    case 4:
        return 2104 + collated;
    default:
        return 0;
    }
}

// Values 0 to 5 map straight to 2300 to 2305. Only 6 depends on the orientation: 2307 for
// portrait, 2306 otherwise, including when there is no devmode.
std::uint32_t GetStapleIcon(long value, void* devmode) {
    if (value >= 0 && value <= 5) {
        return std::uint32_t(2300 + value);
    }
    if (value == 6) {
        const auto* dm = static_cast<const DRVDEVMODEW*>(devmode);
        return dm && dm->dm.dmOrientation == DMORIENT_PORTRAIT ? 2307 : 2306;
    }
    return 0;
}

// The context here is the whole session, not a devmode as in the sort and staple callbacks,
// because the hole count also depends on the binding and the installed options. Values outside 1
// to 3 and hole counts outside 2 to 4 get the "no punch" icon, which keeps the table index in
// range.
std::uint32_t GetPunchIcon(long value, void* context) {
    const auto* s = static_cast<const UISESSION*>(context);
    if (!s || value < 1 || value > 3) {
        return kNoPunchIcon;
    }
    const int holes = GetPunchHoleCount(&s->binding, s->options.get(), s->working, int(value));
    if (holes < 2 || holes > 4) {
        return kNoPunchIcon;
    }
    // Columns top, left, right; rows two, three and four holes.
    constexpr std::uint32_t icons[3][3] = {
        {2324, 2321, 2327}, {2325, 2322, 2328}, {2326, 2323, 2329}};
    // Three holes with value 2 read row 1, column 1: icon 2322.
    return icons[holes - 2][value - 1];
}

// Reduces the sort values to at most three entries, in the order in which they first appear.
// Prohibited values drop out before folding, so an allowed 3 still yields the entry for 2 when 2
// itself is prohibited. Values 0, 1, 2, 3 give two entries, 0 and 2.
std::vector<ICONCOMBOITEM> BuildSortList(const KINSOKUVALUE* list) {
    std::vector<ICONCOMBOITEM> items;
    for (const KINSOKUVALUE* v = list; v; v = v->next) {
        if (v->prohibited) {
            continue;
        }
        const auto folded = std::uint32_t(foldSortValue(v->value));
        if (std::any_of(items.begin(), items.end(),
                        [&](const ICONCOMBOITEM& i) { return i.value == folded; })) {
            continue;
        }
        const std::uint32_t text = folded == 2 ? 4704 : folded == 4 ? 4702 : 4700;
        items.push_back({text, 2100 + folded, folded, 0});
    }
    return items;
}

BEGIN_MESSAGE_MAP(COutput, CProfilePropPage)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(176, OnOutputOptions)
ON_BN_CLICKED(165, OnCollate)
ON_EN_CHANGE(162, OnCopiesChange)
ON_EN_KILLFOCUS(162, OnCopiesKillFocus)
ON_CBN_SELCHANGE(167, OnSortChange)
ON_CBN_SELCHANGE(169, OnOutputTrayChange)
ON_CBN_SELCHANGE(171, OnStapleChange)
ON_CBN_SELCHANGE(173, OnPunchChange)
ON_BN_CLICKED(175, OnReverse)
ON_BN_CLICKED(174, OnMirror)
END_MESSAGE_MAP()

COutput::COutput(UISESSION* session) : CProfilePropPage(150, session) {}

// MFC calls this from the base OnInitDialog, so the control members have their windows by the time
// the rest of COutput::OnInitDialog uses them.
void COutput::DoDataExchange(CDataExchange* dx) {
    CProfilePropPage::DoDataExchange(dx);
    DDX_Control(dx, 162, m_copies);
    DDX_Control(dx, 163, m_spin);
    DDX_Control(dx, 165, m_collate);
    DDX_Control(dx, 167, m_sort);
    DDX_Control(dx, 169, m_tray);
    DDX_Control(dx, 171, m_staple);
    DDX_Control(dx, 173, m_punch);
    DDX_Control(dx, 174, m_mirror);
    DDX_Control(dx, 175, m_reverse);
    DDX_Control(dx, 176, m_options);
}

// Without a session or a constraint list, nothing counts as prohibited.
bool COutput::prohibited(std::uint16_t feature, std::uint32_t value) const {
    return m_session && m_session->list && m_session->list->IsValueProhibited(feature, value);
}

bool COutput::checked(const CButton& box) const {
    return ::SendMessage(box.m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Works out once which rows the model offers and lays the page out accordingly. The flags kept
// here steer later refreshes; the values themselves are filled in by UpdateControls.
BOOL COutput::OnInitDialog() {
    CProfilePropPage::OnInitDialog();
    UISESSION& s = *m_session;
    const DWORD caps = s.working.priv.dwCaps1;
    m_sortShown = sortRowOffered(s);
    m_collateSupported = (s.working.dm.dmFields & DM_COLLATE) != 0;
    m_mirrorShown = caps & 0x1;
    m_reverseShown = caps & (1u << 12);
    // One value is enough for the tray row, while staple and punch need at least two.
    m_trayShown = outputValueCount(s, kOutFeatureTray) >= 1;
    m_stapleShown = outputValueCount(s, kOutFeatureStaple) > 1;
    m_punchShown = outputValueCount(s, kOutFeaturePunch) > 1;

    m_copies.SetLimitText(3);
    const std::vector<std::uint8_t> copies = ModelItem(&s.binding, 23, 0, 1);
    // The first word is the maximum: bytes 63 00 (hex) give 99. An answer shorter than two bytes
    // leaves 999.
    int maximum = copies.size() >= 2 ? ItemWord(copies, 0) : 999;
    if (maximum < 1) {
        maximum = 1; // a range that cannot be empty
    }
    m_spin.SetRange32(1, maximum);
    // The range text comes from the resources; one that does not take two numbers is not used.
    std::string format;
    m_localize->LoadString(kCopiesRangeText, format);
    const auto first = format.find("%d");
    const auto second = first == std::string::npos ? first : format.find("%d", first + 2);
    // The text is used as a printf format with two ints, so it must hold exactly two percent
    // signs, both starting a %d. A "%s", a "%5d" or a "%%" falls back to the fixed form, which
    // gives "(1 - 99)" for a maximum of 99.
    if (second == std::string::npos || std::count(format.begin(), format.end(), '%') != 2) {
        format = "(%d - %d)";
    }
    char range[64];
    std::snprintf(range, sizeof range, format.c_str(), 1, maximum);
    SetDlgItemText(164, range);

    for (CPMIconCombo* c : {&m_sort, &m_tray, &m_staple, &m_punch}) {
        c->SetResources(s.resources, m_localize.get());
    }
    // The combos keep pointers into the session, so it must outlive them. In return the icons
    // follow the current devmode without the callbacks being set again.
    m_sort.SetIconCallback(GetSortIcon, &s.working);
    m_staple.SetIconCallback(GetStapleIcon, &s.working);
    m_punch.SetIconCallback(GetPunchIcon, &s);

    const auto shown = [](bool on) { return on ? 1u : 0u; };
    const CONTROLROW rows[7] = {
        {{162, 163, 164, 165}, 1},         {{167, 166}, shown(m_sortShown)},
        {{169, 168}, shown(m_trayShown)},  {{171, 170}, shown(m_stapleShown)},
        {{173, 172}, shown(m_punchShown)}, {{174}, shown(m_mirrorShown)},
        {{175}, shown(m_reverseShown)},
    };
    ArrangeControlRows(m_hWnd, rows, 7, true);

    std::uint32_t flags = 0;
    // The button is hidden only if the flags could be read and carry this bit; a failed query
    // leaves it visible.
    const bool hideOptions = GetSpecKeyFlags(&s.binding, &flags) && (flags & 0x80000);
    m_options.ShowWindow(hideOptions ? SW_HIDE : SW_SHOW);
    return TRUE;
}

BOOL COutput::OnSetActive() {
    // UpdateControls may set the copies text, which makes the edit send EN_CHANGE. The flag makes
    // OnCopiesChange ignore it, so that merely showing the page does not mark it as changed.
    m_refreshing = true;
    UpdateControls();
    m_refreshing = false;
    return UpdateStatusButton();
}

// Rebuilds the tray combo from the constraint list and the installed options. It runs on each
// refresh because prohibitions can change with the other settings.
void COutput::fillOutputTrays() {
    UISESSION& s = *m_session;
    // A bin the printer lacks is not offered; one the options do not list is.
    std::vector<ICONCOMBOITEM> items;
    for (const KINSOKUVALUE* v = outputValues(s, kOutFeatureTray); v; v = v->next) {
        if (v->prohibited) {
            continue;
        }
        // The options know bins by index, so the tray value is translated first. With no options,
        // bin stays null and the tray is offered.
        const OPTIONENTRY* bin =
            s.options ? s.options->Lookup(kOptOutputBin,
                                          std::uint16_t(OutputTrayToIndex(std::int16_t(v->value))))
                      : nullptr;
        if (bin && !bin->installed) {
            continue;
        }
        // The value is sign-extended from 16 bits, as in the SelectValue call of UpdateControls,
        // so that negative trays match as well.
        items.push_back(
            {v->param1, v->param2, std::uint32_t(std::int32_t(std::int16_t(v->value))), 0});
    }
    m_tray.SetItems(items.data(), int(items.size()));
}

// Shows the session's working devmode in the controls. It reads the settings without changing
// them, so a handler has to store its value before calling it.
void COutput::UpdateControls() {
    UISESSION& s = *m_session;
    DRVDEVMODEW& dm = s.working;
    DRVPRIVATE& p = dm.priv;
    m_preview.Redraw();

    char text[16];
    std::snprintf(text, sizeof text, "%d", int(dm.dm.dmCopies));
    CString shown;
    m_copies.GetWindowText(shown);
    const CWnd* focus = CWnd::GetFocus();
    // While the user is typing, numbers are compared instead of text. A cleared box reads as 0,
    // which OnCopiesChange has just stored, so it stays empty and no "0" appears under the caret;
    // "007" for 7 is left alone too.
    if (focus && focus->m_hWnd == m_copies.m_hWnd) {
        BOOL number = FALSE;
        const int typed = int(GetDlgItemInt(162, &number, TRUE));
        if (typed != dm.dm.dmCopies) {
            m_copies.SetWindowText(text);
        }
    } else if (strcasecmp(std::string(shown).c_str(), text) != 0) {
        m_copies.SetWindowText(text);
    }

    m_collate.SetCheck(dm.dm.dmCollate == 1 ? BST_CHECKED : BST_UNCHECKED);
    // Tests the state a click would lead to: with collation on, value 0 must be allowed, with it
    // off, value 1.
    m_collate.EnableWindow(m_collateSupported &&
                                   !prohibited(kOutFeatureCollate, dm.dm.dmCollate == 1 ? 0 : 1)
                               ? TRUE
                               : FALSE);
    m_collate.ShowWindow(SW_SHOW);

    if (m_sortShown) {
        const std::vector<ICONCOMBOITEM> sorts = BuildSortList(outputValues(s, kOutFeatureSort));
        m_sort.SetItems(sorts.data(), int(sorts.size()));
        // The list holds folded values only, so a stored 3 must be looked up as 2.
        m_sort.SelectValue(foldSortValue(p.wSortMethod));
        m_sort.EnableWindow(TRUE);
    } else {
        m_sort.EnableWindow(FALSE);
    }

    fillOutputTrays();
    m_tray.SelectValue(std::int16_t(p.wOutputTray));
    m_staple.FillFromValueList(outputValues(s, kOutFeatureStaple));
    m_staple.SelectValue(std::int16_t(p.wStaple));
    m_punch.FillFromValueList(outputValues(s, kOutFeaturePunch));
    m_punch.SelectValue(std::int16_t(p.wPunch));

    m_reverse.SetCheck(p.wReverseOrder == 1 ? BST_CHECKED : BST_UNCHECKED);
    m_reverse.EnableWindow(prohibited(kOutFeatureReverse, 1) ? FALSE : TRUE);
    m_mirror.SetCheck(p.wMirror != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (m_mirrorShown) {
        m_mirror.EnableWindow(prohibited(kOutFeatureMirror, 1) ? FALSE : TRUE);
    }
}

// Common end of the setting handlers. The constraints run before the refresh because they may
// alter other settings, and the controls should show the settled result.
void COutput::changed(bool constraints) {
    SetChanged(TRUE);
    if (constraints) {
        ApplyKinsoku(m_session, nullptr, 0);
    }
    UpdateControls();
}

void COutput::OnCopiesChange() {
    // A notification can also arrive while the page is being created, before the edit is attached.
    if (m_refreshing || !m_copies.m_hWnd) {
        return;
    }
    BOOL number = FALSE;
    const int typed = int(GetDlgItemInt(162, &number, TRUE));
    // Empty or unreadable input is stored as 0 and left so during typing; OnCopiesKillFocus brings
    // it into range. The clamp keeps the number within a short.
    m_session->working.dm.dmCopies = short(number ? std::clamp(typed, -32768, 32767) : 0);
    changed(true);
}

// Enforces the spin control's range once typing is over. With a range of 1 to 99, 0 becomes 1 and
// 250 becomes 99.
void COutput::OnCopiesKillFocus() {
    int lower = 1, upper = 999;
    m_spin.GetRange32(lower, upper);
    short& copies = m_session->working.dm.dmCopies;
    if (copies < lower || copies > upper) {
        copies = short(copies < lower ? lower : upper);
        SetChanged(TRUE);
        UpdateControls();
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(copies));
    CString shown;
    m_copies.GetWindowText(shown);
    // The number is in range but may be written differently, such as "007". With the focus gone,
    // UpdateControls compares text and rewrites it as "7".
    if (std::string(shown) != text) {
        UpdateControls();
    }
}

void COutput::OnCollate() {
    m_session->working.dm.dmCollate = short(checked(m_collate) ? 1 : 0);
    m_sort.Invalidate(FALSE); // its icons show the collation
    changed(true);
}

void COutput::OnSortChange() {
    if (m_sort.GetCurSel() < 0) {
        return;
    }
    // Stores the folded value, so a choice made here writes 0, 2 or 4; an existing 1, 3 or 5 stays
    // until the user picks an entry.
    m_session->working.priv.wSortMethod = WORD(m_sort.GetSelectedValue());
    changed(true);
}

void COutput::OnOutputTrayChange() {
    if (m_tray.GetCurSel() < 0) {
        return;
    }
    m_session->working.priv.wOutputTray = WORD(m_tray.GetSelectedValue());
    changed(true);
}

void COutput::OnStapleChange() {
    if (m_staple.GetCurSel() < 0) {
        return;
    }
    m_session->working.priv.wStaple = WORD(m_staple.GetSelectedValue());
    changed(true);
}

void COutput::OnPunchChange() {
    if (m_punch.GetCurSel() < 0) {
        return;
    }
    m_session->working.priv.wPunch = WORD(m_punch.GetSelectedValue());
    changed(true);
}

void COutput::OnReverse() {
    m_session->working.priv.wReverseOrder = checked(m_reverse) ? 1 : 0;
    changed(true);
}

void COutput::OnMirror() {
    m_session->working.priv.wMirror = checked(m_mirror) ? 1 : 0;
    // Mirror is the one setting here that is stored without applying the constraints again.
    changed(false);
}

// Runs the options dialog on its own copy and takes that copy over on OK. The constraints and the
// refresh follow on Cancel as well, but only OK marks the page as changed.
void COutput::OnOutputOptions() {
    CAdvancedDlg dialog(m_session, this);
    if (dialog.DoModal() == IDOK) {
        m_session->working = dialog.Copy();
        SetChanged(TRUE);
    }
    ApplyKinsoku(m_session, nullptr, 1);
    UpdateControls();
    // UpdateControls sets enabled states regardless of read-only mode, so this has to come after
    // it.
    if (IsReadOnlySession(*m_session)) {
        ApplyReadOnly();
    }
}

HBRUSH COutput::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    // A brush returned for a read-only edit takes precedence; null passes the control on to the
    // base page's colouring.
    if (HBRUSH face = ReadOnlyEditColour(dc, control)) {
        return face;
    }
    return CProfilePropPage::OnCtlColor(dc, control, kind);
}

} // namespace orvia::panel
