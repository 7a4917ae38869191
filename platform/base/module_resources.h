// A module's resources: a program or a language module hands its resource bundle (an object the
// resource layer, platform/mfc/resources.h, defines) to the loader while its static objects are
// made; the resource functions find the bundle by the module handle given to them.
#pragma once

#include "platform/base/types.h"

namespace orvia::base {

// Lives as a static object of the module beside its bundle.
class ModuleResources {
public:
    explicit ModuleResources(const void* bundle) noexcept;
    ~ModuleResources();
    ModuleResources(const ModuleResources&) = delete;
    ModuleResources& operator=(const ModuleResources&) = delete;

private:
    const void* m_bundle;
};

// The bundle of a loaded module, or null when it carries none.
const void* moduleResources(HMODULE module);

} // namespace orvia::base
