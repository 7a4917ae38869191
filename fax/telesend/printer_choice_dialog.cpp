/*
 * Offers the local printers in a modal dialog built from an in-memory template and reads a chosen
 * printer's settings from its driver. Setup fills the combo box and the name vector in the same
 * order, so OK can turn the selected index into a printer name. The settings query opens the
 * printer by that stored name, so it has one to work with only after OK has accepted a selection.
 */
#include "fax/telesend/printer_choice_dialog.h"

#include "platform/mfc/controls.h"
#include "platform/spool/winspool.h"

#include <algorithm>

namespace {

// The combo box has no CBS_SORT style: a sorted list would no longer match the indexes of
// m_printers.
const DialogTemplate kPrinterChoice{
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    0,
    220,
    66,
    "Print",
    "MS Shell Dlg",
    8,
    {{-1, WC_STATIC, "&Printer:", SS_LEFT, 10, 8, 200, 10},
     {CPrinterChoiceDlg::kPrinters, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10,
      20, 200, 90},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 96, 44, 54, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 156, 44, 54, 14}}};

} // namespace

CPrinterChoiceDlg::CPrinterChoiceDlg(CWnd* parent) : CDialog(&kPrinterChoice, parent) {}

BOOL CPrinterChoiceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    DWORD needed = 0, returned = 0;
    // Called without a buffer, this only reports in needed how many bytes the second call must be
    // given.
    EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(PRINTER_INFO_2A)), 0);
    if (EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed,
                     &returned)) {
        // The name pointers refer into buffer itself, so the names are copied into strings before
        // it goes out of scope.
        const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i)
            if (info[i].pPrinterName)
                m_printers.emplace_back(info[i].pPrinterName);
    }
    char preferred[256] = {};
    DWORD size = sizeof preferred;
    // An empty preferred name matches no named printer, which leaves the first entry selected.
    if (!GetDefaultPrinter(preferred, &size))
        preferred[0] = '\0';
    auto* list = static_cast<CComboBox*>(GetDlgItem(kPrinters));
    int select = m_printers.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_printers.size(); ++i) {
        list->AddString(m_printers[i].c_str());
        if (m_printers[i] == preferred)
            select = int(i);
    }
    list->SetCurSel(select);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_printers.empty());
    return TRUE;
}

void CPrinterChoiceDlg::OnOK() {
    const int at = static_cast<CComboBox*>(GetDlgItem(kPrinters))->GetCurSel();
    // GetCurSel gives -1 when nothing is selected. The dialog then stays open, because only the
    // base OnOK closes it.
    if (at < 0 || at >= int(m_printers.size()))
        return;
    m_printer = m_printers[std::size_t(at)];
    CDialog::OnOK();
}

DEVMODEA CPrinterChoiceDlg::DevMode() const {
    DEVMODEA mode{};
    // A caller gets this zeroed structure with just its size set when the printer cannot be opened
    // or the driver gives no settings.
    mode.dmSize = sizeof mode;
    HANDLE printer = nullptr;
    if (OpenPrinter(const_cast<LPSTR>(m_printer.c_str()), &printer, nullptr)) {
        const LONG needed = DocumentProperties(
            nullptr, printer, const_cast<LPSTR>(m_printer.c_str()), nullptr, nullptr, 0);
        // With mode 0 the call returns the buffer size the driver wants, which can exceed the
        // public structure by private driver data. Errors are negative, so the comparison is made
        // signed.
        if (needed >= LONG(sizeof mode)) {
            std::vector<BYTE> full(std::size_t(needed), 0);
            auto* out = reinterpret_cast<DEVMODEA*>(full.data());
            if (DocumentProperties(nullptr, printer, const_cast<LPSTR>(m_printer.c_str()), out,
                                   nullptr, DM_OUT_BUFFER) == IDOK)
                mode = *out;
        }
        ClosePrinter(printer);
    }
    return mode;
}
