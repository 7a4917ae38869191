// The Viewer's two toolbars and the zoom ratio box. The main toolbar carries the file,
// selection, display-mode, zoom and rotation buttons and the editable zoom box over two
// placeholder buttons; docked at the side (or narrowed to one column) it drops the box and keeps
// every button's picture. The page toolbar carries page movement and page turning.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/toolbar.h"

class CMainFrame;

namespace orvia::viewer {
inline constexpr UINT kIdMainToolBar = 104;
inline constexpr UINT kIdPageToolBar = 135;
inline constexpr UINT kIdZoomBox = 103;
inline constexpr UINT kIdZoomPlaceholder = 21107;
} // namespace orvia::viewer

// The zoom box: Enter applies the typed ratio to the frame's document.
class CRatioBox : public CComboBox {
public:
    BOOL PreTranslateMessage(MSG* msg) override;
    CMainFrame* m_frame{};
};

class CMainToolBar : public CToolBar {
public:
    using CToolBar::Create;
    BOOL Create(CMainFrame* parent);
    BOOL SetHorizontalLayout();
    BOOL SetVerticalLayout();
    void SetZoomText(int ratio);
    CSize CalcDynamicLayout(int length, DWORD mode) override;

    CRatioBox& zoomBox() { return m_wndZoomBox; }
    bool verticalLayout() const { return m_bVerticalLayout; }
    bool withOcrButton() const { return m_bWithOcr; }

private:
    CRatioBox m_wndZoomBox;
    BOOL m_bWasFloating{FALSE};
    BOOL m_bWithOcr{TRUE};
    bool m_bVerticalLayout{false};
    CImageList m_normal;
    CImageList m_disabled;
};

class CPageToolBar : public CToolBar {
public:
    using CToolBar::Create;
    BOOL Create(CMainFrame* parent);

private:
    CImageList m_normal;
    CImageList m_disabled;
};

namespace orvia::viewer {
// The ratio of the zoom box's list item, 0 for none.
int ZoomBoxItemRatio(int item);
} // namespace orvia::viewer
