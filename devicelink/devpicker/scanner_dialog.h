// The scanner list dialog "SELSCANDLG": the suite's scanners found on USB and on the LAN, one
// row each (model, machine name, interface, address); OK takes the selected row.
#pragma once

#include "devicelink/devpicker/list_dialog.h"
#include "devicelink/devpicker/scanner_search.h"

#include <functional>
#include <string>
#include <vector>

namespace orvia::devlink::picker {

using ScannerSearch = std::function<std::vector<ScannerRow>()>;

class CScannerDialog : public CDeviceListDialog {
public:
    CScannerDialog(CWnd* parent, TextSource texts, ScannerSearch search, CResIni* layout);

    BOOL OnInitDialog() override;

    // The chosen scanner; empty until OK.
    std::string model;
    std::string address;
    DWORD interfaceKind{0};

protected:
    void takeRow(int row) override;

private:
    ScannerSearch m_search;
};

} // namespace orvia::devlink::picker
