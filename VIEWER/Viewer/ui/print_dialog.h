// The print dialog: the printer, the page range, copies, orientation and printing to a file.
// The platform has no common print dialog, so the Viewer keeps this one of its own; its answer
// is a PrintSettings.
#pragma once

#include "VIEWER/Viewer/page_printing.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

#include <string>
#include <vector>

class CPrintPagesDlg : public CDialog {
public:
    // Control ids, as the system's print dialog numbers them.
    static constexpr int kPrinter = 1139, kAll = 1056, kRange = 1058, kFrom = 1152, kTo = 1153,
                         kCopies = 1154, kPortrait = 1156, kLandscape = 1157, kToFile = 1040;

    explicit CPrintPagesDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nMaxPage{1};
    orvia::viewer::PrintSettings m_settings;
    bool m_bToFile{false}; // the job goes to a file the user names next

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    // The local printers and the index of the default one (-1 when none is the default).
    void FillPrinters();
    int ReadNumber(int id, bool* ok) const;
    CComboBox m_printers;
    std::vector<std::string> m_ports;
};

// The box shown while a job is printed: which page goes, and Cancel.
class CPrintingDlg : public CDialog {
public:
    static constexpr int kPageText = 1001;
    BOOL Create(CWnd* parent);
    void OnCancel() override { m_bCancelled = true; }
    void OnOK() override {}
    void ShowPage(int page, int count);
    bool m_bCancelled{false};
};
