// The full-page view's arithmetic without a window: the typed zoom ratio, the zoom steps, the
// scroll-bar allowance before a fit, the ratio a fit gives (capped at 400 %), the shown size of
// pages with unequal resolutions, centring, the selection region's conversions and the go-to-page
// key filter. The view and its dialogs call these; tests check them as tables.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/size.h"

#include <optional>
#include <string_view>

namespace orvia::viewer {

// Display modes; the values are the commands that select them.
inline constexpr int kModeZoom = 0;
inline constexpr int kModeFitWindow = 21028;
inline constexpr int kModeFitWidth = 21029;
inline constexpr int kModeFitHeight = 21030;
inline constexpr int kModeActualSize = 21031;
inline constexpr int kModeThumbnails = 21032;
inline constexpr int kCmdZoomIn = 21038;
inline constexpr int kCmdZoomOut = 21039;
inline constexpr int kMinZoom = 2;
inline constexpr int kMaxZoom = 400;

inline bool IsFitMode(int mode) {
    return mode == kModeFitWindow || mode == kModeFitWidth || mode == kModeFitHeight;
}

// The ratio a user typed into the zoom box: 2..400, or -1 when the text is refused.
int ParseZoomRatio(std::string_view text);

// The ratio after one zoom-in or zoom-out step of `delta` percent, kept within 2..400; other
// commands leave it.
int StepZoomRatio(int ratio, int command, int delta);

// The client size a fit mode fits into, corrected for the scroll bar that the new shown size
// shows or hides. `previousTotal` is the shown size before the fit. `applied` is set when a
// correction was made (the size change that follows then only recentres).
struct FitClient {
    CSize client;
    bool applied{false};
};
FitClient ScrollBarAllowance(int mode, CSize image, CSize client, CSize previousTotal);

// The zoom ratio of a fitted page (measured along the width when the horizontal resolution is
// the greater one, else along the height) and, when it passes 400 %, the capped shown size.
// `valid` is false for an empty image.
struct FitRatio {
    int ratio{0};
    CSize shown;
    bool capped{false};
    bool valid{false};
};
FitRatio RatioOfFit(CSize image, CSize shown, const RESOLUTION& resolution);

// The shown size of a page at `ratio` percent, stretched along the axis of the lower resolution
// so the page keeps its proportions on screen. A zero resolution stretches nothing.
CSize ShownSizeAtRatio(CSize image, int ratio, const RESOLUTION& resolution);

// The offset that centres the shown image in the client area (0 on an axis it overflows).
CPoint CentringOrigin(CSize client, CSize shown);

// A selection rectangle in shown pixels checked against the shown image: false (and all zeros)
// when it lies wholly outside, else clipped to the shown image.
bool CheckRegionRect(CRect& rect, CSize shown);

// Shown pixels to image pixels and back; `stored` is the resolution the region was stored at,
// `page` the resolution of the page shown now.
CRect ViewToImageRect(const CRect& rect, CSize image, CSize shown);
CRect ImageToViewRect(const CRect& rect, CSize image, CSize shown, const RESOLUTION& stored,
                      const RESOLUTION& page);

// The standard paper size a page of that many pixels is, at its resolution (dots per inch,
// unit 2, or per centimetre, unit 3): the name's string id, and whether the page lies on its
// side. Nothing for another unit, a zero resolution or a size of no standard paper.
struct PaperSize {
    UINT stringId;
    bool landscape;
};
std::optional<PaperSize> PaperSizeOf(const RESOLUTION& resolution, CSize pixels);

// A rectangle in 1/1200 inch to pixels (toPixels) or back, x by the horizontal and y by the
// vertical resolution; false for another unit or a zero resolution.
bool ConvertRectUnits(bool toPixels, const RESOLUTION& resolution, const RECT& in, RECT& out);

// Whether the go-to-page box takes a typed digit: the first two characters of its text and the
// digit must make a page number from 1 to `pageCount`.
bool GotoPageKeyAccepted(std::string_view text, char digit, int pageCount);

} // namespace orvia::viewer
