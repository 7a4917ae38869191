/*
 * Builds, paints and drives the row of picture buttons, and turns mouse and keyboard input into
 * commands for the frame window. Creating the panel first measures the names, then makes the
 * controls from kPanelDestinations at places derived from the widest name, and last sizes the
 * frame around them. A button takes focus and mouse capture while the pointer is over it and hands
 * the focus back by posting WM_SETFOCUS to the panel. Clicks come in as WM_COMMAND and Enter
 * through PreTranslateMessage, and both end in SendCommandOf. The host is held by reference, so it
 * must outlive the panel.
 */
#include "scan/capturer/scan_panel.h"

#include "platform/base/module.h"
#include "platform/mfc/accel.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/owner_draw.h"
#include "platform/mfc/paint.h"
#include "platform/mfc/window_dc.h"
#include "platform/window/mouse.h"
#include "platform/window/window.h"

#include <algorithm>

namespace {

constexpr UINT kPanelId = 0xE900;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Measures with the font selected in dc, so the caller selects the panel's font first. A failed
// call leaves 0 by 0.
SIZE textSize(HDC dc, const std::string& text) {
    SIZE s{};
    GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &s);
    return s;
}

} // namespace

// ---- CPanelButton ----

LRESULT CPanelButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        LRESULT rc = CButton::WindowProc(msg, wParam, lParam);
        if (rc == -1) {
            return rc;
        }
        // ShowContextMenu finds the button's destination by this caption. It is read only here, so
        // the caption must not change later.
        CString text;
        GetWindowText(text);
        m_text = static_cast<const char*>(text);
        RECT r{};
        ::GetWindowRect(m_hWnd, &r);
        // The hover test compares client coordinates, so the window rectangle is moved to the
        // origin. It is taken once, which holds as long as the button keeps its size.
        m_client = {0, 0, r.right - r.left, r.bottom - r.top};
        return rc;
    }
    case WM_MOUSEMOVE: {
        // Under capture, moves outside the button arrive as well, with negative coordinates to the
        // left and above. The casts to short keep the sign; LOWORD alone would make 65535 of -1.
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        // The first move over the button takes the capture. Without it the move that leaves the
        // button would go to another window and m_hover would stay 1.
        if (m_hover == 0) {
            SetFocus();
            ::SetCapture(m_hWnd);
            m_hover = 1;
        } else if (p.x < m_client.left || p.y < m_client.top || p.x >= m_client.right ||
                   p.y >= m_client.bottom) {
            if (CWnd* parent = GetParent()) {
                // Posted, not sent, so the panel takes the focus after this move has been dealt
                // with.
                parent->PostMessage(WM_SETFOCUS, 0, 0);
            }
            ::ReleaseCapture();
            m_hover = 0;
        }
        break;
    }
    case WM_LBUTTONUP:
        // The button's default handling of the release gives up the capture, so the flag is
        // cleared with it and the next move takes both again.
        m_hover = 0;
        break;
    case WM_RBUTTONUP:
        // The call returns only when the menu has closed. The menu takes the mouse for itself
        // meanwhile, so the hover state starts afresh afterwards.
        ShowContextMenu(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
        m_hover = 0;
        break;
    default:
        break;
    }
    return CButton::WindowProc(msg, wParam, lParam);
}

void CPanelButton::ShowContextMenu(POINT at) {
    CWnd* panel = GetParent();
    if (panel == nullptr || m_host == nullptr || m_text.empty()) {
        return; // the device button has no text and no menu
    }
    for (const auto& row : kPanelDestinations) {
        // The button holds no destination code; the row is the one whose name, asked from the host
        // again, equals the caption.
        if (m_text != static_cast<const char*>(m_host->Text(row.nameId))) {
            continue;
        }
        HMENU menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, row.settingsCommand, m_host->Text(1012));
        RECT r{};
        ::GetWindowRect(m_hWnd, &r);
        ::SetForegroundWindow(m_hWnd);
        // With the frame as the menu's owner, the settings command goes straight to the frame and
        // not through the panel's WM_COMMAND.
        CWnd* frame = panel->GetParent();
        ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, r.left + at.x, r.top + at.y, 0,
                         frame ? frame->m_hWnd : panel->m_hWnd, nullptr);
        // Goes with the SetForegroundWindow above: TrackPopupMenu needs both for the menu to close
        // properly when the user clicks elsewhere.
        PostMessage(WM_NULL);
        DestroyMenu(menu);
    }
}

