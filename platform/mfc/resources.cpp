// The registered string tables and dialog templates of this program.
#include "platform/mfc/resources.h"

#include "platform/base/text.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {
struct Resources {
    std::mutex lock;
    std::map<UINT, const char*> strings;
    std::map<UINT, const DialogTemplate*> dialogs;
};
Resources& resources() {
    static auto* r = new Resources;
    return *r;
}
} // namespace

void AfxRegisterStringTable(std::span<const StringResource> strings) {
    std::lock_guard g(resources().lock);
    for (const auto& s : strings) {
        resources().strings[s.id] = s.text;
    }
}

void AfxRegisterDialogs(std::span<const DialogResource> dialogs) {
    std::lock_guard g(resources().lock);
    for (const auto& d : dialogs) {
        resources().dialogs[d.id] = d.dialog;
    }
}

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int size) {
    const char* text = orvia::mfc::findString(id);
    if (!text || !buffer || size <= 0) {
        return 0;
    }
    // Never cuts a character in half.
    return static_cast<int>(orvia::base::copyTruncatedUtf8(buffer, std::size_t(size), text));
}

namespace orvia::mfc {
const char* findString(UINT id) {
    std::lock_guard g(resources().lock);
    auto it = resources().strings.find(id);
    return it == resources().strings.end() ? nullptr : it->second;
}
const DialogTemplate* findDialog(UINT id) {
    std::lock_guard g(resources().lock);
    auto it = resources().dialogs.find(id);
    return it == resources().dialogs.end() ? nullptr : it->second;
}
} // namespace orvia::mfc
