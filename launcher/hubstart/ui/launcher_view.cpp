// The launcher view's build, layout, painting and keys. Its popup menus are in view_menus.cpp.
#include "launcher/hubstart/ui/launcher_view.h"

#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"
#include "launcher/hubstart/device_choice.h"
#include "launcher/hubstart/launcher_settings.h"
#include "launcher/hubstart/texts.h"
#include "launcher/hubstart/ui/skin_art.h"
#include "platform/mfc/window_dc.h"
#include "platform/mfc/window_region.h"
#include "platform/window/mouse.h"

#include <algorithm>

namespace orvia::launcher {
namespace {

// Backgrounds of skin mode. kItemColour goes behind the item labels and launch buttons; among the
// tab-stop system buttons, kTabColour serves rows up to 6 and kLowerColour the rows from 8 on.
constexpr COLORREF kItemColour = RGB(151, 192, 236);
constexpr COLORREF kTabColour = RGB(182, 211, 241);
constexpr COLORREF kLowerColour = RGB(151, 191, 236);
constexpr COLORREF kLabelText = RGB(1, 0, 0);
constexpr COLORREF kFocusedLabelText = RGB(255, 255, 128);

// Sections and keys of the INI, by item number 0-9.
constexpr const char* kButtonKeys[10] = {"IDC_BUTTON_SCANFROMPC",  "IDC_BUTTON_PCFAX",
                                         "IDC_BUTTON_REMOTE",      "IDC_BUTTON_UTILITIES",
                                         "IDC_BUTTON_SETUP",       "IDC_BUTTON_VIEWER",
                                         "IDC_BUTTON_STATWATCH",   "IDC_BUTTON_OCR",
                                         "IDC_BUTTON_EMBEDDEDWEB", "IDC_BUTTON_DIRECTPRNSYS"};
constexpr const char* kLabelKeys[10] = {"IDC_S_SCANFROMPC",  "IDC_S_PCFAX", "IDC_S_REMOTE",
                                        "IDC_S_UTILITIES",   "IDC_S_SETUP", "IDC_S_VIEWER",
                                        "IDC_S_STATWATCH",   "IDC_S_OCR",   "IDC_S_EMBEDDEDWEB",
                                        "IDC_S_DIRECTPRNSYS"};
// The sections that hold "ID_FONT" for each item. loadFonts() reads them in skin mode only, and
// only when the context has texts.
constexpr const char* kFontSections[10] = {
    "IDI_SCANFROMPC",     "IDI_PCFAXAPP",       "IDI_REMOTEAPP",    "IDI_UTILITIES",
    "IDI_SETUPAPP",       "IDI_VIEWERAPP",      "IDI_STATWATCHAPP", "IDI_OCRAPP",
    "IDI_EMBEDDEDWEBAPP", "IDI_DIRECTPRNSYSAPP"};

// Measures in the given font, or in the font already selected in the DC when it is null. The old
// font is put back before returning, so the caller may delete its own font later. An empty text
// still passes the loop once.
SIZE measure(HDC dc, HFONT font, const std::string& text) {
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{0, 0};
    // A text with a line break takes two lines: the longer line's width, twice the height.
    std::size_t start = 0;
    int lines = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The split is at '\n', so the '\r' of a CR LF pair would otherwise be measured as a
        // character of the line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        SIZE s{0, 0};
        GetTextExtentPoint32(dc, line.c_str(), int(line.size()), &s);
        size.cx = std::max(size.cx, s.cx);
        size.cy = std::max(size.cy, s.cy);
        ++lines;
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    // The height is that of the tallest line times the line count, capped at two: two lines of 16
    // give 32. The width above takes every line into account.
    size.cy *= std::min(lines, 2);
    if (old) {
        SelectObject(dc, old);
    }
    return size;
}

} // namespace

// The empty default makes a missing key look like an empty value, and both give (0, 0). Callers
// add the result to a computed position, so a layout without an entry keeps the built-in place.
POINT CLauncherIni::offset(const char* section, const char* key) {
    char value[600] = "";
    IniReadString(section, key, "", value, sizeof value);
    _wnd_info info{};
    if (value[0] == 0 || !GetWndInfo(value, &info)) {
        return {0, 0};
    }
    return {info.x, info.y};
}

// Settles tray state, device and mode but creates no window; that waits for CreateView(), so the
// page can still be set in between.
CLauncherView::CLauncherView(LauncherContext& context, CWnd* frame)
    : m_context(context), m_frame(frame), m_items(context.installFolder, context.texts) {
    m_trayState = context.helpAtStart ? 0 : GetLaunchType();
    // Besides the device, this fills installedCount in the shared context. IsSysButtonShown()
    // reads it later to decide on row 5, so the choice has to come before build().
    m_device = ChooseLauncherDevice({"", context.commandLineDevice}, &context.installedCount);
    ReadUIMode();
    m_menuImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 8, 0);
    // Menu entries refer to images by index, so the list is filled in index order, not in table
    // order. The break adds one bitmap per index even when several buttons share it. Each index
    // from 0 to 7 needs a button in the table, or the later images would move down by one.
    for (int image = 0; image < 8; ++image) {
        for (const SystemButton& b : kSystemButtons) {
            if (b.menuImage == image) {
                HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(WORD(b.menuBitmap)));
                ImageList_AddMasked(m_menuImages, bitmap, kMenuMask);
                // The image list keeps its own copy of the picture, so the loaded bitmap is
                // released at once.
                DeleteObject(bitmap);
                break;
            }
        }
    }
}