// Repaints face and picture when the whole button or its pressed state changes, and handles a mere
// focus change by drawing only the focus rectangle, at the place the last full paint left in
// m_image.
void CPanelButton::DrawItem(LPDRAWITEMSTRUCT draw) {
    HDC dc = draw->hDC;
    int saved = SaveDC(dc);
    if (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        const bool selected = (draw->itemState & ODS_SELECTED) != 0;
        RECT face = draw->rcItem;
        // A push-button face: light top-left, dark bottom-right, swapped while pressed.
        FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
        HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
        HBRUSH dark = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        RECT top{face.left, face.top, face.right, face.top + 1};
        RECT left{face.left, face.top, face.left + 1, face.bottom};
        RECT bottom{face.left, face.bottom - 1, face.right, face.bottom};
        RECT right{face.right - 1, face.top, face.right, face.bottom};
        FillRect(dc, &top, selected ? dark : light);
        FillRect(dc, &left, selected ? dark : light);
        FillRect(dc, &bottom, selected ? light : dark);
        FillRect(dc, &right, selected ? light : dark);
        DeleteObject(light);
        DeleteObject(dark);
        InflateRect(&face, -2, -2);
        // The pressed picture moves one pixel right and down. For a button at 0, 0 it is drawn at
        // 4, 4 when up and at 5, 5 when pressed.
        if (selected) {
            OffsetRect(&face, 1, 1);
        }
        // Without a bitmap of this id the button still gets its face, edges and focus rectangle.
        if (HBITMAP bitmap =
                LoadBitmap(GetModuleHandle(nullptr), MAKEINTRESOURCE(WORD(m_bitmapId)))) {
            BITMAP info{};
            GetObject(bitmap, sizeof info, &info);
            HIMAGELIST list = ImageList_Create(info.bmWidth, info.bmHeight, ILC_MASK, 1, 2);
            // Magenta pixels become the mask, so the face shows through them. The list keeps its
            // own copy, and both it and the bitmap are released on every paint.
            ImageList_AddMasked(list, bitmap, kMagenta);
            ImageList_Draw(list, 0, dc, face.left + 2, face.top + 2, ILD_TRANSPARENT);
            ImageList_Destroy(list);
            DeleteObject(bitmap);
        }
        m_image = face;
    }
    // DrawFocusRect inverts, so drawing the same rectangle a second time removes it. That is why a
    // focus change draws here even when ODS_FOCUS is no longer set.
    if ((draw->itemState & ODS_FOCUS) || (draw->itemAction & ODA_FOCUS)) {
        RECT focus = m_image;
        InflateRect(&focus, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
        DrawFocusRect(dc, &focus);
    }
    RestoreDC(dc, saved);
}

// ---- CScanPanel ----

CScanPanel::CScanPanel(ScanPanelHost& host) : m_host(host) {}

CScanPanel::~CScanPanel() {
    // m_toolTips is declared before the buttons and would be destroyed after them; clearing it
    // here lets the tips go first.
    DeleteToolTips();
}

// Up to 63 pixels of text the button width decides; a wider name spreads the buttons so that
// neighbouring names do not touch. For 101 pixels a is 19, so x0 is 29, step 111 and panelWidth
// 565: the first name begins at 10 and the last ends at 555, leaving the margin of 10 on both
// sides. For 63 or less the values are 10, 73 and 375.
void CScanPanel::ButtonPlaces(int textWidth, int& x0, int& step, int& panelWidth) {
    constexpr int margin = 10;
    x0 = margin;
    step = margin + 63;
    if (textWidth > 63) {
        int a = textWidth / 2 - 31;
        x0 = margin + a;
        step = margin + 63 + 2 * a;
    }
    panelWidth = std::max(6 * margin + 315, 5 * textWidth + 6 * margin);
}

bool CScanPanel::CreatePanel(CWnd* frame) {
    // The empty rectangle is only a start; OnCreate, run from WM_CREATE within this call, gives
    // the panel its size.
    RECT r{0, 0, 0, 0};
    return CreateEx(WS_EX_CLIENTEDGE, nullptr, "", WS_CHILD | WS_VISIBLE, r, frame, kPanelId) !=
           FALSE;
}

void CScanPanel::OnCreate() {
    // The caption font of the desktop; the default GUI font stands in for it.
    LOGFONT lf{};
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    m_font.CreateFontIndirect(&lf);

    CClientDC dc(this);
    HGDIOBJ old = SelectObject(dc.GetSafeHdc(), m_font.GetSafeHandle());
    // The widest and highest name must be known before any control is placed, as every position
    // below depends on them.
    for (const auto& row : kPanelDestinations) {
        SIZE s = textSize(dc.GetSafeHdc(), static_cast<const char*>(m_host.Text(row.nameId)));
        m_textWidth = std::max<int>(m_textWidth, s.cx);
        m_textHeight = std::max<int>(m_textHeight, s.cy);
    }
    int x0 = 0, step = 0;
    ButtonPlaces(m_textWidth, x0, step, m_width);
    // The names start at H + 72 and are H high, which leaves 12 pixels below them.
    m_height = 2 * m_textHeight + 84;
    const int H = m_textHeight;

    std::string device = m_host.DeviceName();
    if (!device.empty()) {
        SIZE s = textSize(dc.GetSafeHdc(), device);
        // The right edge keeps room for the 26 pixel device button and a margin before it, whether
        // or not the button is made.
        RECT r{m_margin, 12, m_width - 2 * m_margin - 26, int(s.cy) + 12};
        m_deviceLabel.Create(device.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, r, this,
                             kDeviceLabelId);
        m_deviceLabel.SetFont(&m_font);
    }
    const bool several = m_host.DeviceCount() > 1;
    if (several) {
        // Centres the button in the band above the dividing line: with H of 13 it runs from 5 to
        // 31, and the line lies at 33.
        int y0 = std::max(0, (H + 24) / 2 - 13);
        RECT r{m_width - m_margin - 26, y0, m_width - m_margin, y0 + 26};
        m_deviceButton.SetHost(&m_host);
        m_deviceButton.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, r, this,
                              kDeviceButtonId);
        m_deviceButton.SetBitmapId(kDeviceBitmapId);
    }
    int x = x0;
    for (std::size_t i = 0; i < kPanelDestinations.size(); ++i) {
        const auto& row = kPanelDestinations[i];
        RECT r{x, H + 36, x + 63, H + 67};
        m_buttons[i].SetHost(&m_host);
        m_buttons[i].Create(m_host.Text(row.nameId),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, r, this,
                            UINT(row.buttonId));
        m_buttons[i].SetBitmapId(row.bitmapId);
        x += step;
    }
    x = x0;
    for (std::size_t i = 0; i < kPanelDestinations.size(); ++i) {
        const auto& row = kPanelDestinations[i];
        std::string name = static_cast<const char*>(m_host.Text(row.nameId));
        SIZE s = textSize(dc.GetSafeHdc(), name);
        // Centred on x + 31, the middle of the 63 pixel button, so a name wider than the button
        // begins to the left of it.
        RECT r{x + 31 - int(s.cx) / 2, H + 72, x + 31 - int(s.cx) / 2 + int(s.cx),
               H + 72 + int(s.cy)};
        m_labels[i].Create(name.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, r, this,
                           UINT(row.labelId));
        m_labels[i].SetFont(&m_font);
        x += step;
    }
    // The old font goes back before the device context is released, so that m_font is not left
    // selected in it.
    SelectObject(dc.GetSafeHdc(), old);
    RefreshToolTips();

    // The frame fits the panel: its borders, caption and menu bar around it.
    CWnd* frame = GetParent();
    if (frame != nullptr) {
        int width = m_width + 2 * GetSystemMetrics(SM_CXFRAME);
        int height = m_height + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) +
                     GetSystemMetrics(SM_CYMENU);
        int px = 0, py = 0;
        m_host.PlaceWindow(width, height, px, py);
        frame->SetWindowPos(nullptr, px, py, width, height, SWP_NOZORDER);
        MoveWindow(0, 0, m_width, m_height);
    }
}

