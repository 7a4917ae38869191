/*
 * Sets up a printer when the spooler reports its initialization. DrvPrinterEvent opens the
 * printer, binds its model data, works out the installed options and writes them, then stores the
 * interface names, factory profiles and text cache, and last cleans the printer's default devmode.
 * The steps share one printer handle, and failures are not reported: the result is TRUE on each
 * path.
 */
#include "driver/ui/panel/pages/printer_event.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/auto_config.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/job_info.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/spool_printer_data.h"
#include "driver/ui/panel/pages/factory_profiles.h"
#include "driver/ui/panel/pages/localize.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/spool/winspool.h"

#include <memory>
#include <string>

namespace orvia::panel {

namespace {

constexpr char kApiPrefix[] = "{6C3F0A92-D47E-4B18-9E55-21B07AC4E3D8}#";

struct Unload {
    void operator()(HMODULE__* m) const { FreeLibrary(m); }
};

void writeInterfaceNames(HANDLE printer, const SpecBinding* b) {
    std::vector<std::uint8_t> flags;
    // PrinterAPI is written as 1 or 0 in either case, but the module names follow only when the
    // model sets flag 0x400.
    const DWORD api = querySpec(b, MDITEM_FEATUREFLAGS, 0, 1, flags) == 0 &&
                              (readAt<std::uint32_t>(flags, 0) & 0x400)
                          ? 1
                          : 0;
    SpoolPrinterData data(printer);
    data.set(std::string(kApiPrefix) + "PrinterAPI", kRegDword, &api, sizeof api);
    if (!api)
        return;
    static const struct {
        const char* name;
        std::uint16_t subItem;
    } kNames[] = {{"API_DevmodeInterface32", 17},
                  {"API_DriverInterface32", 18},
                  {"API_DevmodeInterface64", 37},
                  {"API_DriverInterface64", 38}};
    for (const auto& n : kNames) {
        // A model without a module for this sub-item gets no value for it.
        const std::string module = GetSpecModuleName(b, n.subItem);
        if (module.empty())
            continue;
        // Text values are stored with their terminator, as readers of REG_SZ expect.
        data.set(std::string(kApiPrefix) + n.name, SPOOL_REG_SZ, module.c_str(),
                 DWORD(module.size() + 1));
    }
}

} // namespace

BOOL DrvPrinterEvent(const char16_t* printerName, int event) {
    if (event != kPrinterEventInitialize || !printerName)
        return TRUE;
    const std::string name = base::utf16ToUtf8(printerName);
    // Writing printer data and the default devmode needs administrative access to the printer,
    // which a plain open would not ask for.
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinter(name.c_str(), &printer, &access))
        return TRUE;
    {
        // The block makes everything that uses the handle go out of scope before ClosePrinter.
        // Without model data `b` is null, and the steps below still run with it.
        auto spec = LoadedSpec::ForPrinter(printer);
        const SpecBinding* b = spec ? spec->Binding() : nullptr;
        std::string port;
        GetFullPortName(printer, port);
        SpoolPrinterData data(printer);
        CInstalledOptions options(&data, b);
        // Defaults come first so that detection overwrites them. The registry is consulted only if
        // automatic configuration returns non-zero, and its values are deleted only after that
        // read; Write then stores the outcome.
        options.RestoreDefaults();
        if (AutoConfigureOptions(b, &options, port) != 0)
            ConfigureOptionsFromRegistry(b, &options);
        DeleteOptionRegistryValues(b);
        options.Write();
        writeInterfaceNames(printer, b);
        InstallFactoryProfiles(printer, b, spec ? spec->DataFile().data() : nullptr);
        if (spec) {
            std::unique_ptr<HMODULE__, Unload> resources(
                LoadDriverModule(printer, spec->DataFile(), kModuleResources));
            if (resources) {
                CLocalize localize(resources.get());
                // The cache is rebuilt only when it is out of date, so a repeated event can skip
                // that work.
                if (!localize.IsCacheCurrent())
                    localize.BuildCache();
            }
        }
        DRVDEVMODEW stored{};
        // The private part is touched only if its stored size is exactly DRVPRIVATE_SIZE; a
        // devmode with another layout stays as it is.
        if (GetPrinterDevmode(printer, &stored) && stored.dm.dmDriverExtra == DRVPRIVATE_SIZE) {
            ClearJobFields(stored.priv, 3, 0);
            SetPrinterDevmode(printer, &stored);
        }
    }
    ClosePrinter(printer);
    return TRUE;
}

} // namespace orvia::panel
