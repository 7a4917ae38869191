// The bundles of the loaded modules, by module handle.
#include "platform/base/module_resources.h"

#include "platform/base/module.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace orvia::base {
namespace {

// Each ModuleResources object lists its bundle under one lock while it lives, and moduleResources
// searches that list.
struct Registered {
    std::mutex lock;
    std::vector<std::pair<HINSTANCE, const void*>> bundles;
};
Registered& registered() {
    // Never deleted, so destructors running at program exit still find the list and lock.
    static auto* r = new Registered;
    return *r;
}

} // namespace

ModuleResources::ModuleResources(const void* bundle) noexcept : m_bundle(bundle) {
    // The module is found from the bundle's address, so the bundle must lie inside that module's
    // image.
    HINSTANCE module = instanceOf(bundle);
    std::lock_guard g(registered().lock);
    registered().bundles.emplace_back(module, bundle);
}

ModuleResources::~ModuleResources() {
    std::lock_guard g(registered().lock);
    auto& list = registered().bundles;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& b) { return b.second == m_bundle; }),
               list.end());
}

const void* moduleResources(HMODULE module) {
    // instanceOf gives null for an address in no module; a null handle must not match such an
    // entry.
    if (module == nullptr)
        return nullptr;
    std::lock_guard g(registered().lock);
    for (const auto& [instance, bundle] : registered().bundles) {
        if (instance == module)
            return bundle;
    }
    return nullptr;
}

} // namespace orvia::base
