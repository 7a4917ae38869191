// The printer list dialog "SELPRNDLG": the suite's printers, one row each (printer name,
// location, port, model); OK takes the selected row.
#pragma once

#include "devicelink/devpicker/printer_query.h"
#include "platform/mfc/mfc.h"

#include <functional>
#include <string>

namespace orvia::devlink::picker {

// The library's texts by id (the language INI's, else the built-in ones).
using TextSource = std::function<std::string(UINT id)>;

class CPrinterDialog : public CDialog {
public:
    CPrinterDialog(CWnd* parent, bool selectionMode, bool faxOnly, std::string preselected,
                   TextSource texts);

    BOOL OnInitDialog() override;
    void OnOK() override;

    std::string printer, port, driver; // the chosen row

protected:
    afx_msg void OnItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    bool m_selectionMode;
    bool m_faxOnly;
    std::string m_preselected;
    TextSource m_texts;
    std::vector<SuitePrinter> m_rows;
    CListCtrl m_list;
};

inline constexpr UINT IDC_LIST2 = 1002;

} // namespace orvia::devlink::picker
