/*
 * Moves a TWAIN source up and down the protocol's numbered states and takes its pages as memory
 * handles. Calls go out through CallManager or CallSource, which keep the result code and let
 * AfterCall work out the new state, so the other methods mostly judge success by the state.
 * Acquire climbs to an enabled source and returns; the pages come later, when the owner's message
 * loop passes messages to ProcessMessage and a ready notice starts TransferImages. The loaded
 * manager and the chosen source belong to the process, while the state number belongs to each
 * session.
 */
#include "scan/acquirelib/twain_session.h"

#include "common/OrvInfo.h"
#include "platform/base/files.h"
#include "platform/base/memory.h"
#include "platform/base/module.h"
#include "platform/base/system.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The source manager and the source chosen last are the process's, shared by every session.
struct TwainProcessState {
    // FindSource fills this in, and CallSource names it as the destination of its calls.
    TW_IDENTITY source{};
    HMODULE module{};
    DSMENTRYPROC entry{};
    int available{0}; // 0 unknown, 1 loads, -1 does not
};

TwainProcessState& twainProcess() {
    static TwainProcessState state;
    return state;
}

// The array is cleared first so that no stray bytes follow the text. Text longer than 33
// characters is cut, and the closing zero is kept.
void copyField(char (&to)[34], const char* from) {
    std::memset(to, 0, sizeof to);
    std::snprintf(to, sizeof to, "%s", from);
}

// The manager writes its own Id into this record when it opens, so a session has to pass the same
// m_appId in all its calls.
TW_IDENTITY applicationIdentity() {
    TW_IDENTITY id{};
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = TWLG_USA;
    id.Version.Country = TWCY_USA;
    copyField(id.Version.Info, "Orvia Viewer");
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 5;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyField(id.Manufacturer, "<W.K.T /6D>");
    copyField(id.ProductFamily, "<Imaging System>");
    copyField(id.ProductName, "Orvia Viewer");
    return id;
}

// The 16-bit thunk of old source managers: moved aside while the manager opens unless it runs.
struct ThunkGuard {
    std::string exe, aside;
    bool moved{false};

    // Looks for a window whose class name contains Twunk_16. If one is found the file stays where
    // it is, moved stays false and the destructor does nothing.
    ThunkGuard() {
        struct Search {
            int seen{0};
            bool found{false};
        } search;
        // The lambda captures nothing, as it must convert to a plain callback pointer; its state
        // travels through the LPARAM instead.
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                auto* s = reinterpret_cast<Search*>(p);
                char cls[256] = {};
                GetClassName(h, cls, sizeof cls);
                if (std::strstr(cls, "Twunk_16") != nullptr) {
                    s->found = true;
                    return FALSE;
                }
                // Ends the search at the 202nd window without a match.
                return ++s->seen < 202 ? TRUE : FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return;
        char folder[256] = {};
        if (GetWindowsDirectory(folder, sizeof folder) == 0)
            return;
        std::string base = folder;
        // A folder that is a drive's root already ends in a separator, others do not.
        if (!base.empty() && base.back() != '\\' && base.back() != '/')
            base += '/';
        exe = base + "Twunk_16.exe";
        aside = base + "Twunk_16.ex_";
        // Set only when the file existed and the rename worked, so the destructor never renames a
        // file this guard did not move.
        moved = GetFileAttributes(exe.c_str()) != INVALID_FILE_ATTRIBUTES &&
                std::rename(exe.c_str(), aside.c_str()) == 0;
    }
    ~ThunkGuard() {
        if (moved)
            std::rename(aside.c_str(), exe.c_str());
    }
};

} // namespace

CTwainSession::CTwainSession() : m_appId(applicationIdentity()) {
    // Forgets an earlier failed load, so that a new session tries the library again. An entry
    // point that is already loaded is still reused.
    twainProcess().available = 0;
}

CString CTwainSession::TwainName() const {
    COrvInfo info;
    return info.GetTwainName();
}

// Falls back from the given window to the session's default and then to the application's main
// window; the handle is null only when none of them yields one.
HWND CTwainSession::WindowHandle(CWnd* window) const {
    if (window == nullptr)
        window = m_pDefaultWnd;
    if (window == nullptr)
        window = AfxGetMainWnd();
    return window != nullptr ? window->GetSafeHwnd() : nullptr;
}

// The hook runs only on a real change, and after m_nState is set, so it sees the new state.
void CTwainSession::SetState(int state) {
    if (state == m_nState)
        return;
    m_nState = state;
    OnStateChange(state);
}

