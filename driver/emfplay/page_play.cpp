// Plays a page through the record filter, set up from the page's place, scale and turn and
// from the devmodes of the page and of the device context.
#include "driver/emfplay/page_play.h"

#include "driver/emfplay/record_filter.h"

namespace orvia::emfplay {

int playPageThroughFilter(HDC hdc, HENHMETAFILE emf, const RECT& rect,
                          const PagePlayParams& params) {
    FilterSetup s;
    s.base = params.clip;
    s.kind = params.readerKind;
    s.scale = SHORT(params.scale);
    if (params.devmode) {
        s.dpi = pubOf(*params.devmode).dmPrintQuality;
    }
    if (params.dcDevmode) {
        s.lineBase = lineBaseFor(s.scale, pubOf(*params.dcDevmode).dmPrintQuality,
                                 priv16(*params.dcDevmode, 258));
    }
    const bool printer = GetDeviceCaps(hdc, TECHNOLOGY) == DT_RASPRINTER;
    s.memoryBitmaps = params.devmode && printer &&
                      usesMemoryBitmaps(params.rotated, GetDeviceCaps(hdc, BITSPIXEL),
                                        priv16(*params.devmode, 374), s.kind);
    return playPage(hdc, emf, rect, s);
}

} // namespace orvia::emfplay
