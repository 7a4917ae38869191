// CDeviceSelectDlg: the device of a manual reception (template 35). It lists the suite's
// printers whose device serves this computer; with exactly one it is chosen at once, with none
// the user is told and the dialog closes.
#pragma once

#include "fax/app/app_texts.h"
#include "fax/app/device_candidates.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

#include <string>
#include <vector>

class CDeviceSelectDlg : public CDialog {
public:
    static constexpr UINT IDD = 35;
    static constexpr int kList = 17100, kChoose = 17101;

    CDeviceSelectDlg(orvia::faxapp::DeviceCandidateSources sources,
                     orvia::faxapp::TextLoader texts);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The rows, or -2 when the printers cannot be listed.
    int FillDeviceList();
    // Empty when nothing was chosen.
    const std::string& ChosenPrinter() const { return m_chosen; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnDblClk(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    orvia::faxapp::DeviceCandidateSources m_sources;
    orvia::faxapp::TextLoader m_texts;
    CListCtrl m_list;
    std::vector<orvia::faxapp::PrinterCandidate> m_rows;
    std::string m_chosen;
};
