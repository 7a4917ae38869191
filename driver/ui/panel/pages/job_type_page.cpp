// The Job Type page.
#include "driver/ui/panel/pages/job_type_page.h"

#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/text.h"

#include <cstring>

namespace orvia::panel {

namespace {

constexpr std::uint16_t kDeptOn = 0x1, kDeptSave = 0x2, kDeptAsk = 0x4;
// Both bits are set and cleared together, but either one is enough to show the box as checked.
constexpr DWORD kAskJobInfo = 0x30000;
// The order a job type is picked in when the box is checked and the last one is not offered.
constexpr std::uint16_t kJobTypeOrder[5] = {kJobMailbox, kJobSecureMailbox, kJobCheckThenPrint,
                                            kJobMemoryPrint, kJobConfidential};

void jobShow(HWND page, int id, bool on) {
    ::ShowWindow(::GetDlgItem(page, id), on ? SW_SHOW : SW_HIDE);
}

void jobEnable(HWND page, int id, bool on) {
    ::EnableWindow(::GetDlgItem(page, id), on ? TRUE : FALSE);
}

void jobCheck(HWND page, int id, bool on) {
    ::SendMessage(::GetDlgItem(page, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool jobChecked(HWND page, int id) {
    return ::SendMessage(::GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The edit's text into a fixed field, cut to whole characters with room for the terminator.
void jobField(HWND page, int id, char* field, std::size_t size) {
    char text[256] = {};
    ::GetWindowText(::GetDlgItem(page, id), text, sizeof text);
    // Clears the whole field first, so a shorter text leaves no bytes of the longer one before it.
    std::memset(field, 0, size);
    base::copyTruncatedUtf8(field, size, text);
}

// The length is bounded by the field, so a field filled to its last byte without a terminator is
// read correctly.
std::string jobText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// Sets an edit's text only when it differs, so that no change is reported for nothing.
void jobSetText(HWND page, int id, const std::string& text) {
    char now[256] = {};
    HWND edit = ::GetDlgItem(page, id);
    ::GetWindowText(edit, now, sizeof now);
    if (text != now) {
        ::SetWindowText(edit, text.c_str());
    }
}

// The mask lies in a plain byte array; copying it out avoids a read through a pointer of another
// type.
std::uint32_t jobSaveMask(const DRVPRIVATE& p) {
    std::uint32_t mask = 0;
    std::memcpy(&mask, p.bReserved936, sizeof mask);
    return mask;
}

} // namespace

// Gathers what the model and its installed options allow. The types are indexed by the job type
// number itself, so UpdateControls and OnJobTypeBox can look up a type directly.
JobTypeOffer ReadJobTypeOffer(const UISESSION& s) {
    JobTypeOffer o;
    FeatureContext c;
    c.binding = &s.binding;
    c.options = s.options.get();
    o.types[kJobCheckThenPrint] = IsCheckThenPrintAvailable(c);
    o.types[kJobMailbox] = IsMailboxAvailable(c);
    o.types[kJobSecureMailbox] = IsSecureMailboxAvailable(c);
    o.types[kJobMemoryPrint] = IsMemoryPrintAvailable(c);
    o.types[kJobConfidential] = IsConfidentialPrintAvailable(c);
    const std::uint32_t dept = ItemDword(ModelItem(&s.binding, 63, 0, 1));
    o.departmentRow = dept & 0x1;
    // Asking needs bit 4 and bit 0 together: 0x11 offers it, 0x01 gives only the row, 0x10 gives
    // neither.
    o.departmentAsk = (dept & 0x11) == 0x11;
    // Saving into the user's defaults means something only outside them.
    o.savePersonal = s.kind == PROPPAGE_DOCUMENT && !(s.mode & 0x40);
    return o;
}

// The radio buttons 264 to 268 stand for job types 1 to 5, so an id less 263 is the type.
// UpdateControls and OnJobType both rely on this.
BEGIN_MESSAGE_MAP(CJobTypePage, CProfilePropPage)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(262, OnJobTypeBox)
ON_CONTROL_RANGE(BN_CLICKED, 264, 268, OnJobType)
ON_EN_CHANGE(270, OnUserIdChange)
ON_EN_CHANGE(272, OnPasswordChange)
ON_EN_CHANGE(274, OnPasswordChange)
ON_EN_CHANGE(277, OnUserNameChange)
ON_EN_CHANGE(279, OnJobNameChange)
ON_EN_CHANGE(283, OnDeptIdChange)
ON_BN_CLICKED(280, OnAskJobInfo)
ON_BN_CLICKED(286, OnAskDeptId)
ON_BN_CLICKED(284, OnSaveDeptId)
ON_BN_CLICKED(285, OnSavePersonalInfo)
END_MESSAGE_MAP()

CJobTypePage::CJobTypePage(UISESSION* session) : CProfilePropPage(250, session) {
    if (m_session) {
        // Remembers the type the page opens with, so that clearing and checking the box again
        // brings it back.
        m_lastType = m_session->working.priv.wJobType;
    }
}

void CJobTypePage::DoDataExchange(CDataExchange* dx) {
    CProfilePropPage::DoDataExchange(dx);
    DDX_Control(dx, 270, m_userId);
    DDX_Control(dx, 272, m_password);
    DDX_Control(dx, 277, m_userName);
    DDX_Control(dx, 279, m_jobName);
    DDX_Control(dx, 283, m_deptId);
}

BOOL CJobTypePage::OnInitDialog() {
    CProfilePropPage::OnInitDialog();
    m_offer = ReadJobTypeOffer(*m_session);
    // The edits keep pointers to these members, which applyFieldRules refills in place; the
    // pointers never need setting again.
    m_userId.rules = &m_userIdRules;
    m_password.rules = &m_passwordRules;
    m_userName.SetLimitText(31);
    m_jobName.SetLimitText(83);
    m_deptId.SetLimitText(31);
    // One password row: the second stays hidden.
    jobShow(m_hWnd, 271, false);
    jobShow(m_hWnd, 274, false);
    jobEnable(m_hWnd, 271, false);
    jobEnable(m_hWnd, 274, false);
    applyFieldRules();
    return TRUE;
}

BOOL CJobTypePage::OnSetActive() {
    // Setting an edit's text raises EN_CHANGE just as typing does, so the flag stays up while the
    // controls are filled.
    m_refreshing = true;
    UpdateControls(true);
    m_refreshing = false;
    return UpdateStatusButton();
}

// Has to run whenever wJobType changes, because the limits and allowed characters of both fields
// depend on the type. It does not alter text that is already in the edits.
void CJobTypePage::applyFieldRules() {
    JOBTYPEFIELDRULES rules{};
    GetJobTypeFieldRules(&m_session->binding, m_session->working.priv.wJobType, &rules);
    jobEnable(m_hWnd, 269, rules.required1);
    jobEnable(m_hWnd, 270, rules.required1);
    // The rule's label is passed as the extra characters, which count only if its class flags ask
    // for them.
    SetupLimitEdit(m_userId.m_hWnd, rules.classes1, rules.maxLength1, rules.label1, 0,
                   &m_userIdRules);
    jobEnable(m_hWnd, 273, rules.required2);
    jobEnable(m_hWnd, 272, rules.required2);
    SetupLimitEdit(m_password.m_hWnd, rules.classes2, rules.maxLength2, rules.label2, 0,
                   &m_passwordRules);
}

// Brings every control in line with the working settings. Pass refill as false while the user
// types: the edits are then left alone and the caret does not move.
void CJobTypePage::UpdateControls(bool refill) {
    const DRVPRIVATE& p = m_session->working.priv;
    m_preview.Redraw();
    const bool on = p.wJobType != 0;
    jobCheck(m_hWnd, 262, on);
    jobEnable(m_hWnd, 261, m_offer.any());
    jobEnable(m_hWnd, 262, m_offer.any());
    // A button is enabled only if its type is offered and the box is checked, but the current type
    // is marked even when it is not offered.
    for (std::uint16_t t = 1; t <= 5; ++t) {
        const int id = 263 + t;
        jobEnable(m_hWnd, id, m_offer.types[t] && on);
        jobCheck(m_hWnd, id, p.wJobType == t);
    }
    std::string current, name;
    m_localize->LoadString(6206, current);
    // Types 1 to 5 use the strings 6200 to 6204, so type 3 loads 6202; anything else, including 0,
    // loads 6205.
    m_localize->LoadString(p.wJobType >= 1 && p.wJobType <= 5 ? 6199 + p.wJobType : 6205, name);
    ::SetWindowText(::GetDlgItem(m_hWnd, 263), (current + name).c_str());
    jobEnable(m_hWnd, 263, on);

    if (refill) {
        m_filling = true;
        // The id has two fields, and only the secure mailbox shows the second. OnUserIdChange
        // writes both, so they agree after an edit.
        jobSetText(m_hWnd, 270,
                   p.wJobType == kJobSecureMailbox ? jobText(p.szJobId2, sizeof p.szJobId2)
                                                   : jobText(p.szJobId1, sizeof p.szJobId1));
        jobSetText(m_hWnd, 272, jobText(p.szJobId3, sizeof p.szJobId3));
        jobSetText(m_hWnd, 274, jobText(p.szJobId3, sizeof p.szJobId3));
        jobSetText(m_hWnd, 277, jobText(p.szUserName, sizeof p.szUserName));
        jobSetText(m_hWnd, 279, jobText(p.szJobName, sizeof p.szJobName));
        jobSetText(m_hWnd, 283, jobText(p.szDeptId, sizeof p.szDeptId));
        m_filling = false;
    }
    for (int id : {275, 276, 277, 278, 279, 280}) {
        jobEnable(m_hWnd, id, true);
    }
    jobCheck(m_hWnd, 280, (p.dwJobInfoFlags & kAskJobInfo) != 0);

    // The row is usable only if the settings turn it on and the model has it; visibility below
    // depends on the model alone.
    const bool active = (p.bDeptFlags & kDeptOn) && m_offer.departmentRow;
    for (int id : {281, 282, 283, 284}) {
        jobEnable(m_hWnd, id, active);
    }
    for (int id : {281, 282, 283}) {
        jobShow(m_hWnd, id, m_offer.departmentRow);
    }
    jobEnable(m_hWnd, 286, active && m_offer.departmentAsk);
    jobShow(m_hWnd, 286, m_offer.departmentRow && m_offer.departmentAsk);
    jobCheck(m_hWnd, 286, p.bDeptFlags & kDeptAsk);
    // Box 284 stays hidden whatever the model offers, though its check mark still follows the
    // flag.
    jobShow(m_hWnd, 284, false);
    jobCheck(m_hWnd, 284, p.bDeptFlags & kDeptSave);
    jobShow(m_hWnd, 285, m_offer.savePersonal);
    // Any bit set counts as checked, although OnSavePersonalInfo writes only 255 or 0.
    jobCheck(m_hWnd, 285, jobSaveMask(p) != 0);
}

// Call after the settings have been written, since the controls are redrawn from them. The
// handlers for edits pass false so that the text being typed is not replaced.
void CJobTypePage::changed(bool refill) {
    SetChanged(TRUE);
    UpdateControls(refill);
}

void CJobTypePage::OnJobTypeBox() {
    DRVPRIVATE& p = m_session->working.priv;
    if (jobChecked(m_hWnd, 262)) {
        // The range test must come first, as it guards the index. When the last type is unusable,
        // the first one offered in the fixed order is taken: without a mailbox but with a secure
        // one, that is the secure mailbox. If none is offered, the last type stays.
        if (m_lastType < 1 || m_lastType > 5 || !m_offer.types[m_lastType]) {
            for (std::uint16_t t : kJobTypeOrder) {
                if (m_offer.types[t]) {
                    m_lastType = t;
                    break;
                }
            }
        }
        p.wJobType = m_lastType;
    } else {
        p.wJobType = 0;
    }
    applyFieldRules();
    // Runs before the refill, so that the controls show the settings as the constraints leave
    // them.
    ApplyKinsoku(m_session, nullptr, 0);
    changed(true);
}

void CJobTypePage::OnJobType(UINT id) {
    // Button 264 gives type 1 and 268 gives type 5.
    const auto type = std::uint16_t(id - 263);
    m_session->working.priv.wJobType = type;
    // Kept so that OnJobTypeBox can return to this type.
    m_lastType = type;
    applyFieldRules();
    changed(true);
}

void CJobTypePage::OnUserIdChange() {
    if (typing()) {
        return;
    }
    DRVPRIVATE& p = m_session->working.priv;
    jobField(m_hWnd, 270, p.szJobId1, sizeof p.szJobId1);
    // The copy takes the size of the second field from the first, so szJobId1 must not be the
    // smaller one. It makes the same id appear when the user switches to or from the secure
    // mailbox.
    std::memcpy(p.szJobId2, p.szJobId1, sizeof p.szJobId2);
    changed(false);
}

void CJobTypePage::OnPasswordChange() {
    if (typing()) {
        return;
    }
    DRVPRIVATE& p = m_session->working.priv;
    // Control 274 raises this handler too, but the password is read from 272, the only visible
    // password edit.
    jobField(m_hWnd, 272, p.szJobId3, sizeof p.szJobId3);
    changed(false);
}

void CJobTypePage::OnUserNameChange() {
    if (typing()) {
        return;
    }
    DRVPRIVATE& p = m_session->working.priv;
    jobField(m_hWnd, 277, p.szUserName, sizeof p.szUserName);
    changed(false);
}

void CJobTypePage::OnJobNameChange() {
    if (typing()) {
        return;
    }
    DRVPRIVATE& p = m_session->working.priv;
    jobField(m_hWnd, 279, p.szJobName, sizeof p.szJobName);
    changed(false);
}

void CJobTypePage::OnDeptIdChange() {
    if (typing()) {
        return;
    }
    DRVPRIVATE& p = m_session->working.priv;
    jobField(m_hWnd, 283, p.szDeptId, sizeof p.szDeptId);
    m_session->applied = 0;
    changed(false);
}

void CJobTypePage::OnAskJobInfo() {
    // A reference into the working settings: the assignment changes them directly and leaves the
    // other bits as they were.
    DWORD& flags = m_session->working.priv.dwJobInfoFlags;
    flags = jobChecked(m_hWnd, 280) ? flags | kAskJobInfo : flags & ~kAskJobInfo;
    changed(false);
}

void CJobTypePage::OnAskDeptId() {
    BYTE& flags = m_session->working.priv.bDeptFlags;
    // The bit operations yield an int, hence the cast back to one byte.
    flags = BYTE(jobChecked(m_hWnd, 286) ? flags | kDeptAsk : flags & ~kDeptAsk);
    changed(false);
}

void CJobTypePage::OnSaveDeptId() {
    BYTE& flags = m_session->working.priv.bDeptFlags;
    flags = BYTE(jobChecked(m_hWnd, 284) ? flags | kDeptSave : flags & ~kDeptSave);
    m_session->applied = 0;
    changed(true);
}

void CJobTypePage::OnSavePersonalInfo() {
    // Stored as a four-byte mask over the reserved bytes; jobSaveMask must read the same size.
    const std::uint32_t mask = jobChecked(m_hWnd, 285) ? 255 : 0;
    std::memcpy(m_session->working.priv.bReserved936, &mask, sizeof mask);
    SetModified(TRUE, FALSE);
    UpdateControls(false);
}

HBRUSH CJobTypePage::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    // A brush from ReadOnlyEditColour takes precedence; with none the base page chooses the
    // colour.
    if (HBRUSH face = ReadOnlyEditColour(dc, control)) {
        return face;
    }
    return CProfilePropPage::OnCtlColor(dc, control, kind);
}

} // namespace orvia::panel
