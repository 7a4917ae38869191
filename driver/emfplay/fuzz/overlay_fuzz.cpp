// Fuzz target of the overlay file reader: the input is a ".POL" file; an accepted one gives its
// metafile to the metafile layer as the player does.
#include "driver/emfplay/overlay_file.h"

#include "platform/emf/emf.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto overlay = orvia::emfplay::parseOverlay({data, size})) {
        if (HENHMETAFILE emf = SetEnhMetaFileBits(UINT(overlay->emf.size()), overlay->emf.data())) {
            DeleteEnhMetaFile(emf);
        }
    }
    return 0;
}
