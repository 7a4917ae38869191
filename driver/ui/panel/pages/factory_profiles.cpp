#include "driver/ui/panel/pages/factory_profiles.h"

#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/profile_store.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/pages/profile_apply.h"

#include <string>
#include <vector>

namespace orvia::panel {

int InstallFactoryProfiles(HANDLE printer, const SpecBinding* binding, const void* dataFile) {
    std::string folder;
    if (!GetOwnModuleDir(binding, folder))
        return 0;
    // A name the model does not give leaves the folder itself, which no store opens.
    CProfileStore shared(binding, folder + GetSpecModuleName(binding, 4));
    CProfileStore factory(binding, folder + GetSpecModuleName(binding, 5));
    shared.ReviseAll();
    const PROFILEENTRY* list = nullptr;
    std::uint32_t count = 0;
    factory.GetProfileList(&list, &count);
    // Copied out: the factory store reloads its list while it is read from.
    const std::vector<PROFILEENTRY> entries(list, list + count);
    for (const auto& e : entries)
        shared.CopyProfileFrom(factory, e.name, nullptr, true);
    if (entries.empty())
        return 1;
    DRVDEVMODEW global{};
    if (!GetPrinterDevmode(printer, &global, 8) && !BuildDefaultDevmode(printer, dataFile, &global))
        return 1;
    if (global.dm.dmSize == sizeof(DEVMODEW) && global.dm.dmDriverExtra == DRVPRIVATE_SIZE &&
        ApplyProfile(factory, global, entries.front(), nullptr))
        SetPrinterDevmode(printer, &global, 8);
    return 1;
}

} // namespace orvia::panel
