// The exports of devmodefix: the printer information query and the devmode revision, and the
// module's face. A fault that escapes either becomes the matching Win32 code.
#include "driver/devmode/devmode_revise.h"
#include "driver/devmode/query.h"

#include "driver/include/drvdata.h"
#include "platform/base/export_guard.h"
#include "platform/base/module_face.h"

namespace {

DWORD devmodeFault(orvia::base::ExportFault fault) noexcept {
    return fault == orvia::base::ExportFault::OutOfMemory ? ERROR_OUTOFMEMORY : ERROR_INVALID_DATA;
}

} // namespace

extern "C" ORVIA_EXPORT DWORD mdGetMyPrinterInfo(const void* model, int item, int key, int infoType,
                                                 void* out, DWORD* size, DWORD* count) {
    return orvia::base::exportGuard(devmodeFault, [&] {
        return orvia::devmode::getPrinterInfo(model, item, key, infoType, out, size, count);
    });
}

extern "C" ORVIA_EXPORT DWORD mdReviseDevmode(const void* model, const DEVMODEA* in, DEVMODEA* out,
                                              int mode) {
    return orvia::base::exportGuard(devmodeFault, [&] {
        return orvia::devmode::reviseDevmode(model, in, out, mode,
                                             orvia::devmode::currentEnvironment());
    });
}

// The exports match the types the other modules bind them by.
static_assert(std::is_same_v<decltype(&mdGetMyPrinterInfo), PFN_mdGetMyPrinterInfo>);
static_assert(std::is_same_v<decltype(&mdReviseDevmode), PFN_mdReviseDevmode>);

// The driver binds both by name.
ORVIA_MODULE(nullptr, {0, "mdGetMyPrinterInfo", mdGetMyPrinterInfo},
             {0, "mdReviseDevmode", mdReviseDevmode})
