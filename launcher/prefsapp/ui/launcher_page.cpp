/*
 * Runs the property page for the launcher's mode, the OCR program and the name this PC is listed
 * under. OnInitDialog reads the stored settings into the members and UpdateData carries them to
 * the controls; the change handlers enable Apply; OnApply checks the path, writes the members back
 * and then notifies the other programs' windows. m_loading is raised while the page fills itself,
 * so that the change messages of its own edits are not taken for the user's typing.
 */
#include "launcher/prefsapp/ui/launcher_page.h"

#include "launcher/prefsapp/setting_resources.h"
#include "launcher/prefsapp/setting_services.h"
#include "launcher/prefsapp/ui/dialog_layout.h"
#include "launcher/prefsapp/ui/setting_app.h"
#include "platform/base/paths.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/msgbox.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace orvia::launcher {
namespace {

// The labels, radio buttons and edit of the PC-name listing. OnInitDialog shows them as a group,
// and only when there is a network device.
constexpr int kNetworkControls[] = {res::IDC_STATIC_LISTUPPCNAME, res::IDC_STATIC_LISTUP,
                                    res::IDC_RADIO_LISTUPON,      res::IDC_RADIO_LISTUPOFF,
                                    res::IDC_STATIC_PCNAME,       res::IDC_EDIT_PCNAME};

// Stricter than exists(): a folder fails here. OnApply uses it because the setting must name a
// program file. The error_code overload makes an unreadable path count as "no file" instead of
// throwing.
bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(base::toNativePath(path), ec);
}

// Accepts folders too, which is enough for a place where OnBrowse can start.
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(base::toNativePath(path), ec);
}

} // namespace

// Keeps the permitted characters in their order and drops the rest: "My PC" becomes "MyPC", since
// a space is not in the list.
std::string FilterPcName(const std::string& text) {
    std::string out;
    for (char c : text) {
        // strchr also finds the terminating zero of the list, so a zero character has to be ruled
        // out first or it would pass as permitted.
        if (c != 0 && std::strchr(kPcNameCharacters, c) != nullptr) {
            out += c;
        }
    }
    return out;
}

