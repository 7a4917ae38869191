/*
 * Starts scans by checking the request, picking a temporary TIFF name and posting that name to the
 * TWAIN engine's window, so pages arrive later through the message loop. InitScanCtl must come
 * first, since the Exec calls refuse with a box until m_bTwainReady is set. During a unit scan
 * WM_UNIT1DOCEND asks for a further file name, and WM_UNITSCANEND makes the control pass its list
 * of names to the owner. The pages-per-document count takes its own way, through a named shared
 * memory block that ExecUnitScan reads back.
 */
#include "scan/acquirelib/scan_ctl.h"

#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/file_mapping.h"
#include "platform/mfc/app.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/wait_cursor.h"
#include "platform/window/message.h"
#include "scan/acquirelib/err_msg.h"
#include "scan/acquirelib/temp_file_name.h"
#include "scan/acquirelib/twain_ctl.h"
#include "scan/acquirelib/unit_num_dlg.h"

#include <cstring>
#include <new>

namespace {

constexpr const char* kUnitInfName = "UnitInf";
constexpr std::size_t kUnitNameBytes = 257;
// Names change every 20 ms; a name whose file is there already (left from an earlier scan) is
// passed over for the next one, a bounded number of times.
constexpr int kNameTries = 400;

} // namespace

BEGIN_MESSAGE_MAP(CScanCtl, CWnd)
ON_MESSAGE(WM_UNIT1DOCEND, OnUnit1DocEnd)
ON_MESSAGE(WM_UNITSCANEND, OnUnitScanEnd)
END_MESSAGE_MAP()

CScanCtl::CScanCtl() = default;

