// A PDF's pages rendered by poppler at a target's resolution, in bands cut to its paper: what
// printing a document does apart from the printer, so a document can be read without one.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <poppler/cpp/poppler-document.h>
#include <string>

namespace orvia::cupsbackend {

// Where the bands go. Each hook answers an error text, empty when it went well.
struct PageTarget {
    int dpiX{0}, dpiY{0};
    int paperX{0}, paperY{0}; // the paper in pixels
    std::function<std::string()> startPage;
    // Rows top-down from `top`, each `width` 32-bit pixels (blue, green, red, unused).
    std::function<void(int top, int width, int rows, const BYTE* bits)> band;
    std::function<std::string()> endPage;
};

struct RenderResult {
    int pages{0};      // pages drawn whole
    std::string error; // empty when every page was drawn
    // The error lies in the document (a page has no size or will not render).
    bool badDocument{false};
};

// Draws every page on the target; `cancelled` is asked between bands.
RenderResult renderPages(poppler::document& doc, const PageTarget& target,
                         const std::function<bool()>& cancelled);

} // namespace orvia::cupsbackend