// Sends a call with no destination, which addresses the manager itself. With no manager loaded it
// returns FALSE and m_rc keeps its earlier value. The state is already updated on return, so
// callers can test m_nState at once.
BOOL CTwainSession::CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    DSMENTRYPROC entry = twainProcess().entry;
    if (entry == nullptr)
        return FALSE;
    m_rc = entry(&m_appId, nullptr, dg, dat, msg, data);
    AfterCall(dg, dat, msg, data);
    if (dat == DAT_IDENTITY && msg == MSG_USERSELECT)
        return m_rc;
    return m_rc == TWRC_SUCCESS ? TRUE : FALSE;
}

// Like CallManager, but addressed to the shared source. Only TWRC_SUCCESS gives TRUE, so callers
// that wait for another code, such as TWRC_XFERDONE or TWRC_NOTDSEVENT, have to read m_rc.
BOOL CTwainSession::CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    DSMENTRYPROC entry = twainProcess().entry;
    if (entry == nullptr)
        return FALSE;
    m_rc = entry(&m_appId, &twainProcess().source, dg, dat, msg, data);
    AfterCall(dg, dat, msg, data);
    return m_rc == TWRC_SUCCESS ? TRUE : FALSE;
}

// Derives the state from what was asked and how it ended. Most moves need TWRC_SUCCESS; event
// notices and native transfers are judged by their own values, as a successful one returns a
// different code.
void CTwainSession::AfterCall(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    const bool ok = m_rc == TWRC_SUCCESS;
    if (dg == DG_CONTROL) {
        if (dat == DAT_PARENT && ok)
            SetState(msg == MSG_OPENDSM ? 3 : msg == MSG_CLOSEDSM ? 2 : m_nState);
        else if (dat == DAT_IDENTITY && ok && (msg == MSG_OPENDS || msg == MSG_CLOSEDS))
            SetState(msg == MSG_OPENDS ? 4 : 3);
        else if (dat == DAT_USERINTERFACE && ok && (msg == MSG_ENABLEDS || msg == MSG_DISABLEDS))
            SetState(msg == MSG_ENABLEDS ? 5 : 4);
        else if (dat == DAT_EVENT && msg == MSG_PROCESSEVENT && data != nullptr) {
            // The notice is read whatever the result code, because the source reports through
            // TWMessage.
            const TW_UINT16 notice = static_cast<TW_EVENT*>(data)->TWMessage;
            if (notice == MSG_XFERREADY)
                SetState(6);
            else if (notice == MSG_CLOSEDSREQ)
                SetState(5);
        } else if (dat == DAT_PENDINGXFERS && ok) {
            // Count tells how many transfers are left: 3 leads back to state 6, 0 to state 5. A
            // source that does not know the number reports 65535, which also counts as more to
            // come.
            if (msg == MSG_ENDXFER)
                SetState(static_cast<TW_PENDINGXFERS*>(data)->Count != 0 ? 6 : 5);
            else if (msg == MSG_RESET)
                SetState(5);
        }
    } else if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET) {
        // A finished or cancelled transfer still has to be acknowledged with MSG_ENDXFER, hence
        // state 7. After any other result the session counts as still in state 6.
        SetState(m_rc == TWRC_XFERDONE || m_rc == TWRC_CANCEL ? 7 : 6);
    }
}

// Remembers a failed load so that repeated questions do not search for the library again. A first
// successful check leaves the library loaded and this session in state 2.
BOOL CTwainSession::IsSourceManagerAvailable() {
    TwainProcessState& p = twainProcess();
    if (p.entry != nullptr)
        return TRUE;
    if (p.available == 0)
        p.available = LoadSourceManager() ? 1 : -1;
    return p.available > 0 ? TRUE : FALSE;
}

// When another session has already loaded the manager, only this session's state moves; the
// library is not loaded a second time.
BOOL CTwainSession::LoadSourceManager() {
    if (m_nState >= 2)
        return TRUE;
    TwainProcessState& p = twainProcess();
    if (p.entry == nullptr) {
        // The module layer finds the manager where the suite installs it.
        HMODULE module = LoadLibrary("TWAIN_32.DLL");
        if (module != nullptr) {
            p.entry = orvia::base::procAs<DSMENTRYPROC>(module, "DSM_Entry");
            // Module and entry point are set together or not at all, so a library without
            // DSM_Entry is released at once.
            if (p.entry != nullptr)
                p.module = module;
            else
                FreeLibrary(module);
        }
    }
    if (p.entry != nullptr) {
        p.available = 1;
        SetState(2);
    }
    return m_nState > 1 ? TRUE : FALSE;
}

BOOL CTwainSession::OpenSourceManager(CWnd* window) {
    m_hParent = WindowHandle(window);
    if (!LoadSourceManager())
        return FALSE;
    {
        // The inner block ends the guard right after the open call, which puts the file back
        // before the method returns.
        ThunkGuard guard;
        CallManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_hParent);
    }
    return m_nState > 2 ? TRUE : FALSE;
}

