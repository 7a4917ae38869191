// The MFC value types in CDIB's interface: the CObject base and CSize. Stand-in until
// platform/mfc provides them.
#pragma once

#include "platform/base/types.h"

namespace orvia::imaging_shim {

class CObject {
public:
    virtual ~CObject() = default;
};

struct CSize : SIZE {
    CSize() : SIZE{0, 0} {}
    CSize(LONG width, LONG height) : SIZE{width, height} {}
    bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
};

using HPALETTE = struct HPALETTE__*;

} // namespace orvia::imaging_shim
