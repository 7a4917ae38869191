// The driver's devmode for printer DCs in tests: A4 portrait at a resolution, raster mode.
#pragma once

#include "driver/include/drvdevmode.h"
#include "platform/spool/devmode.h"

namespace rendertest {

struct Devmode {
    DEVMODEA pub;
    DRVPRIVATE priv;
};

inline Devmode rasterDevmode(int dpi) {
    Devmode d{};
    d.pub.dmSpecVersion = DM_SPECVERSION;
    d.pub.dmSize = sizeof(DEVMODEA);
    d.pub.dmDriverExtra = sizeof(DRVPRIVATE);
    d.pub.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY;
    d.pub.dmOrientation = 1;
    d.pub.dmPaperSize = DMPAPER_A4;
    d.pub.dmCopies = 1;
    d.pub.dmScale = 100;
    d.pub.dmPrintQuality = SHORT(dpi);
    d.priv.dwSignature = DRVPRIVATE_SIGNATURE;
    d.priv.dwPrivVersion = DRVPRIVATE_VERSION64;
    d.priv.wQuality = 2;
    d.priv.wGraphicsMode = 1;
    return d;
}

} // namespace rendertest
