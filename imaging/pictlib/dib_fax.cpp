// Setting CDIB's image from raw fax data in memory.
#include "imaging/pictlib/dib.h"

#include "imaging/pictlib/codec_glue.h"
#include "imaging/pictlib/export_faults.h"
#include "imaging/pictlib/last_error.h"

using namespace orvia::pictlib;

// The page is decoded into a new DIB before the held image is replaced, so a failed decode leaves
// that image alone; a negative height becomes 0 lines, which FaxDecodeMemory refuses.
BOOL CDIB::SetFAXObject(const BYTE* data, DWORD dataLength, CSize& size, int type, int bitOrder,
                        RESOLUTION& resolution) {
    return guarded([&]() -> BOOL {
        BITMAPINFOHEADER* dib =
            FaxDecodeMemory(data, dataLength, size.cx,
                            static_cast<DWORD>(size.cy < 0 ? 0 : size.cy), type, bitOrder);
        if (dib == nullptr)
            return FALSE;
        HoldImage(dib, resolution);
        return TRUE;
    });
}
