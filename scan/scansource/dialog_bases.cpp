// The dialog bases: what the source object asks of its dialog and progress window, and what
// the dialog's buttons ask of the source object.
#include "scan/scansource/dialog_bases.h"

#include "platform/window/message.h"
#include "platform/window/window.h"
#include "scan/scansource/app.h"
#include "scan/scansource/handlers.h"
#include "scan/scansource/texts.h"
#include "scan/scansource/twain_ds.h"

#include <cmath>

namespace orvia::scan {

// Connects the scan dialog and the progress window to the data source object they both reference.
// Window messages offered by the application are dispatched here if they belong to the dialog. A
// scan request is copied into the source's image info, layout and capabilities, while button
// actions such as scan, preview, close and cancel are passed on to the source. The dialog is
// disabled when a scan is prepared and enabled again when it ends, so PrepareScan needs a matching
// EndScan.
bool TakeWindowMessage(CWnd& window, MSG* msg) {
    HWND own = window.GetSafeHwnd();
    if (msg == nullptr || own == nullptr || msg->hwnd == nullptr) {
        return false;
    }
    // IsChild is true for descendants at any depth, so controls nested inside other controls are
    // covered as well as direct children.
    if (msg->hwnd != own && !::IsChild(own, msg->hwnd)) {
        return false;
    }
    DispatchMessage(msg);
    return true;
}

CTwainDialog::CTwainDialog(const DialogTemplate* dialogTemplate, CTwainDS& ds, CWnd* parent)
    : CDialog(dialogTemplate, parent), m_ds(ds) {}

TW_UINT16 CTwainDialog::ProcessEvent(MSG* msg) {
    // The handler has already run when TWRC_DSEVENT is returned. TWRC_NOTDSEVENT leaves the
    // message untouched for the application to dispatch itself.
    return TakeWindowMessage(*this, msg) ? TWRC_DSEVENT : TWRC_NOTDSEVENT;
}

void CTwainDialog::EnableUI(BOOL enable) {
    if (GetSafeHwnd()) {
        EnableWindow(enable);
    }
}

BOOL CTwainDialog::EndScan() {
    if (GetSafeHwnd()) {
        // Enabled before it is brought to the front, since a disabled window takes no keyboard or
        // mouse input.
        EnableWindow(TRUE);
        ::SetForegroundWindow(GetSafeHwnd());
    }
    return TRUE;
}

BOOL CTwainDialog::PrepareScan(BOOL newJob, BOOL preview) {
    EnableUI(FALSE);
    // A following page of the same job still disables the dialog but leaves the source's settings
    // as the first page set them.
    if (!newJob && !preview) {
        return TRUE;
    }
    const TWIF_IMAGEPARAM& r = m_request;
    // Read, changed and written back, so fields not assigned below keep the source's values; the
    // layout is handled the same way.
    TW_IMAGEINFO info = m_ds.ImageInfoHandler().GetImageInfo();
    info.XResolution = Fix32FromFloat(r.xRes);
    info.YResolution = Fix32FromFloat(r.yRes);
    info.ImageWidth = TW_INT32(r.imageWidth);
    info.ImageLength = TW_INT32(r.imageLength);
    info.SamplesPerPixel = TW_INT16(r.samplesPerPixel);
    for (int i = 0; i < 8; ++i) {
        info.BitsPerSample[i] = TW_INT16(r.bitsPerSample[i]);
    }
    info.BitsPerPixel = TW_INT16(r.bitsPerPixel);
    info.Planar = TW_BOOL(r.planar);
    info.PixelType = TW_INT16(r.pixelType);
    info.Compression = r.compression;
    m_ds.ImageInfoHandler().SetImageInfo(info);
    TW_IMAGELAYOUT layout = m_ds.ImageLayoutHandler().GetLayout();
    layout.Frame = {Fix32FromFloat(r.frameLeft), Fix32FromFloat(r.frameTop),
                    Fix32FromFloat(r.frameRight), Fix32FromFloat(r.frameBottom)};
    layout.DocumentNumber = r.documentNumber;
    layout.PageNumber = r.pageNumber;
    layout.FrameNumber = r.frameNumber;
    m_ds.ImageLayoutHandler().SetLayout(layout);
    auto set = [&](TW_UINT16 id, CTwainValue value) {
        // A capability the source doesn't have is skipped, and the result of setting one isn't
        // checked, so PrepareScan returns TRUE either way.
        if (CTwainCap* cap = m_ds.GetCapability(id)) {
            cap->SetCurrentValue(value);
        }
    };
    set(ICAP_BRIGHTNESS, CTwainValue(Fix32Word(Fix32FromFloat(r.brightness)), TWTY_FIX32));
    set(ICAP_CONTRAST, CTwainValue(Fix32Word(Fix32FromFloat(r.contrast)), TWTY_FIX32));
    set(ICAP_BITDEPTHREDUCTION, CTwainValue(TW_UINT32(r.bitDepthReduction), TWTY_UINT16));
    set(ICAP_XRESOLUTION, CTwainValue(Fix32Word(Fix32FromFloat(r.xRes)), TWTY_FIX32));
    set(ICAP_YRESOLUTION, CTwainValue(Fix32Word(Fix32FromFloat(r.yRes)), TWTY_FIX32));
    set(ICAP_PIXELTYPE, CTwainValue(TW_UINT32(r.pixelType), TWTY_UINT16));
    set(ICAP_BITDEPTH, CTwainValue(TW_UINT32(r.bitsPerSample[0]), TWTY_UINT16));
    m_ds.SetDeviceOption(r.deviceOption);
    return TRUE;
}

BOOL CTwainDialog::Scan() {
    if (!m_ds.PrepareScan(TRUE, FALSE)) {
        return FALSE;
    }
    m_ds.ShowProgress(GetSafeHwnd());
    m_ds.NotifyXferReady();
    return TRUE;
}

BOOL CTwainDialog::Prescan() {
    // Cleared before the old picture is destroyed, so the flag is never set while the new one is
    // still being filled. On failure the dialog is left with no preview at all, not the previous
    // one.
    m_previewValid = 0;
    m_preview = std::make_unique<CPreviewDib>();
    if (!m_ds.Prescan(*m_preview)) {
        m_preview.reset();
        return FALSE;
    }
    m_previewValid = 1;
    Invalidate(TRUE);
    return TRUE;
}

void CTwainDialog::CloseUI() {
    m_ds.NotifyCloseDSReq();
}

void CTwainDialog::SetTexts(const TextPair* table) {
    CMRTR5QSDApp& app = m_ds.App();
    std::string title = app.IsFallbackMode() ? app.GetDeviceDisplayName() : app.GetTwainName();
    SetWindowText(title.c_str());
    // The table must end with an entry whose control is 0, or the loop runs past it. Entries for
    // controls this dialog lacks are skipped.
    for (const TextPair* p = table; p->control != 0; ++p) {
        if (CWnd* control = GetDlgItem(p->control)) {
            control->SetWindowText(LoadText(p->text).c_str());
        }
    }
}

void CTwainProgressBase::Show(HWND centre, BOOL cancelEnabled) {
    // SendMessage returns after the handler has run, so the progress state is set before the
    // window becomes visible.
    SendMessage(WM_SCAN_PROGRESS, 0, 1);
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) {
        cancel->EnableWindow(cancelEnabled);
    }
    CenterWindow(centre ? CWnd::FromHandle(centre) : nullptr);
    ShowWindow(SW_SHOWNORMAL);
    ::SetForegroundWindow(GetSafeHwnd());
    // Lets the new window process its pending messages, painting included, before the caller goes
    // on.
    m_ds.PumpMessages();
}

void CTwainProgressBase::CancelScan() {
    m_ds.AbortScan();
}

} // namespace orvia::scan
