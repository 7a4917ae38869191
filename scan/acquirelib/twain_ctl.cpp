#include "scan/acquirelib/twain_ctl.h"

#include "imaging/pictlib/packed_dib.h"
#include "platform/mfc/wait_cursor.h"
#include "scan/acquirelib/err_msg.h"
#include "scan/acquirelib/scan_ctl.h"
#include "scan/acquirelib/scan_messages.h"

namespace {

// A page handed over by the source is taken only when its block holds the whole image its
// header describes.
bool IsWholePackedDib(const void* block, std::size_t size) {
    if (block == nullptr || size < sizeof(BITMAPINFOHEADER))
        return false;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(block);
    if (!orvia::pictlib::IsHoldableDIBHeader(*header))
        return false;
    const std::uint64_t need =
        std::uint64_t(header->biSize) + std::uint64_t(orvia::gdi::DIBColorTableSize(header)) +
        orvia::gdi::DIBRowBytes(std::uint64_t(header->biWidth), header->biBitCount) *
            std::uint64_t(header->biHeight < 0 ? -std::int64_t(header->biHeight)
                                               : header->biHeight);
    return need <= size;
}

// A category 4 code of the image object; a page the source handed over broken counts as one
// the image object could not take.
constexpr int kImageBroken = 2001;

} // namespace

BEGIN_MESSAGE_MAP(CTwainCtl, CWnd)
ON_MESSAGE(WM_CONTSCAN, OnContScan)
ON_MESSAGE(WM_PAGESCAN, OnPageScan)
ON_MESSAGE(WM_UNITSCAN, OnUnitScan)
END_MESSAGE_MAP()

CTwainCtl::~CTwainCtl() {
    ShutDownManager();
}

void CTwainCtl::ShutDownManager() {
    // A source left enabled or mid-transfer is closed on the way down too.
    DropToState(1, nullptr);
}

BOOL CTwainCtl::InitTwain(CWnd* owner) {
    if (!CreateEx(0, "AfxWnd", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, owner, 0))
        return FALSE;
    if (!IsSourceManagerAvailable())
        return FALSE;
    m_pDefaultWnd = this;
    return TRUE;
}

