// CDialog: dialogs built from templates (C++ tables in dialog units), modal in a nested
// message loop or modeless. Dialog units come from the dialog's font: a horizontal unit is a
// quarter of the font's average character width, a vertical one an eighth of its height.
#pragma once

#include "platform/mfc/ddx.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/wnd.h"

BOOL MapDialogRect(HWND dialog, RECT* rect);
// The base units of the default GUI font: LOWORD horizontal, HIWORD vertical.
LONG GetDialogBaseUnits();
int MulDiv(int number, int numerator, int denominator);
BOOL EndDialog(HWND dialog, INT_PTR result);

namespace orvia::mfc {
// Dialog base units of a font, the way Windows measures them.
SIZE dialogBaseUnits(HFONT font);
// The dialog base units of a template's font (its face and size, else the default GUI font).
SIZE templateBaseUnits(const DialogTemplate& t);
} // namespace orvia::mfc

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(const DialogTemplate* dialogTemplate, CWnd* parent = nullptr);

    virtual INT_PTR DoModal();
    using CWnd::Create;
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate* dialogTemplate, CWnd* parent = nullptr);
    virtual void EndDialog(int result);
    void MapDialogRect(LPRECT rect) const;
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() const;

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDHelp{0};
    CWnd* m_pParentWnd{};

protected:
    friend class CPropertySheet;
    // Builds the dialog window and its controls under `owner` (a child of it for a page).
    BOOL build(const DialogTemplate& dialogTemplate, HWND owner, bool child);
    const DialogTemplate* resolveTemplate() const;

    UINT m_templateId{0};
    const DialogTemplate* m_template{};
    CFont m_font;
    bool m_inModal{false};
    int m_nModalResult{-1};

    DECLARE_MESSAGE_MAP()
};
