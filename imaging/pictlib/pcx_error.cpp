// The PCX and DCX module's own last-error value.
#include "imaging/pictlib/pcx.h"

#include <atomic>

namespace orvia::pictlib {
namespace {
std::atomic<DWORD> g_pcxError{0};
}

DWORD PcxGetError() {
    return g_pcxError.load(std::memory_order_relaxed);
}
void PcxClearError() {
    g_pcxError.store(0, std::memory_order_relaxed);
}
void PcxSetError(DWORD code) {
    g_pcxError.store(code, std::memory_order_relaxed);
}

int PcxBitCount(int bitsPerPlane, int planes) {
    if (bitsPerPlane == 1 && planes == 1)
        return 1;
    if (bitsPerPlane == 1 && planes == 4)
        return 4;
    if (bitsPerPlane == 8 && planes == 1)
        return 8;
    if (bitsPerPlane == 8 && planes == 3)
        return 24;
    return 0;
}

} // namespace orvia::pictlib
