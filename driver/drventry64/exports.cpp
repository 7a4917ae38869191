// The exports the spooler and GDI call on the driver's configuration module.
#include "driver/drventry64/drventry.h"

#include "platform/base/errors.h"
#include "platform/base/export_guard.h"
#include "platform/base/module_face.h"
#include "platform/mfc/resources.h"

namespace {

// A fault inside an entry point is that entry point's failure answer.
struct EntryFault {
    // The guard picks R from the guarded call, and the last error tells running out of memory
    // apart from other faults, which are all reported as an invalid parameter.
    template <class R> R operator()(orvia::base::ExportFault fault) const {
        SetLastError(fault == orvia::base::ExportFault::OutOfMemory ? ERROR_OUTOFMEMORY
                                                                    : ERROR_INVALID_PARAMETER);
        // 0xFFFFFFFF is -1 seen as a DWORD, the failure answer of DrvDeviceCapabilities.
        if constexpr (std::is_same_v<R, DWORD>)
            return 0xFFFFFFFF;

        else if constexpr (std::is_same_v<R, int>)
            return DOCUMENTEVENT_FAILURE;
        else
            return R{};
    }
};

// A fault inside a property-sheet call answers -1.
struct SheetFault {
    // Sheet calls need their own handler because -1 is also what the sheet functions return for
    // their ordinary failures, so the caller sees one failure value for both.
    template <class R> R operator()(orvia::base::ExportFault fault) const {
        SetLastError(fault == orvia::base::ExportFault::OutOfMemory ? ERROR_OUTOFMEMORY
                                                                    : ERROR_INVALID_PARAMETER);
        return R(-1);
    }
};

} // namespace

// Like the other exports, this one only passes its arguments on inside exportGuard, so that a
// fault becomes a return value and does not unwind into the spooler or GDI, which called through a
// C interface.
extern "C" ORVIA_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPCWSTR deviceName,
                                                    WORD capability, void* output,
                                                    DEVMODEW* devmode) {
    return orvia::base::exportGuard(EntryFault{}, [&] {
        return orvia::drventry::DeviceCapabilities(printer, deviceName, capability, output,
                                                   devmode);
    });
}

extern "C" ORVIA_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
    return orvia::base::exportGuard(EntryFault{},
                                    [&] { return orvia::drventry::QueryPrint(info); });
}

// `in` is not const here, but ConvertDevMode takes it as const and leaves it unchanged.
extern "C" ORVIA_EXPORT BOOL DrvConvertDevMode(LPCWSTR printerName, DEVMODEW* in, DEVMODEW* out,
                                               LONG* needed, DWORD mode) {
    return orvia::base::exportGuard(EntryFault{}, [&] {
        return orvia::drventry::ConvertDevMode(printerName, in, out, needed, mode);
    });
}

extern "C" ORVIA_EXPORT int DrvDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG inSize,
                                             void* in, ULONG outSize, void* out) {
    return orvia::base::exportGuard(EntryFault{}, [&] {
        return orvia::drventry::DocumentEvent(printer, hdc, event, inSize, in, outSize, out);
    });
}

extern "C" ORVIA_EXPORT BOOL DrvPrinterEvent(LPCWSTR printerName, int event, DWORD flags,
                                             LPARAM lParam) {
    return orvia::base::exportGuard(EntryFault{}, [&] {
        return orvia::drventry::PrinterEvent(printerName, event, flags, lParam);
    });
}

extern "C" ORVIA_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
    return orvia::base::exportGuard(EntryFault{},
                                    [&] { return orvia::drventry::UpgradePrinter(level, info); });
}

// `info` may be null: `param` is then itself the document property header and the request is
// answered without a sheet. With a sheet, the header comes from `info->lParamInit`.
extern "C" ORVIA_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
    return orvia::base::exportGuard(
        SheetFault{}, [&] { return orvia::drventry::DocumentPropertySheets(info, param); });
}

// Unlike the document call, this one has no form without a sheet: a null `info` answers -1.
extern "C" ORVIA_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
    return orvia::base::exportGuard(
        SheetFault{}, [&] { return orvia::drventry::DevicePropertySheets(info, param); });
}

namespace {

// CheckDriverFiles looks up the caption and the missing-files text by these ids, so an entry
// dropped from the table would leave that part of its message box empty.
const StringResource kStrings[] = {
    {orvia::drventry::kErrorCaption, "Error"},
    {orvia::drventry::kFilesMissing,
     "Cannot find the necessary files.\r\nInstall the printer driver again."},
    {orvia::drventry::kNoDiskSpace,
     "There are not enough space in system drive.\r\nIncrease the disk space on the system drive "
     "(to remove unnecessary files) and try again."},
    {orvia::drventry::kPrintFailed, "Failed to print a document."},
    {orvia::drventry::kNoMemory,
     "Not enough memory. Close some application and retry printing again."},
};
// Only the string table has entries; the other four parts of the bundle are empty.
const ResourceBundle kBundle{kStrings, {}, {}, {}, {}};

// The handle has to be stored at attach, before an export runs: the string lookups and the
// property-sheet requests read it back later. Other reasons need no work, and TRUE lets the load
// go on.
BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        orvia::drventry::SetEntryModule(module);
    return TRUE;
}

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)

ORVIA_MODULE(DllMain, {0, "DrvDeviceCapabilities", DrvDeviceCapabilities},
             {0, "DevQueryPrintEx", DevQueryPrintEx}, {0, "DrvConvertDevMode", DrvConvertDevMode},
             {0, "DrvDocumentEvent", DrvDocumentEvent}, {0, "DrvPrinterEvent", DrvPrinterEvent},
             {0, "DrvUpgradePrinter", DrvUpgradePrinter},
             {0, "DrvDocumentPropertySheets", DrvDocumentPropertySheets},
             {0, "DrvDevicePropertySheets", DrvDevicePropertySheets})
