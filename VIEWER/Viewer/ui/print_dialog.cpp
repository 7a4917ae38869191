// The print dialog's template, the printers it offers and the checks of its answer.
#include "VIEWER/Viewer/ui/print_dialog.h"

#include "platform/mfc/ddx.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/winspool.h"

#include <cstdlib>
#include <strings.h>

namespace {

constexpr DWORD kTab = WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

// Built on the first call and kept for the life of the program, because the dialog is given only
// its address. The same holds for PrintingTemplate below.
const DialogTemplate& PrintTemplate() {
    using D = CPrintPagesDlg;
    // The order of the controls matters. A radio group runs from one WS_GROUP to the next, so
    // "from" closes the All/Pages group and OK closes the orientation group. Each label stands
    // right before its field so that its mnemonic moves the focus there.
    static const DialogTemplate t = {
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
        0,
        0,
        0,
        276,
        170,
        "Print",
        nullptr,
        8,
        {
            {1075, WC_BUTTON, "Printer", BS_GROUPBOX, 6, 4, 264, 36},
            {1093, WC_STATIC, "&Name:", 0, 12, 19, 36, 8},
            {D::kPrinter, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 52, 17, 152, 120},
            {D::kToFile, WC_BUTTON, "Print to fi&le", BS_AUTOCHECKBOX | kTab, 210, 19, 58, 10},
            {1072, WC_BUTTON, "Print range", BS_GROUPBOX, 6, 46, 132, 64},
            {D::kAll, WC_BUTTON, "&All", kRadio | WS_GROUP, 12, 60, 60, 10},
            {D::kRange, WC_BUTTON, "Pa&ges", kRadio, 12, 76, 40, 10},
            {1089, WC_STATIC, "&from:", 0, 20, 93, 20, 8},
            {D::kFrom, WC_EDIT, "", ES_NUMBER | WS_BORDER | kTab | WS_GROUP, 42, 91, 26, 12},
            {1090, WC_STATIC, "&to:", 0, 74, 93, 14, 8},
            {D::kTo, WC_EDIT, "", ES_NUMBER | WS_BORDER | kTab, 90, 91, 26, 12},
            {1071, WC_BUTTON, "Copies", BS_GROUPBOX, 144, 46, 126, 28},
            {1092, WC_STATIC, "Number of &copies:", 0, 150, 59, 70, 8},
            {D::kCopies, WC_EDIT, "1", ES_NUMBER | WS_BORDER | kTab, 224, 57, 30, 12},
            {1073, WC_BUTTON, "Orientation", BS_GROUPBOX, 144, 78, 126, 32},
            {D::kPortrait, WC_BUTTON, "P&ortrait", kRadio | WS_GROUP, 150, 92, 54, 10},
            {D::kLandscape, WC_BUTTON, "La&ndscape", kRadio, 206, 92, 60, 10},
            {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | kTab | WS_GROUP, 160, 148, 50, 14},
            {IDCANCEL, WC_BUTTON, "Cancel", kTab, 216, 148, 50, 14},
        }};
    return t;
}

} // namespace

CPrintPagesDlg::CPrintPagesDlg(CWnd* parent) : CDialog(&PrintTemplate(), parent) {}

// Each item's data holds its index into m_ports, so OnOK finds the port of the chosen printer
// without relying on the list order.
void CPrintPagesDlg::FillPrinters() {
    DWORD needed = 0, count = 0;
    // This call passes no buffer and is made only to learn the size; the second one fetches the
    // records.
    EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 ||
        !EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count))
        count = 0;
    char standard[256] = {};
    DWORD size = sizeof standard;
    if (!GetDefaultPrinter(standard, &size))
        standard[0] = '\0';
    // The records and the strings they point to live in buffer, which ends with this method; that
    // is why the port names are copied.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    int chosen = 0;
    for (DWORD i = 0; i < count; ++i) {
        const int at = m_printers.AddString(info[i].pPrinterName);
        // The size is taken before the push, so it is the index the port is about to get: the
        // third printer stores 2.
        m_printers.SetItemData(at, DWORD_PTR(m_ports.size()));
        m_ports.push_back(info[i].pPortName ? info[i].pPortName : "");
        if (strcasecmp(info[i].pPrinterName, standard) == 0)
            chosen = at;
    }
    // Without a match for the default name, the first item is selected. An empty list gets -1,
    // which OnOK refuses.
    m_printers.SetCurSel(count ? chosen : -1);
}

void CPrintPagesDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // Ties m_printers to the combo box; FillPrinters needs this, so it runs after the base
    // OnInitDialog.
    DDX_Control(dx, kPrinter, m_printers);
}

BOOL CPrintPagesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    FillPrinters();
    CheckRadioButton(kAll, kRange, kAll);
    CheckRadioButton(kPortrait, kLandscape, kPortrait);
    SetDlgItemInt(kFrom, 1, FALSE);
    // The caller has to set m_nMaxPage before DoModal, since it is both the preset here and the
    // limit in OnOK.
    SetDlgItemInt(kTo, UINT(m_nMaxPage), FALSE);
    return TRUE;
}

// An empty or unreadable field clears ok. A value beyond the int range turns negative, for example
// 3000000000 becomes -1294967296, and the callers' range checks refuse it.
int CPrintPagesDlg::ReadNumber(int id, bool* ok) const {
    BOOL done = FALSE;
    const UINT value = GetDlgItemInt(id, &done, FALSE);
    *ok = done != FALSE;
    return int(value);
}

// Each failed check returns before the base OnOK, which keeps the dialog open for a correction.
// m_settings may be half filled by then, so it counts only after DoModal returns IDOK.
void CPrintPagesDlg::OnOK() {
    const int sel = m_printers.GetCurSel();
    if (sel < 0) {
        ::MessageBox(m_hWnd, "No printer is installed.", "Print", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CString name;
    m_printers.GetLBText(sel, name);
    m_settings.printer = std::string(name);
    m_settings.first = 1;
    m_settings.last = m_nMaxPage;
    if (IsDlgButtonChecked(kRange) == BST_CHECKED) {
        bool okFrom = false, okTo = false;
        const int from = ReadNumber(kFrom, &okFrom), to = ReadNumber(kTo, &okTo);
        // With 5 pages, 2 to 5 passes, while 0 to 3, 3 to 6 and 4 to 2 are refused. A lower limit
        // for the last page follows from the other tests.
        if (!okFrom || !okTo || from < 1 || to > m_nMaxPage || from > to) {
            const std::string text = "Enter pages from 1 to " + std::to_string(m_nMaxPage) +
                                     ", the first not after the last.";
            ::MessageBox(m_hWnd, text.c_str(), "Print", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        m_settings.first = from;
        m_settings.last = to;
    }
    bool okCopies = false;
    const int copies = ReadNumber(kCopies, &okCopies);
    if (!okCopies || copies < 1 || copies > 999) {
        ::MessageBox(m_hWnd, "Enter a number of copies from 1 to 999.", "Print",
                     MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_settings.copies = copies;
    m_settings.landscape = IsDlgButtonChecked(kLandscape) == BST_CHECKED;
    const std::string& port = m_ports[std::size_t(m_printers.GetItemData(sel))];
    // A printer on the file port asks for the file as printing to a file does.
    m_bToFile =
        IsDlgButtonChecked(kToFile) == BST_CHECKED || strcasecmp(port.c_str(), "FILE:") == 0;
    CDialog::OnOK();
}

namespace {

const DialogTemplate& PrintingTemplate() {
    static const DialogTemplate t = {
        WS_POPUP | WS_CAPTION | DS_MODALFRAME,
        0,
        0,
        0,
        160,
        62,
        "Printing",
        nullptr,
        8,
        {
            {CPrintingDlg::kPageText, WC_STATIC, "", SS_CENTER, 6, 12, 148, 10},
            {IDCANCEL, WC_BUTTON, "Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, 55, 38, 50, 14},
        }};
    return t;
}

} // namespace

// The box is modeless: this returns at once, the job runs while the box is up, and the creator
// destroys it.
BOOL CPrintingDlg::Create(CWnd* parent) {
    return CreateIndirect(&PrintingTemplate(), parent);
}

void CPrintingDlg::ShowPage(int page, int count) {
    const std::string text = "Page " + std::to_string(page) + " of " + std::to_string(count);
    SetDlgItemText(kPageText, text.c_str());
}
