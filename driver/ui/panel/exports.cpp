// The exports of the driver's user interface module that other driver modules call by name.
#include "driver/ui/panel/core/capability_lists.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/kinsoku_build.h"
#include "driver/ui/panel/core/model_binding.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/spool_printer_data.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/core/user_paper.h"
#include "driver/ui/panel/pages/page_bases.h"
#include "driver/ui/panel/pages/print_time_dialogs.h"
#include "driver/ui/panel/pages/printer_event.h"
#include "driver/ui/panel/pages/sheet_entry.h"
#include "driver/ui/panel/pages/spool_entries.h"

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
extern "C" ORVIA_EXPORT BOOL MFCPropPage(PROPPAGEREQUEST* request) {
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return BOOL(FALSE); },
                                    [&] { return BOOL(orvia::panel::MFCPropPageEntry(request)); });
}

extern "C" ORVIA_EXPORT UINT PropPageCallback(HWND window, UINT message, PROPSHEETPAGEW* page) {
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return UINT(0); },
        [&] { return orvia::panel::PropPageCallback(window, message, page); });
}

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

// Whether the job's paper is loaded where the job asks for it.
extern "C" ORVIA_EXPORT BOOL uiDevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return BOOL(TRUE); },
                                    [&] { return orvia::panel::DevQueryPrintEx(info); });
}

// The devmode a device context is made with: a foreign one rebuilt, a driver one revised.
extern "C" ORVIA_EXPORT int uiDrvDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG inSize,
                                               void* in, ULONG outSize, void* out) {
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return 0; },
                                    [&] {
                                        return orvia::panel::DrvDocumentEvent(
                                            printer, hdc, event, inSize, in, outSize, out);
                                    });
}

extern "C" ORVIA_EXPORT BOOL uiDrvPrinterEvent(LPCWSTR printerName, int event, DWORD, LPARAM) {
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return BOOL(TRUE); },
                                    [&] {
                                        return orvia::panel::DrvPrinterEvent(
                                            reinterpret_cast<const char16_t*>(printerName), event);
                                    });
}

// Whether the printer can take the job, asked before its first page.
extern "C" ORVIA_EXPORT int uiCheckPriorPrint(HANDLE printer, void*, LPCWSTR port,
                                              DEVMODEW* devmode, DRVPRIVATE* priv,
                                              const void* dataFile, DWORD mode) {
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return 1; },
                                    [&] {
                                        return orvia::panel::CheckPriorPrint(
                                            printer, reinterpret_cast<const char16_t*>(port),
                                            devmode, priv, dataFile, mode);
                                    });
}

// The department code and the cancel checks of the rendering driver: nothing to ask here.
// Their types are the ones the rendering driver calls them through.
extern "C" ORVIA_EXPORT BOOL uiGetDeptCode(const void*, DEVMODEW*) {
    return TRUE;
}
extern "C" ORVIA_EXPORT BOOL uiSetDeptCode(const void*, DEVMODEW*) {
    return TRUE;
}
extern "C" ORVIA_EXPORT BOOL uiPreCheckCancelJob(const void*, void** context, DWORD) {
    return context ? TRUE : FALSE;
}
extern "C" ORVIA_EXPORT BOOL uiPostCheckCancelJob(const void*, void**, DWORD) {
    return TRUE;
}

// A constraint list for the devmode, freed with DeleteAllKinsoku.
extern "C" ORVIA_EXPORT void* BuildAllKinsoku(HANDLE printer, const orvia::panel::SpecBinding* spec,
                                              const DEVMODEW* devmode, DWORD* out) {
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return static_cast<void*>(nullptr); },
        [&]() -> void* {
            using namespace orvia::panel;
            if (!printer || !spec || !devmode ||
                std::size_t(devmode->dmSize) + devmode->dmDriverExtra != sizeof(DRVDEVMODEW))
                return nullptr;
            SpoolPrinterData data(printer);
            CInstalledOptions options(&data, spec);
            CUserPaper users;
            users.SetFolder(GetDriverUserFolder(spec));
            users.Load();
            auto list = orvia::panel::BuildAllKinsoku(
                {spec, &options}, &users, reinterpret_cast<const DRVDEVMODEW*>(devmode));
            // The list keeps no reference to the user papers it was given once built.
            if (list)
                list->SetUserPapers(nullptr);
            if (out)
                *out = 0;
            return list.release();
        });
}

extern "C" ORVIA_EXPORT void DeleteAllKinsoku(void* list) {
    delete static_cast<orvia::panel::CKinsokuList*>(list);
}

// The print-time questions: the department ID and the job information, each in its dialog.
extern "C" ORVIA_EXPORT int uiInputDeptCodeInfo(HANDLE printer, const void* dataFile,
                                                DEPTCODERECORD* record) {
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return 1; },
        [&] { return orvia::panel::InputDeptCodeInfo(printer, dataFile, record); });
}
extern "C" ORVIA_EXPORT int uiInputUserJobInformation(HANDLE printer, const void* dataFile,
                                                      JOBINFORECORD* record) {
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return 1; },
        [&] { return orvia::panel::InputUserJobInformation(printer, dataFile, record); });
}

ORVIA_MODULE(nullptr, {0, "MFCPropPage", MFCPropPage}, {0, "PropPageCallback", PropPageCallback},
             {0, "uiGetMyPrinterInfo", uiGetMyPrinterInfo},
             {0, "uiEnumMyPrinterInfo", uiEnumMyPrinterInfo},
             {0, "uiReviseDevmodeEx", uiReviseDevmodeEx},
             {0, "uiDevQueryPrintEx", uiDevQueryPrintEx},
             {0, "uiDrvDocumentEvent", uiDrvDocumentEvent},
             {0, "uiDrvPrinterEvent", uiDrvPrinterEvent}, {0, "uiGetDeptCode", uiGetDeptCode},
             {0, "uiSetDeptCode", uiSetDeptCode}, {0, "uiPreCheckCancelJob", uiPreCheckCancelJob},
             {0, "uiPostCheckCancelJob", uiPostCheckCancelJob},
             {0, "uiCheckPriorPrint", uiCheckPriorPrint}, {0, "BuildAllKinsoku", BuildAllKinsoku},
             {0, "DeleteAllKinsoku", DeleteAllKinsoku},
             {0, "uiInputDeptCodeInfo", uiInputDeptCodeInfo},
             {0, "uiInputUserJobInformation", uiInputUserJobInformation})
