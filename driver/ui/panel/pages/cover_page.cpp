// The Cover Page dialog.
#include "driver/ui/panel/pages/cover_page.h"

#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "driver/ui/panel/pages/ui_session.h"

namespace orvia::panel {

namespace {

// Numbers under which the session's constraint list keeps each cover's values. The two "On"
// features are asked about the value 1 for the front and 2 for the back, the same numbers as the
// bits in wCoverFlags.
constexpr std::uint16_t kFrontType = 17, kFrontOn = 18, kBackType = 19, kBackOn = 20,
                        kFrontMedia = 27, kFrontSource = 28, kBackMedia = 29, kBackSource = 30;
constexpr UINT kPrinted = 6050, kBlank = 6051;

void coverEnable(CWnd* dialog, int id, bool on) {
    ::EnableWindow(::GetDlgItem(dialog->m_hWnd, id), on ? TRUE : FALSE);
}

void coverShow(CWnd* dialog, int id, bool on) {
    ::ShowWindow(::GetDlgItem(dialog->m_hWnd, id), on ? SW_SHOW : SW_HIDE);
}

// The cast is unchecked, so the id must belong to a combo box. A missing control gives null, which
// fillFeature and OnCombo test for.
CComboBox* coverCombo(CWnd* dialog, int id) {
    return static_cast<CComboBox*>(dialog->GetDlgItem(id));
}

// Null stands both for a session without a list and for a feature the list does not hold; a loop
// over the values then simply runs zero times.
const KINSOKUVALUE* coverValues(const UISESSION& s, std::uint16_t feature) {
    CKinsokuItem* item = s.list ? s.list->LookupItem(feature) : nullptr;
    return item ? item->GetValueList() : nullptr;
}

// The model item whose names a feature's values carry: media types and paper sources.
int coverNameItem(std::uint16_t feature) {
    // 0 means that no model item names the values, as for the cover types, and fillFeature then
    // takes the names from string resources.
    switch (feature) {
    case 2:
    case kFrontMedia:
    case kBackMedia:
        return 22;
    case 3:
    case kFrontSource:
    case kBackSource:
        return 24;
    default:
        return 0;
    }
}

} // namespace

// The combo range also spans ids that are not cover combos; OnCombo picks out the ones it handles
// and leaves the devmode alone for the rest.
BEGIN_MESSAGE_MAP(CCoverPageDlg, CLocalDlg)
ON_BN_CLICKED(1162, OnFrontCover)
ON_BN_CLICKED(1176, OnBackCover)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1165, 1182, OnCombo)
ON_BN_CLICKED(23, OnHelpButton)
END_MESSAGE_MAP()

CCoverPageDlg::CCoverPageDlg(UISESSION* session, CWnd* parent)
    : CLocalDlg(1150, parent, session->resources), m_session(session), m_copy(session->working),
      m_tracker(std::make_unique<CTrackDM>(&session->binding, session->list.get(),
                                           session->features.get())) {
    // The tracker is loaded from m_copy rather than the session's devmode because the handlers
    // below make their changes in the copy.
    m_tracker->Load(&m_copy);
}

BOOL CCoverPageDlg::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    // Bit 22 offers the front cover and bit 23 the back: 0x00400000 offers the front alone.
    const DWORD a = m_copy.priv.dwCaps1;
    m_frontOffered = (a >> 22) & 1;
    m_backOffered = (a >> 23) & 1;
    m_otherMedia = IsSourceFlagClear(&m_session->binding);
    m_frontMedia = m_backMedia = false;
    const std::vector<std::uint8_t> covers = ModelItem(&m_session->binding, 57, 0, 2);
    // The item is read as 4-byte entries, low byte first. Entry 4 is the last one used, so five
    // entries, 20 bytes, must be there before word() may index them.
    if (m_otherMedia && !ModelItem(&m_session->binding, 22, 0, 1).empty() && covers.size() >= 20) {
        const auto word = [&](std::size_t i) {
            return std::uint32_t(covers[4 * i]) | (std::uint32_t(covers[4 * i + 1]) << 8);
        };
        // Bit 1 of entry 2 decides for the front and of entry 4 for the back: bytes 8 and 9 of 02
        // 00 give 2, and 2 >> 1 is 1, so the front media combo is shown.
        m_frontMedia = (word(2) >> 1) & 1;
        m_backMedia = (word(4) >> 1) & 1;
    }
    // Both lists are filled once here because updateControls refills them only when their feature
    // depends on others.
    FillComboFromList(m_session->resources, coverCombo(this, 1172), coverValues(*m_session, 2),
                      &m_session->binding, 22);
    FillComboFromList(m_session->resources, coverCombo(this, 1174), coverValues(*m_session, 3),
                      &m_session->binding, 24);
    updateControls();
    // Comes after updateControls, which sets the enabled state of the cover controls itself and
    // would override this.
    DisableChildWindows(int(m_session->kind), m_session->mode, m_hWnd);
    return TRUE;
}

