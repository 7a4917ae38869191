// The printer list dialog "SELPRNDLG": the suite's printers, one row each (printer name,
// location, port, model); OK takes the selected row.
#pragma once

#include "devicelink/devpicker/list_dialog.h"
#include "devicelink/devpicker/printer_query.h"

#include <string>
#include <vector>

namespace orvia::devlink::picker {

class CPrinterDialog : public CDeviceListDialog {
public:
    CPrinterDialog(CWnd* parent, bool selectionMode, bool faxOnly, std::string preselected,
                   TextSource texts, CResIni* layout);

    BOOL OnInitDialog() override;

    std::string printer, port, driver; // the chosen row

protected:
    void takeRow(int row) override;

private:
    bool m_selectionMode;
    bool m_faxOnly;
    std::string m_preselected;
    std::vector<SuitePrinter> m_rows;
};

} // namespace orvia::devlink::picker
