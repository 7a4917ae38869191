// The two bases through which the source object drives its windows: CTwainDialog, the base of
// the source dialog, and CTwainProgressBase, the base of the progress window. Both are
// modeless dialogs on the application's thread.
#pragma once

#include "platform/mfc/dialog.h"
#include "scan/scansource/image_if.h"
#include "scan/scansource/preview_dib.h"
#include "scan/scansource/triplet.h"

#include <memory>

namespace orvia::scan {

class CTwainDS;

// The progress message: wParam lines done, lParam lines in all.
inline constexpr UINT WM_SCAN_PROGRESS = WM_USER + 100;

// A message a window takes when it is addressed to the window or to one of its controls;
// posted messages are dispatched to it here.
bool TakeWindowMessage(CWnd& window, MSG* msg);

class CTwainDialog : public CDialog {
public:
    CTwainDialog(const DialogTemplate* dialogTemplate, CTwainDS& ds, CWnd* parent);
    ~CTwainDialog() override = default;

    virtual TW_UINT16 ProcessEvent(MSG* msg);
    virtual void EnableUI(BOOL enable);
    virtual BOOL PrepareScan(BOOL newJob, BOOL preview);
    virtual BOOL StartScan(BOOL) { return TRUE; }
    virtual BOOL EndScan();
    virtual void EnableScan(BOOL) {}
    virtual int HasPreview() { return m_previewValid; }
    virtual BOOL GetPreviewSize(LONG*, LONG*) { return FALSE; }

    BOOL Scan();
    BOOL Prescan();
    void CloseUI();
    struct TextPair {
        int control;
        UINT text;
    };
    void SetTexts(const TextPair* table);

    TWIF_IMAGEPARAM& DialogRequest() { return m_request; }
    CPreviewDib* Preview() { return m_preview.get(); }

protected:
    CTwainDS& m_ds;
    TWIF_IMAGEPARAM m_request{};
    std::unique_ptr<CPreviewDib> m_preview;
    int m_previewValid{0};
};

class CTwainProgressBase : public CDialog {
public:
    CTwainProgressBase(const DialogTemplate* dialogTemplate, CTwainDS& ds, CWnd* parent)
        : CDialog(dialogTemplate, parent), m_ds(ds) {}

    virtual void Show(HWND centre, BOOL cancelEnabled);
    void Hide() { ShowWindow(SW_HIDE); }
    void SetProgress(DWORD line, DWORD lines) {
        SendMessage(WM_SCAN_PROGRESS, WPARAM(line), LPARAM(lines));
    }
    TW_UINT16 ProcessEvent(MSG* msg) {
        return TakeWindowMessage(*this, msg) ? TWRC_DSEVENT : TWRC_NOTDSEVENT;
    }
    void CancelScan();
    float Progress() const { return m_progress; }

protected:
    CTwainDS& m_ds;
    float m_progress{0};
};

} // namespace orvia::scan
