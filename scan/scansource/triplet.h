// One TWAIN operation as the entry point hands it on: who asks, data group, data argument
// type, message and the data.
#pragma once

#include "platform/twain/twain.h"

namespace orvia::scan {

struct TWTRIPLET {
    pTW_IDENTITY origin;
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
    TW_MEMREF data;
};

} // namespace orvia::scan
