// A model-data binding that owns what it binds: the printer's data-file copy and the
// devmode helper loaded from the driver folder, with its mdGetMyPrinterInfo resolved.
#pragma once

#include "driver/ui/panel/core/model_binding.h"
#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvia::panel {

// Resolves the query of a loaded helper; a null module or a missing export leaves it null.
SpecBinding BindSpec(HMODULE helper, const void* dataFile);

class LoadedSpec {
public:
    // The printer's data file and module index 0. Either may be missing: the binding then has
    // no query and every model question fails (the features count as not available).
    static std::unique_ptr<LoadedSpec> ForPrinter(HANDLE printer);
    // A data file already copied and the driver folder's helper next to `driverPath`.
    static std::unique_ptr<LoadedSpec> FromFiles(std::vector<std::uint8_t> dataFile,
                                                 const std::string& driverPath);
    ~LoadedSpec();
    LoadedSpec(const LoadedSpec&) = delete;
    LoadedSpec& operator=(const LoadedSpec&) = delete;

    const SpecBinding* Binding() const { return &m_binding; }
    const std::vector<std::uint8_t>& DataFile() const { return m_dataFile; }
    HMODULE Helper() const { return m_helper; }

private:
    LoadedSpec() = default;

    std::vector<std::uint8_t> m_dataFile;
    HMODULE m_helper{nullptr};
    SpecBinding m_binding;
};

} // namespace orvia::panel
