/*
 * Drives a TWAIN source from loading the manager to handing over scanned pages. The calls go in
 * order: InitSession opens the manager, SelectSource opens a source, SetScanCapabilities
 * negotiates the scan, Acquire enables the source and collects pages, and EndSession closes both.
 * Acquire alternates between waitForNotice, which pumps window messages until the source reports
 * something, and transferPages, which takes one batch. All requests pass through dsm or ds, which
 * share the loaded entry point and the two identities, while m_managerOpen and m_sourceOpen record
 * what has to be closed.
 */
#include "scan/capturer/twain_client.h"

#include "platform/base/memory.h"
#include "platform/base/module.h"
#include "platform/window/message.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Without its dialog the source scans on its own; a source that says nothing for this long is
// given up (the device layer has time-outs of its own well below it).
constexpr auto kSilentSourceLimit = std::chrono::minutes(5);

// At most 33 characters are copied into the 34-byte field; a longer name is cut and the last byte
// stays zero.
void copyName(char (&to)[34], const std::string& from) {
    std::memset(to, 0, sizeof to);
    std::strncpy(to, from.c_str(), sizeof to - 1);
}

// Packs a whole number as a TW_FIX32 held in 32 bits: the integer part in the low half, a zero
// fraction in the high half. Passing through TW_UINT16 keeps a negative sign out of the fraction:
// -50 becomes 0x0000FFCE, not 0xFFFFFFCE.
TW_UINT32 fix32(int whole) {
    return TW_UINT32(TW_UINT16(TW_INT16(whole)));
}

} // namespace

CScanTwain::CScanTwain() = default;

CScanTwain::~CScanTwain() {
    // The closing calls run through m_entry, which lies in the library, so the session must end
    // before the library is freed.
    EndSession();
    if (m_module != nullptr) {
        FreeLibrary(m_module);
    }
}

// A null destination addresses the source manager itself. Without a loaded entry point the answer
// is a plain failure, so callers need no check of their own.
TW_UINT16 CScanTwain::dsm(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return m_entry ? m_entry(&m_app, nullptr, dg, dat, msg, data) : TWRC_FAILURE;
}

// Same as dsm, but addressed to the source that SelectSource stored in m_source.
TW_UINT16 CScanTwain::ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return m_entry ? m_entry(&m_app, &m_source, dg, dat, msg, data) : TWRC_FAILURE;
}

// Asks the source why its last operation failed. If this request fails too, the zeroed status is
// returned, which callers treat as not being out of memory.
TW_UINT16 CScanTwain::condition() {
    TW_STATUS status{};
    ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
}

bool CScanTwain::IsAvailable() {
    // The library is loaded on the first call and kept until the destructor; later calls reuse the
    // entry point.
    if (m_entry == nullptr) {
        m_module = LoadLibrary("TWAIN_32.DLL");
        m_entry = m_module ? orvia::base::procAs<DSMENTRYPROC>(m_module, "DSM_Entry") : nullptr;
    }
    return m_entry != nullptr;
}

bool CScanTwain::InitSession(const std::string& deviceName) {
    if (!IsAvailable()) {
        return false;
    }
    // The manager assigns an id inside m_app while opening, so the identity is reset only here and
    // the same object serves all later calls.
    m_app = {};
    m_app.Version = {1, 0, TWLG_USA, TWCY_USA, "1.0"};
    m_app.ProtocolMajor = 1;
    m_app.ProtocolMinor = 9;
    m_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyName(m_app.Manufacturer, "Arventa");
    copyName(m_app.ProductFamily, deviceName);
    copyName(m_app.ProductName, "Orvia Scan");
    m_managerOpen = dsm(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_parent) == TWRC_SUCCESS;
    return m_managerOpen;
}

