// ConvertFormat: every page of a file appended to a TIFF file with its two resolutions made
// equal by stretching the lower one.
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/export_faults.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/zoom.h"

using namespace orvia::pictlib;

// Passes each page of the source through the object's own held image: load it, stretch the axis
// with the lower resolution, then append it to the target. The object's previous image is
// therefore lost, and the last page loaded stays held. The first failure ends the run, and pages
// already appended remain in the target.
BOOL CDIB::ConvertFormat(LPCSTR source, LPCSTR target) {
    return guarded([&]() -> BOOL {
        DWORD pages = GetTotalPage(source);
        if (pages == 0 || pages > 0x7FFFFFFF) {
            return FALSE;
        }
        for (DWORD page = 1; page <= pages; ++page) {
            if (!LoadDIBObject(source, int(page)) || m_pDIB == nullptr) {
                return FALSE;
            }
            // A page of unknown resolution arrives as 0 by 0 and stops here, which also keeps the
            // divisions below from a zero divisor.
            if (m_resDIB.x <= 0 || m_resDIB.y <= 0) {
                return FALSE;
            }
            LONG w = m_pDIB->biWidth, h = m_pDIB->biHeight;
            if (m_resDIB.x != m_resDIB.y) {
                // The ratio in single precision times the pixel count, truncated.
                if (m_resDIB.x > m_resDIB.y) {
                    // At 204 by 98, 1100 rows become 2289.
                    h = LONG(float(h) * (float(m_resDIB.x) / float(m_resDIB.y)));
                } else {
                    w = LONG(float(w) * (float(m_resDIB.y) / float(m_resDIB.x)));
                }
                BITMAPINFOHEADER* stretched = DIBColorCount(m_pDIB) == 2 && m_pDIB->biBitCount == 1
                                                  ? EnlargeBilevel(m_pDIB, w, h)
                                                  : EnlargeDIB(m_pDIB, w, h);
                if (stretched == nullptr) {
                    return FALSE;
                }
                RESOLUTION equal = m_resDIB;
                equal.x = equal.y = std::max(m_resDIB.x, m_resDIB.y);
                HoldImage(stretched, equal);
            }
            if (!StoreDIBObject(target)) {
                return FALSE;
            }
        }
        return TRUE;
    });
}
