// A user interface module for the first-page tests: its prior-print check refuses the job and
// switches it to grayscale, its cancel pre-check cancels quietly with a context of its own, and
// its post-check counts the calls and keeps the context it was handed back.
#include "driver/include/drvdevmode.h"
#include "platform/base/types.h"

namespace {
int g_cancelMarker = 0;
int g_postCalls = 0;
void* g_postContext = nullptr;
} // namespace

extern "C" ORVIA_EXPORT int uiCheckPriorPrint(HANDLE, void*, const char16_t*, DEVMODEW* devmode,
                                              DRVPRIVATE* priv, const void*, DWORD) {
    devmode->dmICMMethod = 1;
    priv->wColorMode = 1;
    priv->wColor302 = 7;
    return 0;
}

extern "C" ORVIA_EXPORT BOOL uiPreCheckCancelJob(const void*, void** context, DWORD) {
    *context = &g_cancelMarker;
    return TRUE;
}

extern "C" ORVIA_EXPORT BOOL uiPostCheckCancelJob(const void*, void** context, DWORD) {
    ++g_postCalls;
    g_postContext = context ? *context : nullptr;
    return TRUE;
}

// For the test: how often the post-check ran, the context it got, and the one it gave out.
extern "C" ORVIA_EXPORT int testPostCalls(void** context, void** marker) {
    *context = g_postContext;
    *marker = &g_cancelMarker;
    return g_postCalls;
}
