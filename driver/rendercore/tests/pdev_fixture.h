// A PDEV for tests of the drawing entries: valid, with an open page, 600 dots per inch, the
// usual grey weights, and its output kept in its buffer.
#pragma once

#include "driver/rendercore/vector.h"

#include <memory>

namespace rendertest {

inline std::unique_ptr<orvia::rendercore::PDEV> drawingPdev(bool raster = false) {
    using namespace orvia::rendercore;
    auto p = std::make_unique<PDEV>();
    initSpoolBuffer(*p);
    p->dwSignature = p->dwSignature2 = kPdevSignature;
    p->flState = STATE_PAGE_OPEN;
    p->bRaster = raster ? 1 : 0;
    p->devmode.pub.dmPrintQuality = 600;
    p->awGreyWeights[0] = 30;
    p->awGreyWeights[1] = 59;
    p->awGreyWeights[2] = 11;
    p->rclClipLimit = {-32767, -32767, 32767, 32767};
    p->fontSlots.assign(3, nullptr);
    resetGraphicsState(*p);
    return p;
}

// What the PDEV wrote since the last call.
inline std::vector<BYTE> takeOutput(orvia::rendercore::PDEV& p) {
    std::vector<BYTE> out(p.abBuffer, p.abBuffer + p.cbBufferUsed);
    orvia::rendercore::initSpoolBuffer(p);
    return out;
}

} // namespace rendertest
