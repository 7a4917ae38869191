/*
 * Runs the scan page: one save folder, one target device and a child dialog per destination
 * holding that device's settings. OnInitDialog chooses the device, creates the dialogs and places
 * them under the tab control, where SelectTab and OnTabChange show one at a time. A new device,
 * picked by the user or asked for by a second start, goes through ChangeDevice, which may apply
 * pending edits to the old device before it switches. m_noDevice disables the page and keeps
 * OnApply from storing device settings.
 */
#include "launcher/prefsapp/ui/scan_page.h"

#include "launcher/prefsapp/device_choice.h"
#include "launcher/prefsapp/setting_resources.h"
#include "launcher/prefsapp/setting_services.h"
#include "launcher/prefsapp/ui/dialog_layout.h"
#include "launcher/prefsapp/ui/setting_app.h"
#include "platform/mfc/msgbox.h"

#include <algorithm>
#include <cstdlib>

namespace orvia::launcher {
namespace {
constexpr int kPcSettings = 2; // the settings kind of scans started from the PC
} // namespace

BEGIN_MESSAGE_MAP(CPropPageScanPcSetting, CPropertyPage)
ON_NOTIFY(TCN_SELCHANGE, res::IDC_TAB_APP_SETTING, OnTabChange)
ON_BN_CLICKED(res::IDC_BUTTON_BROWSE, OnBrowse)
ON_BN_CLICKED(res::IDC_BUTTON_SELDEV, OnSelectDevice)
ON_EN_CHANGE(res::IDC_EDIT_SAVETO, OnSaveFolderChange)
END_MESSAGE_MAP()

CPropPageScanPcSetting::CPropPageScanPcSetting(CSettingApp& app)
    : CPropertyPage(res::IDD_PROPPAGE_SCAN_SETTING), m_app(app) {
    res::RegisterResources();
    app.m_resIni.SetPropPageCaption({0, res::ScanPageLayout().section, "ID_TITLE"}, this,
                                    m_caption);
}

CPropPageScanPcSetting::~CPropPageScanPcSetting() = default;

void CPropPageScanPcSetting::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, res::IDC_EDIT_SAVETO, m_saveFolder);
}

void CPropPageScanPcSetting::readSaveFolder() {
    char folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    // Reads the SHEET_SCANPC folder; OnApply writes the same folder to SHEET_SCANUNIT too, so the
    // two agree after an Apply.
    m_saveFolder = m_cfg.GetSaveFolder(SHEET_SCANPC, folder, &size) ? folder : "";
}

void CPropPageScanPcSetting::showDevice() {
    SetDlgItemText(res::IDC_STATIC_DEVNAME, m_device.c_str());
}

