// CDlgMain: the source dialog. The user chooses the scan mode, resolution, brightness,
// contrast, size or area (dragged on the preview or typed), unit and device, previews and
// scans. The settings live in the fields below; the controls show them, and the dialog image
// request of the base carries them to the scan.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/font.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/msgmap_mouse.h"
#include "scan/scansource/dialog_bases.h"
#include "scan/scansource/scan_area.h"

#include <memory>
#include <string>
#include <vector>

namespace orvia::scan {

class CDlgSuspend;
} // namespace orvia::scan
class CHtmlHelpCtrl;
namespace orvia::scan {

// The resolutions the dialog offers, in order.
inline constexpr DWORD kResolutions[] = {75, 100, 150, 200, 300, 400, 600, 1200, 2400, 4800, 9600};
inline constexpr UINT PBT_APMQUERYSUSPEND = 0;
inline constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;

// The preview area: a plain window that shows what the dialog draws into it and, like a
// static control, leaves the mouse to the dialog.
class CPreviewArea : public CWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// The scan-mode picture's frame: a plain window that paints the picture it is given over its
// whole client area.
class CScanModeFrame : public CWnd {
public:
    void Show(HBITMAP picture);
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    HBITMAP m_picture{nullptr}; // the dialog's; null: an empty frame
};

class CDlgMain : public CTwainDialog {
public:
    CDlgMain(CTwainDS& ds, CWnd* parent);
    ~CDlgMain() override;

    BOOL OnInitDialog() override;
    void OnCancel() override { CloseUI(); }
    void OnOK() override { OnBtnscan(); }
    void EnableScan(BOOL enable) override;
    BOOL GetPreviewSize(LONG* width, LONG* height) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // What the dialog holds, for tests and pictures.
    const SCAN_AREA& Area() const { return m_area; }
    int ScanMode() const { return m_scanMode; }
    int SizeIndex() const { return m_sizeIndex; }
    int SizeCount() const { return m_sizeCount; }
    float UnitFactor() const { return m_unitFactor; }
    size_t SuspendWindows() const { return m_suspend.size(); }

    // Fills the resolution list for a mode; the wanted resolution may be moved into range.
    void FillResolutionList(int mode, DWORD& wanted);
    void UpdateScanSettings(bool readControls);

protected:
    afx_msg void OnBtnscan();
    afx_msg void OnBtnpreview();
    afx_msg void OnBtnseldev();
    afx_msg void OnBtndefault();
    afx_msg void OnBtnapply();
    afx_msg void OnBtnhelp();
    afx_msg void OnModeChanged();
    afx_msg void OnUnitChanged();
    afx_msg void OnResolutionChanged();
    afx_msg void OnSizeChanged();
    afx_msg void OnLeftEdited() { OnAreaEdited(IDC_LEFT_EDIT); }
    afx_msg void OnTopEdited() { OnAreaEdited(IDC_TOP_EDIT); }
    afx_msg void OnWidthEdited() { OnAreaEdited(IDC_WIDTH_EDIT); }
    afx_msg void OnHeightEdited() { OnAreaEdited(IDC_HEIGHT_EDIT); }
    afx_msg void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    enum {
        IDC_LEFT_EDIT = 3008,
        IDC_TOP_EDIT = 3007,
        IDC_WIDTH_EDIT = 3009,
        IDC_HEIGHT_EDIT = 3010
    };

    void ReadControls();
    void WriteControls();
    void WriteUserValues();
    void EnableApply(BOOL enable = TRUE);
    void ShowContrastControls();
    void ShowUserDefineEntry(bool show);
    void LayoutPreviewArea();
    void DrawSelection(const SCAN_AREA& record);
    void TrackSelection(SCAN_AREA& record);
    void DrawFigure(const SCAN_AREA& record, bool dotted);
    void RepaintPreviewArea();
    void DrawScanModePicture();
    void OnAreaEdited(int control);
    CPoint ToPreview(CPoint dialogPoint) const;
    DWORD SelectedResolution() const;
    std::string AreaText(float inches) const;

    int m_sizeCount{0};
    int m_resolutionIndex{2};
    int m_sizeIndex{0};
    int m_brightness{3};
    int m_contrast{3};
    std::string m_deviceText;
    std::string m_fileSizeText;
    int m_scanMode{3};
    int m_unit{1};
    std::string m_areaTexts[4]{"0.0", "0.0", "8.50", "11.00"}; // left, top, width, height
    std::vector<std::unique_ptr<CDlgSuspend>> m_suspend;
    std::unique_ptr<CHtmlHelpCtrl> m_help;
    CFont m_dialogFont;
    CPreviewArea m_previewArea;
    CScanModeFrame m_modeFrame;
    CBitmap m_modePicture; // the picture of the scan mode last drawn
    SCAN_AREA m_area;
    std::unique_ptr<SCAN_AREA> m_dragCopy;
    int m_zone{kZoneNone};
    int m_dragging{0};
    RECT m_dragClip{};
    float m_unitFactor{1.0f};
    int m_leftAligned{0};
    std::vector<float> m_sizes; // width and height of each listed standard size
    std::vector<int> m_sizeBits;
};

} // namespace orvia::scan
