// The Basic page's dialogs: the five layout dialogs (Pages per Sheet, Booklet, Poster, Zoom,
// Fit to Output Paper Size) on a private copy of the session's devmode that OK copies back, and
// Duplex Options, whose two values the page stores on OK.
#pragma once

#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/length_field.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <initializer_list>
#include <string>

namespace orvia::panel {

// The frame every layout dialog shares: the copy, the output paper list (673), the hidden
// source paper (675), the preview (424) and Help (23).
class CLayoutDlg : public CLocalDlg {
public:
    CLayoutDlg(UINT templateId, int layout, UISESSION* session, CWnd* parent);

    const DRVDEVMODEW& Copy() const { return m_copy; }
    DRVDEVMODEW& Copy() { return m_copy; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    // The dialog's own opening after the frame's and its refresh.
    virtual void OpenLayout() {}
    virtual void Refresh() = 0;
    // Whether the output list leads with "Same as Paper Size", and whether the frame lets the
    // tracker follow the copy.
    virtual bool SameAsPaperEntry() const { return true; }
    virtual bool FollowUp() const { return true; }
    // Before the frame's steps (Fit takes the paper as output paper here).
    virtual void BeforeOpening() {}
    afx_msg void OnOutputPaper();
    afx_msg void OnHelpButton();
    virtual void OutputPaperChanged() { Refresh(); }
    void fillOutputList();
    void selectOutputPaper();
    // The button's picture from the resource module (the text alone while the module has none).
    void setButtonIcon(int id, UINT icon);
    // The button's caption and its tool tip, the same text.
    void setButtonText(int id, const std::string& text);
    // Grows each button to at least `width` x `height` pixels about its centre; whether the
    // last one grew, and by how much on each side.
    bool growButtons(std::initializer_list<int> ids, int width, int height, GROWTH& last);
    // Grows the group box by the growth of its last button (its top and bottom).
    void growGroup(int id, const GROWTH& growth);

    UISESSION* m_session;
    int m_layout;
    DRVDEVMODEW m_copy{};
    CComboBox m_outputList;
    CLeftBase m_preview;
    CToolTipCtrl m_toolTip;
    DECLARE_MESSAGE_MAP()
};

class CPagesperSheetDlg : public CLayoutDlg {
public:
    CPagesperSheetDlg(UISESSION* session, CWnd* parent);

protected:
    void OpenLayout() override;
    void Refresh() override;
    afx_msg void OnCount(UINT id);
    afx_msg void OnOrder(UINT id);
    afx_msg void OnBorder();
    afx_msg void OnMixed();
    DECLARE_MESSAGE_MAP()

private:
    int m_pitch = 0;
};

class CBookletDlg : public CLayoutDlg {
public:
    CBookletDlg(UISESSION* session, CWnd* parent);
    void OnOK() override;

protected:
    void OpenLayout() override;
    void Refresh() override;
    bool FollowUp() const override { return false; }
    afx_msg void OnLeft();
    afx_msg void OnRight();
    afx_msg void OnUnit();
    afx_msg void OnMixed();
    afx_msg void OnGutterChange();
    afx_msg void OnGutterKillFocus();
    afx_msg void OnVScroll(UINT code, UINT position, CWnd* bar);
    DECLARE_MESSAGE_MAP()

private:
    LengthField m_gutter;
};

class CPosterDlg : public CLayoutDlg {
public:
    CPosterDlg(UISESSION* session, CWnd* parent);
    void OnOK() override;

protected:
    void BeforeOpening() override;
    void OpenLayout() override;
    void Refresh() override;
    void OutputPaperChanged() override;
    afx_msg void OnGrid(UINT id);
    afx_msg void OnOverlapChange();
    afx_msg void OnOverlapKillFocus();
    afx_msg void OnVScroll(UINT code, UINT position, CWnd* bar);
    DECLARE_MESSAGE_MAP()

private:
    LengthField m_overlap;
};

class CScaleDlg : public CLayoutDlg {
public:
    CScaleDlg(UISESSION* session, CWnd* parent);

protected:
    void OpenLayout() override;
    void Refresh() override { refresh(false); }
    void OutputPaperChanged() override;
    afx_msg void OnAnchor(UINT id);
    afx_msg void OnZoomChange();
    afx_msg void OnZoomKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    void refresh(bool fromEdit);
    void range(int& minimum, int& maximum) const;
    CIntEdit m_zoom;
    CSpinButtonCtrl m_spin;
    bool m_opened = false;
};

// A static that shows one bitmap of the resource module.
class CBitmapPicture : public CStatic {
public:
    ~CBitmapPicture() override;
    void Show(UINT id);
    HINSTANCE resources = nullptr;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    HBITMAP m_bitmap = nullptr;
    UINT m_id = 0;
};

class CFitOutputPaperDlg : public CLayoutDlg {
public:
    CFitOutputPaperDlg(UISESSION* session, CWnd* parent);

protected:
    void BeforeOpening() override;
    void OpenLayout() override;
    void Refresh() override;
    bool SameAsPaperEntry() const override { return false; }
    afx_msg void OnAspect();
    DECLARE_MESSAGE_MAP()

private:
    CBitmapPicture m_picture;
};

// Runs the dialog of a layout value (1, 2, 4, 8 or 16) modally; IDOK when it wrote the devmode.
INT_PTR RunLayoutDialog(int layout, UISESSION* session, CWnd* parent);

class CDupOpt : public CLocalDlg {
public:
    CDupOpt(UISESSION* session, CWnd* parent);
    BOOL OnInitDialog() override;

    std::uint16_t m_type = 0;
    std::uint16_t m_notice = 0;

protected:
    afx_msg void OnType();
    afx_msg void OnNotice();
    afx_msg void OnHelpButton();
    DECLARE_MESSAGE_MAP()

private:
    UISESSION* m_session;
};

} // namespace orvia::panel