BOOL CTwainCtl::PreTranslateMessage(MSG* msg) {
    if (ProcessMessage(msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

BOOL CTwainCtl::DestroyWindow() {
    ShutDownManager();
    return CWnd::DestroyWindow();
}

BOOL CTwainCtl::TestSource() {
    return CTwainSession::TestSource(this);
}

void CTwainCtl::TakeRequest(WPARAM scanCtl, LPARAM fileName) {
    m_pScanCtl = reinterpret_cast<CScanCtl*>(scanCtl);
    m_pszFileName = reinterpret_cast<char*>(fileName);
    m_pOwner = m_pScanCtl->m_pOwner;
    m_pImage = m_pScanCtl->m_pImage;
    m_nPagesStored = 0;
}

LRESULT CTwainCtl::OnContScan(WPARAM scanCtl, LPARAM fileName) {
    CWaitCursor wait;
    TakeRequest(scanCtl, fileName);
    m_nPageNumber = m_pScanCtl->m_nPageNumber;
    m_nMode = 2;
    if (m_nPageNumber + 1 < kMaxDocumentPages + 1) {
        m_bShowUI = TRUE;
        m_nFailedStep = -1;
        m_failedCode = 0;
        if (!Acquire(this))
            ReportStartFailure();
    } else {
        ShowErrMsg(5, 1001, 0, m_pOwner);
        ::PostMessage(m_pOwner->GetSafeHwnd(), WM_SCANEND, 0, 0);
    }
    return 1;
}

void CTwainCtl::ReportStartFailure() {
    // Everything the end notice needs is taken before the box: while it runs, the owner may be
    // closed and this engine freed, so nothing of it is touched after the box.
    CWnd* owner = m_pOwner;
    const HWND to = owner ? owner->GetSafeHwnd() : nullptr;
    // The failed call's code: closing down to the earlier state made calls of its own since.
    const WPARAM code = m_failedCode;
    // No source manager or no source to open: the scanner is missing; any later step failed.
    const int error = m_nFailedStep == 0 || m_nFailedStep == 1 ? 7001 : 7002;
    ShowErrMsg(5, error, 0, owner);
    ::PostMessage(to, WM_SCANEND, code, 0);
}

LRESULT CTwainCtl::OnPageScan(WPARAM scanCtl, LPARAM fileName) {
    TakeRequest(scanCtl, fileName);
    m_nMode = 1;
    m_bShowUI = TRUE;
    Acquire(this);
    return 1;
}

LRESULT CTwainCtl::OnUnitScan(WPARAM scanCtl, LPARAM fileName) {
    CWaitCursor wait;
    TakeRequest(scanCtl, fileName);
    m_nPagesPerDocument = m_pScanCtl->m_nPagesPerDocument;
    m_nMode = 3;
    m_bShowUI = TRUE;
    if (!Acquire(this))
        ::PostMessage(m_pOwner->GetSafeHwnd(), WM_SCANEND, 0, 0);
    else
        m_pOwner->EnableWindow(FALSE);
    return 1;
}

BOOL CTwainCtl::DibReceived(TW_HANDLE dib) {
    const std::size_t size = GlobalSize(dib);
    const void* block = GlobalLock(dib);
    auto release = [&] {
        GlobalUnlock(dib);
        GlobalFree(dib);
    };
    if (!IsWholePackedDib(block, size)) {
        ShowErrMsg(4, kImageBroken, 0, m_pOwner);
        release();
        return FALSE;
    }
    RESOLUTION resolution{m_imageInfo.XResolution.Whole, m_imageInfo.YResolution.Whole, 2};
    DWORD none = 0;
    m_pImage->SetDocument(nullptr, none);
    CWaitCursor wait;
    if (!m_pImage->SetDIBObject(static_cast<const BITMAPINFOHEADER*>(block), resolution) ||
        !m_pImage->StoreDIBObject(m_pszFileName)) {
        ShowErrMsg(4, int(m_pImage->GetErrorInformation()), 0, m_pOwner);
        release();
        return FALSE;
    }
    release();
    ++m_nPagesStored;
    ::PostMessage(m_pOwner->GetSafeHwnd(), WM_PAGESTORED, 0,
                  reinterpret_cast<LPARAM>(m_pszFileName));
    return TRUE;
}

BOOL CTwainCtl::CanContinue() {
    if (m_nMode == 3)
        return TRUE;
    return m_nPageNumber + m_nPagesStored + 1 < kMaxDocumentPages + 1 ? TRUE : FALSE;
}

BOOL CTwainCtl::CanContinueUnit() {
    if (m_nMode != 3)
        return TRUE;
    return m_nPagesPerDocument * 100 >= m_nPagesStored + 1 ? TRUE : FALSE;
}

void CTwainCtl::OnBatchEnd() {
    // The source's dialog stays open for further batches unless the request ends after one.
    if (m_nPagesStored > 0 && (m_pAcquireWnd == nullptr || m_nEndAfterBatch == 1))
        OnScanEnd(kEndNormal);
}

void CTwainCtl::PumpMessages() {
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The program's own loop ends after this.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void CTwainCtl::OnScanEnd(int reason) {
    HWND owner = m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr;
    if (owner != nullptr) {
        ::EnableWindow(owner, TRUE);
        PumpMessages();
        ::SetForegroundWindow(owner);
    }
    if (reason == kEndPageLimit || reason == kEndUnitLimit)
        ShowErrMsg(5, 1002, 0, m_pOwner);
    CloseAll();
    if (m_nPagesStored == 0)
        ::PostMessage(owner, WM_SCANEND, 0, 0);
    else if (m_nMode == 3)
        ::PostMessage(m_pScanCtl->GetSafeHwnd(), WM_UNITSCANEND, 0, LPARAM(m_nPagesStored));
    else
        ::PostMessage(owner, WM_SCANEND, 0, reinterpret_cast<LPARAM>(m_pszFileName));
}
