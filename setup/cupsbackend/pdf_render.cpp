// Rendering a PDF's pages in bands with poppler (see pdf_render.h).
#include "setup/cupsbackend/pdf_render.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <vector>

namespace orvia::cupsbackend {

namespace {

// Rows rendered at a time: a 600 dpi page in bands of a few megabytes.
constexpr int kBandRows = 256;

} // namespace

// Each page goes through startPage, its bands from top to bottom, then endPage. An error returns
// at once without calling endPage, which leaves the caller to abandon the document, as printPdf
// does with AbortDoc.
RenderResult renderPages(poppler::document& doc, const PageTarget& target,
                         const std::function<bool()>& cancelled) {
    RenderResult result;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_argb32);
    for (int i = 0; i < doc.pages(); ++i) {
        std::unique_ptr<poppler::page> page(doc.create_page(i));
        if (!page) {
            continue;
        }
        poppler::rectf box = page->page_rect(poppler::media_box);
        // Written as a negated "greater than" so that a NaN size is refused too.
        if (!(box.width() > 0 && box.height() > 0)) {
            result.error = "page " + std::to_string(i + 1) + " has no size";
            result.badDocument = true;
            return result;
        }
        // Only what lands on the paper is rendered: a page of any size the document claims
        // costs at most the paper's pixels.
        const int width = int(
            std::min(box.width() * target.dpiX / 72.0 + 0.5, double(std::max(target.paperX, 1))));
        // The minimum is taken as a double, before the cast, so a huge box cannot overflow int. At
        // 600 dpi, 842 points give 7017 rows, cut to 6600 on paper of that height.
        const int height = int(
            std::min(box.height() * target.dpiY / 72.0 + 0.5, double(std::max(target.paperY, 1))));
        if (std::string error = target.startPage(); !error.empty()) {
            result.error = error;
            return result;
        }
        for (int y = 0; y < height; y += kBandRows) {
            // An empty function means the run cannot be cancelled. The question comes after
            // startPage, so a cancelled page has already been started.
            if (cancelled && cancelled()) {
                result.error = "cancelled";
                return result;
            }
            // The last band takes what is left: 6600 rows make 25 bands of 256 and one of 200.
            const int rows = std::min(kBandRows, height - y);
            poppler::image band =
                renderer.render_page(page.get(), target.dpiX, target.dpiY, 0, y, width, rows);
            if (!band.is_valid() || band.format() != poppler::image::format_argb32) {
                result.error = "page " + std::to_string(i + 1) + " could not be rendered";
                result.badDocument = true;
                return result;
            }
            // Declared outside the branch below because bits may point into it until the band hook
            // returns.
            std::vector<BYTE> rowsData;
            const BYTE* bits = reinterpret_cast<const BYTE*>(band.const_data());
            // The band hook is given no row stride, so rows that carry padding are first copied
            // together at exactly four bytes a pixel.
            if (band.bytes_per_row() != band.width() * 4) {
                rowsData.resize(std::size_t(band.width()) * 4 * std::size_t(band.height()));
                for (int r = 0; r < band.height(); ++r) {
                    std::memcpy(rowsData.data() + std::size_t(r) * band.width() * 4,
                                bits + std::size_t(r) * band.bytes_per_row(),
                                std::size_t(band.width()) * 4);
                }
                bits = rowsData.data();
            }
            // The pixels live only for this call: band and rowsData are both destroyed at the end
            // of the iteration.
            target.band(y, band.width(), band.height(), bits);
        }
        if (std::string error = target.endPage(); !error.empty()) {
            result.error = error;
            return result;
        }
        // Counted only after endPage succeeds, so a cancellation during the third page drawn
        // reports 2.
        ++result.pages;
    }
    return result;
}

} // namespace orvia::cupsbackend