// Rebuilds one combo from the values not prohibited at the moment, so it has to run again after
// each constraint pass.
void CCoverPageDlg::fillFeature(int id, std::uint16_t feature, long selected) {
    CComboBox* c = coverCombo(this, id);
    if (!c) {
        return;
    }
    c->ResetContent();
    for (const KINSOKUVALUE* v = coverValues(*m_session, feature); v; v = v->next) {
        if (v->prohibited) {
            continue;
        }
        std::string name;
        // For a cover type, a string id in param1 takes precedence over the two stock names.
        if (const int item = coverNameItem(feature)) {
            name = ModelValueName(m_session->resources, &m_session->binding, item, v->value,
                                  v->param1);
        } else {
            // The cover types: 0 blank, 1 printed.
            const UINT stringId = v->param1 ? v->param1 : v->value ? kPrinted : kBlank;
            m_localize->LoadString(stringId, name);
        }
        const int at = c->AddString(name.c_str());
        if (at >= 0) {
            // The data is sign-extended from 16 bits: 0xFFFF is stored as -1, which is also how
            // updateControls passes a cover source to be selected. The index from AddString is
            // used because a sorted combo may insert anywhere.
            c->SetItemData(at, DWORD_PTR(long(std::int16_t(v->value))));
        }
    }
    SelectComboByData(c, selected);
}

// Brings the copy and then the controls up to date. The tracker calls get the copy to work on, so
// they come before anything is read from it for display.
void CCoverPageDlg::updateControls() {
    DRVPRIVATE& p = m_copy.priv;
    m_tracker->ChangePaperSize(&m_copy);
    m_tracker->MatchCoverTray(&m_copy, coverValues(*m_session, kFrontSource), true);
    m_tracker->MatchCoverTray(&m_copy, coverValues(*m_session, kBackSource), false);

    coverShow(this, 1171, m_otherMedia);
    coverShow(this, 1172, m_otherMedia);
    if (m_session->list && m_session->list->IsDependentOfAny(2)) {
        FillComboFromList(m_session->resources, coverCombo(this, 1172), coverValues(*m_session, 2),
                          &m_session->binding, 22);
    }
    SelectComboByData(coverCombo(this, 1172), long(m_copy.dm.dmMediaType));
    if (m_session->list && m_session->list->IsDependentOfAny(3)) {
        FillComboFromList(m_session->resources, coverCombo(this, 1174), coverValues(*m_session, 3),
                          &m_session->binding, 24);
    }
    SelectComboByData(coverCombo(this, 1174), m_copy.dm.dmDefaultSource);

    // The rows hold the cover values as they stand now, so the table must be built after the
    // tracker calls above. `offered` governs enabling, `media` only whether the media controls are
    // visible.
    struct Side {
        bool offered, media;
        int bit, box, picture, typeLabel, type, mediaLabel, mediaCombo, sourceLabel, source;
        std::uint16_t onFeature, onValue, typeFeature, mediaFeature, sourceFeature;
        std::uint16_t coverType;
        std::uint32_t coverMedia;
        std::int16_t coverSource;
    } sides[] = {
        {m_frontOffered, m_frontMedia, 1, 1162, 1163, 1164, 1165, 1166, 1167, 1168, 1169, kFrontOn,
         1, kFrontType, kFrontMedia, kFrontSource, p.wFrontCoverPrinted, p.dwFrontCoverMedia,
         std::int16_t(p.wFrontCoverSource)},
        {m_backOffered, m_backMedia, 2, 1176, 1183, 1177, 1178, 1179, 1180, 1181, 1182, kBackOn, 2,
         kBackType, kBackMedia, kBackSource, p.wBackCoverPrinted, p.dwBackCoverMedia,
         std::int16_t(p.wBackCoverSource)},
    };
    for (const Side& s : sides) {
        ::SendMessage(::GetDlgItem(m_hWnd, s.box), BM_SETCHECK,
                      (p.wCoverFlags & s.bit) ? BST_CHECKED : BST_UNCHECKED, 0);
        coverEnable(this, s.box,
                    s.offered && !(m_session->list &&
                                   m_session->list->IsValueProhibited(s.onFeature, s.onValue)));
        // With wCoverFlags at 2 and both covers offered, the back's controls are enabled and the
        // front's greyed, while both check boxes can still be usable.
        const bool active = s.offered && (p.wCoverFlags & s.bit);
        for (int id : {s.typeLabel, s.sourceLabel, s.type, s.source, s.picture}) {
            coverEnable(this, id, active);
        }
        // A blank cover (type 0) has no media to choose, so these stay disabled even when the
        // cover is on.
        coverEnable(this, s.mediaLabel, active && s.coverType != 0);
        coverEnable(this, s.mediaCombo, active && s.coverType != 0);
        coverShow(this, s.mediaLabel, s.media);
        coverShow(this, s.mediaCombo, s.media);
        fillFeature(s.type, s.typeFeature, s.coverType);
        fillFeature(s.mediaCombo, s.mediaFeature, long(s.coverMedia));
        fillFeature(s.source, s.sourceFeature, s.coverSource);
    }
    // Hands the tracker the state just displayed, as the constructor did at the start, so the next
    // refresh begins from it.
    m_tracker->Load(&m_copy);
}

