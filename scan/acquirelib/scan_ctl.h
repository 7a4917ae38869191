// CScanCtl: the scan control the Viewer's frame embeds. It checks each scan request, names its
// temporary TIFF file and posts it to the TWAIN engine; results reach the owner as posted
// messages (scan_messages.h). Every call returns at once.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/base/types.h"
#include "platform/mfc/wnd.h"
#include "scan/acquirelib/scan_messages.h"

#include <vector>

class CTwainCtl;

// The unit file list: 257-byte names owned by the list.
using CPtrArray = std::vector<char*>;

class ORVIA_EXPORT CScanCtl : public CWnd {
public:
    CScanCtl();
    ~CScanCtl() override;

    BOOL InitScanCtl(CWnd* owner);
    BOOL ExecContScan(CWnd* owner, CDIB* image, int option, int pageNumber, int endAfterBatch);
    BOOL ExecPageScan(CWnd* owner, CDIB* image, int option, int pageNumber);
    BOOL ExecUnitScan(CWnd* owner, CDIB* image, int option);
    BOOL ReadyUnitScan();
    BOOL SetUnitScan(int pagesPerDocument);
    SCANKIND GetCurScanner();
    BOOL CheckScanExe(int);
    void SetReadCond();
    void SelectScanner();
    void SetDspScanContMsgMode(int) {}
    char* MakeUnitFileList();
    void ScanPumpMessage();
    void TwainReset() {}

    // The engine sees the owner thread's messages first (the owner calls this from its own
    // PreTranslateMessage).
    CTwainCtl* m_pTwain{nullptr};
    SCANKIND m_nScanKind{SCANKIND_TWAIN};
    int m_nPagesPerDocument{1};
    int m_nOption{0};
    int m_nPageNumber{0};
    BOOL m_bTwainReady{FALSE};
    CPtrArray m_unitFiles;
    HANDLE m_hMapping{nullptr};
    CWnd* m_pOwner{nullptr};
    CDIB* m_pImage{nullptr};

    // The file names the requests were given (valid until the next request of its kind).
    const char* ContScanName() const { return m_szContName; }

protected:
    BOOL SetScanInfData(const char* name, void* data, unsigned size);
    BOOL GetScanInfData(const char* name, void* data, unsigned size);
    afx_msg LRESULT OnUnit1DocEnd(WPARAM, LPARAM);
    afx_msg LRESULT OnUnitScanEnd(WPARAM, LPARAM pages);
    DECLARE_MESSAGE_MAP()

private:
    void FreeUnitFiles();
    // A fresh "tif" name whose file does not exist yet; false without a temporary folder.
    bool MakeScanName(char (&buffer)[MAX_PATH]);
    void ShowTwainMissing(bool withOwner);

    char m_szContName[MAX_PATH]{};
    char m_szPageName[MAX_PATH]{};
};