// Needs an open manager. Steps through the installed sources until a product name equals TwainName
// exactly, case included. The match stays in the shared identity, ready for MSG_OPENDS; at the end
// of the list the result is FALSE.
BOOL CTwainSession::FindSource() {
    const CString name = TwainName();
    TW_IDENTITY& source = twainProcess().source;
    BOOL found = CallManager(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source);
    while (found && std::strncmp(source.ProductName, name, sizeof source.ProductName) != 0) {
        source = TW_IDENTITY{};
        found = CallManager(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source);
    }
    return found;
}

// Works from state 3 only. If the source is not found, no open is sent and the session stays in
// state 3.
BOOL CTwainSession::OpenSource() {
    if (m_nState != 3)
        return FALSE;
    twainProcess().source = TW_IDENTITY{};
    if (FindSource())
        CallManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &twainProcess().source);
    return m_nState == 4 ? TRUE : FALSE;
}

BOOL CTwainSession::EnableSource(CWnd* window) {
    if (m_nState != 4)
        return FALSE;
    // The record is a member because DisableSource passes the same one again.
    m_ui.ShowUI = TW_BOOL(m_bShowUI ? 1 : 0);
    m_ui.ModalUI = 0;
    m_ui.hParent = WindowHandle(window);
    CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &m_ui);
    return m_nState == 5 ? TRUE : FALSE;
}

// Returns TRUE without a call when the source is not enabled, and FALSE in states 6 and 7, where
// the transfers have to be ended first.
BOOL CTwainSession::DisableSource() {
    if (m_nState == 5)
        CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui);
    return m_nState < 5 ? TRUE : FALSE;
}

// Goes from 5 to 4 to 3, the second step only if the first arrived. In states 6 and 7 it sends
// nothing and returns FALSE.
BOOL CTwainSession::CloseSource() {
    m_rc = 0;
    if (m_nState == 5)
        DisableSource();
    if (m_nState == 4)
        CallManager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &twainProcess().source);
    return m_nState < 4 ? TRUE : FALSE;
}

BOOL CTwainSession::CloseSourceManager(CWnd* window) {
    CloseSource();
    if (m_nState > 2) {
        HWND parent = WindowHandle(window);
        CallManager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
    }
    return m_nState < 3 ? TRUE : FALSE;
}

// Works from state 2 only, after the manager is closed. It clears the module and entry point for
// the whole process, not just for this session.
BOOL CTwainSession::UnloadSourceManager() {
    m_rc = 0;
    if (m_nState == 2) {
        TwainProcessState& p = twainProcess();
        if (p.module != nullptr)
            FreeLibrary(p.module);
        p.module = nullptr;
        p.entry = nullptr;
        SetState(1);
    }
    return m_nState == 1 ? TRUE : FALSE;
}

BOOL CTwainSession::EndXfer() {
    if (m_nState == 7)
        CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending);
    return m_nState < 7 ? TRUE : FALSE;
}

// A page in transfer has to be acknowledged before the rest can be dropped. If it was the last
// one, EndXfer already led to state 5 and no reset is sent.
BOOL CTwainSession::CancelXfers() {
    EndXfer();
    if (m_nState == 6)
        CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &m_pending);
    return m_nState < 6 ? TRUE : FALSE;
}

// Undoes one level at a time, as the protocol demands. From 6 down to 3 it runs CancelXfers (5),
// DisableSource (4) and CloseSource (3). A step that fails ends the loop, which would otherwise
// repeat it forever. A target at or above the current state returns TRUE at once.
BOOL CTwainSession::DropToState(int target, CWnd* window) {
    while (m_nState > target) {
        BOOL stepped = FALSE;
        switch (m_nState) {
        case 7:
            stepped = EndXfer();
            break;
        case 6:
            stepped = CancelXfers();
            break;
        case 5:
            stepped = DisableSource();
            break;
        case 4:
            stepped = CloseSource();
            break;
        case 3:
            stepped = CloseSourceManager(window);
            break;
        case 2:
            stepped = UnloadSourceManager();
            break;
        default:
            return FALSE;
        }
        if (!stepped)
            return FALSE;
    }
    return TRUE;
}

BOOL CTwainSession::SetXferCount(int count) {
    m_cap.Cap = CAP_XFERCOUNT;
    m_cap.ConType = TWON_ONEVALUE;
    m_cap.hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    if (m_cap.hContainer != nullptr) {
        auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(m_cap.hContainer));
        one->ItemType = TWTY_INT16;
        // Narrowing to 16 bits first keeps the sign out of the upper half: -1 is stored as 65535,
        // not as 4294967295.
        one->Item = TW_UINT32(TW_UINT16(TW_INT16(count)));
        GlobalUnlock(m_cap.hContainer);
        // The block is unlocked before the source gets it and freed afterwards, since the
        // application owns the container of a MSG_SET. The answer is not passed on, so a source
        // that refuses the count does not stop Acquire.
        CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &m_cap);
        GlobalFree(m_cap.hContainer);
        m_cap.hContainer = nullptr;
    }
    return TRUE;
}

