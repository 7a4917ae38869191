/*
 * Shows and edits one destination's scan settings for the device chosen on the Scan page. Load
 * reads the stored settings, builds each list from the device's support flags and the
 * destination's limits, and takes a snapshot of the controls in m_shown. The change handlers
 * compare the controls with that snapshot or with m_appIndex, and mark the page modified when
 * something differs. Nothing is written until Save, which also compares with m_stored to tell the
 * caller whether the values changed. For the Custom destination, the rows of m_application and the
 * entries of m_paths are parallel and must be added and removed together.
 */
#include "launcher/prefsapp/ui/destination_dialog.h"

#include "launcher/prefsapp/setting_resources.h"
#include "launcher/prefsapp/setting_services.h"
#include "launcher/prefsapp/ui/app_dialogs.h"
#include "launcher/prefsapp/ui/dialog_layout.h"
#include "launcher/prefsapp/ui/scan_page.h"
#include "launcher/prefsapp/ui/setting_app.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orvia::launcher {
namespace {

constexpr int kEmail = PAGESEND_EMAIL;
constexpr int kOcr = PAGESEND_OCR;
constexpr int kCustom = PAGESEND_CUSTOM;

// The controls "Show Scan User Interface" disables.
constexpr int kSettingControls[] = {
    res::IDC_STATIC_SCANTYPE, res::IDC_STATIC_CONTRAST,  res::IDC_STATIC_RESOLUTION,
    res::IDC_STATIC_SCANSIZE, res::IDC_STATIC_BRIGHT,    res::IDC_STATIC_LIGHT,
    res::IDC_STATIC_DARK,     res::IDC_STATIC_LOW,       res::IDC_STATIC_HIGH,
    res::IDC_COMBO_SCANTYPE,  res::IDC_COMBO_RESOLUTION, res::IDC_COMBO_SCANSIZE,
    res::IDC_SLIDER_BRIGHT,   res::IDC_SLIDER_CONTRAST};
constexpr int kApplicationControls[] = {res::IDC_STATIC_APPLICATION, res::IDC_COMBO_APPLICATION,
                                        res::IDC_BUTTON_ADD, res::IDC_BUTTON_DELETE};
// These are also in kSettingControls: that list governs whether they are enabled, this one whether
// they are visible.
constexpr int kContrastControls[] = {res::IDC_SLIDER_CONTRAST, res::IDC_STATIC_CONTRAST,
                                     res::IDC_STATIC_LOW, res::IDC_STATIC_HIGH};

// The value is added to the first string's id, so the string ids must be consecutive and in the
// order of the values.
UINT scanTypeText(int value) {
    return res::IDS_SCANTYPE_TXT + UINT(value);
}
UINT scanSizeText(int value) {
    return res::IDS_SCANSIZE_A4 + UINT(value);
}
UINT fileTypeText(int value) {
    switch (value) {
    case 0:
        return res::IDS_FILETYPE_TIFF;
    case 1:
        return res::IDS_FILETYPE_PDF;
    case 2:
        return res::IDS_FILETYPE_JPG;
    default:
        return res::IDS_FILETYPE_BMP;
    }
}

} // namespace

// The flag's index is also the value offered. With all flags set the result is 0, 2, 3, so a row
// number is not a scan type: row 1 holds 2.
std::vector<int> ScanTypeValues(const DeviceSupport& s) {
    // Black/White, Grayscale, Color; B/W Graphic (1) is never offered.
    std::vector<int> out;
    if (s.scanType[0]) {
        out.push_back(0);
    }
    if (s.scanType[2]) {
        out.push_back(2);
    }
    if (s.scanType[3]) {
        out.push_back(3);
    }
    return out;
}

std::vector<int> ScanSizeValues(const DeviceSupport& s) {
    std::vector<int> out;
    for (int i = 0; i < 3; ++i) {
        if (s.scanSize[std::size_t(i)]) {
            out.push_back(i);
        }
    }
    return out;
}

// The flags are ordered PDF, JPEG, TIFF, BMP but the values run TIFF 0, PDF 1, JPEG 2, BMP 3, so
// flag 2 decides value 0. Scan modes 2 and 3 both count as colour here. With all flags set, E-mail
// offers 1 and 2 for mode 3 but 0 and 1 for mode 0, while OCR offers 0, 2 and 3 for either.
std::vector<int> FileTypeValues(int destination, const DeviceSupport& s, int scanMode) {
    const bool email = destination == kEmail;
    const bool colour = scanMode == 2 || scanMode == 3;
    std::vector<int> out;
    if (s.fileType[2] && !(email && colour)) {
        out.push_back(0); // TIFF
    }
    if (s.fileType[0] && destination != kOcr) {
        out.push_back(1); // PDF
    }
    if (s.fileType[1] && !(email && !colour)) {
        out.push_back(2); // JPEG
    }
    if (s.fileType[3] && !email) {
        out.push_back(3); // BMP
    }
    return out;
}