// Changes bit 1 only and keeps the back's: flags of 2 become 3 when the box is ticked and 2 again
// when it is cleared.
void CCoverPageDlg::OnFrontCover() {
    const bool on = ::SendMessage(::GetDlgItem(m_hWnd, 1162), BM_GETCHECK, 0, 0) == BST_CHECKED;
    m_copy.priv.wCoverFlags =
        std::uint16_t(on ? m_copy.priv.wCoverFlags | 1 : m_copy.priv.wCoverFlags & ~1u);
    // The constraints run before the refresh so that the controls show the values left after them.
    ApplyKinsoku(m_session, &m_copy, 0);
    updateControls();
}

// The counterpart for bit 2: clearing the box turns flags of 3 into 1, leaving the front cover on.
void CCoverPageDlg::OnBackCover() {
    const bool on = ::SendMessage(::GetDlgItem(m_hWnd, 1176), BM_GETCHECK, 0, 0) == BST_CHECKED;
    m_copy.priv.wCoverFlags =
        std::uint16_t(on ? m_copy.priv.wCoverFlags | 2 : m_copy.priv.wCoverFlags & ~2u);
    ApplyKinsoku(m_session, &m_copy, 0);
    updateControls();
}

// Stores the chosen item's data, not its index, since prohibited values are left out of the lists
// and positions shift. Without a selection nothing is written.
void CCoverPageDlg::OnCombo(UINT id) {
    CComboBox* c = coverCombo(this, int(id));
    if (!c || c->GetCurSel() < 0) {
        return;
    }
    const long value = GetComboSelData(c);
    DRVPRIVATE& p = m_copy.priv;
    switch (id) {
    case 1165:
        p.wFrontCoverPrinted = std::uint16_t(value);
        break;
    case 1167:
        p.dwFrontCoverMedia = std::uint32_t(value);
        break;
    case 1169:
        // Going through a signed 16-bit value keeps the bit pattern: item data of -1 is stored as
        // 0xFFFF.
        p.wFrontCoverSource = WORD(std::int16_t(value));
        break;
    case 1172:
        m_copy.dm.dmMediaType = DWORD(value);
        break;
    case 1174:
        m_copy.dm.dmDefaultSource = short(value);
        break;
    case 1178:
        p.wBackCoverPrinted = std::uint16_t(value);
        break;
    case 1180:
        p.dwBackCoverMedia = std::uint32_t(value);
        break;
    case 1182:
        p.wBackCoverSource = WORD(std::int16_t(value));
        break;
    default:
        // An id without a field returns here, skipping the constraints and the refresh.
        return;
    }
    ApplyKinsoku(m_session, &m_copy, 0);
    updateControls();
}

void CCoverPageDlg::OnHelpButton() {
    // The help table maps template 1150 to context 19. ShowHelpTopic ignores its command argument,
    // so the 1 has no effect.
    ShowHelpTopic(nullptr, m_session->helpFile, 1, HelpIdOf(1150));
}

} // namespace orvia::panel
