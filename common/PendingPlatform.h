// The few platform calls the common classes need that the platform layer does not offer yet
// (imagehlp's folder maker, shell folders, memory status, locale). Each is declared with its Windows name and behaviour inside
// orvia::common::pending and gives way to the layer's own function once that is in the tree.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::common::pending {

// imagehlp: creates every folder of the path up to its last separator.
BOOL MakeSureDirectoryPathExists(LPCSTR dirPath);

// Shell folders: CSIDL_PERSONAL is the user's documents folder in the sysroot.
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
LONG SHGetFolderPath(void* hwndOwner, int folder, HANDLE token, DWORD flags, LPSTR path);

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
void GlobalMemoryStatus(MEMORYSTATUS* status);

// Locale: the system default locale comes from LC_ALL, else LANG; its territory gives the
// country's telephone code as Windows reports it (the C locale answers as the United States).
using LCID = DWORD;
using LCTYPE = DWORD;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size);

} // namespace orvia::common::pending
