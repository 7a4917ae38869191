// The preview panel: the picture description and the icon rules as plain functions, and the
// paint that draws them into a memory image and copies it to the screen in one go.
#include "driver/ui/panel/pages/preview_panel.h"

#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/pages/draw_helpers.h"
#include "driver/ui/panel/pages/layout_rules.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "driver/ui/panel/pages/ui_session.h"
#include "platform/mfc/icons.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace orvia::panel {

namespace {

// Bitmap ids of one picture in its four forms; 0 marks a form that does not exist, for which
// PreviewVariant falls back on another.
struct VariantRow {
    UINT base, mono, turned, turnedMono;
};

// The pictures with turned or grey forms; the first row of an id counts.
constexpr VariantRow kVariants[] = {
    {2541, 0, 2540, 0},       {2562, 2563, 2560, 2561}, {2566, 2567, 2564, 2565},
    {2570, 2571, 2568, 2569}, {2574, 2575, 2572, 2573}, {2578, 2579, 2576, 2577},
    {2582, 2583, 2580, 2581}, {2586, 2587, 2584, 2585}, {2600, 0, 2602, 0},
    {2601, 0, 2603, 0},       {2604, 0, 2608, 0},       {2605, 0, 2609, 0},
    {2606, 0, 2610, 0},       {2607, 0, 2611, 0},       {2604, 0, 2608, 0},
    {2605, 0, 2609, 0},       {2606, 0, 2610, 0},       {2607, 0, 2611, 0},
    {2551, 0, 2550, 0},       {2630, 2631, 2632, 2633}, {2636, 2637, 2634, 2635},
    {2640, 2641, 2638, 2639}, {2644, 2645, 2642, 2643}, {2858, 0, 2857, 0},
    {2852, 0, 2851, 0},       {2864, 0, 2863, 0},       {2860, 0, 2859, 0},
    {2854, 0, 2853, 0},       {2866, 0, 2865, 0},       {2862, 0, 2861, 0},
    {2856, 0, 2855, 0},       {2868, 0, 2867, 0},       {2801, 0, 2800, 0},
    {2805, 0, 2804, 0},       {2803, 0, 2802, 0},       {2807, 0, 2806, 0},
    {2809, 0, 2808, 0},       {2811, 0, 2810, 0},       {2653, 2654, 2651, 2652},
    {2657, 2658, 2655, 2656}, {2661, 2662, 2659, 2660}, {2665, 2666, 2663, 2664},
    {2669, 2670, 2667, 2668}, {2673, 2674, 2671, 2672},
};
// Catches a row lost or added by accident; the number has to change with the table.
static_assert(std::size(kVariants) == 44);

// The frame, the sheet image and the marks are all centred here, so they line up whatever their
// sizes: a picture 100 wide starts at x = 127 - 50 = 77.
constexpr POINT kCentre{127, 139};

bool bit(DWORD word, int n) {
    return (word >> n) & 1;
}

// A count without a picture of its own shows the single page, 2562.
UINT nupContent(int pages) {
    switch (pages) {
    case 2:
        return 2566;
    case 4:
        return 2570;
    case 6:
        return 2574;
    case 8:
        return 2578;
    case 9:
        return 2582;
    case 16:
        return 2586;
    default:
        return 2562;
    }
}

// The cases have to match what ZoomStep returns. Step 100 has no case and takes the plain page,
// 2562.
UINT zoomPicture(int step) {
    switch (step) {
    case 25:
        return 2653;
    case 50:
        return 2657;
    case 75:
        return 2661;
    case 150:
        return 2665;
    case 250:
        return 2669;
    case 350:
        return 2673;
    default:
        return 2562;
    }
}

// Picks the colour to treat as transparent in one bitmap. A corner equal to the current colour
// keeps it; otherwise the nearest corner replaces it, provided that it is close enough.
COLORREF cornerMatch(HDC dc, int w, int h, COLORREF current) {
    const COLORREF corners[4] = {GetPixel(dc, 0, 0), GetPixel(dc, w - 1, 0), GetPixel(dc, 0, h - 1),
                                 GetPixel(dc, w - 1, h - 1)};
    for (COLORREF c : corners) {
        if (c == current) {
            return current;
        }
    }
    int best = -1, bestSum = 0, bestMax = 0;
    for (int i = 0; i < 4; ++i) {
        const int d[3] = {int(GetRValue(corners[i])) - int(GetRValue(current)),
                          int(GetGValue(corners[i])) - int(GetGValue(current)),
                          int(GetBValue(corners[i])) - int(GetBValue(current))};
        // Differences that do not all go the same way suggest another hue rather than another
        // brightness, so each channel then counts one more: 8, 8, 8 sums to 24, while 8, -2, 0
        // sums to 9 + 3 + 1 = 13.
        const bool same =
            (d[0] >= 0 && d[1] >= 0 && d[2] >= 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0);
        int sum = 0, most = 0;
        for (int v : d) {
            const int counted = std::abs(v) + (same ? 0 : 1);
            sum += counted;
            most = std::max(most, counted);
        }
        // The strict comparison lets the first of equally near corners win.
        if (best < 0 || sum < bestSum) {
            best = i;
            bestSum = sum;
            bestMax = most;
        }
    }
    // The limit applies to the largest single channel of the chosen corner, not to the sum: 15
    // still switches to the corner, 16 keeps the current colour.
    return bestMax < 16 ? corners[best] : current;
}

// A missing bitmap has size 0 by 0, which callers use as the sign to skip resizing or drawing.
SIZE bitmapSize(HBITMAP b) {
    BITMAP info{};
    if (!b || !GetObject(b, sizeof info, &info)) {
        return {0, 0};
    }
    return {info.bmWidth, info.bmHeight};
}

} // namespace