void CScanPanel::CreateToolTip(CWnd* control, const std::string& text) {
    // The panel needs at most six tips, five destinations and the device button, so the limit is
    // met only if tips are added without DeleteToolTips first.
    if (m_toolTipCount >= kMaxToolTips) {
        ::MessageBox(nullptr, "Error. (CreateToolTip)", "", MB_ICONINFORMATION);
        return;
    }
    auto tip = std::make_unique<CToolTipCtrl>();
    tip->Create(this);
    tip->AddTool(control, text.c_str());
    tip->Activate(TRUE);
    // Text and control share one index, so the count is raised only with the second store.
    m_toolTexts[std::size_t(m_toolTipCount)] = text;
    m_toolTips[std::size_t(m_toolTipCount++)] = std::move(tip);
}

void CScanPanel::DeleteToolTips() {
    for (auto& t : m_toolTips) {
        t.reset();
    }
    for (auto& t : m_toolTexts) {
        t.clear();
    }
    m_toolTipCount = 0;
}

// Builds all tips anew from the host's current summaries. A destination with an empty summary gets
// none, so tip numbers need not match button numbers: without a summary for button 0, tip 0
// belongs to button 1.
void CScanPanel::RefreshToolTips() {
    DeleteToolTips();
    for (std::size_t i = 0; i < kPanelDestinations.size(); ++i) {
        std::string text = m_host.SummaryText(kPanelDestinations[i].destination);
        if (!text.empty() && m_buttons[i].m_hWnd) {
            CreateToolTip(&m_buttons[i], text);
        }
    }
    if (m_deviceButton.m_hWnd && m_host.DeviceCount() > 1) {
        CreateToolTip(&m_deviceButton, static_cast<const char*>(m_host.Text(1010)));
    }
}