BEGIN_MESSAGE_MAP(CPropPageLauncherSetting, CPropertyPage)
ON_BN_CLICKED(res::IDC_RADIO_ORIGINAL, OnLauncherMode)
ON_BN_CLICKED(res::IDC_RADIO_STANDARD, OnLauncherMode)
ON_BN_CLICKED(res::IDC_RADIO_LISTUPON, OnListUp)
ON_BN_CLICKED(res::IDC_RADIO_LISTUPOFF, OnListUp)
ON_EN_CHANGE(res::IDC_EDIT_OCRPATH, OnOcrPathChange)
ON_EN_CHANGE(res::IDC_EDIT_PCNAME, OnPcNameChange)
ON_BN_CLICKED(res::IDC_BUTTON_OCRPATH_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CPropPageLauncherSetting::CPropPageLauncherSetting(CSettingApp& app)
    : CPropertyPage(res::IDD_PROPPAGE_LAUNCH_SETTING), m_app(app) {
    res::RegisterResources();
    // The INI must be open by now; CSettingApp::InitInstance calls LoadTexts before RunSheet
    // builds the pages.
    app.m_resIni.SetPropPageCaption({0, res::LauncherPageLayout().section, "ID_TITLE"}, this,
                                    m_caption);
}

void CPropPageLauncherSetting::DoDataExchange(CDataExchange* dx) {
    DDX_Radio(dx, res::IDC_RADIO_ORIGINAL, m_launcherMode);
    DDX_Text(dx, res::IDC_EDIT_OCRPATH, m_ocrPath);
    DDX_Radio(dx, res::IDC_RADIO_LISTUPON, m_listUp);
    DDX_Text(dx, res::IDC_EDIT_PCNAME, m_pcName);
}

BOOL CPropPageLauncherSetting::OnInitDialog() {
    // Set before the base call, because filling the edits sends EN_CHANGE and would enable Apply
    // on a page nobody has touched.
    m_loading = true;
    CPropertyPage::OnInitDialog();
    // A page: its sheet shows the title.
    ApplyLayout(m_app.m_resIni, res::LauncherPageLayout(), m_font, this, false);
    // One less than MAX_PATH leaves room for the terminating zero.
    SendDlgItemMessage(res::IDC_EDIT_OCRPATH, EM_LIMITTEXT, MAX_PATH - 1);
    if (HasNetworkDevice()) {
        for (int id : kNetworkControls) {
            GetDlgItem(id)->ShowWindow(SW_SHOW);
        }
    }
    char text[MAX_PATH] = {};
    // The size goes in by pointer and may come back changed, so it is set again before the second
    // read. A failed read shows as an empty field.
    DWORD size = sizeof text;
    m_ocrPath = m_cfg.GetOcrPath(text, &size) ? text : "";
    text[0] = 0;
    size = sizeof text;
    m_pcName = m_cfg.GetListUpPcName(text, &size) ? text : "";
    m_launcherMode = m_cfg.GetLauncherUIMode();
    // Kept apart from m_launcherMode, which follows the radio buttons, so that OnApply can tell
    // whether the mode really differs.
    m_modeAtOpening = m_launcherMode;
    m_listUp = m_cfg.GetPcNameListUp();
    UpdateData(FALSE);
    CWnd* name = GetDlgItem(res::IDC_EDIT_PCNAME);
    // 1 means the listing is off, and then the name cannot be edited.
    name->EnableWindow(m_listUp != 1);
    if (m_listUp != 1) {
        name->SendMessage(EM_LIMITTEXT, kPcNameLimit);
    }
    m_loading = false;
    return TRUE;
}

void CPropPageLauncherSetting::OnLauncherMode() {
    int before = m_launcherMode;
    UpdateData(TRUE);
    // Clicking the button that is already selected also sends BN_CLICKED; comparing with the value
    // before UpdateData keeps that from enabling Apply.
    if (m_launcherMode != before) {
        SetModified(TRUE);
    }
}

void CPropPageLauncherSetting::OnListUp() {
    int before = m_listUp;
    UpdateData(TRUE);
    GetDlgItem(res::IDC_EDIT_PCNAME)->EnableWindow(m_listUp != 1);
    if (m_listUp != before) {
        SetModified(TRUE);
    }
}

void CPropPageLauncherSetting::OnOcrPathChange() {
    if (!m_loading) {
        SetModified(TRUE);
    }
}

// Filters the whole text on each change, so pasted text is covered as well as single keys.
void CPropPageLauncherSetting::OnPcNameChange() {
    if (m_loading) {
        return;
    }
    auto* edit = static_cast<CEdit*>(GetDlgItem(res::IDC_EDIT_PCNAME));
    CString typed;
    edit->GetWindowText(typed);
    std::string text(typed);
    std::string allowed = FilterPcName(text);
    if (allowed != text) {
        int start = 0, end = 0;
        edit->GetSel(start, end);
        edit->SetWindowText(allowed.c_str()); // comes back here with nothing to remove
        // Moves the caret back by the number of characters removed. With "AB*C" and the caret at 3
        // just after the star, the text shrinks from 4 to 3 and the caret lands at 3 + 3 - 4 = 2,
        // after "AB". The lower bound of 0 keeps the position valid.
        int caret = std::max(0, end + int(allowed.size()) - int(text.size()));
        edit->SetSel(caret, caret);
    }
    m_pcName = allowed.c_str();
    SetModified(TRUE);
}

void CPropPageLauncherSetting::OnBrowse() {
    // Fetches a path that was typed but not yet transferred, so the dialog starts from what the
    // user sees.
    UpdateData(TRUE);
    std::string start(m_ocrPath);
    if (!exists(start)) {
        start = std::string(m_app.m_info.GetOcrPath());
    }
    CString filter = m_app.Text(res::IDS_FILEEXTENSION);
    CFileDialog dialog(TRUE, "exe", start.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter,
                       this);
    std::string title(m_app.Text(res::IDS_TITLE_OCRSELECT));
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    CString chosen = dialog.GetPathName();
    if (chosen != m_ocrPath) {
        m_ocrPath = chosen;
        SetDlgItemText(res::IDC_EDIT_OCRPATH, chosen);
        SetModified(TRUE);
    }
}

BOOL CPropPageLauncherSetting::OnApply() {
    std::string path(m_ocrPath);
    // An empty path is accepted and means that no OCR program is set. A bad path returns before
    // the first Set call, so a refused Apply stores nothing at all.
    if (!path.empty() && !isFile(path)) {
        const char* section = res::LauncherPageLayout().section;
        CString caption = m_app.m_resIni.LoadCtrlStringEX(section, "IDC_STATIC_OCRSETTING");
        // The message box takes its caption from the INI, or from the group's own control when the
        // INI has none.
        if (caption.IsEmpty()) {
            GetDlgItemText(res::IDC_STATIC_OCRSETTING, caption);
        }
        CString text = m_app.Text(res::IDS_NOTEXIST_OCRPATH);
        ::MessageBox(m_hWnd, text, caption, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    m_cfg.SetLauncherUIMode(m_launcherMode);
    m_cfg.SetOcrPath(m_ocrPath);
    m_cfg.SetPcNameListUp(m_listUp);
    m_cfg.SetListUpPcName(m_pcName);
    // The settings are stored before the notifications, so a receiver that reads them again on the
    // message finds the new values. Updating m_modeAtOpening keeps a second Apply with the same
    // mode from notifying the launcher again.
    if (m_launcherMode != m_modeAtOpening) {
        NotifyWindow(WM_LAUNCHER_SETTINGS);
        m_modeAtOpening = m_launcherMode;
    }
    NotifyWindow(WM_LPDADMIN_SETTINGS);
    return CPropertyPage::OnApply();
}

} // namespace orvia::launcher
