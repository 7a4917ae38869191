// The rules of the Basic page and its layout dialogs that do not need a window: what a choice
// writes into the devmode, the clamps of typed lengths and percentages, and which poster grids
// the limit allows.
#pragma once

#include "driver/include/drvdevmode.h"

#include <cstdint>

namespace orvia::panel {

class CUserPaper;

// Pages per sheet: a count button (2, 4, 6, 8, 9 or 16) with the order it keeps or resets.
void ChoosePagesPerSheet(DRVDEVMODEW& dm, int pages);
// An order button: 0, 1, 2 or 3.
void ChoosePageOrder(DRVDEVMODEW& dm, int order);
// The columns and rows of a pages-per-sheet grid of `pages` (2, 4, 6, 8, 9 or 16); `wide` puts
// more columns than rows (2 x 1 rather than 1 x 2). 0 x 0 for any other count. The preview's
// frames and the player's placement both use it, so what the page shows is what prints.
void PagesPerSheetGrid(int pages, bool wide, int& columns, int& rows);

// A typed length (gutter, overlap, duplex margin) in the current unit, clamped as on leaving the
// edit: value + 0.00001 into minimum .. maximum.
double ClampTypedLength(double value, double minimum, double maximum);
// The spin position of a length: trunc(scale x (value + 0.00001) + 0.000001).
int SpinPositionOf(double value, int scale);
// The largest length in the current unit a model item allows; `tenthMm` and `hundredthInch` are
// the model's words, 0 when the item is absent (50 mm or 2 in.). The fraction is kept: a
// whole-unit cut would make a limit below one unit 0.
double MaximumLength(bool millimetres, int tenthMm, int hundredthInch);

// Keeps a window above the taskbar: the usable area runs from the desktop's top to its bottom,
// or to the taskbar's top when a taskbar (`taskbar`, may be null) spans the desktop's width at
// its bottom. A rectangle whose top is at or above the desktop's top, or whose bottom lies in
// the usable area, stays (false); otherwise it moves up to end 2 pixels above the usable
// bottom, its top not above the desktop's, its height kept (true).
bool KeepAboveTaskbar(RECT& window, const RECT& desktop, const RECT* taskbar);

// The zoom typed in the edit limited to the maximum, then raised to the minimum.
int ClampZoom(int typed, int minimum, int maximum);

// The poster grid buttons enabled for a limit of columns and rows: 812 (1 x 2 / 2 x 1), 813
// (2 x 2), 814 (3 x 3), 815 (4 x 4); OK when the limit allows at least 2 x 2.
struct POSTERBUTTONS {
    bool first, twoByTwo, threeByThree, fourByFour, ok;
};
POSTERBUTTONS PosterButtons(bool limitKnown, int columns, int rows);
// A grid button for the orientation: 812 is 1 x 2 in portrait and 2 x 1 in landscape.
void ChoosePosterGrid(DRVDEVMODEW& dm, int button);
// Whether the stored grid fits the orientation (2 x 2, 3 x 3 and 4 x 4 always; 1 x 2 portrait;
// 2 x 1 landscape); a grid that does not becomes 2 x 2.
void FitPosterGridToOrientation(DRVDEVMODEW& dm);

// The output paper a layout dialog or the Basic page chose: its size for a user paper (with
// P+12 bit 6), none for a model paper.
void ChooseOutputPaper(DRVDEVMODEW& dm, int paper, const CUserPaper* users);
// The Basic page's output paper: same as paper turns fit back to none, a paper turns none into
// fit.
void ChooseOutputPaperOnPage(DRVDEVMODEW& dm, int paper, const CUserPaper* users);
// The Fit dialog's opening: without an output paper the paper becomes it.
void TakePaperAsOutputPaper(DRVDEVMODEW& dm);
// An orientation row's data (orientation in the high word, the 180-degree turn in the low):
// 2 pages per sheet resets its order when the orientation changes, the poster grid follows.
void ChooseOrientation(DRVDEVMODEW& dm, std::uint32_t data);

} // namespace orvia::panel