CLauncherView::~CLauncherView() {
    destroyMenus();
}

// Mode 1 is classic; every other stored value counts as 0, skin. Only the field changes here:
// strips, fonts and controls keep the old mode until the view is built again.
void CLauncherView::ReadUIMode() {
    COrvCfgInfo cfg;
    m_uiMode = cfg.GetLauncherUIMode() == 1 ? 1 : 0;
}

std::string CLauncherView::text(UINT id) const {
    return launcherText(m_context.texts, id);
}

// Windows disables the owner of a modal dialog, so the launcher does not count as active while the
// frame has one open.
bool CLauncherView::launcherActive() const {
    return m_frame && m_frame->IsWindowVisible() && m_frame->IsWindowEnabled();
}

// The label is touched on the main page only, since on the utilities page it shows the page's name
// instead. The item rows do not follow the new device here; build() does that through
// BuildItemTables().
void CLauncherView::SetDeviceName(const std::string& name) {
    m_device = name;
    if (m_deviceLabel && m_deviceLabel->m_hWnd && m_page == 0) {
        m_deviceLabel->ShowWindow(SW_HIDE);
        m_deviceLabel->SetWindowText(name.c_str());
        m_deviceLabel->ShowWindow(SW_SHOW);
    }
}

// Create() sends WM_CREATE, which runs build() before this returns, so page, mode and device must
// be set first. The rectangle is empty because placeFrame() gives the view its size.
BOOL CLauncherView::CreateView() {
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, "LAUNCHERVIEW", &wc)) {
        if (!GetClassInfo(nullptr, "AfxFrameOrView", &wc)) {
            return FALSE;
        }
        // The new class is a copy of the framework's view class under another name, window
        // procedure included. It is registered once; later views find it with the first
        // GetClassInfo().
        wc.lpszClassName = "LAUNCHERVIEW";
        RegisterClass(&wc);
    }
    RECT empty{0, 0, 0, 0};
    return Create("LAUNCHERVIEW", "", WS_CHILD | WS_VISIBLE | WS_BORDER, empty, m_frame, kViewId);
}

// Gives null for an item number outside 0-9, which measure() takes as the DC's current font.
HFONT CLauncherView::itemFont(int item) const {
    return (item >= 0 && item < 10) ? m_itemFonts[item].GetSafeHandle() : nullptr;
}