bool CScanTwain::SelectSource(const std::string& name) {
    if (!m_managerOpen) {
        return false;
    }
    TW_IDENTITY id{};
    // Walks the installed sources until a product name matches in full, comparing no further than
    // the field's size. The entry found is copied to m_source before opening, because MSG_OPENDS
    // and all later source calls use that copy.
    for (TW_UINT16 rc = dsm(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id); rc == TWRC_SUCCESS;
         rc = dsm(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
        if (std::strncmp(id.ProductName, name.c_str(), sizeof id.ProductName) == 0) {
            m_source = id;
            m_sourceOpen = dsm(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_source) == TWRC_SUCCESS;
            return m_sourceOpen;
        }
        id = {};
    }
    return false;
}

bool CScanTwain::setOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
    // The value travels in a movable global block that this side allocates and frees; it is
    // unlocked before the source gets the handle.
    TW_CAPABILITY c{cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    if (c.hContainer == nullptr) {
        return false;
    }
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(c.hContainer));
    one->ItemType = type;
    one->Item = value;
    GlobalUnlock(c.hContainer);
    TW_UINT16 rc = ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    GlobalFree(c.hContainer);
    // TWRC_CHECKSTATUS means the source accepted the request but adjusted the value, which is good
    // enough here.
    return rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
}

bool CScanTwain::SetScanCapabilities(const SCAN_REQUEST& r, bool showProgress) {
    if (!setOne(ICAP_XRESOLUTION, TWTY_FIX32, fix32(r.xResolution)) ||
        !setOne(ICAP_YRESOLUTION, TWTY_FIX32, fix32(r.yResolution))) {
        return false;
    }
    // Modes other than 2 and 3 scan black and white; mode 1 then selects diffusion and the rest a
    // plain threshold. The pixel type is set first because the bit-depth reduction applies only to
    // black and white.
    TW_UINT16 pixel = r.scanMode == 2 ? TWPT_GRAY : r.scanMode == 3 ? TWPT_RGB : TWPT_BW;
    if (!setOne(ICAP_PIXELTYPE, TWTY_UINT16, pixel)) {
        return false;
    }
    if (pixel == TWPT_BW && !setOne(ICAP_BITDEPTHREDUCTION, TWTY_UINT16,
                                    r.scanMode == 1 ? TWBR_DIFFUSION : TWBR_THRESHOLD)) {
        return false;
    }
    // Paper sizes other than 1 and 2 fall back to A4.
    TW_UINT16 size = r.paperSize == 1   ? TWSS_USLETTER
                     : r.paperSize == 2 ? TWSS_USLEGAL
                                        : TWSS_A4LETTER;
    if (!setOne(ICAP_SUPPORTEDSIZES, TWTY_UINT16, size) ||
        !setOne(ICAP_BRIGHTNESS, TWTY_FIX32, fix32(r.brightness)) ||
        !setOne(ICAP_CONTRAST, TWTY_FIX32, fix32(r.contrast))) {
        return false;
    }
    // Whether the source shows its progress is not worth failing the scan for.
    setOne(CAP_INDICATORS, TWTY_BOOL, showProgress ? 1 : 0);
    return true;
}