UINT PreviewVariant(UINT base, bool turned, bool mono) {
    if (!turned && !mono) {
        return base;
    }
    for (const VariantRow& r : kVariants) {
        if (r.base != base) {
            continue;
        }
        // A missing turned grey form falls back on the turned one before the base, since a wrong
        // direction would mislead more than a wrong colour: 2541 becomes 2540, while 2562 has its
        // own 2561.
        if (turned && mono) {
            return r.turnedMono ? r.turnedMono : r.turned ? r.turned : base;
        }
        if (turned) {
            return r.turned ? r.turned : base;
        }
        return r.mono ? r.mono : base;
    }
    // An id without a row has a single form and is returned unchanged; this includes 0.
    return base;
}

bool IsPreviewTurned(const DRVDEVMODEW& dm) {
    const auto& p = dm.priv;
    // Each quarter turn flips the direction, so only an odd number shows: landscape with 2 pages
    // per sheet makes two turns and the preview stands upright again.
    int turns = dm.dm.dmOrientation == DMORIENT_LANDSCAPE;
    turns += p.wLayout == 1 && (p.wNupPages == 2 || p.wNupPages == 6 || p.wNupPages == 8);
    turns += p.wLayout == 2;
    return turns % 2 == 1;
}

// Chooses the nearest drawn zoom picture; DescribePreview scales the rest. The limits are
// exclusive, so 40 gives 25 and 41 gives 50. The result is never 0, so it can be divided by.
int ZoomStep(int percent) {
    if (percent < 41)
        return 25;
    if (percent < 61)
        return 50;
    if (percent < 86)
        return 75;
    if (percent < 125)
        return 100;
    if (percent < 191)
        return 150;
    if (percent < 301)
        return 250;
    return 350;
}

