// Feeds arbitrary bytes as a page to the record filter: whatever the metafile reader accepts is
// played through both filters, reduced, enlarged and turned, onto a small memory DC.
#include "driver/emfplay/record_filter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HDC dc = [] {
        HDC m = CreateCompatibleDC(nullptr);
        SelectObject(m, CreateCompatibleBitmap(m, 64, 48));
        return m;
    }();
    static HRGN base = CreateRectRgn(0, 0, 32, 24);
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data);
    if (!emf) {
        return 0;
    }
    const RECT r{0, 0, 64, 48};
    using orvia::emfplay::FilterSetup;
    const FilterSetup setups[] = {
        {nullptr, 2, 50, 200, 600, true},
        {base, orvia::emfplay::FILTER_KIND_9X, 200, 200, 600, false},
        {base, orvia::emfplay::FILTER_KIND_NT4, 25, 400, 300, false},
    };
    for (const FilterSetup& s : setups) {
        orvia::emfplay::playPage(dc, emf, r, s);
    }
    DeleteEnhMetaFile(emf);
    return 0;
}
