// The seam between the layout and the record filter that plays a page's metafile onto its
// place on the sheet.
#pragma once

#include "driver/emfplay/devmode_bytes.h"
#include "platform/emf/emf.h"

namespace orvia::emfplay {

struct PagePlayParams {
    HRGN clip{}; // the page's target region; none for poster tiles
    DWORD readerKind{0};
    WORD scale{100};                        // the page's scale in percent
    bool rotated{false};                    // the page is turned by a world transform
    const DevmodeBytes* devmode{nullptr};   // the page's devmode
    const DevmodeBytes* dcDevmode{nullptr}; // the device context's devmode
};

// Plays the metafile mapped onto `rect`; the result of the playback.
int playPageThroughFilter(HDC hdc, HENHMETAFILE emf, const RECT& rect,
                          const PagePlayParams& params);

} // namespace orvia::emfplay
