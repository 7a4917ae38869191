// The scanner list dialog (see scanner_dialog.h).
#include "devicelink/devpicker/scanner_dialog.h"

#include "devicelink/include/devpicker_records.h"

namespace orvia::devlink::picker {

CScannerDialog::CScannerDialog(CWnd* parent, TextSource texts, ScannerSearch search,
                               CResIni* layout)
    : CDeviceListDialog(scannerDialogTemplate(), parent, std::move(texts), layout),
      m_search(std::move(search)) {}

BOOL CScannerDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // A language file without the section (or none at all) leaves the template's layout; the
    // search still runs, so the scanners can be chosen either way.
    applyLayout("SELSCANDLG");
    model.clear();
    address.clear();
    interfaceKind = 0;
    setUpList(200, {160, 160, 100, 100});
    const std::vector<ScannerRow> rows = m_search();
    for (const ScannerRow& r : rows) {
        addRow({r.model, r.machine, m_texts(r.network ? 220 : 221), r.address});
    }
    if (rows.empty()) {
        MessageBox(m_texts(1011).c_str(), m_texts(1010).c_str(), MB_OK | MB_ICONINFORMATION);
        EndDialog(2);
        return TRUE;
    }
    chooseRow(0);
    return TRUE;
}

void CScannerDialog::takeRow(int row) {
    model = cell(row, 0, 255);
    address = cell(row, 3, 15);
    interfaceKind = address.empty() ? DEVPORT_USB : DEVPORT_NETWORK;
}

} // namespace orvia::devlink::picker
