// The printer list dialog (see printer_dialog.h).
#include "devicelink/devpicker/printer_dialog.h"

namespace orvia::devlink::picker {

// Fills a list with the suite's printers while the dialog starts and hands back the chosen one in
// printer, port and driver. OnInitDialog can settle the outcome by itself through EndDialog, with
// -1, 2 or 0, before the user has anything to choose. Otherwise it selects a row, and takeRow
// later copies the row's cells into the public fields.
CPrinterDialog::CPrinterDialog(CWnd* parent, bool selectionMode, bool faxOnly,
                               std::string preselected, TextSource texts, CResIni* layout)
    : CDeviceListDialog(printerDialogTemplate(), parent, std::move(texts), layout),
      m_selectionMode(selectionMode), m_faxOnly(faxOnly), m_preselected(std::move(preselected)) {}

BOOL CPrinterDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    applyLayout("SELPRNDLG"); // what the section lacks stays as the template has it
    printer.clear();
    setUpList(100, {180, 80, 110, 180});
    auto rows = suitePrinters(m_faxOnly);
    if (!rows) {
        EndDialog(-1);
        return TRUE;
    }
    m_rows = *rows;
    for (const SuitePrinter& p : m_rows) {
        addRow({p.name, p.location, p.port, p.driver});
    }
    if (m_rows.empty()) {
        MessageBox(m_texts(1001).c_str(), m_texts(1000).c_str(), MB_OK | MB_ICONINFORMATION);
        EndDialog(2);
        return TRUE;
    }
    if (m_selectionMode && m_rows.size() == 1) {
        printer = m_rows[0].name;
        port = m_rows[0].port;
        driver = m_rows[0].driver;
        EndDialog(0);
        return TRUE;
    }
    // With no preselected name, or one that equals no row's name, row 0 is chosen. The index into
    // m_rows serves as the list row, so rows must be added in the order of m_rows.
    int chosen = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_preselected.empty() && m_rows[i].name == m_preselected) {
            chosen = int(i);
            break;
        }
    }
    chooseRow(chosen);
    return TRUE;
}

void CPrinterDialog::takeRow(int row) {
    // The column numbers follow the order given to addRow; column 1, the location, is not taken.
    printer = cell(row, 0, 254);
    port = cell(row, 2, 254);
    driver = cell(row, 3, 254);
}

} // namespace orvia::devlink::picker