CScanCtl::~CScanCtl() {
    // The owner receives this list by pointer in WM_UNITSCANEND, so it must be done with the names
    // before the control goes.
    FreeUnitFiles();
    if (m_pTwain != nullptr) {
        if (m_pTwain->GetSafeHwnd() != nullptr)
            m_pTwain->DestroyWindow();
        delete m_pTwain;
        m_pTwain = nullptr;
    }
    if (m_hMapping != nullptr)
        CloseHandle(m_hMapping);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

// Each name came from new char[] in MakeUnitFileList, so clearing the vector alone would leak it.
// Name pointers handed out earlier are dead after this.
void CScanCtl::FreeUnitFiles() {
    for (char* name : m_unitFiles)
        delete[] name;
    m_unitFiles.clear();
}

// With a 5 ms sleep after each name already taken, 400 tries last at least two seconds, or about
// 100 name ticks. The file is looked for but not created, so two calls within one tick can return
// the same name; MakeUnitFileList deals with that.
bool CScanCtl::MakeScanName(char (&buffer)[MAX_PATH]) {
    for (int i = 0; i < kNameTries; ++i) {
        CTempFileName name;
        if (!name.MakeName("tif"))
            return false;
        if (GetFileAttributes(name.PathName()) == INVALID_FILE_ATTRIBUTES) {
            name.GetPathName(buffer);
            return true;
        }
        Sleep(5);
    }
    return false;
}

BOOL CScanCtl::InitScanCtl(CWnd* owner) {
    m_pOwner = owner;
    // The window has no size, as it is there to receive messages and not to be seen.
    if (!CreateEx(0, "AfxWnd", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, owner, 0))
        return FALSE;
    // Running out of memory here still returns TRUE: the control lives on without an engine,
    // m_bTwainReady stays FALSE and the Exec calls refuse.
    m_pTwain = new (std::nothrow) CTwainCtl;
    if (m_pTwain == nullptr)
        return TRUE;
    if (!m_pTwain->InitTwain(owner))
        return FALSE;
    m_bTwainReady = TRUE;
    return TRUE;
}

BOOL CScanCtl::ExecContScan(CWnd* owner, CDIB* image, int option, int pageNumber,
                            int endAfterBatch) {
    m_pOwner = owner;
    m_pImage = image;
    m_nOption = option;
    m_nPageNumber = pageNumber;
    HWND to = owner ? owner->GetSafeHwnd() : nullptr;
    if (!m_bTwainReady || m_pTwain == nullptr) {
        ShowErrMsg(5, 2001, 0, owner);
        ::PostMessage(to, WM_SCANEND, 0, 0);
        return FALSE;
    }
    // pageNumber counts the pages the document already has: 998 passes, as 998 + 1 = 999, while
    // 999 is refused.
    if (pageNumber + 1 > kMaxDocumentPages) {
        ShowErrMsg(5, 1001, 0, owner);
        ::PostMessage(to, WM_SCANEND, 0, 0);
        return FALSE;
    }
    if (!MakeScanName(m_szContName)) {
        ShowErrMsg(5, 0, 0, owner);
        ShowErrMsg(5, 2001, 0, owner);
        ::PostMessage(to, WM_SCANEND, 0, 0);
        return FALSE;
    }
    // The message posted next carries pointers to this control and to its name buffer, not copies,
    // so both must stay alive and unchanged until the engine has handled it.
    m_pTwain->m_nEndAfterBatch = endAfterBatch;
    ::PostMessage(m_pTwain->GetSafeHwnd(), WM_CONTSCAN, reinterpret_cast<WPARAM>(this),
                  reinterpret_cast<LPARAM>(m_szContName));
    return TRUE;
}

// Makes the same checks as ExecContScan and then refuses as well. The early refusals post
// WM_SCANEND but the last one posts nothing, so a caller must go by the return value.
BOOL CScanCtl::ExecPageScan(CWnd* owner, CDIB* image, int option, int pageNumber) {
    CWaitCursor wait;
    HWND to = owner ? owner->GetSafeHwnd() : nullptr;
    if (!m_bTwainReady || m_pTwain == nullptr) {
        ShowErrMsg(5, 2001, 0, owner);
        ::PostMessage(to, WM_SCANEND, 0, 0);
        return FALSE;
    }
    m_nPageNumber = pageNumber;
    m_pOwner = owner;
    m_pImage = image;
    m_nOption = option;
    if (pageNumber + 1 > kMaxDocumentPages) {
        ShowErrMsg(5, 1001, 0, owner);
        ::PostMessage(to, WM_SCANEND, 0, 0);
        return FALSE;
    }
    if (!MakeScanName(m_szPageName)) {
        ShowErrMsg(5, 0, 0, owner);
        ::PostMessage(to, WM_SCANEND, 0, 0);
        return FALSE;
    }
    // No engine here takes one-page requests.
    ShowErrMsg(5, 2001, 0, owner);
    return FALSE;
}

BOOL CScanCtl::ExecUnitScan(CWnd* owner, CDIB* image, int option) {
    m_pOwner = owner;
    m_pImage = image;
    m_nOption = option;
    HWND to = owner ? owner->GetSafeHwnd() : nullptr;
    if (!m_bTwainReady || m_pTwain == nullptr) {
        ShowErrMsg(5, 2001, 0, owner);
        ::PostMessage(to, WM_UNITSCANEND, 0, 0);
        return FALSE;
    }
    // Only a stored value from 1 to 99 replaces the count; with no block, or a value outside that
    // range, m_nPagesPerDocument stays as it was.
    std::int32_t pages = 0;
    if (GetScanInfData(kUnitInfName, &pages, sizeof pages) && pages >= 1 && pages <= 99)
        m_nPagesPerDocument = pages;
    // The previous unit scan's names end here, so an owner that still needs them must have copied
    // them by now.
    FreeUnitFiles();
    char* first = MakeUnitFileList();
    if (first == nullptr) {
        ShowErrMsg(5, 0, 0, owner);
        ShowErrMsg(5, 2001, 0, owner);
        ::PostMessage(to, WM_UNITSCANEND, 0, 0);
        return FALSE;
    }
    if (m_nScanKind == SCANKIND_TWAIN) {
        ::PostMessage(m_pTwain->GetSafeHwnd(), WM_UNITSCAN, reinterpret_cast<WPARAM>(this),
                      reinterpret_cast<LPARAM>(first));
        return TRUE;
    }
    ShowErrMsg(5, 2001, 0, owner);
    ::PostMessage(to, WM_UNITSCANEND, 0, 0);
    return FALSE;
}

// The buffer returned belongs to the list and must not be freed by the receiver. Null means that
// no unused or new name came up in time, that there is no temporary folder, or that memory ran
// out.
char* CScanCtl::MakeUnitFileList() {
    const std::string last = m_unitFiles.empty() ? std::string() : m_unitFiles.back();
    char path[MAX_PATH] = {};
    if (!MakeScanName(path))
        return nullptr;
    // Two names within one 20-ms tick are equal: wait for the next.
    for (int i = 0; i < kNameTries && !last.empty() && last == path; ++i) {
        Sleep(5);
        if (!MakeScanName(path))
            return nullptr;
    }
    // Still the old name after all the tries: two documents would share one file, so no name is
    // given.
    if (!last.empty() && last == path)
        return nullptr;
    char* name = new (std::nothrow) char[kUnitNameBytes];
    if (name == nullptr)
        return nullptr;
    std::memset(name, 0, kUnitNameBytes);
    // At most 256 of the 257 zeroed bytes are filled, which leaves the terminator in place.
    std::strncpy(name, path, kUnitNameBytes - 1);
    m_unitFiles.push_back(name);
    return name;
}

// The name travels back as the message's result, so the message has to be sent, not posted; 0
// means no name.
LRESULT CScanCtl::OnUnit1DocEnd(WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(MakeUnitFileList());
}

// The owner gets a pointer to m_unitFiles itself, so the list must not change until the posted
// notice is handled. With no pages that pointer is null.
LRESULT CScanCtl::OnUnitScanEnd(WPARAM, LPARAM pages) {
    HWND to = m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr;
    if (pages == 0) {
        ::PostMessage(to, WM_UNITSCANEND, 0, 0);
        return 1;
    }
    // The last name is made before its document is scanned, so it may have no file; only this one
    // is checked.
    if (!m_unitFiles.empty() && GetFileAttributes(m_unitFiles.back()) == INVALID_FILE_ATTRIBUTES) {
        delete[] m_unitFiles.back();
        m_unitFiles.pop_back();
    }
    ::PostMessage(to, WM_UNITSCANEND, 0, reinterpret_cast<LPARAM>(&m_unitFiles));
    return 1;
}

BOOL CScanCtl::ReadyUnitScan() {
    CUnitNumDlg dialog(m_pOwner);
    dialog.m_nScanKind = GetCurScanner();
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // The answer goes to the shared block; m_nPagesPerDocument follows at the next ExecUnitScan.
    std::int32_t value = std::int32_t(dialog.m_nValue);
    return SetScanInfData(kUnitInfName, &value, sizeof value);
}

BOOL CScanCtl::SetUnitScan(int pagesPerDocument) {
    std::int32_t value = pagesPerDocument;
    return SetScanInfData(kUnitInfName, &value, sizeof value);
}

BOOL CScanCtl::SetScanInfData(const char* name, void* data, unsigned size) {
    // INVALID_HANDLE_VALUE backs the block with the paging file instead of a file on disk. A name
    // already in use yields a second handle to the same block, so a later call overwrites the
    // value in place.
    HANDLE mapping =
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (mapping == nullptr)
        return FALSE;
    // The block lives as long as this process holds a handle.
    if (m_hMapping != nullptr)
        CloseHandle(m_hMapping);
    m_hMapping = mapping;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (view == nullptr)
        return FALSE;
    std::memcpy(view, data, size);
    return UnmapViewOfFile(view);
}

BOOL CScanCtl::GetScanInfData(const char* name, void* data, unsigned size) {
    HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (mapping == nullptr)
        return FALSE;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
    BOOL ok = FALSE;
    if (view != nullptr) {
        std::memcpy(data, view, size);
        ok = UnmapViewOfFile(view);
    }
    // Closes only the handle opened here; the one in m_hMapping keeps the block alive.
    CloseHandle(mapping);
    return ok;
}

SCANKIND CScanCtl::GetCurScanner() {
    // m_nScanKind starts as TWAIN, so without this check a control that has no window would still
    // report a scanner.
    if (GetSafeHwnd() == nullptr) {
        ShowErrMsg(9, 0, 0, nullptr);
        return SCANKIND_NONE;
    }
    return m_nScanKind;
}

BOOL CScanCtl::CheckScanExe(int) {
    if (m_nScanKind == SCANKIND_TWAIN) {
        if (!m_bTwainReady || m_pTwain == nullptr) {
            ShowErrMsg(5, 7001, 0, m_pOwner);
            return FALSE;
        }
        return m_pTwain->IsReady();
    }
    ShowErrMsg(5, 2001, 0, m_pOwner);
    return FALSE;
}

void CScanCtl::SetReadCond() {
    if (m_nScanKind != SCANKIND_TWAIN) {
        ShowErrMsg(5, 2001, 0, m_pOwner);
        return;
    }
    AfxMessageBox(m_bTwainReady ? "TWAINスキャナは読取開始時に\n"
                                  "各スキャナパネルで読取条件をセットします"
                                : "",
                  MB_ICONINFORMATION | MB_OK);
}

void CScanCtl::SelectScanner() {
    // Set before the engine is checked, so the kind changes even when the box comes up.
    m_nScanKind = SCANKIND_TWAIN;
    if (!m_bTwainReady || m_pTwain == nullptr) {
        ShowErrMsg(5, 7001, 0, nullptr);
        return;
    }
    if (CWnd* main = AfxGetMainWnd())
        main->EnableWindow(TRUE);
    ScanPumpMessage();
    m_pTwain->TestSource();
}

// Returns as soon as the queue is empty, without waiting. Messages go straight to their windows
// here and are not offered to the engine first.
void CScanCtl::ScanPumpMessage() {
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}
