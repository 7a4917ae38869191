// The dialog and page bases.
#include "driver/ui/panel/pages/page_bases.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/job_info.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/printer_status.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace orvia::panel {

namespace {

// Both offsets count from the start of the private part, not of the whole devmode. A change to the
// layout before these bytes has to be matched here.
constexpr std::size_t kProfileNameOffset = 776;
constexpr std::size_t kJobInfoMaskOffset = 936;

BYTE* privBytes(DRVDEVMODEW& dm) {
    return reinterpret_cast<BYTE*>(&dm.priv);
}

// The frame is recalculated with SWP_FRAMECHANGED, because a changed style bit alone does not
// update the caption. The other flags leave place, size, order and activation alone.
void setContextHelpStyle(HWND sheet, bool on) {
    const LONG_PTR ex = ::GetWindowLongPtr(sheet, GWL_EXSTYLE);
    ::SetWindowLongPtr(sheet, GWL_EXSTYLE,
                       on ? ex | WS_EX_CONTEXTHELP : ex & ~LONG_PTR(WS_EX_CONTEXTHELP));
    ::SetWindowPos(sheet, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // namespace

// Which mode bit counts depends on the kind of sheet: 0x20 makes a document sheet read-only but
// says nothing for a device sheet, where 0x1 is tested.
bool IsReadOnlySession(const UISESSION& s) {
    return (s.kind == PROPPAGE_DOCUMENT && (s.mode & 0x20)) ||
           (s.kind == PROPPAGE_DEVICE && (s.mode & 0x1));
}

// Returns null for whatever is not a visible edit that is read-only or disabled, and the caller
// then uses its normal colours.
HBRUSH ReadOnlyEditColour(CDC* dc, CWnd* control) {
    if (!dc || !control || !::IsWindow(control->m_hWnd) || !::IsWindowVisible(control->m_hWnd)) {
        return nullptr;
    }
    char name[16] = {};
    ::GetClassName(control->m_hWnd, name, sizeof name);
    const bool readOnly = (::GetWindowLongPtr(control->m_hWnd, GWL_STYLE) & ES_READONLY) ||
                          !::IsWindowEnabled(control->m_hWnd);
    if (strcasecmp(name, WC_EDIT) != 0 || !readOnly) {
        return nullptr;
    }
    // Both are needed: the text is drawn on the background colour, while the brush fills the rest
    // of the edit. The brush belongs to the system, so callers must not delete it.
    dc->SetBkColor(::GetSysColor(COLOR_BTNFACE));
    return ::GetSysColorBrush(COLOR_BTNFACE);
}

// ---- CLocalDlg ----

CLocalDlg::CLocalDlg(UINT templateId, CWnd* parent, HINSTANCE resources)
    : CDialog(templateId, parent), m_localize(std::make_unique<CLocalize>(resources)) {
    // A template found through the localized resources replaces the one from the base constructor;
    // if there is none, the base's choice stays.
    if (const DialogTemplate* t = m_localize->LoadDialogTemplate(templateId)) {
        m_template = t;
    }
}

CLocalDlg::~CLocalDlg() = default;

// ---- CPropPage ----

BEGIN_MESSAGE_MAP(CPropPage, CPropertyPage)
ON_MESSAGE(WM_HELP, OnHelpMessage)
ON_WM_CONTEXTMENU()
ON_MESSAGE(WM_SETTINGCHANGE, OnWinIniChange)
END_MESSAGE_MAP()

CPropPage::CPropPage(UINT templateId, UISESSION* session)
    : CPropertyPage(templateId), m_session(session),
      m_localize(std::make_unique<CLocalize>(session ? session->resources : nullptr)) {
    // The page holds a counted reference to the session, which the destructor releases unless the
    // session is standalone.
    if (m_session) {
        AddSessionRef(m_session);
    }
    m_nIDHelp = templateId;
    m_page.dwSize = sizeof m_page;
    m_page.dwFlags = PSP_USECALLBACK;
    m_page.hInstance = session ? HINSTANCE(session->resources) : nullptr;
    m_page.pszTemplate = templateId;
    if (const DialogTemplate* t = m_localize->LoadDialogTemplate(templateId)) {
        m_template = t;
        // This flag makes the sheet build the page from the template in memory; without it the
        // template is found by its id.
        m_page.dwFlags |= PSP_DLGINDIRECT;
        m_page.pResource = t;
    }
    m_page.pfnDlgProc = AfxPropertyPageProc;
    // Stored as a CPropertyPage pointer because PropPageCallback casts it back to exactly that
    // type; another pointer type here could give a different address.
    m_page.lParam = reinterpret_cast<LPARAM>(static_cast<CPropertyPage*>(this));
    // The callback deletes the page when the sheet releases it, so a page handed to a sheet must
    // come from new and must not be deleted by its creator as well.
    m_page.pfnCallback = PropPageCallback;
}

CPropPage::~CPropPage() {
    if (m_session && !m_session->standalone) {
        ReleaseUiSession(m_session);
    }
}

BOOL CPropPage::OnInitDialog() {
    m_toolTip.Create(this, 0);
    m_toolTip.Activate(TRUE);
    // Done before the base call, which runs the data exchange, so the controls are first filled
    // with the current port in the session.
    RefreshPortInfo();
    CPropertyPage::OnInitDialog();
    return TRUE;
}

BOOL CPropPage::OnSetActive() {
    if (CWnd* sheet = GetParent()) {
        const LONG_PTR ex = ::GetWindowLongPtr(sheet->m_hWnd, GWL_EXSTYLE);
        m_contextHelp = (ex & WS_EX_CONTEXTHELP) != 0;
        if (m_contextHelp) {
            setContextHelpStyle(sheet->m_hWnd, false);
        }
    }
    // Repeated at each activation, so controls enabled in the meantime are disabled again.
    if (m_session && IsReadOnlySession(*m_session)) {
        ApplyReadOnly();
    }
    // OnInitDialog has already filled the controls for the first activation. Later ones reload
    // them, since another page may have changed the shared session.
    if (m_firstActivation) {
        m_firstActivation = false;
    } else {
        UpdateData(FALSE);
    }
    return TRUE;
}

BOOL CPropPage::OnKillActive() {
    if (m_contextHelp) {
        if (CWnd* sheet = GetParent()) {
            setContextHelpStyle(sheet->m_hWnd, true);
        }
    }
    // Moves the focus to the next control and back, so that an edit being typed in gets its
    // kill-focus handling before UpdateData reads the page. A false result keeps the page active.
    SendMessage(WM_NEXTDLGCTL, 0, 0);
    SendMessage(WM_NEXTDLGCTL, 1, 0);
    return UpdateData(TRUE);
}

BOOL CPropPage::OnApply() {
    OnOK();
    return TRUE;
}

void CPropPage::OnReset() {
    OnCancel();
}

// Commits the working devmode: saves the job information marked in the mask, copies the devmode to
// the caller and reports OK to the sheet.
void CPropPage::OnOK() {
    if (!m_session) {
        return;
    }
    UISESSION& s = *m_session;
    s.applied = 1;
    DWORD mask = 0;
    // Copied with memcpy because the mask is reached by a byte offset, which avoids relying on
    // alignment or type at that address.
    std::memcpy(&mask, privBytes(s.working) + kJobInfoMaskOffset, sizeof mask);
    if (mask) {
        mask = GetJobInfoFlags(&s.binding, mask);
        SaveJobInfoToUserDevmode(PrinterContext{s.printer, &s.binding}, &s.working.priv, mask);
        // The mask is zeroed before the devmode is copied out, so the caller gets no pending mask,
        // and the next page's OnOK in the same session does not save the same information again.
        mask = 0;
        std::memcpy(privBytes(s.working) + kJobInfoMaskOffset, &mask, sizeof mask);
    }
    // The destination may be null. When set, it must have room for a whole DRVDEVMODEW.
    if (s.destination) {
        std::memcpy(s.destination, &s.working, sizeof(DRVDEVMODEW));
    }
    if (s.sheetFunction) {
        s.sheetFunction(s.sheetHandle, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(m_pageHandle),
                        CPSUI_OK);
    }
}

void CPropPage::SetModified(BOOL changed, BOOL clearProfile) {
    // While the page refreshes itself, control notifications are not user edits and must not mark
    // it as changed.
    if (!m_hWnd || m_refreshing || !m_session) {
        return;
    }
    UISESSION& s = *m_session;
    if (clearProfile) {
        // A zero first byte makes the stored name an empty string; the bytes after it are left.
        privBytes(s.working)[kProfileNameOffset] = 0;
    }
    if (s.tracker) {
        // The tracker is asked about the paper size before it loads the new devmode, and the items
        // are refreshed when it reports a change.
        if (s.tracker->ChangePaperSize(&s.working)) {
            RefreshKinsokuItems(&s);
        }
        s.tracker->Load(&s.working);
    }
    CPropertyPage::SetModified(changed);
}

// Walks the direct children of the page and disables each one whose id is not in kReadOnlyButtons.
void CPropPage::ApplyReadOnly() {
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(c);
        if (std::find(std::begin(kReadOnlyButtons), std::end(kReadOnlyButtons), id) ==
            std::end(kReadOnlyButtons)) {
            ::EnableWindow(c, FALSE);
        }
    }
}

void CPropPage::RefreshPortInfo() {
    if (!m_session || !m_session->printer) {
        return;
    }
    UISESSION& s = *m_session;
    std::string port;
    // An unchanged port returns here, so the address is not looked up again at each settings
    // change.
    if (!GetFullPortName(s.printer, port) || port == s.portName) {
        return;
    }
    s.portName = port.substr(0, 256);
    bool answered = false;
    if (auto info = GetPrinterDriverInfo(s.printer)) {
        answered = GetPrinterIPAddress(&s.binding, info->driverPath, s.portName, s.ipAddress,
                                       sizeof s.ipAddress) != 0;
    }
    // The address of the previous port must not survive under the new port name.
    if (!answered) {
        s.ipAddress[0] = 0;
    }
    if (!IsQueryablePort(&s.binding, s.portName)) {
        s.ipAddress[0] = 0;
        // Cleared in the defaults as well as the working copy, so a return to the defaults does
        // not switch the check on again for this port.
        s.working.priv.wPriorCheck = 0;
        s.defaults.priv.wPriorCheck = 0;
    }
}

void CPropPage::ShowPageHelp() {
    // A zero id means the page has no help topic, and nothing is opened.
    if (const std::uint32_t context = HelpIdOf(m_templateId); context && m_session) {
        ShowHelpTopic(m_hWnd, m_session->helpFile, 1, context);
    }
}

BOOL CPropPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // WM_NOTIFY is only ever sent within the process (the window layer refuses it from others).
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The help notification is taken from the page itself or from its sheet; other notifications
    // go on to the base class.
    if (header && (header->hwndFrom == m_hWnd || header->hwndFrom == ::GetParent(m_hWnd)) &&
        header->code == PSN_HELP) {
        ShowPageHelp();
        return TRUE;
    }
    return CPropertyPage::OnNotify(wParam, lParam, result);
}

LRESULT CPropPage::OnHelpMessage(WPARAM, LPARAM lParam) {
    return m_session ? ShowRequestedHelp(lParam, m_session->helpFile, m_session->resources) : TRUE;
}

void CPropPage::OnContextMenu(CWnd* window, CPoint point) {
    CWnd* sheet = GetParent();
    // OnSetActive takes the style bit off the sheet while the page is active, so the sheet alone
    // would deny help that it offers. The remembered flag is tested as well.
    const bool help = !sheet || m_contextHelp ||
                      (::GetWindowLongPtr(sheet->m_hWnd, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
    if (help && window && m_session) {
        ShowControlHelp(window->m_hWnd, m_session->helpFile, kHelpContextMenu,
                        POINT{point.x, point.y}, m_session->resources);
    }
}

LRESULT CPropPage::OnWinIniChange(WPARAM wParam, LPARAM lParam) {
    Default();
    (void)wParam;
    (void)lParam;
    RefreshPortInfo();
    // A virtual call, so a derived page's own activation code runs too and its controls follow the
    // refreshed port.
    OnSetActive();
    return 0;
}

// Returns the dialog's result, or 0 without a session, when the module cannot be loaded or when it
// lacks the entry point.
int CPropPage::CallUrlJump(std::uint32_t mode) {
    if (!m_session) {
        return 0;
    }
    URLJUMPREQUEST request;
    request.mode = mode;
    base::copyTruncatedUtf8(request.path, sizeof request.path, m_session->specFilePath);
    const DWORD attributes = GetFileAttributes(request.path);
    // The failure value has all bits set and would pass the read-only test, so it is excluded
    // first. The attribute is removed from the file and not put back here.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributes(request.path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    }
    static constexpr const char* kUrlHop = "urlhop64.DLL";
    HMODULE urlhop = LoadModuleFromOwnDir(static_cast<HMODULE>(m_session->binding.module), kUrlHop);
    if (!urlhop) {
        ReportMissingFile(m_hWnd, kUrlHop, m_localize.get());
        return 0;
    }
    int result = 0;
    if (auto dialog = orvia::base::procAs<UrlJumpDialogFn>(urlhop, "UrlJumpDialog")) {
        request.module = urlhop;
        result = dialog(m_hWnd, &request);
    }
    // Released after the dialog has returned, because its code and the handle in the request
    // belong to this module.
    FreeLibrary(urlhop);
    return result;
}

UINT PropPageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
    if (message == PSPCB_RELEASE && page && page->lParam) {
        delete reinterpret_cast<CPropertyPage*>(page->lParam);
        // Zeroed so that a second release with the same structure does not delete the page twice.
        page->lParam = 0;
    }
    // On the create message a zero would stop the sheet from creating the page.
    return 1;
}

// ---- CProfilePropPage ----

BEGIN_MESSAGE_MAP(CProfilePropPage, CPropPage)
ON_BN_CLICKED(141, OnPrinterStatus)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CProfilePropPage::CProfilePropPage(UINT templateId, UISESSION* session)
    : CPropPage(templateId, session) {}

void CProfilePropPage::DoDataExchange(CDataExchange* dx) {
    CPropPage::DoDataExchange(dx);
    DDX_Control(dx, 140, m_preview);
    DDX_Control(dx, 141, m_status);
}

BOOL CProfilePropPage::OnInitDialog() {
    CPropPage::OnInitDialog();
    // The base call has run the data exchange by now, so the preview and the button are bound to
    // their windows.
    m_preview.Attach(m_session, 1, nullptr);
    RECT preview{}, button{};
    m_preview.GetWindowRect(&preview);
    m_status.GetWindowRect(&button);
    // GetWindowRect gives screen coordinates, while MoveWindow expects those of the page.
    ScreenToClient(&preview);
    ScreenToClient(&button);
    const int width = button.right - button.left, height = button.bottom - button.top;
    // Centres the button over the preview: edges at 10 and 110 with a button 60 wide give 10 +
    // (100 - 60) / 2 = 30.
    const int left = preview.left + ((preview.right - preview.left) - width) / 2;
    m_status.MoveWindow(left, preview.top + kPreviewStripTop, width, height);
    return TRUE;
}

void CProfilePropPage::SetChanged(BOOL changed) {
    SetModified(changed, TRUE);
}

BOOL CProfilePropPage::UpdateStatusButton() {
    if (m_session) {
        m_status.EnableWindow(IsQueryablePort(&m_session->binding, m_session->portName) ? TRUE
                                                                                        : FALSE);
    }
    // Set around the redraw so that a SetModified call made during it returns at once instead of
    // marking the page as changed.
    m_refreshing = true;
    m_preview.Redraw();
    m_refreshing = false;
    // Names the base class explicitly, so a derived OnSetActive that calls this method is not
    // entered again.
    return CPropPage::OnSetActive();
}

void CProfilePropPage::OnPrinterStatus() {
    if (!m_session) {
        return;
    }
    const std::u16string port = base::utf8ToUtf16(m_session->portName);
    StartPrinterStatus(m_hWnd, *m_session, port.c_str());
}

void CProfilePropPage::OnContextMenu(CWnd* window, CPoint point) {
    // A disabled button gets no mouse input, so a right-click on it arrives for the window
    // beneath. The click point and the button's rectangle are both in screen coordinates, and a
    // hit is passed on as a click on the button so that its own help appears.
    if (window && window->GetDlgCtrlID() == 0 && m_status.m_hWnd) {
        RECT r{};
        m_status.GetWindowRect(&r);
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
            CPropPage::OnContextMenu(&m_status, point);
            return;
        }
    }
    CPropPage::OnContextMenu(window, point);
}

} // namespace orvia::panel
