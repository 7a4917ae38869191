/*
 * Has a helper module, loaded for the printer's driver, revise a devmode and translates around it:
 * the caller holds the wide form, the helper takes the narrow one. `out` is narrowed, passed to
 * mdReviseDevmode with the optional `in`, and widened back, after which the fields that belong to
 * the caller are restored.
 */
#include "driver/ui/panel/core/revise_entry.h"

#include "driver/include/drvdata.h"
#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/devmode_shapes.h"
#include "driver/ui/panel/core/model_loader.h"
#include "platform/base/module.h"

#include <cstring>
#include <memory>

namespace orvia::panel {

namespace {

constexpr DWORD kOutputUnitBits = 0x70000; // staple, output tray and punch

// Frees the module on every return path once it is loaded.
struct Unload {
    void operator()(HMODULE__* m) const { FreeLibrary(m); }
};

} // namespace

DWORD ReviseDevmodeEx(HANDLE printer, const void* dataFile, const DEVMODEW* in, DEVMODEW* out,
                      DWORD mode) {
    if (!dataFile)
        return 13;
    if (!out)
        return 87;
    auto info = GetPrinterDriverInfo(printer);
    std::unique_ptr<HMODULE__, Unload> helper(
        info ? LoadDriverModuleFrom(info->driverPath, static_cast<const std::uint8_t*>(dataFile),
                                    DeclaredDataFileSize(dataFile), kModuleDevmodeHelper)
             : nullptr);
    if (!helper)
        return 1157;
    auto revise = base::procAs<PFN_mdReviseDevmode>(helper.get(), "mdReviseDevmode");
    if (!revise)
        return 127;
    auto& result = *reinterpret_cast<DRVDEVMODEW*>(out);
    auto narrowOut = std::make_unique<DRVDEVMODEA>();
    auto narrowIn = std::make_unique<DRVDEVMODEA>();
    // `out` is input as well: its present contents go to the helper, so the caller must hand in a
    // filled DRVDEVMODEW and not just a DEVMODEW.
    NarrowDriverDevmode(result, *narrowOut);
    narrowOut->dm.dmDriverExtra = DRVPRIVATE_SIZE;
    if (in) {
        NarrowDriverDevmode(*reinterpret_cast<const DRVDEVMODEW*>(in), *narrowIn);
        narrowIn->dm.dmDriverExtra = DRVPRIVATE_SIZE;
    }
    DWORD answer = revise(dataFile, in ? &narrowIn->dm : nullptr, &narrowOut->dm, int(mode));
    // A refusal leaves `out` untouched, as the helper worked on the narrow copy.
    if (answer != 0)
        return answer;
    // The device name and the driver's version stay the caller's: the narrow form may have cut
    // the name, and the version is the stamp of the module that asked.
    const DRVDEVMODEW before = result;
    WidenDriverDevmode(&narrowOut->dm, sizeof *narrowOut, result);
    std::memcpy(result.dm.dmDeviceName, before.dm.dmDeviceName, sizeof result.dm.dmDeviceName);
    result.dm.dmDriverVersion = before.dm.dmDriverVersion;
    const SpecBinding binding = BindSpec(helper.get(), dataFile);
    std::vector<std::uint8_t> units;
    DWORD count = 0;
    // Added only when the model lists output units; nothing here clears the bits otherwise.
    if (querySpec(&binding, MDITEM_OUTPUTUNITS, 0, 1, units, &count) == 0 && count > 0)
        result.priv.dwCaps1 |= kOutputUnitBits;
    result.priv.wMetafileSpooling = 1;
    return 0;
}

} // namespace orvia::panel
