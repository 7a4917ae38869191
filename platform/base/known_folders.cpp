// SHGetFolderPath over the sysroot's user profile.
#include "platform/base/known_folders.h"

#include "platform/base/sysroot.h"

#include <cstring>
#include <string>

HRESULT SHGetFolderPathA(void*, int folder, HANDLE, DWORD, LPSTR path) {
    if (path == nullptr || folder != CSIDL_PERSONAL)
        return E_INVALIDARG;
    const std::string documents = (orvia::base::userProfileDirectory() / "Documents").string();
    if (documents.size() >= MAX_PATH)
        return E_FAIL;
    std::memcpy(path, documents.c_str(), documents.size() + 1);
    return S_OK;
}
