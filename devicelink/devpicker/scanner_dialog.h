// The scanner list dialog "SELSCANDLG": the suite's scanners found on USB and on the LAN, one
// row each (model, machine name, interface, address); OK takes the selected row.
#pragma once

#include "devicelink/devpicker/printer_dialog.h"
#include "devicelink/devpicker/scanner_search.h"
#include "platform/mfc/mfc.h"

#include <functional>
#include <string>
#include <vector>

namespace orvia::devlink::picker {

using ScannerSearch = std::function<std::vector<ScannerRow>()>;

class CScannerDialog : public CDialog {
public:
    CScannerDialog(CWnd* parent, TextSource texts, ScannerSearch search);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The chosen scanner; empty until OK.
    std::string model;
    std::string address;
    DWORD interfaceKind{0};

protected:
    afx_msg void OnItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    TextSource m_texts;
    ScannerSearch m_search;
    CListCtrl m_list;
};

} // namespace orvia::devlink::picker
