// The CUPS backend's reading of a queue's document, from any bytes: the input is the PDF that
// poppler opens, and every page is rendered in bands as printing does, at a low resolution on
// a Letter page.
#include "setup/cupsbackend/pdf_render.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(reinterpret_cast<const char*>(data), int(size)));
    if (!doc || doc->is_locked()) {
        return 0;
    }
    orvia::cupsbackend::PageTarget target;
    target.dpiX = target.dpiY = 36;
    target.paperX = 306;
    target.paperY = 396;
    int pages = 0;
    unsigned sum = 0;
    target.startPage = [&] { return ++pages > 8 ? std::string("enough pages") : std::string(); };
    target.band = [&](int, int width, int rows, const BYTE* bits) {
        // What the printer's DC reads: every pixel of the band.
        for (long i = 0; i < long(width) * rows * 4; ++i) {
            sum += bits[i];
        }
    };
    target.endPage = [] { return std::string(); };
    orvia::cupsbackend::renderPages(*doc, target, nullptr);
    return sum == 1 ? 1 : 0;
}
