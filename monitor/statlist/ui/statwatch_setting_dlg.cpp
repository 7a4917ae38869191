/*
 * Fills the dialog from the language file, the profile and the stored monitor settings, and writes
 * the settings back on OK. While the user types, a change handler holds the interval to its limit
 * by rewriting the text, and ignores the change that its own rewriting raises. The product list is
 * for display only: it is read from the status service once, when the dialog opens.
 */
#include "monitor/statlist/ui/statwatch_setting_dlg.h"

#include "monitor/statlist/ui/pictures.h"

#include "monitor/statlist/address_field.h"
#include "monitor/statlist/record_text.h"
#include "monitor/statlist/ui/list_app.h"
#include "monitor/statlist/ui/resources.h"

#include "platform/mfc/controls.h"

#include <vector>

namespace orvia::monitor::statlist {

namespace {

constexpr int kIntervalHighest = 60;
constexpr int kFirstRoom = 20;
// A status service that reports more products than any installation holds is not believed.
constexpr int kMostProducts = 4096;

} // namespace

BEGIN_MESSAGE_MAP(CStatwatchSettingDlg, CDialog)
ON_EN_CHANGE(IDC_EDITB_UPTIME, OnIntervalChange)
END_MESSAGE_MAP()

CStatwatchSettingDlg::CStatwatchSettingDlg(CSetupForDeviceMonitorApp& app, CWnd* parent)
    : CDialog(IDD_STATWATCHSETTING, parent), m_app(app) {}

BOOL CStatwatchSettingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    orvia::common::ApplyDialogTexts(m_app.ini(), "IDD_STATWATCHSETTING", statwatchSettingControls(),
                                    m_font, this);
    SetIcon(programIcon(), TRUE);
    SetIcon(programIcon(), FALSE);
    // Attached before the first use of m_interval below; OnIntervalChange ignores changes for as
    // long as the control has no window.
    m_interval.SubclassDlgItem(IDC_EDITB_UPTIME, this);

    // The columns by their stored positions: device and version.
    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LISTV_SUPPORT));
    struct Column {
        std::string text;
        int width;
        int position;
    } columns[2];
    const char* keys[2] = {"IDC_LISTV_SUPPORT_DEVICE", "IDC_LISTV_SUPPORT_VERSION"};
    for (int n = 0; n < 2; ++n) {
        _column_info info{};
        m_app.ini().SetListColumn({0, "IDD_STATWATCHSETTING", keys[n]}, &info);
        columns[n].text = info.text;
        // A width or position missing from the profile falls back to the language file's width and
        // the column's own index, so an untouched profile gives device first, then version.
        columns[n].width =
            m_app.profile().readInt("Window", "ColumnWidth" + std::to_string(n), info.width);
        columns[n].position =
            m_app.profile().readInt("Window", "ColumnIndex" + std::to_string(n), n);
    }
    int inserted = 0;
    for (int position = 0; position < 2; ++position) {
        for (const Column& c : columns) {
            if (c.position == position) {
                list->InsertColumn(inserted++, c.text.c_str(), LVCFMT_LEFT, c.width);
            }
        }
    }
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT);

    const MONITOR_SETTING s = m_app.LoadMonitorSetting();
    CheckDlgButton(IDC_CHBOX_POPUP, s.errorPopup ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CHBOX_BEEP, s.errorBeep ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CHBOX_SMALLVIEW, s.simpleView ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CHBOX_MESSAGE, s.viewPrintEnd ? BST_CHECKED : BST_UNCHECKED);
    m_interval.SetWindowText(std::to_string(s.updatetime).c_str());

    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SUPIN_UPTIME));
    spin->SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_interval.m_hWnd));
    // The arrows stay within 1 to 60, and two characters are enough to type the highest value.
    spin->SetRange(1, kIntervalHighest);
    m_interval.LimitText(2);
    fillProducts();
    return TRUE;
}

void CStatwatchSettingDlg::fillProducts() {
    const StatusCalls& calls = m_app.search().calls();
    // Without this entry point in the status library the list simply stays empty.
    if (!calls.supportModel) {
        return;
    }
    m_app.search().ensureInitialised();
    // The first call offers room for 20 entries and learns the real number through n. Only a
    // larger number leads to a second call with a bigger buffer: 35 products are asked for again
    // with room for 35, while a reported 10000 gets room for 4096.
    std::vector<STATAPI_SUPPORTMODEL> entries(kFirstRoom, STATAPI_SUPPORTMODEL{});
    int n = 0;
    calls.supportModel(entries.data(), kFirstRoom, &n);
    if (n > kFirstRoom) {
        const int capacity = std::min(n, kMostProducts);
        entries.assign(std::size_t(capacity), STATAPI_SUPPORTMODEL{});
        n = 0;
        calls.supportModel(entries.data(), capacity, &n);
    }
    // The service's count may be negative or exceed the room it was given; held to the buffer's
    // size, it cannot lead the loop past the end.
    n = std::clamp(n, 0, int(entries.size()));
    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LISTV_SUPPORT));
    for (int i = 0; i < n; ++i) {
        const STATAPI_SUPPORTMODEL& e = entries[std::size_t(i)];
        const std::string device = fieldText(e.displayText);
        const std::string version = fieldText(e.version);
        // A product is listed only when both its name and its version are present. The row number
        // returned by InsertItem then ties the version to its device.
        if (device.empty() || version.empty()) {
            continue;
        }
        const int row = list->InsertItem(list->GetItemCount(), device.c_str());
        list->SetItemText(row, 1, version.c_str());
    }
}

void CStatwatchSettingDlg::OnIntervalChange() {
    // SetWindowText below raises this same notification again, and m_clamping stops that second
    // round.
    if (m_clamping || !m_interval.m_hWnd) {
        return;
    }
    CString text;
    m_interval.GetWindowText(text);
    // The field is rewritten only when a corrected text comes back; otherwise the user's typing
    // and caret are left alone.
    if (auto shown = clampedSecondsText(std::string(LPCSTR(text)), kIntervalHighest)) {
        m_clamping = true;
        m_interval.SetWindowText(shown->c_str());
        // Replacing the text moves the caret, so it is put back at the end, where the user goes on
        // typing.
        m_interval.SetSel(int(shown->size()), int(shown->size()));
        m_clamping = false;
    }
}

void CStatwatchSettingDlg::OnOK() {
    CString text;
    m_interval.GetWindowText(text);
    MONITOR_SETTING s;
    s.updatetime = secondsValue(std::string(LPCSTR(text)), kIntervalHighest, 10);
    s.errorPopup = IsDlgButtonChecked(IDC_CHBOX_POPUP) == BST_CHECKED ? 1 : 0;
    s.errorBeep = IsDlgButtonChecked(IDC_CHBOX_BEEP) == BST_CHECKED ? 1 : 0;
    s.simpleView = IsDlgButtonChecked(IDC_CHBOX_SMALLVIEW) == BST_CHECKED ? 1 : 0;
    s.viewPrintEnd = IsDlgButtonChecked(IDC_CHBOX_MESSAGE) == BST_CHECKED ? 1 : 0;
    // The application's copy is replaced first because SaveMonitorSetting takes no settings of its
    // own.
    m_app.SetMonitorSetting(s);
    m_app.SaveMonitorSetting();
    CDialog::OnOK();
}

} // namespace orvia::monitor::statlist