TW_UINT16 CScanTwain::waitForNotice(bool showDialog) {
    // The limit counts from each call, so every wait for a batch gets the full time. It is tested
    // only without the dialog, since a person at the dialog may take as long as they like.
    auto deadline = std::chrono::steady_clock::now() + kSilentSourceLimit;
    for (;;) {
        MSG msg{};
        bool idle = true;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            idle = false;
            // The quit message is posted again because PeekMessage removed it; answering like a
            // closed dialog makes Acquire leave its loop and disable the source.
            if (msg.message == WM_QUIT) {
                // The application's own loop ends after the scan.
                PostQuitMessage(int(msg.wParam));
                return MSG_CLOSEDSREQ;
            }
            TW_EVENT event{&msg, MSG_NULL};
            // A notice may come with one of this program's own messages, which then still goes to
            // its window.
            if (ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            if (event.TWMessage != MSG_NULL) {
                return event.TWMessage;
            }
        }
        // The source is also asked without a window message, so that a notice can arrive while the
        // queue is empty.
        TW_EVENT poll{nullptr, MSG_NULL};
        if (ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &poll) == TWRC_DSEVENT &&
            poll.TWMessage != MSG_NULL) {
            return poll.TWMessage;
        }
        if (!showDialog && std::chrono::steady_clock::now() > deadline) {
            return MSG_NULL;
        }
        // Sleeps only when the queue was empty, which keeps the loop from spinning without
        // delaying queued messages.
        if (idle) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

// Takes pages until none are pending and returns 1 for success, 0 for a failure or cancel, -1 for
// low memory. `stop` is set when the whole acquisition must end: the callback answered below zero
// or a transfer failed. A cancel leaves it unset, so with the dialog open the user can scan again.
int CScanTwain::transferPages(const PageCallback& onPage, bool& stop) {
    for (;;) {
        TW_IMAGEINFO info{};
        if (ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
            return 0;
        }
        TW_HANDLE handle = nullptr;
        TW_UINT16 rc = ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
        int result = 1;
        if (rc == TWRC_XFERDONE && handle != nullptr) {
            // After a native transfer the block belongs to the application. The callback's pointer
            // is valid only during the call, as the block is unlocked and freed right after.
            const void* dib = GlobalLock(handle);
            if (onPage(dib, GlobalSize(handle), DWORD(info.XResolution.Whole),
                       DWORD(info.YResolution.Whole)) < 0) {
                stop = true;
            }
            GlobalUnlock(handle);
            GlobalFree(handle);
        } else if (rc == TWRC_CANCEL) {
            result = 0;
        } else {
            // The condition is read before the pending-transfer calls below, which would replace
            // the status of the failed transfer.
            result = condition() == TWCC_LOWMEMORY ? -1 : 0;
            stop = true;
        }
        TW_PENDINGXFERS pending{};
        if (stop) {
            // Ending the current transfer yields the number still waiting, and the reset drops
            // those. If the callback stops at the first of three pages, Count is 2, the reset
            // discards them, and the result is still 1.
            ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
            if (pending.Count != 0) {
                ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            }
            return result;
        }
        ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        if (pending.Count == 0 || result == 0) {
            if (pending.Count != 0) {
                ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            }
            return result;
        }
    }
}

int CScanTwain::Acquire(bool showDialog, const PageCallback& onPage) {
    if (!m_sourceOpen) {
        return 0;
    }
    // One flag both shows the source's interface and makes it modal; m_parent is passed as the
    // parent window.
    TW_USERINTERFACE ui{TW_BOOL(showDialog ? 1 : 0), TW_BOOL(showDialog ? 1 : 0), m_parent};
    if (ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) {
        return condition() == TWCC_LOWMEMORY ? -1 : 0;
    }
    // Stays 0 when the dialog closes, or the wait runs out, before any batch was transferred.
    int result = 0;
    for (;;) {
        TW_UINT16 notice = waitForNotice(showDialog);
        if (notice != MSG_XFERREADY) {
            // The dialog closed: a success when pages came before.
            break;
        }
        bool stop = false;
        result = transferPages(onPage, stop);
        // Without the dialog one batch is the whole scan; with it the loop waits for the next
        // batch or the closing notice.
        if (stop || !showDialog || result < 0) {
            break;
        }
    }
    // Every way out of the loop passes here, so an enabled source is disabled again before
    // EndSession closes it.
    ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    return result;
}

// Closes in reverse order of opening, the source before its manager. The flags are cleared, so the
// destructor's call after an explicit one does nothing.
void CScanTwain::EndSession() {
    if (m_sourceOpen) {
        dsm(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_source);
        m_sourceOpen = false;
    }
    if (m_managerOpen) {
        dsm(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_parent);
        m_managerOpen = false;
    }
}