// Turns the settings into bitmap ids without touching a window or a DC; drawPicture loads and
// draws them. The hole count is passed in because it depends on the binding and the options, which
// the devmode does not hold.
PREVIEWPICTURE DescribePreview(const DRVDEVMODEW& dm, int punchHoles) {
    const auto& p = dm.priv;
    PREVIEWPICTURE pic;
    pic.turned = IsPreviewTurned(dm);
    const bool mono = p.wColorMode == 1;
    auto variant = [&](UINT id) { return PreviewVariant(id, pic.turned, mono); };
    // Set before the switch because a poster layout replaces it.
    pic.frame = variant(2551);
    switch (p.wLayout) {
    case 0:
    case 8:
        pic.content = variant(2562);
        break;
    case 1:
        pic.content = variant(nupContent(p.wNupPages));
        // Two pages have arrow pictures for orders 0 and 3 only; the larger counts have four in a
        // row, so order 2 gives 2604 + 2 = 2606.
        if (p.wNupPages == 2) {
            pic.order = p.wNupOrder == 0 ? 2600 : p.wNupOrder == 3 ? 2601 : 0;
        } else if (p.wNupOrder <= 3) {
            pic.order = 2604 + p.wNupOrder;
        }
        pic.order = pic.order ? variant(pic.order) : 0;
        break;
    case 2:
        pic.content = variant(2566);
        break;
    case 4: {
        // A poster picture takes the place of the frame and needs no content. One row covers both
        // 1 by 2 and 2 by 1, and a grid without a picture shows the plain page in the normal
        // frame.
        const int c = p.wPosterColumns, r = p.wPosterRows;
        UINT poster = 0;
        if ((c == 1 && r == 2) || (c == 2 && r == 1))
            poster = 2630;
        else if (c == 2 && r == 2)
            poster = 2636;
        else if (c == 3 && r == 3)
            poster = 2640;
        else if (c == 4 && r == 4)
            poster = 2644;
        if (poster) {
            pic.frame = variant(poster);
        } else {
            pic.content = 2562;
        }
        break;
    }
    case 16: {
        const int percent = short(p.wZoom);
        const int step = ZoomStep(percent);
        pic.content = variant(zoomPicture(step));
        // The picture already shows its step, so only the remainder is scaled: 60 percent uses the
        // picture for 50 at 1.2.
        pic.scale = double(percent) / step;
        pic.anchor = p.wZoomAnchor;
        break;
    }
    default:
        break;
    }
    if (dm.dm.dmDuplex != DMDUP_SIMPLEX) {
        pic.duplexSheet = variant(2541);
    }
    // The capability bit has to be set as well as the setting, and the range test keeps the index
    // inside the table.
    if (bit(p.dwCaps1, 16) && p.wStaple >= 1 && p.wStaple <= 6) {
        constexpr UINT staples[6] = {2801, 2805, 2803, 2807, 2809, 2811};
        pic.staple = variant(staples[p.wStaple - 1]);
    }
    if (bit(p.dwCaps1, 18) && p.wPunch >= 1 && p.wPunch <= 3 && punchHoles >= 2 &&
        punchHoles <= 4) {
        // Rows are the hole counts 2 to 4 and columns the wPunch values 1 to 3: three holes with
        // wPunch 2 take holes[1][1], 2854.
        constexpr UINT holes[3][3] = {{2858, 2852, 2864}, {2860, 2854, 2866}, {2862, 2856, 2868}};
        pic.punch = variant(holes[punchHoles - 2][p.wPunch - 1]);
    }
    return pic;
}

