// The exports of the driver's user interface module that other driver modules call by name.
#include "driver/ui/panel/core/capability_lists.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/model_binding.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/ui_revise.h"

#include "driver/include/drvdata.h"
#include "platform/base/errors.h"
#include "platform/base/export_guard.h"
#include "platform/base/module.h"
#include "platform/base/module_face.h"

#include <cstdint>

namespace {

DWORD panelFault(orvia::base::ExportFault fault) noexcept {
    return fault == orvia::base::ExportFault::OutOfMemory ? ERROR_OUTOFMEMORY : ERROR_INVALID_DATA;
}

} // namespace

// The rendering driver's model question: answered by the devmode helper that the printer's
// data file names, loaded for this one call, with the arguments passed unchanged.
extern "C" ORVIA_EXPORT DWORD uiGetMyPrinterInfo(HANDLE printer, const void* model, int item,
                                                 int key, int infoType, void* out, DWORD* size,
                                                 DWORD* count) {
    return orvia::base::exportGuard(panelFault, [&]() -> DWORD {
        using namespace orvia::panel;
        const auto* data = static_cast<const std::uint8_t*>(model);
        auto info = GetPrinterDriverInfo(printer);
        HMODULE helper =
            info ? LoadDriverModuleFrom(info->driverPath, data, DeclaredDataFileSize(model),
                                        kModuleDevmodeHelper)
                 : nullptr;
        auto query = helper
                         ? orvia::base::procAs<PFN_mdGetMyPrinterInfo>(helper, "mdGetMyPrinterInfo")
                         : nullptr;
        DWORD result = query ? query(model, item, key, infoType, out, size, count) : 127;
        if (helper)
            FreeLibrary(helper);
        return result;
    });
}

// The model's lists for the UI entry module's capability questions, with the devmode helper of
// the printer's driver folder loaded for this one call.
extern "C" ORVIA_EXPORT DWORD uiEnumMyPrinterInfo(HANDLE printer, const void* model, int type,
                                                  void* out, DWORD* size, DWORD* count) {
    return orvia::base::exportGuard(panelFault, [&]() -> DWORD {
        using namespace orvia::panel;
        if (!model)
            return 13;
        auto info = printer ? GetPrinterDriverInfo(printer) : std::nullopt;
        HMODULE helper =
            info ? LoadDriverModuleFrom(info->driverPath, static_cast<const std::uint8_t*>(model),
                                        DeclaredDataFileSize(model), kModuleDevmodeHelper)
                 : nullptr;
        const SpecBinding binding = BindSpec(helper, model);
        DWORD result = EnumMyPrinterInfo(printer, &binding, type, out, size, count);
        if (helper)
            FreeLibrary(helper);
        return result;
    });
}

// The driver's defaults (mode 1) or a devmode merged into a driver devmode (mode 2).
extern "C" ORVIA_EXPORT DWORD uiReviseDevmodeEx(HANDLE printer, const void* model,
                                                const DEVMODEW* in, DEVMODEW* out, DWORD mode) {
    return orvia::base::exportGuard(panelFault, [&] {
        return orvia::panel::UiReviseDevmodeEx(printer, model,
                                               reinterpret_cast<const DRVDEVMODEW*>(in),
                                               reinterpret_cast<DRVDEVMODEW*>(out), mode);
    });
}

ORVIA_MODULE(nullptr, {0, "uiGetMyPrinterInfo", uiGetMyPrinterInfo},
             {0, "uiEnumMyPrinterInfo", uiEnumMyPrinterInfo},
             {0, "uiReviseDevmodeEx", uiReviseDevmodeEx})