// Each font is tried in the INI first, in skin mode with texts, and then built in. A read that
// reports success but leaves no handle counts as a failure. The negative heights ask for character
// height in pixels, without the internal leading.
void CLauncherView::loadFonts() {
    for (int i = 0; i < 10; ++i) {
        m_itemFonts[i].DeleteObject();
        bool fromIni = false;
        if (m_uiMode == 0 && m_context.texts) {
            _res_def def{0, kFontSections[i], "ID_FONT"};
            fromIni =
                m_context.texts->GetDlgFont(def, &m_itemFonts[i]) && m_itemFonts[i].GetSafeHandle();
        }
        if (!fromIni && m_uiMode == 1) {
            // The caption font of the desktop.
            m_itemFonts[i].CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        } else if (!fromIni) {
            m_itemFonts[i].CreateFont(-16, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        }
    }
    m_deviceFont.DeleteObject();
    bool fromIni = false;
    if (m_uiMode == 0 && m_context.texts) {
        _res_def def{0, "IDW_MAINDEVNAME", "ID_FONT"};
        fromIni = m_context.texts->GetDlgFont(def, &m_deviceFont) && m_deviceFont.GetSafeHandle();
    }
    if (!fromIni && m_uiMode == 1) {
        m_deviceFont.CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    } else if (!fromIni) {
        m_deviceFont.CreateFont(-14, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    }
}

// Fills m_strips from top to bottom: title (skin only), header, rows, bottom. paintStrips() stacks
// them in this order, and the focus handling replaces front() as the title. The heights set here
// are the starting values that CreateLaunchControls() may raise in classic mode.
void CLauncherView::loadStrips() {
    COrvInfo info;
    TitleStrips titles = titleStrips(info.GetAppLanguage());
    m_titleActive = titles.active;
    m_titleInactive = titles.inactive;
    // The utilities page takes the larger row count, so its background does not get shorter than
    // the main page's. With 6 main and 4 utility items it has 6 row strips, two of them without
    // controls.
    int rows =
        m_page == 0 ? m_items.mainCount() : std::max(m_items.mainCount(), m_items.utilityCount());
    m_strips.clear();
    if (m_uiMode == 0) {
        m_strips.push_back(lockDib(m_activeTitle ? m_titleActive : m_titleInactive));
    }
    m_strips.push_back(lockDib(IDB_STRIP_HEADER));
    for (int i = 0; i < rows; ++i) {
        m_strips.push_back(lockDib(IDB_STRIP_ROW));
    }
    m_strips.push_back(lockDib(IDB_STRIP_BOTTOM));
    m_width = 0;
    m_totalHeight = 0;
    for (const BITMAPINFOHEADER* s : m_strips) {
        SIZE size = dibSize(s);
        m_width = std::max<int>(m_width, size.cx);
        m_totalHeight += size.cy;
    }
    // Zero in classic mode, where the frame has a real caption. rowsTop() can therefore add title
    // and header in both modes.
    m_titleHeight = m_uiMode == 0 ? dibSize(m_strips.front()).cy : 0;
    m_headerHeight = dibSize(lockDib(IDB_STRIP_HEADER)).cy;
    m_rowHeight = dibSize(lockDib(IDB_STRIP_ROW)).cy;
    m_bottomHeight = dibSize(lockDib(IDB_STRIP_BOTTOM)).cy;
    m_rowsBottom = rowsTop();
}

// Runs inside WM_CREATE, and the order matters. The item tables give the row count for the strips,
// the fonts are needed to measure the labels, and the controls settle the final heights. The frame
// is placed last, from those heights. Returning 0 lets the creation go on.
int CLauncherView::build() {
    m_items.BuildItemTables(m_device);
    m_accelerators = LoadAccelerators(nullptr, MAKEINTRESOURCE(m_page == 1 ? 285 : 121));
    loadFonts();
    loadStrips();
    {
        CClientDC dc(this);
        CreateLaunchControls(dc.GetSafeHdc());
    }
    if (m_uiMode == 0) {
        SetSkinRegion();
    } else {
        // The frame outlives the view, so the cut corners of an earlier skin view would stay
        // without this.
        SetWindowRgn(m_frame->m_hWnd, nullptr, TRUE);
    }
    // Has to precede placeFrame(), which reads the frame's style to work out the size of its
    // borders and caption.
    UpdateFrameStyle();
    placeFrame();
    return 0;
}

// Positions for kind 0 header, 1 launch button, 2 label, 3 child button and 4 device name. Kinds 1
// to 3 answer for the first row, and the caller adds the row's offset. Skin example: title 20,
// header 30, row 40 and a button 31 high give y = 50 + 20 - 1 - 15 = 54, and 94 for the second
// row.
POINT CLauncherView::GetItemPosition(int kind, int cx, int cy) {
    const bool utilities = m_page == 1;
    const int skinLift = m_uiMode == 0 ? 1 : 0;
    switch (kind) {
    case 0:
        if (m_uiMode == 1) {
            // In classic mode the header grows with the name, leaving 10 pixels around it: a text
            // 24 high needs at least 34. This moves rowsTop(), so kind 0 must be asked before any
            // row is placed.
            m_headerHeight = std::max(m_headerHeight, cy + 10);
        }
        m_rowsBottom = rowsTop();
        return {0, 0};
    case 1:
        return {utilities ? 25 : 10, rowsTop() + m_rowHeight / 2 - skinLift - cy / 2};
    case 2: {
        POINT at{utilities ? 68 : 76, rowsTop() + m_rowHeight / 2 - cy / 2};
        // Asking for a label also moves the end of the rows down by one row. Kind 2 must therefore
        // be called exactly once per item, after the row height is final.
        m_rowsBottom += m_rowHeight;
        return at;
    }
    case 3:
        return {m_width - (utilities ? 45 : 42), rowsTop() + m_rowHeight / 2 - skinLift - cy / 2};
    case 4:
        return {utilities ? 38 : 10, m_titleHeight + m_headerHeight / 2 - cy / 2};
    default:
        return {0, 0};
    }
}

// Rows index kSystemButtons. Row 2 appears on neither page, row 5 only on the main page with more
// than one installed printer, rows 6 and 7 only on the utilities page. Classic mode also drops 0,
// 1, 3 and 4. In skin mode with one printer, the main page shows 0, 1, 3, 4 and the rows from 8
// on.
bool CLauncherView::IsSysButtonShown(int row) const {
    if (m_uiMode == 1 && (row == 0 || row == 1 || row == 3 || row == 4)) {
        return false;
    }
    if (row == 5 && m_context.installedCount <= 1) {
        return false;
    }
    if (m_page == 1) {
        return row != 2 && row != 5;
    }
    return row != 2 && row != 6 && row != 7;
}

POINT CLauncherView::GetSysButtonPosition(int row, int cx, int cy) const {
    const SystemButton& b = kSystemButtons[row];
    // A negative x counts from the right edge: -20 in a view 300 wide gives 280.
    POINT at{b.x < 0 ? b.x + m_width : b.x, b.y};
    if (row >= 5 && row <= 7) {
        // For rows 5 to 7 the table's y is a shift from the header's middle, and for rows from 8
        // on a shift from the middle of the bottom strip. The latter rest on m_rowsBottom, so they
        // are right only once all item rows are laid out.
        at.y += (m_uiMode == 0 ? m_titleHeight : 0) + m_headerHeight / 2 - cy / 2;
    } else if (row >= 8) {
        at.y += m_rowsBottom + m_bottomHeight / 2 - cy / 2;
    }
    if (m_context.texts) {
        POINT off = m_context.texts->offset("SYS_BUTTON", b.iniKey);
        at.x += off.x;
        at.y += off.y;
    }
    return at;
}

void CLauncherView::AddButtonToolTip(CWnd* control, UINT stringId) {
    AddButtonToolTip(control, text(stringId));
}

// Each control gets a tooltip window of its own. The view owns them until onDestroy() clears the
// list.
void CLauncherView::AddButtonToolTip(CWnd* control, const std::string& tip) {
    auto tooltip = std::make_unique<CToolTipCtrl>();
    tooltip->Create(this);
    tooltip->SetDelayTime(20);
    tooltip->Activate(TRUE);
    tooltip->AddTool(control, tip.c_str());
    m_tooltips.push_back(std::move(tooltip));
}

// Creates all controls from the top down, because each step uses sizes fixed by the one before.
// The system buttons come last, since the lower ones hang from the end of the rows.
void CLauncherView::CreateLaunchControls(HDC dc) {
    const bool utilities = m_page == 1;
    const bool skin = m_uiMode == 0;
    // 1. The device name (or the page's name) sets the header's height in classic mode.
    std::string deviceText = utilities ? text(2106) : m_device;
    // A space stands in for an empty device name, so that the header is still measured with the
    // height of a line.
    SIZE deviceSize = measure(dc, m_deviceFont, deviceText.empty() ? " " : deviceText);
    GetItemPosition(0, deviceSize.cx, deviceSize.cy);

    // 2-3. Sizes of the page's buttons; classic rows follow the texts.
    const std::vector<LAUNCH_ITEM>& list = utilities ? m_items.utilityItems() : m_items.mainItems();
    SIZE button = utilities ? SIZE{33, 33} : SIZE{63, 31};
    SIZE child = utilities ? SIZE{33, 33} : SIZE{26, 26};
    if (!skin) {
        for (const LAUNCH_ITEM& item : list) {
            SIZE s = measure(dc, nullptr, text(UINT(item.textId)));
            // Settled for all items before any is placed, as rows share one height and the child
            // buttons are set from the right edge. A text 200 wide and 36 high asks for a width of
            // 360 and a row of 46.
            m_rowHeight = std::max<int>(m_rowHeight, s.cy + 10);
            m_width = std::max<int>(m_width, s.cx + 160);
        }
        m_rowsBottom = rowsTop();
    }

    // 4. One row per item.
    for (std::size_t k = 0; k < list.size(); ++k) {
        // item.item picks the INI keys and the font from tables of ten without a check, so the
        // item tables must keep it in 0-9.
        const LAUNCH_ITEM& item = list[k];
        const int rowOffset = int(k) * m_rowHeight;
        std::string itemText = text(UINT(item.textId));
        SIZE ts = measure(dc, itemFont(item.item), itemText);
        POINT at = GetItemPosition(2, ts.cx, ts.cy);
        POINT off = m_context.texts
                        ? m_context.texts->offset("LAUNCH_ITEM_TXT", kLabelKeys[item.item])
                        : POINT{0, 0};
        RECT labelRect{at.x + 7 + off.x, at.y + rowOffset + off.y, 0, 0};
        labelRect.right = labelRect.left + ts.cx;
        labelRect.bottom = labelRect.top + ts.cy;
        auto label = std::make_unique<CColorLabel>();
        if (skin) {
            label->SetOpaque(1, 1);
            label->SetBkColor(kItemColour);
            label->SetTextColor(kLabelText);
        } else {
            label->SetOpaque(0, 1);
            label->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        }
        // SS_OWNERDRAW sends the painting to drawLabel() through WM_DRAWITEM. The control id is
        // what links a label to its item there, in the click handling and in the focus redraw.
        label->Create(itemText.c_str(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, labelRect,
                      this, UINT(item.labelId));
        label->SetFont(&m_itemFonts[item.item]);

        at = GetItemPosition(1, button.cx, button.cy);
        off = m_context.texts ? m_context.texts->offset("LAUNCH_ITEM_BTN", kButtonKeys[item.item])
                              : POINT{0, 0};
        RECT buttonRect{at.x + off.x, at.y + rowOffset + off.y, 0, 0};
        // The button keeps to its picture: a control here is an opaque window and would hide
        // the label; a click on the label starts the item instead (SS_NOTIFY).
        buttonRect.right = buttonRect.left + button.cx;
        buttonRect.bottom = buttonRect.top + button.cy;
        auto itemButton = std::make_unique<CSkinButton>(this);
        if (skin) {
            itemButton->SetFilledBackground(1);
            itemButton->SetBackgroundColor(kItemColour);
        } else {
            itemButton->SetClassicBitmap(UINT(item.classicBitmap));
        }
        itemButton->Create(itemText.c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, buttonRect, this,
                           UINT(item.commandId));
        m_buttons.push_back(std::move(itemButton));
        m_labels.push_back(std::move(label));

        if (item.child) {
            std::string childText = text(UINT(item.child->textId));
            at = GetItemPosition(3, child.cx, child.cy);
            off = m_context.texts
                      ? m_context.texts->offset("LAUNCH_SUBITEM_BTN", kButtonKeys[item.item])
                      : POINT{0, 0};
            RECT childRect{at.x + off.x, at.y + rowOffset + off.y, at.x + off.x + child.cx,
                           at.y + rowOffset + off.y + child.cy};
            auto childButton = std::make_unique<CSkinButton>(this);
            if (!skin) {
                childButton->SetClassicBitmap(UINT(item.child->classicBitmap));
            }
            childButton->Create(childText.c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, childRect,
                                this, UINT(item.child->commandId));
            // The child button's text is also its tooltip.
            AddButtonToolTip(childButton.get(), childText);
            m_buttons.push_back(std::move(childButton));
        }
    }

    // 5. Both pages have the same height.
    if (utilities) {
        // Adds the rows that the main page has and this one lacks: 6 main and 4 utility items add
        // two row heights. With as many or more utility items it adds nothing. The bottom buttons
        // and the frame's height both follow from m_rowsBottom.
        m_rowsBottom +=
            (std::max(m_items.mainCount(), m_items.utilityCount()) - m_items.utilityCount()) *
            m_rowHeight;
    }

    // 6. The device name.
    POINT at = GetItemPosition(4, m_width - 70, deviceSize.cy);
    POINT off = m_context.texts ? m_context.texts->offset("LAUNCH_DEVNAME_TXT", "IDC_S_DEVICENAME")
                                : POINT{0, 0};
    RECT deviceRect{at.x + off.x, at.y + off.y, at.x + off.x + m_width - 70,
                    at.y + off.y + deviceSize.cy};
    m_deviceLabel = std::make_unique<CColorLabel>();
    m_deviceLabel->AddTextFormat(DT_END_ELLIPSIS);
    m_deviceLabel->SetOpaque(0, 1);
    m_deviceLabel->SetTextColor(skin ? kLabelText : GetSysColor(COLOR_WINDOWTEXT));
    m_deviceLabel->Create(deviceText.c_str(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, deviceRect,
                          this, kDeviceLabelId);
    m_deviceLabel->SetFont(&m_deviceFont);

    // 7. System buttons.
    createSystemButtons();
}

// Needs the final m_width and m_rowsBottom, so it runs after the rows are placed and the utilities
// page is filled up.
void CLauncherView::createSystemButtons() {
    const bool skin = m_uiMode == 0;
    for (int row = 0; row < kSystemButtonCount; ++row) {
        if (!IsSysButtonShown(row)) {
            continue;
        }
        const SystemButton& b = kSystemButtons[row];
        POINT at = GetSysButtonPosition(row, b.cx, b.cy);
        RECT r{at.x, at.y, at.x + b.cx, at.y + b.cy};
        // Row 7 is a picture, not a button: it gets no command, tooltip or tab stop, and it is
        // held outside m_buttons.
        if (row == 7) {
            m_utilitiesPicture =
                std::make_unique<CPictureStatic>(skin ? b.skinBitmap : b.classicBitmap, !skin);
            m_utilitiesPicture->Create("", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, r, this,
                                       kUtilitiesPictureId);
            continue;
        }
        auto button = std::make_unique<CSkinButton>(this);
        if (skin && b.tabStop) {
            button->SetBackgroundColor(row <= 6 ? kTabColour : kLowerColour);
            if (row >= 8) {
                button->SetFilledBackground(1);
            }
        }
        if (!skin) {
            button->SetClassicBitmap(b.classicBitmap);
        }
        DWORD style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | (b.tabStop ? WS_TABSTOP : 0);
        button->Create(b.name, style, r, this, b.command);
        if (row == 5) {
            // A null window to insert after means HWND_TOP, and SWP_NOZORDER is not given, so this
            // raises the button above its siblings without moving it. The Tab key walks the
            // children in that order and so meets it before them.
            button->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        if (b.tooltip) {
            AddButtonToolTip(button.get(), b.tooltip);
        }
        m_buttons.push_back(std::move(button));
    }
}

// The polygon steps in at each corner: the top row of pixels starts at x = 3, the next two at x =
// 1, and from y = 3 on the full width shows. W and H are used undiminished because a region leaves
// out its right and bottom edges. Windows owns the region after SetWindowRgn(), so it must not be
// deleted here.
void CLauncherView::SetSkinRegion() {
    const int W = m_width, H = m_totalHeight;
    const POINT points[20] = {{0, 3},         {1, 3},         {1, 1},     {3, 1},
                              {3, 0},         {W - 3, 0},     {W - 3, 1}, {W - 1, 1},
                              {W - 1, 3},     {W, 3},         {W, H - 3}, {W - 1, H - 3},
                              {W - 1, H - 1}, {W - 3, H - 1}, {W - 3, H}, {3, H},
                              {3, H - 1},     {1, H - 1},     {1, H - 3}, {0, H - 3}};
    SetWindowRgn(m_frame->m_hWnd, CreatePolygonRgn(points, 20, WINDING), TRUE);
}

// ModifyStyle() takes the styles to remove first, then those to add. Classic mode gets the
// system's caption; skin mode loses it, as the title strip takes its place.
void CLauncherView::UpdateFrameStyle() {
    if (m_uiMode == 1) {
        m_frame->ModifyStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX, WS_CAPTION);
    } else {
        m_frame->ModifyStyle(WS_CAPTION, WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    }
}

void CLauncherView::placeFrame() {
    int client = m_rowsBottom + m_bottomHeight - (m_uiMode == 0 ? 1 : 2);
    // Each second build is one pixel shorter, for instance 400, 399, 400, so a rebuild with the
    // same layout still changes the frame's size.
    client += (m_context.builds % 2 == 1) ? -1 : 0;
    ++m_context.builds;
    RECT window{0, 0, m_width, client};
    AdjustWindowRectEx(&window, m_frame->GetStyle(), FALSE, m_frame->GetExStyle());
    // The adjusted rectangle supplies only the height. m_width is used as the frame's outer width,
    // the same width the skin region is cut to.
    const int width = m_width;
    const int height = window.bottom - window.top;
    ScreenRect work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ScreenRect frame{0, 0, width, height};
    int x = 0, y = 0;
    // A start with help ignores the saved position and centres the frame: on a screen 1920 wide, a
    // frame of 400 goes to x = 960 - 200 = 760.
    if (m_context.helpAtStart) {
        x = (work.right - work.left) / 2 - width / 2;
        y = (work.bottom - work.top) / 2 - height / 2;
    } else {
        x = LoadWindowPos(1, frame, work);
        y = LoadWindowPos(2, frame, work);
    }
    m_frame->SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER);
    RECT inside{};
    // Read after the frame has its new size, so the view fills exactly the client area that
    // resulted.
    m_frame->GetClientRect(&inside);
    MoveWindow(0, 0, inside.right, inside.bottom);
}

void CLauncherView::paint() {
    CPaintDC dc(this);
    paintStrips(dc.GetSafeHdc(), 0, 0);
}

// Draws the whole background with its top left corner at (dx, dy). paint() uses (0, 0);
// drawLabel() passes negative values to bring the part beneath a label to that label's own origin.
void CLauncherView::paintStrips(HDC hdc, int dx, int dy) {
    int y = dy;
    for (std::size_t i = 0; i < m_strips.size(); ++i) {
        if (m_uiMode == 0) {
            drawDib(hdc, dx, y, m_strips[i]);
            y += dibSize(m_strips[i]).cy;
            continue;
        }
        // In classic mode the bitmaps only supply the number of bands. Index 0 is the header,
        // because loadStrips() adds no title there, and every band after it, the bottom one
        // included, has the row height.
        int h = i == 0 ? m_headerHeight : m_rowHeight;
        int w = std::max<int>(m_width, dibSize(m_strips[i]).cx);
        RECT r{dx, y, dx + w, y + h};
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        if (i > 0) {
            COLORREF face = GetSysColor(COLOR_BTNFACE);
            // The dividing line is the inverse of the button face, so it follows the desktop's
            // colours: a face of 240, 240, 240 gives 15, 15, 15.
            HBRUSH line = CreateSolidBrush(
                RGB(255 - GetRValue(face), 255 - GetGValue(face), 255 - GetBValue(face)));
            RECT top{dx, y, dx + w, y + 1};
            FillRect(hdc, &top, line);
            DeleteObject(line);
        }
        y += h;
    }
}

void CLauncherView::drawLabel(DRAWITEMSTRUCT* draw) {
    CWnd* control = CWnd::FromHandlePermanent(draw->hwndItem);
    auto* label = dynamic_cast<CColorLabel*>(control);
    if (label == nullptr) {
        if (auto* picture = dynamic_cast<CPictureStatic*>(control)) {
            picture->DrawItem(draw);
        }
        return;
    }
    if (m_uiMode == 0 && draw->CtlID != UINT(kDeviceLabelId)) {
        // The label of the focused item's button is drawn in the highlight colour.
        HWND focus = ::GetFocus();
        bool focused = false;
        for (const LAUNCH_ITEM& item : m_page == 1 ? m_items.utilityItems() : m_items.mainItems()) {
            // The focus is compared by command id, and its parent must be this view, because a
            // control in another window could carry the same id.
            if (UINT(item.labelId) == draw->CtlID && focus &&
                ::GetDlgCtrlID(focus) == item.commandId && ::GetParent(focus) == m_hWnd) {
                focused = true;
            }
        }
        label->SetTextColor(focused ? kFocusedLabelText : kLabelText);
    } else if (m_uiMode == 0) {
        label->SetTextColor(kLabelText);
    }
    if (label->isTransparent()) {
        // What lies under the label: the strips.
        RECT r{};
        ::GetWindowRect(draw->hwndItem, &r);
        POINT at{r.left, r.top};
        ScreenToClient(&at);
        // A label at (83, 54) in the view draws the strips from (-83, -54), so its own DC receives
        // just what lies behind it. The text has to be drawn afterwards.
        paintStrips(draw->hDC, -at.x, -at.y);
    }
    label->DrawItem(draw);
}

void CLauncherView::onDestroy() {
    m_tooltips.clear();
    RECT r{};
    m_frame->GetWindowRect(&r);
    // The position is kept unless the frame is minimized or wholly off to the top-left.
    if (r.left > 0 || r.top > 0 || r.right > 0 || r.bottom > 0) {
        SaveWindowPos(r.left, r.top);
    }
    if (m_accelerators) {
        DestroyAcceleratorTable(m_accelerators);
        m_accelerators = nullptr;
    }
}

BOOL CLauncherView::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        // Tab and Shift+Tab walk the tab-stop controls.
        std::vector<HWND> stops;
        for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            if ((GetWindowLongPtr(c, GWL_STYLE) & WS_TABSTOP) && ::IsWindowVisible(c)) {
                stops.push_back(c);
            }
        }
        if (!stops.empty()) {
            auto it = std::find(stops.begin(), stops.end(), ::GetFocus());
            bool back = GetKeyState(VK_SHIFT) < 0;
            // Adding the size before subtracting one keeps the unsigned index from going below
            // zero. With four stops, Shift+Tab at 0 gives (0 + 3) % 4 = 3, and Tab at 3 gives 0.
            // If the focus is on none of them, Tab starts at the first and Shift+Tab at the last.
            std::size_t at = it == stops.end() ? (back ? stops.size() - 1 : 0)
                             : back ? (it - stops.begin() + stops.size() - 1) % stops.size()
                                    : (it - stops.begin() + 1) % stops.size();
            ::SetFocus(stops[at]);
        }
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        HWND focus = ::GetFocus();
        int id = focus ? ::GetDlgCtrlID(focus) : 0;
        // Return acts as a click on the focused button. The command is posted, so it runs after
        // this key message is done; its lParam of 0 keeps it from being taken for a label click.
        if (focus && ::GetParent(focus) == m_hWnd && id >= 501 && id <= 535) {
            PostMessage(WM_COMMAND, WPARAM(id), 0);
            return TRUE;
        }
    }
    if (m_accelerators && TranslateAccelerator(m_hWnd, m_accelerators, msg)) {
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CLauncherView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        // The base class handles WM_CREATE first, and a -1 from it ends the creation before
        // build() makes any controls.
        if (CWnd::WindowProc(msg, wParam, lParam) == -1) {
            return -1;
        }
        return build();
    case WM_DESTROY:
        onDestroy();
        break;
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        // Claims the erasing as done, since paint() covers the background itself; erasing first
        // would flicker.
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        if (m_uiMode != 0 || m_strips.empty()) {
            break;
        }
        HWND other = reinterpret_cast<HWND>(wParam);
        // On WM_KILLFOCUS wParam is the window that gets the focus. When that is the view or one
        // of its children, the title stays active.
        bool inside =
            msg == WM_SETFOCUS || (other && (other == m_hWnd || ::IsChild(m_hWnd, other)));
        if (inside != m_activeTitle) {
            m_activeTitle = inside;
            // Only the picture is exchanged. m_titleHeight and everything below it stay as laid
            // out, so the active and inactive titles must have the same height.
            m_strips.front() = lockDib(inside ? m_titleActive : m_titleInactive);
            Invalidate(FALSE);
            UpdateWindow();
        }
        break;
    }
    case WM_ACTIVATE:
        ::ReleaseCapture();
        // Mouse capture and hover state are dropped together, so no button keeps its hovered look
        // across a change of activation.
        for (auto& b : m_buttons) {
            b->ClearHovering();
        }
        return 0;
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (draw->CtlType == ODT_MENU) {
            drawMenuEntry(draw);
            return TRUE;
        }
        if (draw->CtlType == ODT_STATIC) {
            drawLabel(draw);
            return TRUE;
        }
        break;
    }
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlType == ODT_MENU) {
            measureMenuEntry(measure);
            return TRUE;
        }
        break;
    }
    case WM_USER: {
        HWND focus = ::GetFocus();
        if (focus != m_lastFocus) {
            // drawLabel() colours a label by the current focus, so both the item that lost it and
            // the one that gained it are redrawn. Remembering the last focus makes repeated
            // messages without a change cost nothing.
            for (HWND h : {m_lastFocus, focus}) {
                if (h && ::GetParent(h) == m_hWnd) {
                    for (const LAUNCH_ITEM& item :
                         m_page == 1 ? m_items.utilityItems() : m_items.mainItems()) {
                        if (item.commandId == ::GetDlgCtrlID(h)) {
                            if (HWND label = ::GetDlgItem(m_hWnd, item.labelId)) {
                                ::InvalidateRect(label, nullptr, FALSE);
                            }
                        }
                    }
                }
            }
            m_lastFocus = focus;
        }
        return 0;
    }
    case WM_COMMAND: {
        UINT id = LOWORD(wParam);
        // STN_CLICKED is 0, the same high word that menu and posted commands carry. The lParam, a
        // control's handle, tells them apart; clicks on real buttons pass this test too but match
        // no label id and go on below.
        if (HIWORD(wParam) == STN_CLICKED && lParam != 0) {
            // A click on an item's label starts the item.
            for (const LAUNCH_ITEM& item :
                 m_page == 1 ? m_items.utilityItems() : m_items.mainItems()) {
                if (UINT(item.labelId) == id) {
                    PostMessage(WM_COMMAND, WPARAM(item.commandId), 0);
                    return 0;
                }
            }
        }
        // Every id from ID_OPERATING_DOCUMENT upwards is taken as a document, the offset being its
        // index: base + 2 opens index 2. Other commands handled further down must therefore have
        // smaller ids.
        if (id == ID_OPERATING_INSTRUCTION || id >= ID_OPERATING_DOCUMENT) {
            OpenOperatingInstruction(
                id == ID_OPERATING_INSTRUCTION ? 0 : int(id - ID_OPERATING_DOCUMENT));
            return 0;
        }
        // In skin mode the menu opens at the top left corner of its button. Classic mode has the
        // caption instead, so the menu opens at the corner of the client area.
        if (id == ID_SYSMENU) {
            POINT at{0, 0};
            if (m_uiMode == 0) {
                if (HWND b = ::GetDlgItem(m_hWnd, ID_SYSMENU)) {
                    RECT r{};
                    ::GetWindowRect(b, &r);
                    at = POINT{r.left, r.top};
                }
            } else {
                ClientToScreen(&at);
            }
            ShowPopupMenu(3, at);
            return 0;
        }
        if (id == ID_HELP_MENU) {
            POINT at{0, 0};
            if (HWND b = ::GetDlgItem(m_hWnd, ID_HELP_MENU)) {
                RECT r{};
                ::GetWindowRect(b, &r);
                at = POINT{r.left, r.bottom};
            }
            ShowPopupMenu(4, at);
            return 0;
        }
        if (id == ID_MOVE) {
            return 0; // the desktop moves the window; there is no keyboard move here
        }
        // The launch and system commands are carried out by the frame, whether they came from a
        // button, a label, Return or a menu. Ids handled above return earlier and do not reach it.
        if (id >= 500 && id <= 536) {
            m_frame->SendMessage(WM_COMMAND, wParam, lParam);
            ::ReleaseCapture();
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

} // namespace orvia::launcher