void CScanPanel::SetDeviceName(const std::string& text) {
    // The label exists only if a device name was known at creation; otherwise the new name is
    // dropped here.
    if (m_deviceLabel.m_hWnd) {
        m_deviceLabel.ShowWindow(SW_HIDE);
        m_deviceLabel.SetWindowText(text.c_str());
        m_deviceLabel.ShowWindow(SW_SHOW);
    }
}

std::string CScanPanel::GetDeviceName() const {
    if (!m_deviceLabel.m_hWnd) {
        return {};
    }
    CString text;
    m_deviceLabel.GetWindowText(text);
    return static_cast<const char*>(text);
}

void CScanPanel::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    GetClientRect(&client);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    // The dividing line, 20 pixels below the text height and 16 above the buttons.
    MoveToEx(dc, 0, m_textHeight + 2 * m_margin, nullptr);
    LineTo(dc, m_width, m_textHeight + 2 * m_margin);
    ::EndPaint(m_hWnd, &ps);
    // The panel is created without WS_CLIPCHILDREN, so the fill above may have covered the
    // controls, and each one is made to paint again.
    for (auto& b : m_buttons) {
        if (b.m_hWnd) {
            b.Invalidate();
        }
    }
    for (auto& l : m_labels) {
        if (l.m_hWnd) {
            l.Invalidate();
        }
    }
    if (m_deviceLabel.m_hWnd) {
        m_deviceLabel.Invalidate();
    }
    if (m_deviceButton.m_hWnd) {
        m_deviceButton.Invalidate();
    }
}

