// The table of device-name openers that other layers fill in at load time.
#include "platform/base/stream.h"

#include "platform/base/errors.h"
#include "platform/base/text.h"

#include <mutex>
#include <vector>

namespace orvia::base {
namespace {

struct OpenerTable {
    std::mutex lock;
    std::vector<std::pair<std::string, DeviceOpener>> openers;
};

// Made on first use and never destroyed, so it works in constructors that run before this file's
// own and in destructors that run at exit.
OpenerTable& table() {
    static OpenerTable* t = new OpenerTable; // registered from other modules' constructors
    return *t;
}

bool hasPrefix(std::string_view name, const std::string& prefix) {
    return name.size() >= prefix.size() &&
           lstrcmpi(std::string(name.substr(0, prefix.size())).c_str(), prefix.c_str()) == 0;
}

} // namespace

void registerDeviceOpener(std::string prefix, DeviceOpener opener) {
    auto& t = table();
    // Held over both the search and the append, so two threads that register the same prefix can't
    // add two entries.
    std::lock_guard guard(t.lock);
    for (auto& entry : t.openers) {
        if (lstrcmpi(entry.first.c_str(), prefix.c_str()) == 0) {
            entry.second = std::move(opener);
            return;
        }
    }
    t.openers.emplace_back(std::move(prefix), std::move(opener));
}

HANDLE openDevice(std::string_view name, DWORD desiredAccess, DWORD shareMode,
                  DWORD creationDisposition, DWORD flagsAndAttributes) {
    // The opener is copied out and called after the lock is released. It can then register or open
    // another device itself; under the lock that would deadlock.
    DeviceOpener opener;
    {
        auto& t = table();
        std::lock_guard guard(t.lock);
        std::size_t longest = 0;
        for (const auto& entry : t.openers) {
            if (entry.first.size() > longest && hasPrefix(name, entry.first)) {
                opener = entry.second;
                longest = entry.first.size();
            }
        }
    }
    if (!opener) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return opener(name, desiredAccess, shareMode, creationDisposition, flagsAndAttributes);
}

} // namespace orvia::base
