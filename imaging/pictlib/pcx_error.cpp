// The PCX and DCX module's own last-error value, and the storing thread's cell beside it.
#include "imaging/pictlib/pcx.h"

#include <atomic>

namespace orvia::pictlib {
namespace {
std::atomic<DWORD> g_pcxError{0};
thread_local DWORD t_pcxError = 0;
} // namespace

DWORD PcxGetError() {
    return g_pcxError.load(std::memory_order_relaxed);
}
void PcxClearError() {
    PcxSetError(0);
}
void PcxSetError(DWORD code) {
    g_pcxError.store(code, std::memory_order_relaxed);
    t_pcxError = code;
}

DWORD PcxThreadError() {
    return t_pcxError;
}
void PcxSetThreadError(DWORD code) {
    t_pcxError = code;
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