// Unlike the other lists, this one holds the resolution itself, not an index. OCR drops the two
// lowest, so with all flags set it offers 300 and 600.
std::vector<int> ResolutionValues(int destination, const DeviceSupport& s) {
    std::vector<int> out;
    const int dpi[] = {100, 200, 300, 600};
    for (int i = 0; i < 4; ++i) {
        if (s.resolution[std::size_t(i)] && !(destination == kOcr && i < 2)) {
            out.push_back(dpi[i]);
        }
    }
    return out;
}

BEGIN_MESSAGE_MAP(CTabDlgDeviceSetting, CDialog)
ON_BN_CLICKED(res::IDC_CHECK_ISSHOWTWAIN, OnShowTwain)
ON_WM_HSCROLL()
ON_CBN_SELCHANGE(res::IDC_COMBO_SCANTYPE, OnListChange)
ON_CBN_SELCHANGE(res::IDC_COMBO_SCANSIZE, OnListChange)
ON_CBN_SELCHANGE(res::IDC_COMBO_RESOLUTION, OnListChange)
ON_CBN_SELCHANGE(res::IDC_COMBO_FILETYPE, OnListChange)
ON_CBN_SELCHANGE(res::IDC_COMBO_APPLICATION, OnApplicationChange)
ON_BN_CLICKED(res::IDC_BUTTON_DEFAULT, OnDefault)
ON_BN_CLICKED(res::IDC_BUTTON_ADD, OnAdd)
ON_BN_CLICKED(res::IDC_BUTTON_DELETE, OnDelete)
END_MESSAGE_MAP()

CTabDlgDeviceSetting::CTabDlgDeviceSetting(CSettingApp& app, CPropPageScanPcSetting& page,
                                           int destination)
    : CDialog(res::IDD_TABDLG_DEVICE_SETTING), m_app(app), m_page(page),
      m_destination(destination) {}

void CTabDlgDeviceSetting::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, res::IDC_COMBO_SCANTYPE, m_scanType);
    DDX_Control(dx, res::IDC_COMBO_RESOLUTION, m_resolution);
    DDX_Control(dx, res::IDC_COMBO_SCANSIZE, m_scanSize);
    DDX_Control(dx, res::IDC_COMBO_FILETYPE, m_fileType);
    DDX_Control(dx, res::IDC_COMBO_APPLICATION, m_application);
    DDX_Control(dx, res::IDC_SLIDER_BRIGHT, m_bright);
    DDX_Control(dx, res::IDC_SLIDER_CONTRAST, m_contrast);
    DDX_Control(dx, res::IDC_CHECK_ISSHOWTWAIN, m_showTwain);
}

BOOL CTabDlgDeviceSetting::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the control members to their windows. Load
    // uses those members, so it has to come after.
    CDialog::OnInitDialog();
    ApplyLayout(m_app.m_resIni, res::DestinationLayout(), m_font, this);
    Load(false);
    return TRUE;
}

DeviceSupport CTabDlgDeviceSetting::support() const {
    const char* device = m_page.Device().c_str();
    return DeviceSupport{GetScanTypeSupport(device), GetScanSizeSupport(device),
                         GetFileTypeSupport(device), GetResolutionSupport(device)};
}

int CTabDlgDeviceSetting::defaultOf(SCANSETTINGS_VALTYPE kind) {
    return m_cfg.GetDefaultScanSettingData(TYPE_PAGESEND(m_destination), kind,
                                           m_page.Device().c_str());
}

// Each row carries its value as item data, because rows shift with what the device supports. No
// selection gives -1.
int CTabDlgDeviceSetting::selectedValue(const CComboBox& list) const {
    int index = list.GetCurSel();
    return index < 0 ? -1 : int(list.GetItemData(index));
}

// When no row holds the value, the selection is left as it was.
void CTabDlgDeviceSetting::selectValue(CComboBox& list, int value) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (int(list.GetItemData(i)) == value) {
            list.SetCurSel(i);
            return;
        }
    }
}

