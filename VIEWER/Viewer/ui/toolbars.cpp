// The toolbars and the zoom box.
#include "VIEWER/Viewer/ui/toolbars.h"

#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "platform/mfc/app.h"
#include "platform/mfc/resources.h"

#include <iterator>

using namespace orvia::viewer;

namespace {

// Builds the two toolbars and the zoom box and switches the main bar between a row and a column.
// Create loads the pictures, makes the box and runs a first layout; from then on CalcDynamicLayout
// decides which button table is installed. In the row the box lies over the two 21107 entries, in
// the column it is hidden. Return in the box sends the typed text through ParseZoomRatio to the
// frame.
constexpr UINT kWithOcrHorizontal[] = {
    21079, 0, 57601, 57607, 57603, 0,     21100, 21099, 21102, 0,     21028, 21030, 21029, 21031,
    21032, 0, 21107, 21107, 0,     21038, 21039, 0,     21044, 21043, 21042, 0,     57666};
// A 0 is a separator: it takes an index but no picture. The column lacks both 21107 entries and
// one separator, so 27 entries become 24.
constexpr UINT kWithOcrVertical[] = {21079, 0,     57601, 57607, 57603, 0,     21100, 21099,
                                     21102, 0,     21028, 21030, 21029, 21031, 21032, 0,
                                     21038, 21039, 0,     21044, 21043, 21042, 0,     57666};
constexpr UINT kHorizontal[] = {21079, 0,     57601, 57607, 57603, 0,     21100, 21099, 0,
                                21028, 21030, 21029, 21031, 21032, 0,     21107, 21107, 0,
                                21038, 21039, 0,     21044, 21043, 21042, 0,     57666};
constexpr UINT kVertical[] = {21079, 0,     57601, 57607, 57603, 0,     21100, 21099,
                              0,     21028, 21030, 21029, 21031, 21032, 0,     21038,
                              21039, 0,     21044, 21043, 21042, 0,     57666};
constexpr UINT kPageButtons[] = {21016, 21013, 21014, 21017, 21060, 21061, 21015};
// The layout code uses fixed indexes, so a button added or removed ahead of the 21107 entries
// means changing the 16 and 15 there too.
static_assert(std::size(kWithOcrHorizontal) == 27 && std::size(kWithOcrVertical) == 24 &&
              std::size(kHorizontal) == 26 && std::size(kVertical) == 23);

constexpr const char* kZoomItems[] = {" 25%", " 50%", "100%", "200%", "300%", "400%"};
// Runs in step with kZoomItems: item 3 is "200%" and 200.
constexpr int kZoomRatios[] = {25, 50, 100, 200, 300, 400};
constexpr int kBoxWidth = 60, kBoxDropped = 150;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

std::string Text(UINT id) {
    const char* text = orvia::mfc::findString(id);
    return text ? text : "";
}

// The pictures of a bar from two bitmaps of the language module; a bar whose bitmaps are
// missing shows its buttons without pictures.
void LoadPictures(CToolBar& bar, CImageList& normal, CImageList& disabled, UINT normalId,
                  UINT disabledId, int size) {
    const std::pair<CImageList*, UINT> lists[] = {{&normal, normalId}, {&disabled, disabledId}};
    for (const auto& [list, id] : lists) {
        HBITMAP bitmap = LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
        if (bitmap == nullptr)
            continue;
        CBitmap strip;
        strip.Attach(bitmap);
        if (list->Create(size, size, ILC_MASK | ILC_COLOR24, 27, 27))
            list->Add(&strip, kMagenta);
    }
    // A list whose bitmap was missing has no handle and is not set. The bar only refers to the
    // lists, so they are kept as members of the toolbar classes.
    if (normal.GetSafeHandle())
        bar.SetImageList(&normal);
    if (disabled.GetSafeHandle())
        bar.SetDisabledImageList(&disabled);
}

constexpr DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_ALIGN_TOP | CBRS_TOOLTIPS |
                            CBRS_FLYBY | CBRS_SIZE_DYNAMIC;

} // namespace

namespace orvia::viewer {
int ZoomBoxItemRatio(int item) {
    // An index outside the list, such as -1 for no selection, gives 0.
    return item >= 0 && item < int(std::size(kZoomRatios)) ? kZoomRatios[item] : 0;
}
} // namespace orvia::viewer

// The key is caught here before the edit field inside the box gets it; TRUE means it is used up.
BOOL CRatioBox::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN || m_frame == nullptr)
        return CComboBox::PreTranslateMessage(msg);
    // A held key repeats: the ratio is applied once.
    if (msg->lParam & (LPARAM(1) << 30))
        return TRUE;
    CDIRavovDoc& doc = m_frame->document();
    if (doc.m_nViewMode == kModeThumbnails) {
        m_frame->ReportMessage(2, 2007);
        return TRUE;
    }
    WaitCursor wait(*m_frame);
    // The end value 0xFFFF reads as -1, which selects the whole text, so the next typing replaces
    // it.
    SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    CString text;
    GetWindowText(text);
    const int ratio = ParseZoomRatio(std::string(text));
    if (ratio < 0) {
        m_frame->ReportMessage(2, 2008);
        SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
        SetFocus();
        return TRUE;
    }
    m_frame->ApplyZoomRatio(ratio);
    return TRUE;
}

