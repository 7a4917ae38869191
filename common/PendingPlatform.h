// The few platform calls the common classes need that the platform layer does not offer yet
// (files, system information, locale, shell folders, the spooler's printer records). Each is
// declared with its Windows name and behaviour inside orvia::common::pending and gives way to
// the layer's own function as soon as that is in the tree.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::common::pending {

// Files. A Windows path as the file layer takes it: backslashes are folder separators.
std::string nativePath(const char* windowsPath);
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
DWORD GetFileAttributes(LPCSTR fileName);

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                        ULARGE_INTEGER* totalBytes, ULARGE_INTEGER* totalFreeBytes);
BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeName, DWORD volumeNameSize,
                          LPDWORD serialNumber, LPDWORD maxComponentLength, LPDWORD fileSystemFlags,
                          LPSTR fileSystemName, DWORD fileSystemNameSize);

// imagehlp: creates every folder of the path up to its last backslash.
BOOL MakeSureDirectoryPathExists(LPCSTR dirPath);

// Shell folders: CSIDL_PERSONAL is the user's documents folder in the sysroot.
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
LONG SHGetFolderPath(void* hwndOwner, int folder, HANDLE token, DWORD flags, LPSTR path);

// System information.
inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);
BOOL GetVersionEx(OSVERSIONINFOA* info);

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
// country's telephone code as Windows reports it.
using LCID = DWORD;
using LCTYPE = DWORD;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size);

// Spooler: the driver a printer uses, from the printer's record under the spooler's registry
// key (HKLM SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>, value "Printer Driver").
// False when there is no such printer.
bool GetPrinterDriverName(const char* printerName, std::string* driverName);

} // namespace orvia::common::pending