// Rebuilds a list and selects the stored value if it is still offered, otherwise the default for
// this destination and device. If the default is not offered either, the emptied list stays
// without a selection and selectedValue gives -1.
void CTabDlgDeviceSetting::fillList(CComboBox& list, const std::vector<int>& values, int stored,
                                    SCANSETTINGS_VALTYPE kind) {
    list.ResetContent();
    for (int value : values) {
        CString text;
        if (kind == VALTYPE_RESOLUTION) {
            // The language file's text is never a format: its "%d" alone takes the number.
            std::string format = static_cast<const char*>(m_app.Text(res::IDS_RESOLUTION));
            if (auto at = format.find("%d"); at != std::string::npos)
                format.replace(at, 2, std::to_string(value));
            text = format.c_str();
        } else if (kind == VALTYPE_SCANMODE) {
            text = m_app.Text(scanTypeText(value));
        } else if (kind == VALTYPE_PAPERSIZE) {
            text = m_app.Text(scanSizeText(value));
        } else {
            text = m_app.Text(fileTypeText(value));
        }
        // The value is attached to the row AddString reports, so text and value stay together
        // wherever the row lands.
        int index = list.AddString(text);
        list.SetItemData(index, DWORD_PTR(value));
    }
    bool offered = std::find(values.begin(), values.end(), stored) != values.end();
    selectValue(list, offered ? stored : defaultOf(kind));
}

void CTabDlgDeviceSetting::fillFileTypes(int stored) {
    fillList(m_fileType, FileTypeValues(m_destination, support(), selectedValue(m_scanType)),
             stored, VALTYPE_FILETYPE);
}

void CTabDlgDeviceSetting::Load(bool reset) {
    // While this is false OnHScroll ignores the sliders, so half-loaded controls cannot mark the
    // page modified.
    m_loaded = false;
    if (reset) {
        for (CComboBox* list :
             {&m_scanType, &m_resolution, &m_scanSize, &m_fileType, &m_application}) {
            list->ResetContent();
        }
        m_paths.clear();
    }
    const std::string& device = m_page.Device();
    tagSCANSETTINGS s = m_cfg.GetScanSettings(TYPE_PAGESEND(m_destination), device.c_str());
    // Skipped on a reset, so after a device change Save still compares with the values last saved
    // or last loaded without a reset.
    if (!reset) {
        m_stored = s;
        char text[MAX_PATH] = {};
        DWORD size = sizeof text;
        m_storedAppName = m_cfg.GetCurrentCustomAppName(device.c_str(), text, &size) ? text : "";
        text[0] = 0;
        // The size is passed by pointer and may have been changed by the call above, so it is set
        // again.
        size = sizeof text;
        m_storedAppPath = m_cfg.GetCurrentCustomAppPath(device.c_str(), text, &size) ? text : "";
    }
    m_showTwain.SetCheck(s.ShowTwainUI ? BST_CHECKED : BST_UNCHECKED);
    m_bright.SetRange(1, 5);
    m_contrast.SetRange(1, 5);
    m_bright.SetPos(s.Brightness);
    m_contrast.SetPos(s.Contrast);
    DeviceSupport flags = support();
    fillList(m_scanType, ScanTypeValues(flags), s.ScanMode, VALTYPE_SCANMODE);
    fillList(m_scanSize, ScanSizeValues(flags), s.PaperSize, VALTYPE_PAPERSIZE);
    // Must follow the scan type list, since fillFileTypes reads the scan type selected there.
    fillFileTypes(s.FileType);
    fillList(m_resolution, ResolutionValues(m_destination, flags), s.Resolution,
             VALTYPE_RESOLUTION);

    // The loop sets every child window to the same state, so the finer rules for the scan settings
    // and the Add and Delete buttons have to be applied after it.
    bool device_ = !m_page.NoDevice();
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::EnableWindow(child, device_);
    }
    if (device_ && m_showTwain.GetCheck() == BST_CHECKED) {
        enableSettings(false);
    }
    if (m_destination == kCustom) {
        for (int id : kApplicationControls) {
            GetDlgItem(id)->ShowWindow(SW_SHOW);
        }
        CStringArray names, paths;
        m_application.ResetContent();
        m_paths.clear();
        m_cfg.GetCustomAppInfo(&names, &paths, device.c_str());
        for (INT_PTR i = 0; i < names.GetSize() && i < paths.GetSize(); ++i) {
            // An entry lacking a name or a path is left out of both the list and m_paths, which
            // keeps their indexes equal.
            if (names[i].IsEmpty() || paths[i].IsEmpty()) {
                continue;
            }
            m_application.AddString(names[i]);
            m_paths.emplace_back(paths[i]);
        }
        // Without a device this is skipped, as it would enable Add again on a short list.
        if (device_) {
            updateAppButtons();
        }
        m_application.SetCurSel(m_cfg.GetCurrentCustomAppNum(device.c_str()));
        // Read back from the list rather than taken from the stored number, so it is -1 when that
        // number matches no row.
        m_appIndex = m_application.GetCurSel();
    }
    updateContrast();
    m_shown = current();
    m_loaded = true;
}

