/*
 * Builds the binding between a printer's data-file copy and the query exported by its devmode
 * helper. ForPrinter finds the paths and hands over to FromFiles, which stores the data, loads the
 * helper with it and binds both. The destructor unloads the helper.
 */
#include "driver/ui/panel/core/model_loader.h"

#include "driver/ui/panel/core/data_file.h"
#include "platform/base/module.h"

namespace orvia::panel {

SpecBinding BindSpec(HMODULE helper, const void* dataFile) {
    SpecBinding b;
    b.module = helper;
    b.dataFile = dataFile;
    if (helper)
        b.query = base::procAs<SpecQueryFn>(helper, "mdGetMyPrinterInfo");
    return b;
}

std::unique_ptr<LoadedSpec> LoadedSpec::FromFiles(std::vector<std::uint8_t> dataFile,
                                                  const std::string& driverPath) {
    std::unique_ptr<LoadedSpec> s(new LoadedSpec);
    s->m_dataFile = std::move(dataFile);
    if (!s->m_dataFile.empty())
        s->m_helper = LoadDriverModuleFrom(driverPath, s->m_dataFile, kModuleDevmodeHelper);
    // The binding points into m_dataFile, so the vector must not change from here on.
    s->m_binding = BindSpec(s->m_helper, s->m_dataFile.empty() ? nullptr : s->m_dataFile.data());
    return s;
}

std::unique_ptr<LoadedSpec> LoadedSpec::ForPrinter(HANDLE printer) {
    auto info = GetPrinterDriverInfo(printer);
    if (!info)
        return FromFiles({}, {});
    return FromFiles(LoadDataFileAt(info->dataFile), info->driverPath);
}

LoadedSpec::~LoadedSpec() {
    if (m_helper)
        FreeLibrary(m_helper);
}

} // namespace orvia::panel
