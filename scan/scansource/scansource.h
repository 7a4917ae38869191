// scansource: the suite's TWAIN data source. The source manager loads it and calls its one
// export for every triplet an application sends to it.
#pragma once

#include "platform/twain/twain.h"

extern "C" {
// Serves one triplet: data group, data argument type, message and data from the application
// `origin`. Any origin is served; the protocol's states decide what is accepted.
ORVIA_EXPORT TW_UINT16 DS_Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                TW_MEMREF data);
}