// Lists the icons in display order. An entry of 0 still takes up a slot, which drawIcons leaves
// blank. Several settings appear only when they differ from the session's defaults, so those icons
// mark changes.
std::vector<UINT> PreviewSettingIcons(const UISESSION& s, const DRVDEVMODEW& dm) {
    const auto& p = dm.priv;
    const auto& d = s.defaults.priv;
    const DWORD A = p.dwCaps1, B = p.dwCaps2;
    std::vector<UINT> slots;
    if (p.wLayout != 2) {
        // Without the flag the margin counts as 0, whatever the devmode holds.
        const int margin = HasDuplexFlag100(&s.binding) ? short(p.wDuplexMargin) : 0;
        const int icon = GetLayoutIconId(&dm, dm.dm.dmDuplex, margin);
        if (icon && icon != 2110 && icon != 2113) {
            slots.push_back(UINT(icon));
        }
    }
    if (p.wLayout == 2) {
        if (p.wBookletBinding == 1)
            slots.push_back(2230);
        else if (p.wBookletBinding == 2)
            slots.push_back(2231);
    }
    if (p.wLayout == 8) {
        slots.push_back(p.wFitOption == 1 ? 2250 : 2251);
    }
    // The nine anchors have consecutive icons: anchor 4 gives 2244.
    if (p.wLayout == 16 && p.wZoomAnchor <= 8) {
        slots.push_back(2240 + p.wZoomAnchor);
    }
    if (bit(A, 22) && (p.wCoverFlags & 1))
        slots.push_back(2190);
    if (bit(A, 23) && (p.wCoverFlags & 2))
        slots.push_back(2191);
    if (dm.dm.dmCopies > 1) {
        int sort = 0;
        if (bit(A, 20)) {
            sort = p.wSortMethod;
            // Collating moves an even method to the odd one after it, 0 to 1, 2 to 3 and 4 to 5;
            // an odd method stays. Without capability bit 20 only 0 and 1 are possible.
            if (dm.dm.dmCollate == 1 && (sort == 0 || sort == 2 || sort == 4)) {
                sort += 1;
            }
        } else {
            sort = dm.dm.dmCollate == 1 ? 1 : 0;
        }
        // The icons end at 2105, so a larger method gets none.
        if (sort <= 5)
            slots.push_back(2100 + sort);
    }
    if (bit(A, 12) && p.wReverseOrder == 1)
        slots.push_back(2270);
    struct JobIcon {
        int type, capBit;
        UINT icon;
    };
    // A job type occurs once in the table, so at most one of these icons is added, and only if its
    // own capability bit is set.
    constexpr JobIcon jobs[] = {
        {2, 25, 2130}, {3, 26, 2131}, {1, 24, 2132}, {4, 28, 2133}, {5, 29, 2134}};
    for (const JobIcon& j : jobs) {
        if (p.wJobType == j.type && bit(A, j.capBit))
            slots.push_back(j.icon);
    }
    if (bit(B, 16) && p.wGraphicsMode != d.wGraphicsMode) {
        // A changed mode without an icon adds 0 and so leaves a gap.
        slots.push_back(p.wGraphicsMode == 0 ? 2166 : p.wGraphicsMode == 1 ? 2167 : 0);
    }
    if (bit(B, 17) && p.wHalftone != d.wHalftone) {
        switch (p.wHalftone) {
        case 1:
            slots.push_back(2173);
            break;
        case 2:
            slots.push_back(2155);
            break;
        case 3:
            slots.push_back(2156);
            break;
        case 6:
            slots.push_back(2174);
            break;
        case 8:
            slots.push_back(2172);
            break;
        default:
            slots.push_back(2157);
            break;
        }
    }
    // Unlike its neighbours, this setting is compared without asking for a capability bit.
    if (p.wQuality != d.wQuality) {
        slots.push_back(p.wQuality == 2 ? 2151 : p.wQuality == 3 ? 2152 : 2150);
    }
    // Colour mode and toner saving share one icon, so a change in either adds it once.
    const bool colourDiffers = bit(B, 5) && p.wColorMode != d.wColorMode;
    const bool tonerDiffers = bit(B, 14) && p.wTonerSave != d.wTonerSave;
    if (colourDiffers || tonerDiffers) {
        // Bit 14 is tested again because the colour alone may have brought us here. Mode 2 then
        // gives 2163 when saving and 2160 otherwise.
        const bool saving = bit(B, 14) && p.wTonerSave == 1;
        const UINT first = saving ? 2165 : 2162, second = saving ? 2163 : 2160,
                   third = saving ? 2164 : 2161;
        slots.push_back(p.wColorMode == 1   ? first
                        : p.wColorMode == 2 ? second
                        : p.wColorMode == 3 ? third
                                            : 0);
    }
    // Shown only when the list permits both values of item 41, so that the user really has a
    // choice.
    if (bit(B, 10) && p.wTextAsBlack != d.wTextAsBlack && s.list &&
        !s.list->IsValueProhibited(41, 0) && !s.list->IsValueProhibited(41, 1)) {
        slots.push_back(p.wTextAsBlack == 1 ? 2271 : 0);
    }
    if (p.dwWatermarkFlags & 2)
        slots.push_back(2181);
    // Flag 1 wins when both are set, so one overlay icon at most appears.
    if (p.dwOverlayFlags & 1)
        slots.push_back(2170);
    else if (p.dwOverlayFlags & 2)
        slots.push_back(2171);
    return slots;
}

