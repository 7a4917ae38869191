// The program's registered string tables and dialog templates, the modules' bundles, and the
// resource module chosen with AfxSetResourceHandle.
#include "platform/mfc/resources.h"

#include "platform/base/text.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace {
// Looks up strings and dialog templates in two layers: the bundle a module carries, and
// process-wide tables filled by registration. Lookups with a module handle search that module's
// bundle first, and reach the registered tables only for the program itself or a module without a
// bundle. Lookups without a handle start from the chosen resource module and fall back to the
// registered tables. One mutex guards those tables; the chosen module is a separate atomic.
struct Resources {
    std::mutex lock;
    std::map<UINT, const char*> strings;
    std::map<UINT, const DialogTemplate*> dialogs;
};
// Created on first use, so registration works during static initialisation, and never deleted, so
// lookups still work during shutdown.
Resources& resources() {
    static auto* r = new Resources;
    return *r;
}
std::atomic<HINSTANCE> g_resourceModule{nullptr};

const char* registeredString(UINT id) {
    std::lock_guard g(resources().lock);
    auto it = resources().strings.find(id);
    // Only the pointer leaves the lock, so registered texts must outlive their use.
    return it == resources().strings.end() ? nullptr : it->second;
}
const DialogTemplate* registeredDialog(UINT id) {
    std::lock_guard g(resources().lock);
    auto it = resources().dialogs.find(id);
    return it == resources().dialogs.end() ? nullptr : it->second;
}
} // namespace

void AfxRegisterStringTable(std::span<const StringResource> strings) {
    std::lock_guard g(resources().lock);
    for (const auto& s : strings) {
        // Stores the pointer, not a copy. Registering an id again replaces the earlier text.
        resources().strings[s.id] = s.text;
    }
}

void AfxRegisterDialogs(std::span<const DialogResource> dialogs) {
    std::lock_guard g(resources().lock);
    for (const auto& d : dialogs) {
        resources().dialogs[d.id] = d.dialog;
    }
}

void AfxSetResourceHandle(HINSTANCE module) {
    g_resourceModule = module;
}

HINSTANCE AfxGetResourceHandle() {
    return g_resourceModule;
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    const char* text = orvia::mfc::findString(instance, id);
    if (!text || !buffer || size <= 0) {
        return 0;
    }
    // Never cuts a character in half.
    return static_cast<int>(orvia::base::copyTruncatedUtf8(buffer, std::size_t(size), text));
}

namespace orvia::mfc {

const ResourceBundle* bundleOf(HINSTANCE module) {
    return static_cast<const ResourceBundle*>(
        base::moduleResources(module ? module : GetModuleHandle(nullptr)));
}

bool isProgramModule(HINSTANCE module) {
    return module == nullptr || module == GetModuleHandle(nullptr);
}

// A program that carries a bundle (bitmaps, sounds) keeps the tables it registered behind it.
const char* findString(HINSTANCE module, UINT id) {
    const ResourceBundle* bundle = bundleOf(module);
    if (bundle != nullptr) {
        for (const auto& s : bundle->strings) {
            if (s.id == id) {
                return s.text;
            }
        }
    }
    // A module with its own bundle that lacks the id gives null, so the program's text is not
    // mistaken for the module's.
    return bundle == nullptr || isProgramModule(module) ? registeredString(id) : nullptr;
}

const DialogTemplate* findDialog(HINSTANCE module, UINT id) {
    const ResourceBundle* bundle = bundleOf(module);
    if (bundle != nullptr) {
        for (const auto& d : bundle->dialogs) {
            if (d.id == id) {
                return d.dialog;
            }
        }
    }
    return bundle == nullptr || isProgramModule(module) ? registeredDialog(id) : nullptr;
}

const char* findString(UINT id) {
    // Read once, so the bundle test and the search use the same module even if another thread
    // changes the handle.
    HINSTANCE module = g_resourceModule;
    const char* text = module && bundleOf(module) ? findString(module, id) : nullptr;
    return text ? text : registeredString(id);
}

const DialogTemplate* findDialog(UINT id) {
    HINSTANCE module = g_resourceModule;
    // Without a bundle the module is skipped, and the registered tables are searched just once,
    // below.
    const DialogTemplate* d = module && bundleOf(module) ? findDialog(module, id) : nullptr;
    return d ? d : registeredDialog(id);
}

} // namespace orvia::mfc