tagSCANSETTINGS CTabDlgDeviceSetting::current() const {
    // Zeroing first gives a fixed value to any field not set below, which OnListChange needs when
    // it compares two snapshots with memcmp.
    tagSCANSETTINGS s{};
    s.ShowTwainUI = m_showTwain.GetCheck() == BST_CHECKED ? 1 : 0;
    s.ScanMode = selectedValue(m_scanType);
    s.PaperSize = selectedValue(m_scanSize);
    s.FileType = selectedValue(m_fileType);
    s.Resolution = selectedValue(m_resolution);
    s.Brightness = m_bright.GetPos();
    s.Contrast = m_contrast.GetPos();
    return s;
}

void CTabDlgDeviceSetting::enableSettings(bool enable) {
    for (int id : kSettingControls) {
        GetDlgItem(id)->EnableWindow(enable);
    }
}

// Shows or hides the contrast controls without enabling or disabling them, so it can run before or
// after enableSettings.
void CTabDlgDeviceSetting::updateContrast() {
    bool hide = m_scanType.GetCurSel() == 0 &&
                m_app.m_info.GetDevBwContrastInfo(m_page.Device().c_str()) != 0;
    for (int id : kContrastControls) {
        GetDlgItem(id)->ShowWindow(hide ? SW_HIDE : SW_SHOW);
    }
}

// Delete needs a second entry because the delete dialog never offers entry 0. With 1 entry only
// Add is enabled, and with 10 only Delete.
void CTabDlgDeviceSetting::updateAppButtons() {
    int count = m_application.GetCount();
    GetDlgItem(res::IDC_BUTTON_ADD)->EnableWindow(count < kMaxCustomApps);
    GetDlgItem(res::IDC_BUTTON_DELETE)->EnableWindow(count > 1);
}

// Renewing the snapshot here keeps the same state from being reported again by the next notice.
void CTabDlgDeviceSetting::modified() {
    m_shown = current();
    m_page.SetModified(TRUE);
}

void CTabDlgDeviceSetting::OnShowTwain() {
    bool checked = m_showTwain.GetCheck() == BST_CHECKED;
    enableSettings(!checked);
    if (int(checked) != m_shown.ShowTwainUI) {
        modified();
    }
}

void CTabDlgDeviceSetting::OnHScroll(UINT, UINT, CWnd*) {
    // A slider also sends scroll messages that leave its position unchanged, such as at the end of
    // a drag, so the positions are compared first.
    if (m_loaded &&
        (m_bright.GetPos() != m_shown.Brightness || m_contrast.GetPos() != m_shown.Contrast)) {
        modified();
    }
}

void CTabDlgDeviceSetting::OnListChange() {
    tagSCANSETTINGS now = current();
    if (std::memcmp(&now, &m_shown, sizeof now) == 0) {
        return;
    }
    // The E-mail file types depend on the scan type, so the list is rebuilt before modified()
    // takes its snapshot. For example, with all flags set, going from mode 3 to mode 0 with JPEG
    // (2) selected leaves only 0 and 1, and the default is selected instead.
    if (m_destination == kEmail && now.ScanMode != m_shown.ScanMode) {
        fillFileTypes(now.FileType);
    }
    modified();
    updateContrast();
}

void CTabDlgDeviceSetting::OnApplicationChange() {
    int index = m_application.GetCurSel();
    // The chosen application is not part of tagSCANSETTINGS, so it is tracked by its own index.
    if (index != m_appIndex) {
        m_appIndex = index;
        m_page.SetModified(TRUE);
    }
}

