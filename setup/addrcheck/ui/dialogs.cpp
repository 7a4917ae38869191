/*
 * Runs the checker's dialogs and message boxes, whose wording, font and layout can come from
 * addrcheck.ini. Texts is one shared object that reads the ini file when first used. In
 * OnInitDialog the base class goes first, then applyLayout adjusts the controls, and then the
 * dialog fills in its own data. OnOK stores the result in members before closing, and the caller
 * reads them once DoModal has returned IDOK.
 */
#include "setup/addrcheck/ui/dialogs.h"

#include "setup/addrcheck/ui/dialog_templates.h"

#include "platform/base/module.h"
#include "platform/base/system.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/msgmap.h"

#include <cstdio>
#include <filesystem>

namespace orvia::setup::addrcheck {

Texts::Texts() {
    registerResources();
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    // The ini file is looked for beside the program, not in the working directory:
    // /opt/x/addrcheck reads /opt/x/addrcheck.ini.
    const std::string path = (std::filesystem::path(own).parent_path() / "addrcheck.ini").string();
    // A return of 0 counts as loaded. The flag holds back only applyLayout; the string table below
    // is set up either way.
    m_loaded = m_ini.InitIniFile(path.c_str()) == 0;
    _res_def defs[] = {{IDS_CAPTION, "Message", "IDS_CAPTION"},
                       {IDS_NOCHANGE, "Message", "IDS_NOCHANGE"},
                       {IDS_ACCESSDENIED, "Message", "IDS_ACCESSDENIED"},
                       {IDS_OKCHANGE, "Message", "IDS_OKCHANGE"},
                       {IDS_NODEVICE, "Message", "IDS_NODEVICE"}};
    // The 5 is the number of entries in defs and must change with it.
    m_ini.InitStringTable(defs, 5, nullptr);
}

Texts& Texts::instance() {
    static Texts texts;
    return texts;
}

std::string Texts::text(UINT id) {
    return std::string(m_ini.LoadStringEX(id, nullptr));
}

// Without an ini file the dialog keeps its template's layout. The font object belongs to the
// caller and must outlive the controls that use it.
void Texts::applyLayout(CDialog* dialog, const char* section, CFont* font,
                        const std::vector<std::pair<int, const char*>>& controls) {
    if (!m_loaded) {
        return;
    }
    // The font counts only if the ini gave one and a real handle was made from it. Otherwise the
    // setters get a null font with a count of 0.
    const bool haveFont =
        m_ini.GetDlgFont(_res_def{0, section, "ID_FONT"}, font) && font->GetSafeHandle() != nullptr;
    m_ini.SetDlgMain(_res_def{0, section, "ID_TITLE"}, haveFont ? font : nullptr, haveFont ? 1 : 0,
                     dialog);
    for (const auto& [id, key] : controls) {
        m_ini.SetDlgCtrl(_res_def{UINT(id), section, key}, haveFont ? font : nullptr,
                         haveFont ? 1 : 0, dialog);
    }
}

void showMessage(UINT id) {
    Texts& t = Texts::instance();
    MessageBox(nullptr, t.text(id).c_str(), t.text(IDS_CAPTION).c_str(), MB_ICONINFORMATION);
}

// CProgressDlg

CProgressDlg::CProgressDlg() : CDialog(IDD_PROGRESS) {}

BOOL CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The controls exist only after the base OnInitDialog, so the layout cannot be applied
    // earlier.
    Texts::instance().applyLayout(
        this, "IDD_PROGRESS", &m_layoutFont,
        {{IDC_MESSAGE, "IDC_MESSAGE"}, {IDC_STATIC_ICON, "IDC_STATIC_ICON"}});
    ::SetForegroundWindow(GetSafeHwnd());
    return TRUE;
}

// CChangeDlg

CChangeDlg::CChangeDlg() : CDialog(IDD_CHANGE) {}