BOOL CPropPageScanPcSetting::OnInitDialog() {
    // Keeps OnSaveFolderChange quiet while the edit is filled, so that the page opens unmodified.
    m_loading = true;
    CPropertyPage::OnInitDialog();
    // A page: its sheet shows the title.
    ApplyLayout(m_app.m_resIni, res::ScanPageLayout(), m_font, this, false);
    SendDlgItemMessage(res::IDC_EDIT_SAVETO, EM_LIMITTEXT, MAX_PATH - 1);

    CWnd* sheet = GetParent();
    // The device is settled before the dialogs are created, because they receive this page and can
    // ask it for Device() and NoDevice().
    m_device = ChooseDevice(sheet ? sheet->m_hWnd : nullptr, "", kPcSettings);
    m_noDevice = m_device.empty();
    showDevice();

    for (int i = 0; i < kDestinationCount; ++i) {
        auto& dialog = m_tabs[std::size_t(i)];
        dialog = std::make_unique<CTabDlgDeviceSetting>(m_app, *this, i);
        dialog->Create(res::IDD_TABDLG_DEVICE_SETTING, this);
    }

    readSaveFolder();
    UpdateData(FALSE);
    // With a single device there is nothing to select.
    if (GetDeviceCount() == 1) {
        GetDlgItem(res::IDC_BUTTON_SELDEV)->ShowWindow(SW_HIDE);
    }
    if (m_noDevice) {
        enablePage(false);
    }
    auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(res::IDC_TAB_APP_SETTING));
    for (int i = 0; i < kDestinationCount; ++i) {
        // The titles are found by adding the index to the first id, so the five text ids must be
        // consecutive and in the order of the tabs.
        tabs->InsertItem(i, m_app.Text(res::IDS_TABTITLE_VIEWER + UINT(i)));
    }
    // Each destination takes the tab's area below its strip: the strip's height as the texts
    // give it, or more where the strip is drawn taller.
    RECT area{};
    tabs->GetWindowRect(&area);
    // MoveWindow on a child takes its parent's client coordinates, whereas GetWindowRect gives
    // screen coordinates.
    ScreenToClient(&area);
    RECT display = area;
    tabs->AdjustRect(FALSE, &display);
    // Takes the lower of two top edges. With the tab control at 40, a text of "20" and a display
    // area starting at 64, the result is max(60, 64) = 64. A missing or non-numeric text counts as
    // 0, which leaves the choice to the drawn strip.
    area.top = std::max(area.top + std::atoi(m_app.Text(res::IDS_ADDNUM_TABSIZE_TOP)), display.top);
    area.bottom -= std::atoi(m_app.Text(res::IDS_ADDNUM_TABSIZE_BTM));
    for (auto& dialog : m_tabs) {
        dialog->MoveWindow(&area);
    }
    SelectTab(m_app.m_request.tab);
    m_loading = false;
    return TRUE;
}

void CPropPageScanPcSetting::SelectTab(int tab) {
    // The tab can come from a command line or another process, so a number outside 0 to 4 falls
    // back to the first tab.
    if (tab < 0 || tab >= kDestinationCount) {
        tab = 0;
    }
    auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(res::IDC_TAB_APP_SETTING));
    // SetCurSel does not send TCN_SELCHANGE, so OnTabChange will not run and the dialogs are
    // switched here.
    tabs->SetCurSel(tab);
    tabs->SetFocus();
    for (int i = 0; i < kDestinationCount; ++i) {
        if (m_tabs[std::size_t(i)]) {
            m_tabs[std::size_t(i)]->ShowWindow(i == tab ? SW_SHOW : SW_HIDE);
        }
    }
}

void CPropPageScanPcSetting::OnTabChange(NMHDR*, LRESULT* result) {
    auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(res::IDC_TAB_APP_SETTING));
    int selected = tabs->GetCurSel();
    for (int i = 0; i < kDestinationCount; ++i) {
        m_tabs[std::size_t(i)]->ShowWindow(i == selected ? SW_SHOW : SW_HIDE);
    }
    *result = 0;
}

// The button that selects a device is left out on purpose of this list: it must stay usable on a
// disabled page, as it is the way to get a device.
void CPropPageScanPcSetting::enablePage(bool enable) {
    for (int id : {res::IDC_STATIC_SAVETO, res::IDC_EDIT_SAVETO, res::IDC_BUTTON_BROWSE,
                   res::IDC_STATIC_LINE, res::IDS_STATIC_ORVSCANSETTING, res::IDC_TAB_APP_SETTING,
                   res::IDC_STATIC_DEVICE, res::IDC_STATIC_DEVNAME}) {
        GetDlgItem(id)->EnableWindow(enable);
    }
}

void CPropPageScanPcSetting::OnSaveFolderChange() {
    if (!m_loading) {
        SetModified(TRUE);
    }
}

void CPropPageScanPcSetting::OnBrowse() {
    UpdateData(TRUE);
    CWnd* sheet = GetParent();
    std::string chosen = BrowseFolder(sheet ? sheet->m_hWnd : m_hWnd, std::string(m_saveFolder),
                                      std::string(m_app.Text(res::IDS_FOLDERDLG_MSG)));
    // A result equal to the folder passed in leaves the page unmodified.
    if (chosen != std::string(m_saveFolder)) {
        m_saveFolder = chosen.c_str();
        UpdateData(FALSE);
        SetModified(TRUE);
    }
}

