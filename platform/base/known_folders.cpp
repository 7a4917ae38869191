// SHGetFolderPath over the sysroot's user profile.
#include "platform/base/known_folders.h"

#include "platform/base/sysroot.h"

#include <cstring>
#include <string>

HRESULT SHGetFolderPathA(void*, int folder, HANDLE, DWORD, LPSTR path) {
    if (path == nullptr)
        return E_INVALIDARG;
    std::string found;
    switch (folder) {
    case CSIDL_PERSONAL:
        found = (orvia::base::userProfileDirectory() / "Documents").string();
        break;
    case CSIDL_APPDATA:
        found = (orvia::base::userProfileDirectory() / "AppData").string();
        break;
    case CSIDL_COMMON_APPDATA:
        // Shared by the users of the sysroot, as the profiles' parent folder is.
        found = (orvia::base::sysroot() / "users" / "All Users" / "AppData").string();
        break;
    default:
        return E_INVALIDARG;
    }
    if (found.size() >= MAX_PATH)
        return E_FAIL;
    std::memcpy(path, found.c_str(), found.size() + 1);
    return S_OK;
}
