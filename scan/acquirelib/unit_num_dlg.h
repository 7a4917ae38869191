// CUnitNumDlg: asks how many pages (TWAIN) or sheets (other scanners) make one document of a
// unit scan, 1 to 99, and keeps the answer under the Viewer's "Scan\Default" key.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "scan/acquirelib/scan_messages.h"

inline constexpr UINT IDD_UNITNUM = 306;
inline constexpr int IDC_UNITNUM_SCROLL = 1018;
inline constexpr int IDC_UNITNUM_EDIT = 1042;
inline constexpr int IDC_UNITNUM_LABEL = 1093;
inline constexpr int IDC_UNITNUM_HELP = 57670;

const DialogTemplate& UnitNumDialogTemplate();

class CUnitNumDlg : public CDialog {
public:
    explicit CUnitNumDlg(CWnd* parent = nullptr);

    CScrollBar m_scroll;
    UINT m_nValue{1};
    SCANKIND m_nScanKind{SCANKIND_TWAIN};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnVScroll(UINT code, UINT pos, CWnd* bar);
    DECLARE_MESSAGE_MAP()
};
