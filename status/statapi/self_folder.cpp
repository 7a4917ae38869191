// statapi's folder from its own module handle, as the entry received it.
#include "status/statapi/self_folder.h"

#include "platform/base/system.h"

#include <filesystem>

namespace orvia::statapi {

namespace {

HINSTANCE& instanceSlot() {
    static HINSTANCE instance = nullptr;
    return instance;
}

} // namespace

void rememberInstance(HINSTANCE instance) {
    instanceSlot() = instance;
}

std::string selfFolder() {
    char path[4096] = {};
    DWORD length = GetModuleFileName(instanceSlot(), path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return {};
    }
    return std::filesystem::path(path).parent_path().string();
}

} // namespace orvia::statapi