// Rows hold seven icons and lie 37 apart: slot 8 with 32-pixel icons is the second of the second
// row, at x = 8 + 35 = 43 and y = 253 + 37 = 290.
POINT PreviewIconSlot(int slot, int iconWidth) {
    return {8 + (slot % 7) * (iconWidth + 3), 253 + (slot / 7) * 37};
}

// ---- the panel ----

BEGIN_MESSAGE_MAP(CLeftBase, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CLeftBase::~CLeftBase() {
    // The panel owns the background bitmap and nothing else frees it.
    if (m_background) {
        DeleteObject(m_background);
    }
}

// The caller owns the bitmap and has to delete it. The result is null before Attach has set a
// session.
HBITMAP CLeftBase::load(UINT id) const {
    return m_session ? ::LoadBitmap(m_session->resources, MAKEINTRESOURCE(id)) : nullptr;
}

void CLeftBase::Attach(UISESSION* session, int mode, const DRVDEVMODEW* devmode) {
    m_session = session;
    m_mode = mode;
    // Only the pointer is kept, so the devmode has to outlive its use here, and a later change to
    // it shows after Redraw. Without one the session's working devmode is drawn.
    m_devmode = devmode ? devmode : (session ? &session->working : nullptr);
    m_border = 0;
    m_margin = 20;
    // Attach may run again on the same panel, so the earlier background has to go first.
    if (m_background) {
        DeleteObject(m_background);
    }
    m_background = load(mode == 1 ? 2510 : 2511);
    const SIZE size = bitmapSize(m_background);
    // Title, icons and picture sit at fixed places on the background, so the window takes the
    // bitmap's size. Before the window exists this step is left out.
    if (m_hWnd && size.cx > 0) {
        SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    }
    PaintThroughWmPaint(m_hWnd);
    if (m_hWnd) {
        Invalidate(FALSE);
    }
}

// Call this after a setting has changed. Only the three areas that depend on the devmode are
// marked, and without erasing, because the paint covers them with the background anyway.
void CLeftBase::Redraw() {
    if (!m_hWnd) {
        return;
    }
    InvalidateRect(&m_title, FALSE);
    InvalidateRect(&m_icons, FALSE);
    InvalidateRect(&m_picture, FALSE);
}

void CLeftBase::OnPaint() {
    // Has to come before the early return: constructing it validates the update region, without
    // which WM_PAINT would be sent again and again.
    CPaintDC paint(this);
    if (!m_session || !m_devmode) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    HDC memory = CreateCompatibleDC(paint.m_hDC);
    // Made from the paint DC, because a fresh memory DC holds a monochrome bitmap and would give a
    // black and white image.
    HBITMAP image = CreateCompatibleBitmap(paint.m_hDC, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, image);
    Render(memory);
    BitBlt(paint.m_hDC, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(image);
    DeleteDC(memory);
}

void CLeftBase::Render(HDC dc) {
    if (!m_session || !m_devmode) {
        return;
    }
    // The background goes first, since it would cover everything drawn before it.
    if (m_background) {
        const SIZE size = bitmapSize(m_background);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, m_background);
        BitBlt(dc, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    drawTitle(dc);
    drawIcons(dc);
    drawPicture(dc);
}

void CLeftBase::drawTitle(HDC dc) {
    const DRVDEVMODEW& dm = *m_devmode;
    std::string paper, output;
    LoadPaperSizeName(paper, m_session->resources, &m_session->binding, dm.dm.dmPaperSize,
                      m_session->users.get());
    // 0 means that the output paper is the same as the document's, so both names are then equal.
    const int outputId = dm.priv.wOutputPaper ? short(dm.priv.wOutputPaper) : dm.dm.dmPaperSize;
    LoadPaperSizeName(output, m_session->resources, &m_session->binding, outputId,
                      m_session->users.get());
    HGDIOBJ oldFont = nullptr;
    // Without a window the DC keeps the font it came with.
    if (m_hWnd) {
        if (CFont* font = GetFont()) {
            oldFont = SelectObject(dc, font->m_hObject);
        }
    }
    SetBkMode(dc, TRANSPARENT);
    const std::string line = paper + " -> " + output;
    SIZE extent{};
    // Measured after the font is selected, or the width would belong to another font.
    GetTextExtentPoint32(dc, line.c_str(), int(line.size()), &extent);
    RECT r = m_title;
    if (extent.cx <= r.right - r.left) {
        DrawText(dc, line.c_str(), int(line.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
        // A line that is too wide is split between two halves of the title area, with the arrow
        // leading the lower one.
        const int middle = (m_title.top + m_title.bottom) / 2;
        RECT upper{r.left, r.top, r.right, middle};
        RECT lower{r.left, middle + 1, r.right, r.bottom};
        const std::string second = "-> " + output;
        DrawText(dc, paper.c_str(), int(paper.size()), &upper, DT_CENTER | DT_SINGLELINE);
        DrawText(dc, second.c_str(), int(second.size()), &lower, DT_CENTER | DT_SINGLELINE);
    }
    if (oldFont) {
        SelectObject(dc, oldFont);
    }
}

void CLeftBase::drawIcons(HDC dc) {
    const std::vector<UINT> slots = PreviewSettingIcons(*m_session, *m_devmode);
    // Entries beyond the last slot are dropped, so the order in PreviewSettingIcons also decides
    // which icons survive.
    for (int k = 0; k < int(slots.size()) && k < kPreviewIconSlots; ++k) {
        if (!slots[std::size_t(k)]) {
            continue;
        }
        HICON icon = ::LoadIcon(m_session->resources, MAKEINTRESOURCE(slots[std::size_t(k)]));
        if (!icon) {
            continue;
        }
        const POINT at = PreviewIconSlot(k, GetSystemMetrics(SM_CXICON));
        // The position follows the index in the list, so a skipped entry leaves its place empty.
        // Icons from LoadIcon are shared and must not be destroyed.
        DrawIcon(dc, at.x, at.y, icon);
    }
}

// Draws the frame, then the sheet's contents by way of an image of its own, then punch and staple
// marks, and the duplex sheet last. The order matters, since each step paints over the ones
// before.
void CLeftBase::drawPicture(HDC dc) {
    const DRVDEVMODEW& dm = *m_devmode;
    int holes = 0;
    if (dm.priv.wPunch) {
        holes =
            GetPunchHoleCount(&m_session->binding, m_session->options.get(), dm, dm.priv.wPunch);
    }
    const PREVIEWPICTURE pic = DescribePreview(dm, holes);
    // 0 stands for a colour not yet read. The first paint takes it from the corner of bitmap 2530,
    // and later paints keep the member.
    if (m_transparent == 0) {
        if (HBITMAP sample = load(2530)) {
            HDC s = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(s, sample);
            m_transparent = GetPixel(s, 0, 0);
            SelectObject(s, old);
            DeleteDC(s);
            DeleteObject(sample);
        }
    }
    RECT clip = m_picture;
    auto drawCentred = [&](HBITMAP b, const RECT& within) {
        if (!b) {
            return;
        }
        const SIZE size = bitmapSize(b);
        HDC s = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(s, b);
        // The adjusted colour stays in the member, so it also applies to the steps that follow,
        // among them the fill of the sheet image.
        m_transparent = cornerMatch(s, size.cx, size.cy, m_transparent);
        const int left = kCentre.x - size.cx / 2, top = kCentre.y - size.cy / 2;
        for (int j = 0; j < size.cy; ++j) {
            for (int i = 0; i < size.cx; ++i) {
                const int x = left + i, y = top + j;
                if (x < within.left || x >= within.right || y < within.top || y >= within.bottom) {
                    continue;
                }
                const COLORREF c = GetPixel(s, i, j);
                if (c != m_transparent && c != CLR_INVALID) {
                    SetPixel(dc, x, y, c);
                }
            }
        }
        SelectObject(s, old);
        DeleteDC(s);
    };
    SIZE sheet{0, 0};
    // The frame comes first because its size sets that of the sheet; without it no content is
    // drawn.
    if (HBITMAP frame = load(pic.frame)) {
        sheet = bitmapSize(frame);
        drawCentred(frame, m_picture);
        DeleteObject(frame);
    }
    if (sheet.cx > 0 && sheet.cy > 0) {
        // Keeps the contents two pixels inside the frame so that its edge survives: a sheet 100
        // wide covers 77 to 177 and its clip 79 to 175.
        const int left = kCentre.x - sheet.cx / 2 + 2, top = kCentre.y - sheet.cy / 2 + 2;
        clip = RECT{std::max(m_picture.left, left), std::max(m_picture.top, top),
                    std::min(m_picture.right, left + sheet.cx - 4),
                    std::min(m_picture.bottom, top + sheet.cy - 4)};
        // The sheet image: the content through a window at the anchor, borders, order arrows.
        HDC image = CreateCompatibleDC(dc);
        HBITMAP imageBits = CreateCompatibleBitmap(dc, sheet.cx, sheet.cy);
        HGDIOBJ oldImage = SelectObject(image, imageBits);
        // Filled with the transparent colour, so what stays unpainted lets the frame show through.
        HBRUSH fill = CreateSolidBrush(m_transparent);
        RECT all{0, 0, sheet.cx, sheet.cy};
        FillRect(image, &all, fill);
        DeleteObject(fill);
        // Half of m_margin is left free on each side: with 20, a sheet 100 wide has a window of
        // 80.
        const int ww = sheet.cx - 2 * (m_margin / 2), wh = sheet.cy - 2 * (m_margin / 2);
        if (HBITMAP content = load(pic.content)) {
            const SIZE cs = bitmapSize(content);
            const int sw = int(cs.cx * pic.scale), sh = int(cs.cy * pic.scale);
            // An anchor out of range counts as the top left. The others run row by row through a 3
            // by 3 grid, so 5 is column 2, row 1.
            const int anchor = pic.anchor >= 0 && pic.anchor <= 8 ? pic.anchor : 0;
            const int col = anchor % 3, row = anchor / 3;
            // The offset of the window in the scaled page: a page of 120 behind a window of 80
            // gives 0, 20 or 40. A page of 60 gives 0, -10 or -20, which dx below turns into a
            // shift on the sheet.
            const int sx = col == 0 ? 0 : col == 1 ? (sw - ww) / 2 : sw - ww;
            const int sy = row == 0 ? 0 : row == 1 ? (sh - wh) / 2 : sh - wh;
            HDC s = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(s, content);
            HDC scaled = CreateCompatibleDC(dc);
            HBITMAP scaledBits = CreateCompatibleBitmap(dc, std::max(sw, 1), std::max(sh, 1));
            HGDIOBJ oldScaled = SelectObject(scaled, scaledBits);
            // Drops pixels when shrinking instead of combining them, since mixed colours would no
            // longer equal the transparent one.
            SetStretchBltMode(scaled, COLORONCOLOR);
            StretchBlt(scaled, 0, 0, sw, sh, s, 0, 0, cs.cx, cs.cy, SRCCOPY);
            // A window larger than the scaled page keeps the sheet's colour around it.
            const int dx = std::max(0, -sx), dy = std::max(0, -sy);
            BitBlt(image, m_margin / 2 + dx, m_margin / 2 + dy, std::min(ww, sw), std::min(wh, sh),
                   scaled, std::max(0, sx), std::max(0, sy), SRCCOPY);
            SelectObject(scaled, oldScaled);
            DeleteObject(scaledBits);
            DeleteDC(scaled);
            SelectObject(s, old);
            DeleteDC(s);
            DeleteObject(content);
        }
        const auto& p = dm.priv;
        if (p.wLayout == 1 && p.wNupBorder) {
            int columns = 0, rows = 0;
            PagesPerSheetGrid(p.wNupPages, pic.turned, columns, rows);
            // A page count without a grid gets no border at all.
            if (columns) {
                int style = PS_SOLID;
                switch (p.wNupBorder) {
                case 2:
                    style = PS_DASH;
                    break;
                case 3:
                    style = PS_DOT;
                    break;
                case 4:
                    style = PS_DASHDOT;
                    break;
                case 5:
                    style = PS_DASHDOTDOT;
                    break;
                default:
                    break;
                }
                HPEN pen = CreatePen(style, std::max<int>(1, p.wNup266), m_border);
                HGDIOBJ oldPen = SelectObject(image, pen);
                // A hollow brush keeps Rectangle from filling over the content.
                HGDIOBJ oldBrush = SelectObject(image, GetStockObject(HOLLOW_BRUSH));
                const int l = m_margin / 2, t = m_margin / 2;
                Rectangle(image, l, t, l + ww, t + wh);
                // Only the inner lines are left to draw. Multiplying before dividing keeps
                // rounding from adding up: the second of three columns ends at 80 * 2 / 3 = 53,
                // not 2 * 26 = 52.
                for (int c = 1; c < columns; ++c) {
                    MoveToEx(image, l + ww * c / columns, t, nullptr);
                    LineTo(image, l + ww * c / columns, t + wh);
                }
                for (int r = 1; r < rows; ++r) {
                    MoveToEx(image, l, t + wh * r / rows, nullptr);
                    LineTo(image, l + ww, t + wh * r / rows);
                }
                SelectObject(image, oldBrush);
                SelectObject(image, oldPen);
                DeleteObject(pen);
            }
        }
        // Drawn before the turn below, so the arrows turn and mirror with the pages.
        if (HBITMAP order = load(pic.order)) {
            DrawBitmapTransparent(image, sheet.cx / 2, sheet.cy / 2, order, m_transparent);
            DeleteObject(order);
        }
        // Turn by 180 degrees, then mirror, pixel by pixel (the pictures are small).
        const bool turn = p.wRotate180 == 1;
        // The mirror setting counts only when bit 0 of dwOptionCaps is set.
        const int mirror = (p.dwOptionCaps & 1) ? p.wMirror : 0;
        std::vector<COLORREF> px(std::size_t(sheet.cx) * std::size_t(sheet.cy));
        for (int y = 0; y < sheet.cy; ++y)
            for (int x = 0; x < sheet.cx; ++x)
                px[std::size_t(y) * sheet.cx + x] = GetPixel(image, x, y);
        for (int y = 0; y < sheet.cy; ++y) {
            for (int x = 0; x < sheet.cx; ++x) {
                // Works backwards from the target pixel to its source. Turning and mirror 1
                // together restore the column and leave the rows reversed, so the result is a flip
                // from top to bottom.
                int sx = turn ? sheet.cx - 1 - x : x, sy = turn ? sheet.cy - 1 - y : y;
                if (mirror == 1)
                    sx = sheet.cx - 1 - sx;
                if (mirror == 2)
                    sy = sheet.cy - 1 - sy;
                const COLORREF c = px[std::size_t(sy) * sheet.cx + sx];
                const int tx = kCentre.x - sheet.cx / 2 + x, ty = kCentre.y - sheet.cy / 2 + y;
                // Transparent pixels are left out so that the frame and background stay visible.
                if (c != m_transparent && tx >= clip.left && tx < clip.right && ty >= clip.top &&
                    ty < clip.bottom) {
                    SetPixel(dc, tx, ty, c);
                }
            }
        }
        SelectObject(image, oldImage);
        DeleteObject(imageBits);
        DeleteDC(image);
    }
    // Drawn after the turn, so Rotate180 and the mirror do not move the marks; the clip holds them
    // inside the sheet.
    for (UINT mark : {pic.punch, pic.staple}) {
        if (HBITMAP b = load(mark)) {
            drawCentred(b, clip);
            DeleteObject(b);
        }
    }
    // Uses the whole picture area instead of the clip, because this picture may reach beyond the
    // sheet's inside.
    if (HBITMAP duplex = load(pic.duplexSheet)) {
        drawCentred(duplex, m_picture);
        DeleteObject(duplex);
    }
}

} // namespace orvia::panel
