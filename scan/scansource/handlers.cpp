// The handlers of both data groups. A handler that fails sets its condition code through the
// source object and returns TWRC_FAILURE; a state outside the triplet's states is
// TWCC_SEQERROR. A missing data pointer is TWCC_BADVALUE: the data comes from another module.
#include "scan/scansource/handlers.h"

#include "platform/window/window.h"
#include "scan/scansource/dialog_templates.h"
#include "scan/scansource/dlg_main.h"

#include "platform/base/memory.h"
#include "scan/scansource/twain_ds.h"

#include <cstring>

namespace orvia::scan {

// Answers TWAIN operations: a group finds the handler by data type, and the handler's Dispatch
// picks the method by message. The handlers share the source object, which holds the session
// state, the condition code, the image request and the image interface. Opening leads from state 3
// to 4, a transfer from 6 to 7, and EndXfer back to 6 for another image or to 5 when the job is
// over. The memory transfer checks its buffers against the sizes that the setup handler computes
// from the image information. The two functions at the end build the groups, and other handlers
// rely on the types registered there.
TW_UINT16 CTwDat::Unsupported() {
    return Fail(TWCC_BADPROTOCOL);
}

// Records the reason and hands back the source's return code, so that a handler can fail in one
// statement. The application fetches the reason afterwards through DAT_STATUS.
TW_UINT16 CTwDat::Fail(TW_UINT16 code) {
    return m_ds.SetConditionCode(code);
}

// Both ends belong to the range: InState(3, 3) accepts state 3 alone.
bool CTwDat::InState(TW_UINT16 low, TW_UINT16 high) const {
    return m_ds.GetState() >= low && m_ds.GetState() <= high;
}

// Looks at the message alone. One that is not listed ends as TWCC_BADPROTOCOL.
TW_UINT16 CTwDat::Dispatch(const TWTRIPLET& t) {
    switch (t.msg) {
    case MSG_GET:
        return Get(t);
    case MSG_GETCURRENT:
        return GetCurrent(t);
    case MSG_GETDEFAULT:
        return GetDefault(t);
    case MSG_SET:
        return Set(t);
    case MSG_RESET:
        return Reset(t);
    case MSG_QUERYSUPPORT:
        return QuerySupport(t);
    case MSG_OPENDS:
        return OpenDS(t);
    case MSG_CLOSEDS:
        return CloseDS(t);
    case MSG_DISABLEDS:
        return DisableDS(t);
    case MSG_ENABLEDS:
        return EnableDS(t);
    case MSG_ENABLEDSUIONLY:
        return EnableDSUIOnly(t);
    case MSG_PROCESSEVENT:
        return ProcessEvent(t);
    case MSG_ENDXFER:
        return EndXfer(t);
    default:
        return Unsupported();
    }
}

// Null for a data type that has no handler. The group keeps ownership of what it returns.
CTwDat* CTwDG::Find(TW_UINT16 dat) const {
    auto it = m_handlers.find(dat);
    return it == m_handlers.end() ? nullptr : it->second.get();
}

namespace {

// Only converts: the limit passed in is already the wanted value.
TW_FIX32 clampFix(float v) {
    return Fix32FromFloat(v);
}

// DAT_CAPABILITY is CTwDatCapability (header). The rest live here.

class CTwDatEvent : public CTwDat {
public:
    using CTwDat::CTwDat;
    TW_UINT16 ProcessEvent(const TWTRIPLET& t) override {
        TW_UINT16 failure = TWRC_SUCCESS;
        // DataInState checks state and data pointer together. On null the return code to pass on
        // is in failure, a pattern that most handlers here follow.
        auto* event = DataInState<TW_EVENT>(t, 5, 7, failure);
        if (event == nullptr) {
            return failure;
        }
        return m_ds.ProcessEvent(event->pEvent);
    }
};

// Gives out the source's own identity and opens and closes the one connection. The two identity
// slots of the source object mark that connection: filled means taken.
class CTwDatIdentity : public CTwDat {
public:
    explicit CTwDatIdentity(CTwainDS& ds, const TW_IDENTITY& identity)
        : CTwDat(ds), m_identity(identity) {}
    // Without a state check, so the identity can be asked for before the source is opened.
    TW_UINT16 Get(const TWTRIPLET& t) override {
        if (t.data == nullptr) {
            return Fail(TWCC_BADVALUE);
        }
        std::memcpy(t.data, &m_identity, sizeof(TW_IDENTITY));
        return TWRC_SUCCESS;
    }
    TW_UINT16 OpenDS(const TWTRIPLET& t) override {
        if (!InState(3, 3)) {
            return OutOfState();
        }
        if (t.origin == nullptr || t.data == nullptr) {
            return Fail(TWCC_BADVALUE);
        }
        if (m_ds.AppIdentitySlot() || m_ds.SourceIdentitySlot()) {
            return Fail(TWCC_MAXCONNECTIONS);
        }
        // Both identities are copied, so the caller's structures need not outlive the call. The
        // slots are filled before Open runs.
        m_ds.AppIdentitySlot() = std::make_unique<TW_IDENTITY>(*t.origin);
        m_ds.SourceIdentitySlot() =
            std::make_unique<TW_IDENTITY>(*static_cast<const TW_IDENTITY*>(t.data));
        TW_UINT16 rc = m_ds.Open();
        if (rc != TWRC_SUCCESS) {
            // A failed opening keeps nothing, so the next attempt is not refused for it.
            m_ds.AppIdentitySlot().reset();
            m_ds.SourceIdentitySlot().reset();
            return rc;
        }
        // Only a successful opening gets here; after a failure the state is still 3.
        m_ds.SetState(4);
        return TWRC_SUCCESS;
    }
    // Empties the slots, without which the next OpenDS would be refused with TWCC_MAXCONNECTIONS.
    TW_UINT16 CloseDS(const TWTRIPLET&) override {
        m_ds.AppIdentitySlot().reset();
        m_ds.SourceIdentitySlot().reset();
        m_ds.Close();
        m_ds.SetState(3);
        return TWRC_SUCCESS;
    }

private:
    TW_IDENTITY m_identity;
};

// The count is signed for the callers: a stored 0xFFFF comes back as -1, the TWAIN value for an
// unknown number of images. A missing capability gives the same.
TW_INT16 xferCount(CTwainDS& ds) {
    CTwainCap* cap = ds.GetCapability(CAP_XFERCOUNT);
    return cap ? TW_INT16(cap->GetCurrentValue().ToU16()) : TW_INT16(-1);
}

// Counts the images left in one enabling. m_pending holds kNone until EndXfer stores a first
// count, and until then the capability's value stands in for it.
class CTwDatPendingXfers : public CTwDat {
public:
    using CTwDat::CTwDat;
    TW_UINT16 Get(const TWTRIPLET& t) override {
        auto* p = static_cast<TW_PENDINGXFERS*>(t.data);
        if (p == nullptr) {
            return Fail(TWCC_BADVALUE);
        }
        p->Count = TW_UINT16(m_pending != kNone ? m_pending : xferCount(m_ds));
        return TWRC_SUCCESS;
    }
    TW_UINT16 Reset(const TWTRIPLET& t) override {
        // Nothing is pending in state 5, so this succeeds without looking at the data pointer.
        if (m_ds.GetState() == 5) {
            return TWRC_SUCCESS;
        }
        TW_UINT16 failure = TWRC_SUCCESS;
        auto* p = DataInState<TW_PENDINGXFERS>(t, 6, 6, failure);
        if (p == nullptr) {
            return failure;
        }
        p->Count = 0;
        // Forgetting the count here lets the next job start from the capability again.
        m_pending = kNone;
        m_ds.SetState(5);
        return TWRC_SUCCESS;
    }
    // Closes one image and decides whether another follows. With a count of 3 the result is 2 and
    // state 6, and a count of 1 becomes 0 and ends the job even if a page is waiting. A count of
    // -1 stays -1 while there is a next page and becomes 0 after the last.
    TW_UINT16 EndXfer(const TWTRIPLET& t) override {
        TW_UINT16 failure = TWRC_SUCCESS;
        auto* p = DataInState<TW_PENDINGXFERS>(t, 6, 7, failure);
        if (p == nullptr) {
            return failure;
        }
        // A positive count falls with each image of this enabling; the capability's own
        // value stays as the application set it.
        TW_INT16 count = m_pending != kNone ? m_pending : xferCount(m_ds);
        // State 6 means that no transfer of this image was completed, so only state 7 has one to
        // finish.
        if (m_ds.GetState() == 7) {
            m_ds.DoEndXfer();
        }
        CTwainImageIF* imageIF = m_ds.GetImageIF();
        bool scanSoft =
            !m_ds.IsUIVisible() && m_ds.IsApplication("ScanSoft", "Microsoft Document Scanning");
        // A cancelled or failed job ends whatever count is left.
        if (m_ds.IsCancelled() || m_ds.GetErrorFlag() ||
            (imageIF != nullptr && imageIF->GetErrStatus() != 0)) {
            count = 0;
        } else {
            BOOL next = imageIF != nullptr && imageIF->IsNextPageExist();
            m_ds.SetNextPageFlag(next);
            if (count > 0) {
                --count;
                // For this application without a user interface, the pages in the feeder decide
                // instead of the count.
                if (scanSoft) {
                    count = next ? -1 : 0;
                }
            } else {
                count = next ? -1 : 0;
            }
        }
        // The two branches keep state and count together: state 5 with no stored count, or state 6
        // with the count for the next call and the next scan prepared.
        if (count == 0) {
            m_ds.SetState(5);
            m_pending = kNone;
            // This application is told -1 even at the end. The state is already 5, so only the
            // reported number differs.
            if (scanSoft) {
                count = -1;
            }
            m_ds.StopScanStandbyThread();
        } else {
            m_ds.SetState(6);
            m_pending = count;
            m_ds.PrepareScan(FALSE, FALSE);
        }
        p->Count = TW_UINT16(count);
        return TWRC_SUCCESS;
    }
    // A new enabling starts from the capability's count again.
    void Restart() { m_pending = kNone; }

private:
    // A marker outside the count's own meanings, since 0 and -1 are both real answers.
    static constexpr TW_INT16 kNone = TW_INT16(0x7FFF);
    TW_INT16 m_pending{kNone};
};

class CTwDatStatus : public CTwDat {
public:
    using CTwDat::CTwDat;
    TW_UINT16 Get(const TWTRIPLET& t) override {
        auto* s = static_cast<TW_STATUS*>(t.data);
        if (s == nullptr) {
            return Fail(TWCC_BADVALUE);
        }
        // The reason left by an earlier Fail leaves the source here. No state is required, so
        // failures can be explained at any point of the session.
        s->ConditionCode = m_ds.TakeConditionCode();
        s->Reserved = 0;
        return TWRC_SUCCESS;
    }
};

class CTwDatXferGroup : public CTwDat {
public:
    using CTwDat::CTwDat;
    TW_UINT16 Get(const TWTRIPLET& t) override {
        TW_UINT16 failure = TWRC_SUCCESS;
        // Used for its checks alone. The answer is fixed, as this source delivers images only.
        if (DataInState<void>(t, 4, 6, failure) == nullptr) {
            return failure;
        }
        *static_cast<TW_UINT32*>(t.data) = DG_IMAGE;
        return TWRC_SUCCESS;
    }
};

class CTwDatUserInterface : public CTwDat {
public:
    using CTwDat::CTwDat;
    // With a user interface the call ends once the dialog is up, and scanning waits for the user.
    // Without one the image settings are checked, the scan is prepared and the application is told
    // at once that a transfer is ready.
    TW_UINT16 EnableDS(const TWTRIPLET& t) override {
        auto* ui = static_cast<TW_USERINTERFACE*>(t.data);
        if (ui == nullptr) {
            return Fail(TWCC_BADVALUE);
        }
        // The count of the previous enabling is dropped first. The cast gives null for a handler
        // of another type, and the step is then skipped.
        if (auto* pending =
                dynamic_cast<CTwDatPendingXfers*>(m_ds.GetDatHandler(DAT_PENDINGXFERS))) {
            pending->Restart();
        }
        HWND parent = static_cast<HWND>(ui->hParent);
        // An application without windows (no parent, no user interface asked for) gets no
        // window of the source either: the hidden dialog would show nothing to anyone.
        bool windows = ui->ShowUI || parent != nullptr;
        if (ui->ShowUI) {
            // The dialog is modeless, and the application is told so in its own structure.
            ui->ModalUI = FALSE;
            auto dialog = MakeSourceDialog(parent);
            if (!dialog) {
                return Fail(TWCC_LOWMEMORY);
            }
            m_ds.SetUI(std::move(dialog), FALSE, 1);
        } else {
            // A null dialog is allowed on this path, since nothing has to be shown for the scan.
            m_ds.SetUI(windows ? MakeSourceDialog(parent) : nullptr, FALSE, 0);
            DWORD flags = 0;
            // A non-zero result means that the settings cannot be used. The user sees the message
            // and the application is asked to close the source, but the enabling itself counts as
            // done, hence TWRC_SUCCESS.
            if (m_ds.UpdateTwImageInfo(flags)) {
                m_ds.DispTwainDsErrorMessage(nullptr, 3, flags);
                m_ds.NotifyCloseDSReq();
                return TWRC_SUCCESS;
            }
            if (!m_ds.PrepareScan(TRUE, FALSE)) {
                return Fail(TWCC_BUMMER);
            }
            m_ds.NotifyXferReady();
        }
        if (windows && m_ds.GetIndicators() == 1) {
            m_ds.CreateProgress(parent);
            CTwainDialog* dialog = m_ds.Dialog();
            // The progress window is centred on the dialog when that is shown, otherwise on the
            // application's window.
            m_ds.SetProgressCentre(ui->ShowUI && dialog ? dialog->GetSafeHwnd() : parent);
            // After the progress window is made, so that the dialog ends up in front.
            if (ui->ShowUI && dialog && dialog->GetSafeHwnd()) {
                ::SetForegroundWindow(dialog->GetSafeHwnd());
            }
        }
        return TWRC_SUCCESS;
    }
    // Shows the dialog for settings only: SetUI gets TRUE as its second argument, and neither a
    // scan nor a progress window is prepared.
    TW_UINT16 EnableDSUIOnly(const TWTRIPLET& t) override {
        auto* ui = static_cast<TW_USERINTERFACE*>(t.data);
        if (ui == nullptr) {
            return Fail(TWCC_BADVALUE);
        }
        ui->ModalUI = FALSE;
        auto dialog = MakeSourceDialog(static_cast<HWND>(ui->hParent));
        if (!dialog) {
            return Fail(TWCC_LOWMEMORY);
        }
        m_ds.SetUI(std::move(dialog), TRUE, 1);
        return TWRC_SUCCESS;
    }
    TW_UINT16 DisableDS(const TWTRIPLET&) override {
        m_ds.DisableUI();
        m_ds.DestroyProgress();
        return TWRC_SUCCESS;
    }

private:
    // The source dialog as a modeless window of the parent; nothing when it cannot be made.
    std::unique_ptr<CTwainDialog> MakeSourceDialog(HWND parent) {
        auto dialog = std::make_unique<CDlgMain>(m_ds, CWnd::FromHandle(parent));
        // A modeless dialog: the call returns while the window stays open. On failure the unique
        // pointer destroys the object.
        if (!dialog->CreateIndirect(&MainDialogTemplate(), CWnd::FromHandle(parent))) {
            return nullptr;
        }
        return dialog;
    }
};

class CTwDatImageMemXfer : public CTwDat {
public:
    using CTwDat::CTwDat;
    TW_UINT16 Get(const TWTRIPLET& t) override;
};

class CTwDatImageNativeXfer : public CTwDat {
public:
    using CTwDat::CTwDat;
    TW_UINT16 Get(const TWTRIPLET& t) override;
};

// Delivers the image as one DIB in a global memory block. The block is allocated before the
// scanner starts, and every failure after that frees it, so the application gets a handle only
// together with TWRC_XFERDONE.
TW_UINT16 CTwDatImageNativeXfer::Get(const TWTRIPLET& t) {
    m_ds.StopScanStandbyThread();
    TW_UINT16 failure = TWRC_SUCCESS;
    auto* out = DataInState<TW_HANDLE>(t, 6, 6, failure);
    if (out == nullptr) {
        return failure;
    }
    TWIF_IMAGEPARAM& req = m_ds.ImageRequest();
    // Header of 40 bytes, 4 bytes for each palette entry, then the lines. A grey page of 1700 by
    // 2200 with 256 entries needs 40 + 1024 + 3740000 = 3741064 bytes. The sum is made in 64 bits
    // so that a huge image is refused instead of wrapping round to a small block.
    ULONGLONG size = ULONGLONG(req.bytesPerLine) * req.imageLength + 40 + 4ull * req.paletteEntries;
    HGLOBAL block = size < 0xFFFFFFFFull ? GlobalAlloc(GHND, SIZE_T(size)) : nullptr;
    if (block == nullptr) {
        // EndXfer reads this flag and ends the job instead of preparing another scan.
        m_ds.SetErrorFlag(2);
        m_ds.DispTwainDsErrorMessage(nullptr, 2, 0);
        return Fail(TWCC_LOWMEMORY);
    }
    auto* base = static_cast<BYTE*>(GlobalLock(block));
    m_ds.SetOutputChannelOrder(5);
    if (!m_ds.StartScan(FALSE)) {
        // A start that failed is still ended, and the block is unlocked and freed before
        // returning.
        m_ds.EndScan();
        if (m_ds.GetImageIF() && m_ds.GetImageIF()->GetErrStatus() != 0) {
            m_ds.DispIfErrorMessage(nullptr, m_ds.GetImageIF()->GetErrStatus());
        }
        GlobalUnlock(block);
        GlobalFree(block);
        return Fail(TWCC_OPERATIONERROR);
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(base);
    BuildDibHeader(header, LONG(req.imageWidth), LONG(req.imageLength), req.bitsPerPixel, req.xRes,
                   req.yRes);
    BuildDibPalette(reinterpret_cast<RGBQUAD*>(base + 40), req.paletteEntries, req.pixelType,
                    req.pixelFlavor);
    // The pixels follow the palette directly: with 256 entries they begin at byte 1064.
    BYTE* bits = base + 40 + 4 * req.paletteEntries;
    WORD rc = 0;
    CTwainImageIF* imageIF = m_ds.GetImageIF();
    for (DWORD line = 0; line < req.imageLength; ++line) {
        rc = imageIF->ReadLine(bits + ULONGLONG(req.imageLength - 1 - line) * req.bytesPerLine);
        if (rc != 0) {
            if (rc == 1 && imageIF->GetErrStatus() != 0) {
                m_ds.DispIfErrorMessage(nullptr, imageIF->GetErrStatus());
            }
            break;
        }
    }
    // Reached after the last line and after a broken read alike, so the scan is closed in both
    // cases.
    m_ds.EndScan();
    GlobalUnlock(block);
    if (rc != 0) {
        GlobalFree(block);
        // A result of 3 is the user's cancel; any other non-zero result is a failure.
        return rc == 3 ? TWRC_CANCEL : TWRC_FAILURE;
    }
    *out = block;
    // The block, already unlocked, now belongs to the application, which has to free it.
    m_ds.SetState(7);
    return TWRC_XFERDONE;
}

// Delivers the image in strips, one for each call. The progress is kept in the image interface's
// line count, not in this handler, so a count of 0 marks the first strip and starts the scan.
TW_UINT16 CTwDatImageMemXfer::Get(const TWTRIPLET& t) {
    TW_UINT16 failure = TWRC_SUCCESS;
    auto* mx = DataInState<TW_IMAGEMEMXFER>(t, 6, 7, failure);
    if (mx == nullptr) {
        return failure;
    }
    // The unchecked cast relies on MakeControlGroup registering exactly this type for
    // DAT_SETUPMEMXFER.
    auto* setup = static_cast<CTwDatSetupMemXfer*>(m_ds.GetDatHandler(DAT_SETUPMEMXFER));
    TW_SETUPMEMXFER sizes = setup->ComputeSizes();
    if (mx->Memory.Length < sizes.MinBufSize || mx->Memory.Length > sizes.MaxBufSize) {
        return Fail(TWCC_BADVALUE);
    }
    CTwainImageIF* imageIF = m_ds.GetImageIF();
    TWIF_IMAGEPARAM& req = m_ds.ImageRequest();
    DWORD done = imageIF->GetLineCount();
    if (done == 0) {
        m_ds.StopScanStandbyThread();
        if (!m_ds.StartScan(FALSE)) {
            m_ds.EndScan();
            // An error status makes it a failure with a message; without one the failed start
            // counts as a cancel.
            if (imageIF->GetErrStatus() != 0) {
                m_ds.DispIfErrorMessage(nullptr, imageIF->GetErrStatus());
                return Fail(TWCC_OPERATIONERROR);
            }
            return TWRC_CANCEL;
        }
    }
    BYTE* buffer = static_cast<BYTE*>(mx->Memory.TheMem);
    // With this flag TheMem is a global memory handle and must be locked to get an address. Each
    // way out from here on unlocks it again.
    bool handle = (mx->Memory.Flags & TWMF_HANDLE) != 0;
    if (handle) {
        buffer = static_cast<BYTE*>(GlobalLock(mx->Memory.TheMem));
    }
    // The zero test also protects the division that follows.
    if (buffer == nullptr || req.bytesPerLine == 0) {
        if (handle && buffer) {
            GlobalUnlock(mx->Memory.TheMem);
        }
        return Fail(TWCC_BADVALUE);
    }
    // Whole lines only, and no more than are left. With 5100 bytes a line, a buffer of 81600 takes
    // 16 rows; after 2192 of 2200 lines the last call takes 8.
    DWORD rows = std::min<DWORD>(mx->Memory.Length / req.bytesPerLine, req.imageLength - done);
    WORD rc = 0;
    DWORD read = 0;
    for (; read < rows; ++read) {
        // A line whose read ends the loop is not counted, so read holds the complete lines only.
        rc = imageIF->ReadLine(buffer + ULONGLONG(read) * req.bytesPerLine);
        if (rc == 1) {
            if (imageIF->GetErrStatus() != 0) {
                m_ds.DispIfErrorMessage(nullptr, imageIF->GetErrStatus());
            }
            break;
        }
        if (rc == 3) {
            m_ds.EndScan();
            break;
        }
    }
    mx->Compression = TWCP_NONE;
    mx->BytesPerRow = req.bytesPerLine;
    mx->Columns = req.imageWidth;
    mx->Rows = read;
    mx->XOffset = 0;
    // The strip's first line within the page, taken before this call read anything.
    mx->YOffset = done;
    // The bytes really written: a buffer cut short by a failure says so.
    mx->BytesWritten = read * req.bytesPerLine;
    if (handle) {
        GlobalUnlock(mx->Memory.TheMem);
    }
    // Checked after the structure is filled, so a broken strip still reports the rows it holds.
    if (rc != 0) {
        return rc == 3 ? TWRC_CANCEL : TWRC_FAILURE;
    }
    m_ds.SetState(7);
    // Only the strip that brings the last line ends the scan and says TWRC_XFERDONE. TWRC_SUCCESS
    // asks the application to call again.
    if (imageIF->GetLineCount() == req.imageLength) {
        m_ds.EndScan();
        return TWRC_XFERDONE;
    }
    return TWRC_SUCCESS;
}

} // namespace

// Capabilities.

CTwDatCapability::CTwDatCapability(CTwainDS& ds) : CTwDat(ds), m_caps(BuildCapabilitySet(ds)) {}

// Null for an unknown capability, which Run reports as TWCC_CAPUNSUPPORTED.
CTwainCap* CTwDatCapability::Find(TW_UINT16 id) const {
    auto it = m_caps.find(id);
    return it == m_caps.end() ? nullptr : it->second.get();
}

// The common path of the five capability operations: check state and data, look the capability up,
// then let op do the work. The state comes first, so a call outside the range fails the same way
// for known and unknown capabilities.
template <class Op>
TW_UINT16 CTwDatCapability::Run(const TWTRIPLET& t, TW_UINT16 low, TW_UINT16 high, Op op) {
    TW_UINT16 failure = TWRC_SUCCESS;
    auto* cap = DataInState<TW_CAPABILITY>(t, low, high, failure);
    if (cap == nullptr) {
        return failure;
    }
    CTwainCap* c = Find(cap->Cap);
    if (c == nullptr) {
        return Fail(TWCC_CAPUNSUPPORTED);
    }
    return op(*c, *cap);
}

// Reading is allowed from state 4 to 7, while Set and Reset accept state 4 alone: once the source
// is enabled, the values stay fixed for the scan.
TW_UINT16 CTwDatCapability::Get(const TWTRIPLET& t) {
    return Run(t, 4, 7, [](CTwainCap& c, TW_CAPABILITY& cap) { return c.Get(cap); });
}
TW_UINT16 CTwDatCapability::GetCurrent(const TWTRIPLET& t) {
    return Run(t, 4, 7, [](CTwainCap& c, TW_CAPABILITY& cap) { return c.GetCurrent(cap); });
}
TW_UINT16 CTwDatCapability::GetDefault(const TWTRIPLET& t) {
    return Run(t, 4, 7, [](CTwainCap& c, TW_CAPABILITY& cap) { return c.GetDefault(cap); });
}
TW_UINT16 CTwDatCapability::Set(const TWTRIPLET& t) {
    return Run(t, 4, 4, [](CTwainCap& c, TW_CAPABILITY& cap) { return c.Set(cap); });
}
TW_UINT16 CTwDatCapability::Reset(const TWTRIPLET& t) {
    return Run(t, 4, 4, [](CTwainCap& c, TW_CAPABILITY& cap) { return c.Reset(cap); });
}

// Image information.

CTwDatImageInfo::CTwDatImageInfo(CTwainDS& ds) : CTwDat(ds) {
    m_info.XResolution = {200, 0};
    m_info.YResolution = {200, 0};
    // Minus 1 stands for a size not yet known. ComputeSizes treats it as 0.
    m_info.ImageWidth = -1;
    m_info.ImageLength = -1;
    m_info.SamplesPerPixel = 3;
    m_info.BitsPerSample[0] = m_info.BitsPerSample[1] = m_info.BitsPerSample[2] = 8;
    m_info.BitsPerPixel = 24;
    m_info.Planar = FALSE;
    m_info.PixelType = TWPT_RGB;
    m_info.Compression = TWCP_NONE;
}

TW_UINT16 CTwDatImageInfo::Get(const TWTRIPLET& t) {
    TW_UINT16 failure = TWRC_SUCCESS;
    if (DataInState<void>(t, 6, 7, failure) == nullptr) {
        return failure;
    }
    std::memcpy(t.data, &m_info, sizeof(m_info));
    return TWRC_SUCCESS;
}

// Image layout.

CTwDatImageLayout::CTwDatImageLayout(CTwainDS& ds) : CTwDat(ds) {
    // Left, top, right and bottom in inches, as whole part and 65536ths: {8, 32768} is 8.5, so the
    // default is a Letter page.
    m_default.Frame = {{0, 0}, {0, 0}, {8, 32768}, {11, 0}};
    m_default.DocumentNumber = m_default.PageNumber = m_default.FrameNumber = 1;
    m_current = m_default;
}

TW_UINT16 CTwDatImageLayout::Get(const TWTRIPLET& t) {
    TW_UINT16 failure = TWRC_SUCCESS;
    if (DataInState<void>(t, 4, 6, failure) == nullptr) {
        return failure;
    }
    *static_cast<TW_IMAGELAYOUT*>(t.data) = m_current;
    return TWRC_SUCCESS;
}

TW_UINT16 CTwDatImageLayout::GetDefault(const TWTRIPLET& t) {
    TW_UINT16 failure = TWRC_SUCCESS;
    if (DataInState<void>(t, 4, 6, failure) == nullptr) {
        return failure;
    }
    *static_cast<TW_IMAGELAYOUT*>(t.data) = m_default;
    return TWRC_SUCCESS;
}

TW_UINT16 CTwDatImageLayout::Reset(const TWTRIPLET& t) {
    TW_UINT16 failure = TWRC_SUCCESS;
    if (DataInState<void>(t, 4, 4, failure) == nullptr) {
        return failure;
    }
    m_current = m_default;
    *static_cast<TW_IMAGELAYOUT*>(t.data) = m_current;
    return TWRC_SUCCESS;
}

// Takes a frame and pulls each edge into the page on its own. On a page 8.5 wide, a left edge of 9
// with a right edge of 10 becomes 8.49 and 8.5, and TWRC_CHECKSTATUS tells the application to read
// the result back.
TW_UINT16 CTwDatImageLayout::Set(const TWTRIPLET& t) {
    TW_UINT16 failure = TWRC_SUCCESS;
    const auto* in = DataInState<const TW_IMAGELAYOUT>(t, 4, 4, failure);
    if (in == nullptr) {
        return failure;
    }
    float l = Fix32ToFloat(in->Frame.Left), tp = Fix32ToFloat(in->Frame.Top);
    float r = Fix32ToFloat(in->Frame.Right), b = Fix32ToFloat(in->Frame.Bottom);
    // An empty or reversed frame is refused before the current layout is touched.
    if (!(l < r) || !(tp < b)) {
        return Fail(TWCC_BADVALUE);
    }
    m_current = *in;
    float W = 0, H = 0;
    m_ds.GetPhysicalSize(W, H);
    bool changed = false;
    auto clamp = [&](TW_FIX32& field, float v, float low, TW_FIX32 lowFix, float high) {
        if (v < low) {
            field = lowFix;
            changed = true;
        } else if (v > high) {
            field = clampFix(high);
            changed = true;
        }
    };
    // The margin of 0.01 inch keeps left below right after clamping. The fraction 655 is 0.01 in
    // 65536ths.
    clamp(m_current.Frame.Left, l, 0.0f, {0, 0}, W - 0.01f);
    clamp(m_current.Frame.Top, tp, 0.0f, {0, 0}, H - 0.01f);
    clamp(m_current.Frame.Right, r, 0.01f, {0, 655}, W);
    clamp(m_current.Frame.Bottom, b, 0.01f, {0, 655}, H);
    return changed ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
}

// Memory transfer sizes.

TW_SETUPMEMXFER CTwDatSetupMemXfer::ComputeSizes() {
    // Computed afresh on each call, so the sizes follow the image information of the moment.
    TW_IMAGEINFO info = m_ds.ImageInfoHandler().GetImageInfo();
    // Rows are padded to 4 bytes: 1700 pixels of 1 bit give (1700 + 31) / 32 = 54 words, so 216
    // bytes. Negative values count as 0.
    ULONGLONG row = ((ULONGLONG(std::max<TW_INT16>(info.BitsPerPixel, 0)) *
                          ULONGLONG(std::max<TW_INT32>(info.ImageWidth, 0)) +
                      31) /
                     32) *
                    4;
    ULONGLONG whole = row * ULONGLONG(std::max<TW_INT32>(info.ImageLength, 0));
    // The products are made in 64 bits and cut to the largest 32-bit value, so an oversized image
    // does not wrap to a small number.
    auto cut = [](ULONGLONG v) { return TW_UINT32(std::min<ULONGLONG>(v, 0xFFFFFFFFull)); };
    // Sixteen rows, but never more than the image: a buffer of the preferred size is taken.
    m_sizes = {cut(row), cut(whole), cut(std::min(row * 16, whole))};
    return m_sizes;
}

TW_UINT16 CTwDatSetupMemXfer::Get(const TWTRIPLET& t) {
    TW_UINT16 failure = TWRC_SUCCESS;
    if (DataInState<void>(t, 4, 6, failure) == nullptr) {
        return failure;
    }
    *static_cast<TW_SETUPMEMXFER*>(t.data) = ComputeSizes();
    return TWRC_SUCCESS;
}

std::unique_ptr<CTwDG> MakeControlGroup(CTwainDS& ds, const TW_IDENTITY& identity);

// Builds the handlers that work on the session rather than on an image. Only the identity handler
// needs the source's identity. EnableDS and the memory transfer look up two of these by data type
// and cast them, so a changed type here affects them too.
std::unique_ptr<CTwDG> MakeControlGroup(CTwainDS& ds, const TW_IDENTITY& identity) {
    auto g = std::make_unique<CTwDG>();
    g->Add(DAT_CAPABILITY, std::make_unique<CTwDatCapability>(ds));
    g->Add(DAT_EVENT, std::make_unique<CTwDatEvent>(ds));
    g->Add(DAT_IDENTITY, std::make_unique<CTwDatIdentity>(ds, identity));
    g->Add(DAT_PENDINGXFERS, std::make_unique<CTwDatPendingXfers>(ds));
    g->Add(DAT_SETUPMEMXFER, std::make_unique<CTwDatSetupMemXfer>(ds));
    g->Add(DAT_STATUS, std::make_unique<CTwDatStatus>(ds));
    g->Add(DAT_USERINTERFACE, std::make_unique<CTwDatUserInterface>(ds));
    g->Add(DAT_XFERGROUP, std::make_unique<CTwDatXferGroup>(ds));
    return g;
}

// The handlers for the image's description, its layout and the two ways of transferring it.
std::unique_ptr<CTwDG> MakeImageGroup(CTwainDS& ds) {
    auto g = std::make_unique<CTwDG>();
    g->Add(DAT_IMAGEINFO, std::make_unique<CTwDatImageInfo>(ds));
    g->Add(DAT_IMAGELAYOUT, std::make_unique<CTwDatImageLayout>(ds));
    g->Add(DAT_IMAGEMEMXFER, std::make_unique<CTwDatImageMemXfer>(ds));
    g->Add(DAT_IMAGENATIVEXFER, std::make_unique<CTwDatImageNativeXfer>(ds));
    return g;
}

} // namespace orvia::scan
