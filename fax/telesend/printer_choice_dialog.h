// The printer of a printed log: the spooler's printers in a list, the default one chosen first.
#pragma once

#include "platform/mfc/dialog.h"
#include "platform/spool/devmode.h"

#include <string>
#include <vector>

class CPrinterChoiceDlg : public CDialog {
public:
    static constexpr int kPrinters = 100;
    explicit CPrinterChoiceDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    const std::string& Printer() const { return m_printer; }
    // The printer's own settings, as its driver gives them.
    DEVMODEA DevMode() const;

private:
    std::vector<std::string> m_printers;
    std::string m_printer;
};