// Setting a selection from code sends no CBN_SELCHANGE, so OnListChange does not run. The file
// type refill, the contrast update and the modified mark are therefore done here, with the
// snapshot last.
void CTabDlgDeviceSetting::OnDefault() {
    m_showTwain.SetCheck(defaultOf(VALTYPE_SHOWTWAINUI) ? BST_CHECKED : BST_UNCHECKED);
    m_bright.SetPos(defaultOf(VALTYPE_BRIGHTNESS));
    m_contrast.SetPos(defaultOf(VALTYPE_CONTRAST));
    if (m_destination == kCustom && m_application.GetCount() > 0) {
        m_application.SetCurSel(0);
        m_appIndex = 0;
    }
    selectValue(m_resolution, defaultOf(VALTYPE_RESOLUTION));
    selectValue(m_scanSize, defaultOf(VALTYPE_PAPERSIZE));
    selectValue(m_scanType, defaultOf(VALTYPE_SCANMODE));
    // The E-mail file types depend on the scan type just chosen.
    if (m_destination == kEmail) {
        fillFileTypes(defaultOf(VALTYPE_FILETYPE));
    }
    selectValue(m_fileType, defaultOf(VALTYPE_FILETYPE));
    enableSettings(true);
    updateContrast();
    modified();
}

void CTabDlgDeviceSetting::OnAdd() {
    CAddAppDlg dialog(m_app, this);
    if (dialog.DoModal() == IDOK) {
        // Name and path are appended together to keep the rows and m_paths parallel. The new entry
        // is not selected, and the configuration receives it at the next Save.
        m_application.AddString(dialog.m_name);
        m_paths.emplace_back(dialog.m_path);
        m_page.SetModified(TRUE);
    }
    updateAppButtons();
}

void CTabDlgDeviceSetting::OnDelete() {
    std::vector<std::string> names;
    for (int i = 0; i < m_application.GetCount(); ++i) {
        CString name;
        m_application.GetLBText(i, name);
        names.emplace_back(name);
    }
    CDelAppDlg dialog(m_app, this, names, m_paths);
    // The dialog has already turned its row into an index of this list. Index 0 means the first
    // entry or no selection, and neither is removed.
    if (dialog.DoModal() == IDOK && dialog.m_index > 0 && dialog.m_index < int(m_paths.size())) {
        int removed = dialog.m_index;
        int selected = m_application.GetCurSel();
        m_application.DeleteString(UINT(removed));
        m_paths.erase(m_paths.begin() + removed);
        // Keeps the selection on the same application, or moves it one up if that one was removed.
        // With entry 2 removed, a selection of 3 becomes 2, 2 becomes 1, and 1 stays. As removed
        // is at least 1, the result is never pushed below 0.
        if (selected >= removed) {
            selected = selected == removed ? removed - 1 : selected - 1;
        }
        m_application.SetCurSel(selected);
        m_appIndex = selected;
        m_page.SetModified(TRUE);
    }
    updateAppButtons();
}

bool CTabDlgDeviceSetting::Save(int destination, const std::string& device) {
    tagSCANSETTINGS s = current();
    m_cfg.SetScanSettings(s, TYPE_PAGESEND(destination), device.c_str());
    // Compared before m_stored is overwritten, so the result refers to the previous baseline.
    bool changed = std::memcmp(&s, &m_stored, sizeof s) != 0;
    m_stored = s;
    if (destination != kCustom) {
        return changed;
    }
    int index = m_application.GetCurSel();
    m_cfg.SetCurrentCustomAppNum(index, device.c_str());
    // The whole list is written again from the rows and m_paths, including entries that did not
    // change.
    CStringArray names, paths;
    for (int i = 0; i < m_application.GetCount() && i < int(m_paths.size()); ++i) {
        CString name;
        m_application.GetLBText(i, name);
        names.Add(name);
        paths.Add(m_paths[std::size_t(i)].c_str());
    }
    m_cfg.ResetCustomAppInfo(device.c_str());
    m_cfg.SetCustomAppInfo(&names, &paths, device.c_str());
    std::string name = index >= 0 && index < names.GetSize() ? std::string(names[index]) : "";
    std::string path = index >= 0 && index < paths.GetSize() ? std::string(paths[index]) : "";
    // Name and path are compared rather than the index, so a selection that only moved from 3 to 2
    // after a deletion does not count as a change. Adding an application without selecting it does
    // not count either, though the list is still written.
    if (!changed && (name != m_storedAppName || path != m_storedAppPath)) {
        changed = true;
    }
    m_storedAppName = name;
    m_storedAppPath = path;
    return changed;
}

} // namespace orvia::launcher
