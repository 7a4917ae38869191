// CTwainSession: the application side of the TWAIN protocol, states 1 (nothing loaded) to 7
// (transferring): every call of the source manager and the native-transfer loop. Hooks let an
// engine take the pages, decide whether to go on and learn how the acquisition ended.
#pragma once

#include "platform/mfc/wnd.h"
#include "platform/twain/twain.h"

class CTwainSession {
public:
    CTwainSession();
    virtual ~CTwainSession() = default;
    CTwainSession(const CTwainSession&) = delete;
    CTwainSession& operator=(const CTwainSession&) = delete;

    BOOL IsSourceManagerAvailable();
    BOOL LoadSourceManager();
    BOOL OpenSourceManager(CWnd* window);
    BOOL FindSource();
    BOOL OpenSource();
    BOOL EnableSource(CWnd* window);
    BOOL DisableSource();
    BOOL CloseSource();
    BOOL CloseSourceManager(CWnd* window);
    BOOL UnloadSourceManager();
    BOOL EndXfer();
    BOOL CancelXfers();
    BOOL DropToState(int target, CWnd* window);
    // True when the source took the message (it was one of the source's).
    BOOL ProcessMessage(MSG* msg);
    BOOL SetXferCount(int count);
    BOOL Acquire(CWnd* window);
    // Opens and closes the configured source once.
    BOOL TestSource(CWnd* window);
    void SetState(int state);
    int GetState() const { return m_nState; }
    TW_UINT16 LastReturnCode() const { return m_rc; }

    // The source's product name the session looks for.
    virtual CString TwainName() const;

    BOOL m_bShowUI{TRUE};
    CWnd* m_pDefaultWnd{nullptr};

protected:
    virtual void TransferImages();
    virtual void CloseAll();
    // Takes the page (and frees it); false stops the acquisition.
    virtual BOOL DibReceived(TW_HANDLE dib);
    virtual void OnStateChange(int state) {}
    virtual void OnError(int step) {}
    virtual BOOL CanContinue() { return TRUE; }
    virtual BOOL CanContinueUnit() { return TRUE; }
    virtual void OnScanEnd(int reason) {}
    virtual void PumpMessages() {}
    // After a batch of transfers that did not end the acquisition by itself.
    virtual void OnBatchEnd() {}

    // Reasons of OnScanEnd.
    static constexpr int kEndNormal = 0, kEndPageLimit = 1, kEndUnitLimit = 2, kEndNotStored = 3,
                         kEndTransferFailed = 5;

    TW_IMAGEINFO m_imageInfo{};
    CWnd* m_pAcquireWnd{nullptr};
    bool m_bScanEnded{false};

private:
    BOOL CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    BOOL CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    void AfterCall(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    HWND WindowHandle(CWnd* window) const;

    int m_nState{1};
    int m_nSavedState{1};
    TW_IDENTITY m_appId{};
    TW_UINT16 m_rc{0};
    TW_USERINTERFACE m_ui{};
    TW_PENDINGXFERS m_pending{};
    TW_CAPABILITY m_cap{};
    HWND m_hParent{};
};
