// The exports of devmodefix: the printer information query and the devmode revision. No
// exception leaves the library; a failure inside becomes the matching Win32 code.
#include "devmode_revise.h"
#include "query.h"

#include "driver/include/drvdata.h"

#include <new>

extern "C" ORVIA_EXPORT DWORD mdGetMyPrinterInfo(const void* model, int item, int key, int infoType,
                                                 void* out, DWORD* size, DWORD* count) {
    try {
        return orvia::devmode::getPrinterInfo(model, item, key, infoType, out, size, count);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    } catch (...) {
        return ERROR_INVALID_DATA;
    }
}

extern "C" ORVIA_EXPORT DWORD mdReviseDevmode(const void* model, const DEVMODEA* in, DEVMODEA* out,
                                              int mode) {
    try {
        return orvia::devmode::reviseDevmode(model, in, out, mode,
                                             orvia::devmode::currentEnvironment());
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    } catch (...) {
        return ERROR_INVALID_DATA;
    }
}

// The exports match the types the other modules bind them by.
static_assert(std::is_same_v<decltype(&mdGetMyPrinterInfo), PFN_mdGetMyPrinterInfo>);
static_assert(std::is_same_v<decltype(&mdReviseDevmode), PFN_mdReviseDevmode>);
