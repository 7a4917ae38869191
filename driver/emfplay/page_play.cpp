// Plays a page as it stands. The record filter that keeps thin lines, the device font and
// clips usable on a scaled or turned page takes this place once it is built.
#include "driver/emfplay/page_play.h"

namespace orvia::emfplay {

int playPageThroughFilter(HDC hdc, HENHMETAFILE emf, const RECT& rect, const PagePlayParams&) {
    return PlayEnhMetaFile(hdc, emf, &rect) ? 1 : 0;
}

} // namespace orvia::emfplay