void CPropPageScanPcSetting::OnSelectDevice() {
    CWnd* sheet = GetParent();
    std::string chosen = ChooseDevice(sheet ? sheet->m_hWnd : nullptr, m_device, kPcSettings);
    // On an empty choice ChangeDevice returns at once and m_device keeps its old name. m_noDevice
    // is then what stops OnApply from storing settings under that name.
    m_noDevice = chosen.empty();
    enablePage(!m_noDevice);
    ChangeDevice(m_device, chosen);
}

// Callers pass m_device itself as current, by reference, so current must not be read after
// m_device is assigned. An empty next, or one without a driver name, changes nothing.
void CPropPageScanPcSetting::ChangeDevice(const std::string& current, const std::string& next) {
    std::string nextDriver(m_app.m_info.GetDriverName(next.c_str()));
    if (next.empty() || nextDriver.empty()) {
        return;
    }
    // A page without a device (none chosen at opening) takes the new one as another model.
    std::string currentDriver =
        current.empty() ? std::string() : std::string(m_app.m_info.GetDriverName(current.c_str()));
    // The present device has a name but no driver name, so the models cannot be compared and the
    // switch is refused.
    if (!current.empty() && currentDriver.empty()) {
        return;
    }
    // An equal driver name means the same model: the settings in the tabs stay as they are, and
    // the new name is stored at the next Apply.
    if (!currentDriver.empty() && currentDriver == nextDriver) {
        if (next != m_device) {
            SetModified(TRUE);
        }
        m_device = next;
        showDevice();
        return;
    }
    HWND apply = GetParent() ? ::GetDlgItem(GetParent()->m_hWnd, ID_APPLY_NOW) : nullptr;
    // The sheet's Apply button being enabled serves as the sign that changes are pending.
    if (apply && ::IsWindowEnabled(apply)) {
        CString caption = m_app.Text(res::IDS_CAPTION);
        CString text = m_app.Text(res::IDS_MSG_MODELCHANGE);
        if (::MessageBox(m_hWnd, text, caption, MB_YESNO | MB_ICONINFORMATION) == IDYES) {
            // Runs while m_device is still the old device, so the pending edits are saved under
            // the device they were made for.
            OnApply();
        }
    }
    SetModified(FALSE);
    m_device = next;
    m_noDevice = false;
    enablePage(true);
    showDevice();
    // Unlike a change within one model, this choice is stored at once, without waiting for Apply.
    StoreDevice(m_device, kPcSettings);
    for (auto& dialog : m_tabs) {
        dialog->Load(true);
    }
    // Reads the stored folder again, so a folder edit the user declined to save is dropped here.
    readSaveFolder();
    m_loading = true;
    UpdateData(FALSE);
    m_loading = false;
}

BOOL CPropPageScanPcSetting::OnApply() {
    UpdateData(TRUE);
    std::string folder = NormalizeSaveFolder(std::string(m_saveFolder));
    m_saveFolder = folder.c_str();
    // Without a device there are no device settings to store.
    if (!m_noDevice && !m_device.empty()) {
        // The name is tested besides m_noDevice because OnSelectDevice clears that flag before
        // ChangeDevice has set the first device, and ChangeDevice may call OnApply in between.
        StoreDevice(m_device, kPcSettings);
        bool changed = false;
        for (auto& dialog : m_tabs) {
            // Save stands left of the || so that it runs for every dialog; the other way round,
            // the first change would skip the remaining saves.
            changed = dialog->Save(dialog->Destination(), m_device) || changed;
        }
        if (changed) {
            NotifyWindow(WM_CAPTURER_SETTINGS);
        }
    }
    m_cfg.SetSaveFolder(SHEET_SCANPC, folder.c_str());
    m_cfg.SetSaveFolder(SHEET_SCANUNIT, folder.c_str());
    // Writing the normalized folder back sends EN_CHANGE, which would otherwise mark the page
    // modified again.
    m_loading = true;
    UpdateData(FALSE);
    m_loading = false;
    SetModified(FALSE);
    return CPropertyPage::OnApply();
}

} // namespace orvia::launcher
