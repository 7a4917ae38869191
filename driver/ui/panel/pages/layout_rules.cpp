// The layout rules.
#include "driver/ui/panel/pages/layout_rules.h"

#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/user_paper.h"

#include <algorithm>
#include <cmath>

namespace orvia::panel {

namespace {
// ChooseOutputPaper sets this bit of dwCaps1 together with a user paper's width and length, and
// clears it when it zeroes them.
constexpr DWORD kUserOutputPaper = 1u << 6;
} // namespace

// Two pages per sheet uses only orders 0 and 3 here, so entering or leaving that count resets the
// order. Going from 4 pages with order 3 to 2 gives order 0, choosing 2 again with order 3 keeps
// 3, and going from 4 to 9 keeps the order as it was.
void ChoosePagesPerSheet(DRVDEVMODEW& dm, int pages) {
    auto& p = dm.priv;
    if (pages == 2) {
        if (p.wNupPages != 2) {
            p.wNupOrder = 0;
        }
        p.wNupPages = 2;
        p.wNupOrder = (p.wNupOrder == 2 || p.wNupOrder == 3) ? 3 : 0;
        return;
    }
    if (p.wNupPages == 2) {
        p.wNupOrder = 0;
    }
    p.wNupPages = WORD(pages);
}

void ChoosePageOrder(DRVDEVMODEW& dm, int order) {
    dm.priv.wNupOrder = WORD(order);
}

void PagesPerSheetGrid(int pages, bool wide, int& columns, int& rows) {
    // Each count's grid by its longer and shorter side; `wide` lays the longer one across.
    struct Grid {
        int pages, longer, shorter;
    };
    constexpr Grid kGrids[] = {{2, 2, 1}, {4, 2, 2}, {6, 3, 2}, {8, 4, 2}, {9, 3, 3}, {16, 4, 4}};
    // Zeroed first so that an unlisted count returns 0 x 0; a caller must test for that before
    // dividing by either. 6 pages give 3 x 2 when wide and 2 x 3 otherwise.
    columns = rows = 0;
    for (const Grid& grid : kGrids) {
        if (grid.pages == pages) {
            columns = wide ? grid.longer : grid.shorter;
            rows = wide ? grid.shorter : grid.longer;
            return;
        }
    }
}

double ClampTypedLength(double value, double minimum, double maximum) {
    value += 0.00001;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With a range of 0 to 2, a typed 2 becomes 2.00001 and is cut back to 2.
    return std::clamp(value, minimum, std::max(minimum, maximum));
}

int SpinPositionOf(double value, int scale) {
    // The small additions keep a value stored just under a step from being truncated to the step
    // below: 1.1 at scale 10 gives about 11.0001, hence 11.
    return int(std::trunc(scale * (value + 0.00001) + 0.000001));
}

double MaximumLength(bool millimetres, int tenthMm, int hundredthInch) {
    if (millimetres) {
        return tenthMm ? tenthMm / 10.0 : 50;
    }
    return hundredthInch ? hundredthInch / 100.0 : 2;
}

int ClampZoom(int typed, int minimum, int maximum) {
    // The minimum is applied last, so it wins if the range is ever inverted.
    return std::max(std::min(typed, maximum), minimum);
}

POSTERBUTTONS PosterButtons(bool known, int c, int r) {
    if (!known) {
        return {true, true, true, true, true};
    }
    // A limit of 2 columns by 2 rows enables the first two buttons and OK; 1 by 2 enables the
    // first alone.
    return {c >= 1 && r >= 2, c >= 2 && r >= 2, c >= 3 && r >= 3, c >= 4 && r >= 4,
            c >= 2 && r >= 2};
}

void ChoosePosterGrid(DRVDEVMODEW& dm, int button) {
    auto& p = dm.priv;
    const bool portrait = dm.dm.dmOrientation == DMORIENT_PORTRAIT;
    switch (button) {
    case 812:
        p.wPosterColumns = portrait ? 1 : 2;
        p.wPosterRows = portrait ? 2 : 1;
        break;
    case 813:
        p.wPosterColumns = p.wPosterRows = 2;
        break;
    case 814:
        p.wPosterColumns = p.wPosterRows = 3;
        break;
    case 815:
        p.wPosterColumns = p.wPosterRows = 4;
        break;
    default:
        break;
    }
}

void FitPosterGridToOrientation(DRVDEVMODEW& dm) {
    if (!IsPosterGridValid(&dm)) {
        dm.priv.wPosterColumns = dm.priv.wPosterRows = 2;
    }
}

// A user paper that is not found, or a null list, still stores the paper number but takes the else
// branch, with zero size and the bit cleared.
void ChooseOutputPaper(DRVDEVMODEW& dm, int paper, const CUserPaper* users) {
    auto& p = dm.priv;
    p.wOutputPaper = WORD(paper);
    std::uint16_t w = 0, l = 0;
    if (paper >= 456 && users && users->GetSize(std::uint16_t(paper), &w, &l)) {
        p.wOutputPaperWidth = w;
        p.wOutputPaperLength = l;
        p.dwCaps1 |= kUserOutputPaper;
    } else {
        p.wOutputPaperWidth = p.wOutputPaperLength = 0;
        p.dwCaps1 &= ~kUserOutputPaper;
    }
}

void ChooseOutputPaperOnPage(DRVDEVMODEW& dm, int paper, const CUserPaper* users) {
    auto& p = dm.priv;
    // Only layouts 0 and 8 are switched here; with another layout, such as a booklet, only the
    // output paper changes.
    if (paper == 0 && p.wLayout == 8) {
        p.wLayout = 0;
    } else if (paper != 0 && p.wLayout == 0) {
        p.wLayout = 8;
    }
    ChooseOutputPaper(dm, paper, users);
}

void TakePaperAsOutputPaper(DRVDEVMODEW& dm) {
    auto& p = dm.priv;
    if (p.wOutputPaper != 0) {
        return;
    }
    p.wOutputPaper = WORD(dm.dm.dmPaperSize);
    p.wOutputPaperWidth = WORD(dm.dm.dmPaperWidth);
    p.wOutputPaperLength = WORD(dm.dm.dmPaperLength);
    if (dm.dm.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) {
        p.dwCaps1 |= kUserOutputPaper;
    } else {
        p.dwCaps1 &= ~kUserOutputPaper;
    }
}

void ChooseOrientation(DRVDEVMODEW& dm, std::uint32_t data) {
    const short orientation = short(data >> 16);
    // Compared before the new value is stored, as afterwards the change could not be seen. Data
    // 0x00020001 gives orientation 2 and a turn of 1.
    const bool changed = orientation != dm.dm.dmOrientation;
    dm.dm.dmOrientation = orientation;
    dm.priv.wRotate180 = WORD(data & 0xFFFF);
    if (changed && dm.priv.wNupPages == 2) {
        dm.priv.wNupOrder = 0;
    }
    OrderPosterGrid(dm);
}

bool KeepAboveTaskbar(RECT& window, const RECT& desktop, const RECT* taskbar) {
    LONG usableBottom = desktop.bottom;
    // A taskbar at the side, at the top or narrower than the desktop does not reduce the usable
    // height.
    if (taskbar && taskbar->left <= desktop.left && taskbar->right >= desktop.right &&
        taskbar->bottom >= desktop.bottom && taskbar->top > desktop.top)
        usableBottom = taskbar->top;
    if (window.top <= desktop.top || window.bottom <= usableBottom)
        return false;
    const LONG height = window.bottom - window.top;
    // With the desktop from 0 to 1080 and the taskbar top at 1040, a window from 500 to 1060 moves
    // to 478 to 1038. One too tall to fit stops at the desktop's top and still reaches below the
    // usable bottom.
    window.top = std::max(desktop.top, usableBottom - height - 2);
    window.bottom = window.top + height;
    return true;
}

} // namespace orvia::panel
