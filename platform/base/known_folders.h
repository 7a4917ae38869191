// The shell's special folders that the suite asks for (SHGetFolderPath), each a folder of the
// user's profile in the sysroot.
#pragma once

#include "platform/base/types.h"

using HRESULT = LONG;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);

inline constexpr int CSIDL_PERSONAL = 0x0005;       // the user's documents
inline constexpr int CSIDL_APPDATA = 0x001A;        // the user's application data
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023; // application data of every user
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
inline constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// Writes the folder (a Linux path, at most MAX_PATH bytes with its NUL) into path. The owner
// window and token are not used: every folder is the calling user's. E_INVALIDARG for a folder
// this layer does not know.
HRESULT SHGetFolderPathA(void* owner, int folder, HANDLE token, DWORD flags, LPSTR path);
inline HRESULT SHGetFolderPath(void* owner, int folder, HANDLE token, DWORD flags, LPSTR path) {
    return SHGetFolderPathA(owner, folder, token, flags, path);
}