BOOL CMainToolBar::Create(CMainFrame* parent) {
    if (!CreateEx(parent, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT, kBarStyle, kIdMainToolBar))
        return FALSE;
    SetWindowText(Text(3029).c_str());
    SetSizes(SIZE{35, 35}, SIZE{28, 28});
    // Only the text "0" drops button 21102; a missing string comes back empty and keeps it. This
    // must be known before the pictures and the button table are chosen.
    m_bWithOcr = Text(136) != "0";
    LoadPictures(*this, m_normal, m_disabled, m_bWithOcr ? 224 : 226, m_bWithOcr ? 225 : 227, 28);
    m_wndZoomBox.m_frame = parent;
    // The 150 is the height with the list dropped down; the closed height is read back from the
    // window when the box is placed.
    if (!m_wndZoomBox.Create(CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_VSCROLL,
                             RECT{0, 0, kBoxWidth, kBoxDropped}, this, kIdZoomBox))
        return FALSE;
    if (HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT))
        m_wndZoomBox.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const char* item : kZoomItems)
        m_wndZoomBox.AddString(item);
    m_bWasFloating = IsFloating();
    // Mode 0 names no dock side, so this installs the row and sets m_bWasFloating. The first
    // docked layout then chooses row or column for its side.
    CalcDynamicLayout(0, 0);
    return TRUE;
}

BOOL CMainToolBar::SetHorizontalLayout() {
    m_bVerticalLayout = false;
    SetVertical(false);
    if (m_bWithOcr)
        SetButtons(kWithOcrHorizontal, int(std::size(kWithOcrHorizontal)));
    else
        SetButtons(kHorizontal, int(std::size(kHorizontal)));
    SetBarStyle(GetBarStyle() | CBRS_ALIGN_TOP);
    if (m_wndZoomBox.m_hWnd) {
        RECT button{};
        GetItemRect(m_bWithOcr ? 16 : 15, &button);
        RECT box{};
        m_wndZoomBox.GetWindowRect(&box);
        const int height = std::min<int>(box.bottom - box.top, button.bottom - button.top);
        // Centres the box on the border between the two placeholders: if the first spans 400 to
        // 435, the box runs from 405 to 465, leaving 5 free on either side.
        const int left = int(button.right) - kBoxWidth / 2;
        const int top = int(button.top) + (int(button.bottom - button.top) - height) / 2;
        m_wndZoomBox.SetWindowPos(nullptr, left, top, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_wndZoomBox.ShowWindow(SW_SHOW);
    }
    return TRUE;
}

BOOL CMainToolBar::SetVerticalLayout() {
    m_bVerticalLayout = true;
    SetVertical(true);
    if (m_bWithOcr)
        SetButtons(kWithOcrVertical, int(std::size(kWithOcrVertical)));
    else
        SetButtons(kVertical, int(std::size(kVertical)));
    // Pictures are numbered over the buttons; without the two placeholders the buttons from the
    // zoom buttons on take the pictures they have in the row.
    const int first = m_bWithOcr ? 16 : 15;
    int separators = 0;
    for (int i = first; i < first + 8 && i < GetCount(); ++i) {
        UINT id = 0, style = 0;
        int image = 0;
        GetButtonInfo(i, id, style, image);
        if (style & TBBS_SEPARATOR) {
            ++separators;
            continue;
        }
        // With 21102, index 16 has no separator counted yet and gets picture 14, its number in the
        // row. The 2 is the four separators before this point less the two absent placeholders.
        SetButtonInfo(i, id, style, i - separators - 2);
    }
    if (m_wndZoomBox.m_hWnd)
        m_wndZoomBox.ShowWindow(SW_HIDE);
    return TRUE;
}

CSize CMainToolBar::CalcDynamicLayout(int length, DWORD mode) {
    // A commit goes straight to the base class, without exchanging the buttons.
    if (mode & LM_COMMIT)
        return CToolBar::CalcDynamicLayout(length, mode);
    if ((IsFloating() && (mode & LM_HORZ)) || !(mode & (LM_HORZDOCK | LM_VERTDOCK))) {
        SetHorizontalLayout();
        // Remembered so that the next docking picks its layout once; later docked calls leave the
        // buttons alone.
        m_bWasFloating = TRUE;
    } else if (m_bWasFloating && !IsFloating()) {
        if (mode & LM_HORZ)
            SetHorizontalLayout();
        else
            SetVerticalLayout();
        m_bWasFloating = FALSE;
    }
    CSize size = CToolBar::CalcDynamicLayout(length, mode);
    // The width is known only after the base class has measured. The column has other entries, so
    // the size is taken again for the buttons now installed.
    if (IsFloating() && size.cx == 39) {
        SetVerticalLayout();
        size = CToolBar::CalcDynamicLayout(length, mode);
    }
    return size;
}

void CMainToolBar::SetZoomText(int ratio) {
    m_wndZoomBox.SetWindowText((std::to_string(ratio) + "%").c_str());
}

BOOL CPageToolBar::Create(CMainFrame* parent) {
    if (!CreateEx(parent, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT, kBarStyle, kIdPageToolBar))
        return FALSE;
    SetWindowText(Text(3028).c_str());
    SetSizes(SIZE{35, 35}, SIZE{28, 28});
    // This bar has one table without separators for either direction, so it needs no layout code
    // of its own.
    LoadPictures(*this, m_normal, m_disabled, 222, 223, 28);
    return SetButtons(kPageButtons, int(std::size(kPageButtons)));
}