BOOL CChangeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Texts::instance().applyLayout(
        this, "IDD_CHANGE", &m_layoutFont,
        {{IDC_MESSAGE, "IDC_MESSAGE"}, {IDCANCEL, "IDCANCEL"}, {IDOK, "IDOK"}});
    return TRUE;
}

// CManualDlg

CManualDlg::CManualDlg(std::vector<std::string> names)
    : CDialog(IDD_MANUAL), m_names(std::move(names)) {}

BOOL CManualDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Texts::instance().applyLayout(this, "IDD_MANUAL", &m_layoutFont,
                                  {{IDC_MESSAGE, "IDC_MESSAGE"},
                                   {IDC_LIST_DRIVER, "IDC_LIST_DRIVER"},
                                   {IDOK, "IDOK"},
                                   {IDCANCEL, "IDCANCEL"}});
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST_DRIVER));
    // The caller uses the selected row as an index into the same names, so rows must be added in
    // this order and the list must stay unsorted.
    for (const std::string& name : m_names) {
        list->AddString(name.c_str());
    }
    list->SetCurSel(m_selected);
    return TRUE;
}

void CManualDlg::OnOK() {
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST_DRIVER));
    // The selection is read before CDialog::OnOK closes the dialog, while the list control is
    // still there to ask.
    m_selected = list->GetCurSel();
    if (m_selected < 0) {
        return; // no printer chosen: stay
    }
    CDialog::OnOK();
}

// CSearchDlg

BEGIN_MESSAGE_MAP(CSearchDlg, CDialog)
ON_BN_CLICKED(IDC_BUTTON_SEARCH, OnSearch)
ON_BN_CLICKED(IDC_RADIO_AUTO, OnRadio)
ON_BN_CLICKED(IDC_RADIO_MANUAL, OnRadio)
END_MESSAGE_MAP()

CSearchDlg::CSearchDlg(std::string printer, std::string driver, std::string currentAddress)
    : CDialog(IDD_SEARCH), m_printer(std::move(printer)), m_driver(std::move(driver)),
      m_current(std::move(currentAddress)) {}

BOOL CSearchDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Texts& t = Texts::instance();
    t.applyLayout(this, "IDD_SEARCH", &m_layoutFont,
                  {{IDD_SEARCH, "IDD_SEARCH"},
                   {IDC_STATIC_SELECT, "IDC_STATIC_SELECT"},
                   {IDC_RADIO_AUTO, "IDC_RADIO_AUTO"},
                   {IDC_BUTTON_SEARCH, "IDC_BUTTON_SEARCH"},
                   {IDC_LIST_DEVICE, "IDC_LIST_DEVICE"},
                   {IDC_RADIO_MANUAL, "IDC_RADIO_MANUAL"},
                   {IDC_STATIC_IP, "IDC_STATIC_IP"},
                   {IDC_IPADDRESS, "IDC_IPADDRESS"},
                   {IDOK, "IDOK"},
                   {IDCANCEL, "IDCANCEL"}});
    // The label is a format of the printer's name; the name is data, never a format.
    CString format;
    // The label is read back from the control after applyLayout, so a text from the ini file gets
    // the name as well. For a printer "Office", '%s' becomes 'Office'; a label without %s is shown
    // unchanged.
    GetDlgItemText(IDC_STATIC_SELECT, format);
    std::string label(format);
    if (auto at = label.find("%s"); at != std::string::npos) {
        label.replace(at, 2, m_printer);
    }
    SetDlgItemText(IDC_STATIC_SELECT, label.c_str());
    // These tie the member objects to the controls made from the template. The calls on m_list and
    // m_address below need that window.
    m_list.SubclassDlgItem(IDC_LIST_DEVICE, this);
    m_address.SubclassDlgItem(IDC_IPADDRESS, this);
    CheckRadioButton(IDC_RADIO_AUTO, IDC_RADIO_MANUAL, IDC_RADIO_AUTO);
    // Checking a radio button from code sends no click, so the handler is called by hand to enable
    // the matching controls.
    OnRadio();
    unsigned parts[4] = {};
    std::sscanf(m_current.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    m_address.SetAddress(BYTE(parts[0]), BYTE(parts[1]), BYTE(parts[2]), BYTE(parts[3]));
    const char* keys[] = {"IDS_LIST_MODEL", "IDS_LIST_DEVICE", "IDS_LIST_IP"};
    const char* headers[] = {"Model", "Device Name", "IP Address"};
    for (int c = 0; c < 3; ++c) {
        _column_info column{};
        // Width and heading get their defaults first, and SetListColumn then receives the column
        // by pointer and can replace them before it is inserted.
        column.width = 85;
        std::snprintf(column.text, sizeof column.text, "%s", headers[c]);
        t.ini().SetListColumn(_res_def{0, "IDD_SEARCH", keys[c]}, &column);
        m_list.InsertColumn(c, column.text, LVCFMT_LEFT, column.width);
    }
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    // The first search comes after the columns are in place, because the device name and address
    // go into columns 1 and 2.
    OnSearch();
    LOGFONT lf{};
    lf.lfHeight = 14;
    lf.lfWeight = FW_NORMAL;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
    // The font is a member because the list goes on using it after this method returns. If it
    // cannot be made, the list keeps the font it has.
    if (m_listFont.CreateFontIndirect(&lf)) {
        m_list.SetFont(&m_listFont);
    }
    return TRUE;
}

