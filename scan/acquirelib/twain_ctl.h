// CTwainCtl: the scan library's TWAIN engine, a hidden child window of the owner. It takes the
// scan control's requests as messages, runs the source's own dialog, writes every transferred
// page as the next page of the request's TIFF file through the owner's image object and posts
// each page and the end to the owner.
#pragma once

#include "imaging/pictlib/dib.h"
#include "scan/acquirelib/twain_session.h"

class CScanCtl;

class CTwainCtl : public CWnd, public CTwainSession {
public:
    CTwainCtl() = default;
    ~CTwainCtl() override;

    BOOL InitTwain(CWnd* owner);
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL DestroyWindow() override;
    BOOL TestSource();
    // The readiness check of the scan control; the source is looked for at each request.
    BOOL IsReady() const { return TRUE; }

    int m_nMode{0}; // 1 page scan, 2 continuous scan, 3 unit scan
    CWnd* m_pOwner{nullptr};
    CScanCtl* m_pScanCtl{nullptr};
    int m_nEndAfterBatch{1};
    char* m_pszFileName{nullptr};
    CDIB* m_pImage{nullptr};
    int m_nPagesStored{0};
    int m_nPagesPerDocument{0};
    int m_nPageNumber{0};

protected:
    BOOL DibReceived(TW_HANDLE dib) override;
    BOOL CanContinue() override;
    BOOL CanContinueUnit() override;
    void OnScanEnd(int reason) override;
    void PumpMessages() override;
    void OnBatchEnd() override;
    // Only notes which step failed and its result code: a box here would run a message loop
    // inside the session's calls, where the owner may close and free this engine under them.
    void OnError(int step) override {
        m_nFailedStep = step;
        m_failedCode = LastReturnCode();
    }

    afx_msg LRESULT OnContScan(WPARAM scanCtl, LPARAM fileName);
    afx_msg LRESULT OnPageScan(WPARAM scanCtl, LPARAM fileName);
    afx_msg LRESULT OnUnitScan(WPARAM scanCtl, LPARAM fileName);
    DECLARE_MESSAGE_MAP()

private:
    void TakeRequest(WPARAM scanCtl, LPARAM fileName);
    void ShutDownManager();
    // Tells the person why the request could not start and ends it for the owner.
    void ReportStartFailure();

    int m_nFailedStep{-1};
    TW_UINT16 m_failedCode{0};
};
