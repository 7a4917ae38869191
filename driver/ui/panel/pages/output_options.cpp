// The Output Options dialog.
#include "driver/ui/panel/pages/output_options.h"

#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "driver/ui/panel/pages/ui_session.h"

namespace orvia::panel {

namespace {

constexpr std::uint16_t kOptionsFeatureCopyControl = 23, kOptionsFeatureBlankPages = 31;

HWND optionsItem(const CWnd* dialog, int id) {
    return ::GetDlgItem(dialog->m_hWnd, id);
}

void optionsEnable(const CWnd* dialog, int id, bool on) {
    ::EnableWindow(optionsItem(dialog, id), on ? TRUE : FALSE);
}

void optionsCheck(const CWnd* dialog, int id, bool on) {
    ::SendMessage(optionsItem(dialog, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// GetWindowRect answers in screen coordinates; they are converted to the dialog's client area so
// that two controls' positions can be subtracted.
RECT optionsClientRect(const CWnd* dialog, int id) {
    RECT r{};
    ::GetWindowRect(optionsItem(dialog, id), &r);
    dialog->ScreenToClient(&r);
    return r;
}

} // namespace

BEGIN_MESSAGE_MAP(CAdvancedDlg, CLocalDlg)
ON_CBN_SELCHANGE(512, OnCopyControlChange)
ON_BN_CLICKED(514, OnBlankPages)
ON_BN_CLICKED(515, OnMetafileSpooling)
ON_BN_CLICKED(513, OnCheckPrior)
ON_BN_CLICKED(23, OnHelpButton)
ON_MESSAGE(WM_SETTINGCHANGE, OnSettingChange)
ON_MESSAGE(WM_HELP, OnHelpMessage)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CAdvancedDlg::CAdvancedDlg(UISESSION* session, CWnd* parent)
    : CLocalDlg(500, parent, session->resources), m_session(session), m_copy(session->working) {}

bool CAdvancedDlg::checked(int id) const {
    return ::SendMessage(optionsItem(this, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Decides once which controls this model shows, closes the gaps left by hidden ones, then fills
// the rest from m_copy. The moves build on each other, so their order matters.
BOOL CAdvancedDlg::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    // Control help comes from F1; the caption's question-mark button goes with its style.
    if (const LONG_PTR ex = ::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE); ex & WS_EX_CONTEXTHELP) {
        ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_CONTEXTHELP));
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    UISESSION& s = *m_session;
    const std::vector<std::uint8_t> copyControl = ModelItem(&s.binding, 38, 0, 1);
    // An empty answer counts as "not offered", as does a first byte without bit 0x04.
    m_copyControlShown = !copyControl.empty() && (copyControl[0] & 0x04);
    m_blankShown = (m_copy.priv.dwCaps1 & (1u << 14)) != 0;

    if (!m_copyControlShown) {
        ::ShowWindow(optionsItem(this, 512), SW_HIDE);
        ::ShowWindow(optionsItem(this, 511), SW_HIDE);
        optionsEnable(this, 511, false);
        // The check boxes move up by half the distance between the combo and the first box.
        RECT combo{}, first{};
        ::GetWindowRect(optionsItem(this, 512), &combo);
        ::GetWindowRect(optionsItem(this, 513), &first);
        // Negative when the combo lies above the boxes: tops of 40 and 70 give -30 / 2 = -15, so
        // all three boxes go up by 15.
        const int dy = int(std::int16_t(combo.top - first.top)) / 2;
        for (int id : {513, 514, 515}) {
            MoveControlBy(m_hWnd, optionsItem(this, id), 0, dy);
        }
    }
    if (!m_blankShown) {
        ::ShowWindow(optionsItem(this, 514), SW_HIDE);
        optionsEnable(this, 514, false);
        // Measured after the shift above, so both rectangles already include it and 515 lands
        // exactly where 514 is now.
        const RECT blank = optionsClientRect(this, 514), metafile = optionsClientRect(this, 515);
        MoveControlBy(m_hWnd, optionsItem(this, 515), blank.left - metafile.left,
                      blank.top - metafile.top);
    }
    // Only an answer of exactly 1 enables the box; other results leave it disabled.
    optionsEnable(this, 513, IsQueryablePort(&s.binding, s.portName) == 1);
    ::ShowWindow(optionsItem(this, 515), HasSpecKeyFlag2(&s.binding) ? SW_SHOW : SW_HIDE);
    updateControls();
    // Comes after updateControls, which sets the enabled states of 512, 514 and 515 itself and
    // would otherwise override this call.
    DisableChildWindows(int(s.kind), s.mode, m_hWnd);
    return TRUE;
}

// Brings the controls in line with m_copy. The change handlers end here, so a value corrected on
// the way shows at once.
void CAdvancedDlg::updateControls() {
    UISESSION& s = *m_session;
    DRVPRIVATE& p = m_copy.priv;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(512));
    CKinsokuItem* item = s.list ? s.list->LookupItem(kOptionsFeatureCopyControl) : nullptr;
    // Without a constraint list or an item for the feature, the combo is filled from a null list.
    FillComboFromList(s.resources, combo, item ? item->GetValueList() : nullptr);
    // The cast through int16_t keeps the sign, so a stored 0xFFFF is looked up as -1 and not as
    // 65535.
    SelectComboByData(combo, long(std::int16_t(p.wCopyMode)));
    optionsEnable(this, 512, true);

    // Metafile spooling is not offered on this system: the box stays off.
    ReviseEmfFlag(m_copy);
    // 1 stands for off in this field. Setting it on each refresh also overrides what
    // OnMetafileSpooling has just stored.
    p.wMetafileSpooling = 1;
    optionsEnable(this, 515, false);
    optionsCheck(this, 515, p.wMetafileSpooling == 0);
    // The field is inverted: 0 shows a tick, 1 shows none. OnBlankPages writes it the same way
    // round.
    optionsCheck(this, 514, p.wSkipBlankPages == 0);
    // The box is usable only if both of its states are allowed; one prohibited value is enough to
    // lock it. With no list, nothing is prohibited.
    const bool blankFree = !(s.list && (s.list->IsValueProhibited(kOptionsFeatureBlankPages, 0) ||
                                        s.list->IsValueProhibited(kOptionsFeatureBlankPages, 1)));
    optionsEnable(this, 514, blankFree && m_blankShown);
    optionsCheck(this, 513, p.wPriorCheck != 0);
}

void CAdvancedDlg::OnCopyControlChange() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(512));
    // With nothing selected, GetCurSel is negative and the stored mode stays as it is.
    if (combo && combo->GetCurSel() >= 0) {
        m_copy.priv.wCopyMode = WORD(GetComboSelData(combo));
    }
    updateControls();
}

void CAdvancedDlg::OnBlankPages() {
    m_copy.priv.wSkipBlankPages = checked(514) ? 0 : 1;
    // The constraints are applied to the dialog's copy, not to the session's devmode, so that
    // Cancel can still discard the result.
    ApplyKinsoku(m_session, &m_copy, 0);
    updateControls();
}

void CAdvancedDlg::OnCheckPrior() {
    m_copy.priv.wPriorCheck = checked(513) ? 1 : 0;
    updateControls();
}

void CAdvancedDlg::OnMetafileSpooling() {
    m_copy.priv.wMetafileSpooling = checked(515) ? 0 : 1;
    updateControls();
}

void CAdvancedDlg::OnOK() {
    // Stored before the base call, which ends the dialog. The other handlers write to m_copy
    // alone, so this is the one place in the dialog where the session's devmode changes.
    m_session->working = m_copy;
    CLocalDlg::OnOK();
}

void CAdvancedDlg::OnHelpButton() {
    ShowHelpTopic(nullptr, m_session->helpFile, 1, HelpIdOf(500));
}

// Follows a change of the printer's port while the dialog is open. The new port is asked whether
// it can be queried, and box 513 is enabled or disabled to match.
LRESULT CAdvancedDlg::OnSettingChange(WPARAM, LPARAM) {
    Default();
    std::string port;
    // If the port cannot be read or is still the session's, the state set by OnInitDialog stands.
    if (!GetFullPortName(m_session->printer, port) || port == m_session->portName) {
        return 0;
    }
    const bool answers = IsQueryablePort(&m_session->binding, port) == 1;
    if (!answers) {
        // The setting is cleared along with the tick; otherwise OK would store a check that the
        // new port cannot answer.
        m_copy.priv.wPriorCheck = 0;
        optionsCheck(this, 513, false);
    }
    optionsEnable(this, 513, answers);
    return 0;
}

// F1 over a control: its own topic.
LRESULT CAdvancedDlg::OnHelpMessage(WPARAM, LPARAM lParam) {
    return ShowRequestedHelp(lParam, m_session->helpFile, m_session->resources);
}

// "What's this?" on a right-click, only while the dialog keeps the context-help style.
void CAdvancedDlg::OnContextMenu(CWnd* window, CPoint point) {
    if (window && (::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE) & WS_EX_CONTEXTHELP)) {
        ShowControlHelp(window->m_hWnd, m_session->helpFile, kHelpContextMenu,
                        POINT{point.x, point.y}, m_session->resources);
    }
}

} // namespace orvia::panel
