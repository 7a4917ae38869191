// The preview on the left of the document pages and the layout dialogs: a title with the paper
// and the output paper, the printed sheet as the layout places the pages, and a strip of icons
// for the settings that differ from the driver's defaults. It reads the devmode at every paint
// and never changes it.
#pragma once

#include "driver/include/drvdevmode.h"
#include "platform/mfc/mfc.h"

#include <cstdint>
#include <vector>

namespace orvia::panel {

struct UISESSION;

// What the sheet picture is made of; 0 ids are left out.
struct PREVIEWPICTURE {
    UINT frame = 0;
    UINT content = 0;
    UINT order = 0;
    UINT punch = 0;
    UINT staple = 0;
    UINT duplexSheet = 0;
    double scale = 1.0;
    int anchor = 4;
    bool turned = false;
};

// The turned and black-and-white form of a picture; an id without a row is used as it is.
UINT PreviewVariant(UINT base, bool turned, bool mono);
// Whether the sheet is drawn turned: landscape, 2, 6 or 8 pages per sheet and booklet each turn it.
bool IsPreviewTurned(const DRVDEVMODEW& dm);
// The zoom picture's percentage for a zoom value (25, 50, 75, 100, 150, 250 or 350).
int ZoomStep(int percent);
// The picture of a devmode; `punchHoles` is what the finisher makes for it (2, 3 or 4).
PREVIEWPICTURE DescribePreview(const DRVDEVMODEW& dm, int punchHoles);
// The icon of each strip slot in order (0 leaves a slot empty), before the cap of 14 slots.
std::vector<UINT> PreviewSettingIcons(const UISESSION& session, const DRVDEVMODEW& dm);
// Where slot k of the strip goes, for an icon of the given width.
POINT PreviewIconSlot(int slot, int iconWidth);

inline constexpr int kPreviewIconSlots = 14;
inline constexpr int kPreviewStripTop = 335;

class CLeftBase : public CStatic {
public:
    CLeftBase() = default;
    ~CLeftBase() override;

    // mode 1: a property page's panel; any other: a dialog's. Without a devmode the session's
    // working devmode is drawn.
    void Attach(UISESSION* session, int mode, const DRVDEVMODEW* devmode = nullptr);
    void Redraw();
    // The picture into a memory image of the panel's size (what a paint copies to the screen).
    void Render(HDC dc);

    UISESSION* Session() const { return m_session; }
    const DRVDEVMODEW* Devmode() const { return m_devmode; }

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void drawTitle(HDC dc);
    void drawIcons(HDC dc);
    void drawPicture(HDC dc);
    HBITMAP load(UINT id) const;

    UISESSION* m_session = nullptr;
    const DRVDEVMODEW* m_devmode = nullptr;
    int m_mode = 1;
    COLORREF m_border = 0;
    int m_margin = 20;
    RECT m_title{16, 11, 238, 37};
    RECT m_icons{7, 250, 250, 325};
    RECT m_picture{19, 54, 235, 225};
    COLORREF m_transparent = 0;
    HBITMAP m_background = nullptr;
};

} // namespace orvia::panel
