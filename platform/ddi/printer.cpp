// The engine's printer services: the job's bytes to the spooler, the abort check and the
// spooler's information about the printer and its driver.
#include "platform/base/errors.h"
#include "platform/base/timing.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/host.h"

#include <atomic>
#include <cstdlib>

// The count goes through a local, so a caller may pass null for written; it is also stored when
// the write fails.
BOOL EngWritePrinter(HANDLE printer, void* data, DWORD size, DWORD* written) {
    DWORD n = 0;
    BOOL ok = WritePrinter(printer, data, size, &n);
    if (written) {
        *written = n;
    }
    return ok;
}

BOOL EngCheckAbort(SURFOBJ* so) {
    if (!so) {
        return FALSE;
    }
    // The host is found through the hdev that EngAssociateSurface stored in the surface; without a
    // host the job counts as not cancelled.
    orvia::ddi::DriverHost* host = orvia::ddi::hostOf(so->hdev);
    return host && host->cancelled() ? TRUE : FALSE;
}

namespace {

// The first call only asks for the size, so its result is ignored and needed alone decides. The
// second fills a block of that size; if it fails, for instance because the data has grown since,
// the block is freed and null returned. The caller releases the result with EngFreeMem.
template <class Get> void* twoCalls(Get get) {
    DWORD needed = 0;
    get(nullptr, 0, &needed);
    if (needed == 0) {
        return nullptr;
    }
    void* p = EngAllocMem(FL_ZERO_MEMORY, needed, 0);
    if (p && !get(static_cast<LPBYTE>(p), needed, &needed)) {
        EngFreeMem(p);
        return nullptr;
    }
    return p;
}

} // namespace

void* EngGetPrinterDriver(HANDLE printer, DWORD level) {
    return twoCalls([&](LPBYTE b, DWORD size, DWORD* needed) {
        return GetPrinterDriver(printer, nullptr, level, b, size, needed);
    });
}

DWORD EngGetPrinterData(HANDLE printer, LPCSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                        LPDWORD needed) {
    return GetPrinterData(printer, const_cast<LPSTR>(valueName), type, data, size, needed);
}

void* EngGetPrinter(HANDLE printer, DWORD level) {
    return twoCalls([&](LPBYTE b, DWORD size, DWORD* needed) {
        return GetPrinter(printer, level, b, size, needed);
    });
}

namespace orvia::ddi {
namespace {
// Null means the system's tick count; atomic, so it can be replaced while another thread reads the
// time.
std::atomic<TickSource> g_tickSource{nullptr};
}
void setTickSource(TickSource source) {
    g_tickSource = source;
}
} // namespace orvia::ddi

ULONG EngGetTickCount() {
    // Loaded once, so the pointer tested is the pointer called.
    orvia::ddi::TickSource source = orvia::ddi::g_tickSource.load();
    return source ? source() : ULONG(GetTickCount());
}