// Climbs from whatever state the session is in and returns as soon as the source is enabled,
// before any page arrives. A failed step returns the session to the state it started from.
BOOL CTwainSession::Acquire(CWnd* window) {
    m_nSavedState = m_nState;
    if (window == nullptr)
        window = m_pDefaultWnd;
    if (m_nState < 3 && !OpenSourceManager(window)) {
        // Reported before DropToState, whose own calls would overwrite the result code that the
        // hook may read.
        OnError(0);
        DropToState(m_nSavedState, window);
        return FALSE;
    }
    if (m_nState < 4 && !OpenSource()) {
        OnError(1);
        DropToState(m_nSavedState, window);
        return FALSE;
    }
    // In TWAIN a count of -1 means as many pages as the source has.
    SetXferCount(-1);
    m_pAcquireWnd = window;
    m_bScanEnded = false;
    if (m_nState > 4)
        return TRUE;
    if (EnableSource(window))
        return TRUE;
    OnError(2);
    DropToState(m_nSavedState, window);
    return FALSE;
}

// The result is kept before DropToState closes everything this test opened. A missing source gives
// a plain FALSE; only a manager that does not open is reported through OnError.
BOOL CTwainSession::TestSource(CWnd* window) {
    const int saved = m_nState;
    BOOL opened = FALSE;
    if (OpenSourceManager(window)) {
        twainProcess().source = TW_IDENTITY{};
        if (FindSource())
            opened = CallManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &twainProcess().source);
    } else {
        OnError(0);
    }
    DropToState(saved, window);
    return opened;
}

BOOL CTwainSession::ProcessMessage(MSG* msg) {
    if (m_nState < 5 || m_nState > 7)
        return FALSE;
    TW_EVENT event{msg, MSG_NULL};
    CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // Worked out before TransferImages runs, because its calls replace m_rc.
    const BOOL taken = m_rc != TWRC_NOTDSEVENT ? TRUE : FALSE;
    if (event.TWMessage == MSG_XFERREADY)
        TransferImages();
    else if (event.TWMessage == MSG_CLOSEDSREQ)
        OnScanEnd(kEndNormal);
    return taken;
}

// The receiver owns the handle; TransferImages does not free it after this call. Without an
// override the page is discarded.
BOOL CTwainSession::DibReceived(TW_HANDLE dib) {
    GlobalFree(dib);
    return TRUE;
}

void CTwainSession::CloseAll() {
    CloseSource();
    CloseSourceManager(nullptr);
}

void CTwainSession::TransferImages() {
    if (!CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &m_imageInfo)) {
        OnError(2);
        return;
    }
    TW_IMAGELAYOUT layout{};
    if (!CallSource(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout)) {
        OnError(2);
        return;
    }
    m_bScanEnded = false;
    // EndXfer leaves state 6 while more pages wait and state 5 after the last, which ends the
    // loop.
    while (m_nState == 6) {
        MSG msg{};
        // Waiting messages are handled before the next page so that windows stay responsive. The
        // loop then tests the state again, since a handler may have changed it.
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                break;
            if (msg.message != WM_ENABLE) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            continue;
        }
        // Both limits are asked before the transfer, so a page beyond them is never fetched.
        if (!CanContinue()) {
            CancelXfers();
            m_bScanEnded = true;
            OnScanEnd(kEndPageLimit);
            break;
        }
        if (!CanContinueUnit()) {
            CancelXfers();
            m_bScanEnded = true;
            OnScanEnd(kEndUnitLimit);
            break;
        }
        TW_HANDLE image = nullptr;
        CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image);
        if (m_rc != TWRC_XFERDONE) {
            if (image != nullptr)
                GlobalFree(image);
            // After a failure the state is still 6; setting 7 makes DropToState send MSG_ENDXFER
            // before it resets the rest. The source stays enabled in state 5.
            SetState(7);
            DropToState(5, nullptr);
            m_bScanEnded = true;
            OnScanEnd(kEndTransferFailed);
            break;
        }
        // The state is 7 here, so CancelXfers acknowledges this page and then drops those still
        // waiting.
        if (image != nullptr && !DibReceived(image)) {
            CancelXfers();
            m_bScanEnded = true;
            OnScanEnd(kEndNotStored);
            break;
        }
        EndXfer();
    }
    // The flag keeps a batch that already reported its end through OnScanEnd from being reported a
    // second time.
    if (!m_bScanEnded)
        OnBatchEnd();
}