// Does nothing for ids other than the buttons'. The command is sent, so the frame has finished
// with it when this returns.
void CScanPanel::SendCommandOf(int controlId) {
    CWnd* frame = GetParent();
    if (frame == nullptr) {
        return;
    }
    if (controlId >= 10000 && controlId <= 10004) {
        // Button 10000 becomes command 20000, which is kScanToFirstCommand, and 10004 becomes
        // 20004.
        frame->SendMessage(WM_COMMAND, WPARAM(controlId + 10000), 0);
    } else if (controlId == kDeviceButtonId) {
        frame->SendMessage(WM_COMMAND, kSelectDeviceCommand, 0);
    }
}

// Moves the focus by Tab itself and makes Enter press the focused button. TRUE means the message
// is used up.
BOOL CScanPanel::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        HWND focus = ::GetFocus();
        if (focus == nullptr) {
            return TRUE;
        }
        std::vector<HWND> stops;
        if (m_deviceButton.m_hWnd) {
            stops.push_back(m_deviceButton.m_hWnd);
        }
        for (auto& b : m_buttons) {
            stops.push_back(b.m_hWnd);
        }
        const bool back = GetKeyState(VK_SHIFT) < 0;
        auto at = std::find(stops.begin(), stops.end(), focus);
        // Stands when there is no neighbour to go to: Tab on the last stop, Shift+Tab on the
        // first, or a focus outside the list all lead to the first destination button.
        HWND next = m_buttons[0].m_hWnd;
        if (at != stops.end()) {
            std::size_t i = std::size_t(at - stops.begin());
            if (back && i > 0) {
                next = stops[i - 1];
            } else if (!back && i + 1 < stops.size()) {
                next = stops[i + 1];
            }
        }
        ::SetFocus(next);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        HWND focus = ::GetFocus();
        int id = focus ? ::GetDlgCtrlID(focus) : 0;
        if ((id >= 10000 && id <= 10004) || id == kDeviceButtonId) {
            SendCommandOf(id);
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CScanPanel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        LRESULT rc = CWnd::WindowProc(msg, wParam, lParam);
        // A result of -1 means the window will not exist, so no controls are made for it.
        if (rc != -1) {
            OnCreate();
        }
        return rc;
    }
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            int id = LOWORD(wParam);
            if ((id >= 10000 && id <= 10004) || id == kDeviceButtonId) {
                SendCommandOf(id);
                return 0;
            }
        }
        break;
    case WM_ACTIVATE: {
        LRESULT rc = CWnd::WindowProc(msg, wParam, lParam);
        ::ReleaseCapture();
        // A flag left at 1 after the capture is gone would keep its button from taking the capture
        // on the next move.
        for (auto& b : m_buttons) {
            b.ClearHover();
        }
        m_deviceButton.ClearHover();
        return rc;
    }
    case WM_SETFOCUS: {
        LRESULT rc = CWnd::WindowProc(msg, wParam, lParam);
        // The posted WM_SETFOCUS of a button moves no focus by itself, so it is set here. SetFocus
        // sends this message again, and the test then ends the recursion.
        if (::GetFocus() != m_hWnd) {
            ::SetFocus(m_hWnd);
        }
        return rc;
    }
    case WM_DESTROY: {
        // The child windows still exist during the parent's WM_DESTROY, so the label can be read.
        // Without a label the name is empty and the stored one stays.
        std::string name = GetDeviceName();
        if (!name.empty()) {
            m_host.StoreDeviceName(name);
        }
        DeleteToolTips();
        break;
    }
    default:
        break;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}