// Both radio buttons lead here. Looking at one of them is enough: either the search button and
// list are enabled, or the address field is.
void CSearchDlg::OnRadio() {
    const bool list = IsDlgButtonChecked(IDC_RADIO_AUTO) == BST_CHECKED;
    GetDlgItem(IDC_BUTTON_SEARCH)->EnableWindow(list);
    GetDlgItem(IDC_LIST_DEVICE)->EnableWindow(list);
    GetDlgItem(IDC_IPADDRESS)->EnableWindow(!list);
}

// Rows are added in the order of m_found, so row i shows m_found[i], and OnOK depends on that. The
// old results are replaced as a whole, so the list is emptied before it is filled again.
void CSearchDlg::OnSearch() {
    CProgressDlg progress;
    progress.Create(IDD_PROGRESS);
    m_found = SearchDevices(&m_driver);
    progress.DestroyWindow();
    m_list.DeleteAllItems();
    for (std::size_t i = 0; i < m_found.size(); ++i) {
        const int row = m_list.InsertItem(int(i), m_found[i].model.c_str());
        m_list.SetItemText(row, 1, m_found[i].name.c_str());
        m_list.SetItemText(row, 2, m_found[i].address.c_str());
    }
    // The first device is selected in advance, so OK works without a click in the list. With no
    // result nothing is selected, and OnOK then keeps the dialog open in list mode.
    if (!m_found.empty()) {
        m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

void CSearchDlg::OnOK() {
    // Starting from an empty choice keeps a MAC from an earlier attempt out of this one.
    m_choice = AddressChoice{};
    if (IsDlgButtonChecked(IDC_RADIO_MANUAL) == BST_CHECKED) {
        BYTE a = 0, b = 0, c = 0, d = 0;
        m_address.GetAddress(a, b, c, d);
        char address[16];
        std::snprintf(address, sizeof address, "%d.%d.%d.%d", a, b, c, d);
        m_choice.address = address;
        DeviceAnswer answer;
        // A typed address is accepted whatever the device answers. The answer decides only whether
        // a MAC goes with it.
        if (CheckDeviceAt(m_choice.address, &m_driver, &answer) == kDeviceExpected) {
            m_choice.mac = answer.mac;
        }
        CDialog::OnOK();
        return;
    }
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    // The row is checked against m_found before it is used as an index; GetNextItem gives -1 when
    // nothing is selected.
    if (row < 0 || std::size_t(row) >= m_found.size()) {
        return; // nothing chosen: no address is written, the dialog stays
    }
    m_choice.address = m_found[std::size_t(row)].address;
    m_choice.mac = m_found[std::size_t(row)].mac;
    CDialog::OnOK();
}

} // namespace orvia::setup::addrcheck
