// The few platform calls the common classes need that the platform layer does not offer yet
// (imagehlp's folder maker, shell folders, memory status, locale, the spooler's printer
// records). Each is declared with its Windows name and behaviour inside
// orvia::common::pending and gives way to the layer's own function once that is in the tree.
#pragma once

#include "platform/base/types.h"

#include <string>

// A window handle, as the window layer declares it.
using HWND = struct HWND__*;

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

// Spooler: the driver a printer uses, from the printer's record under the spooler's registry
// key (HKLM SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>, value "Printer Driver").
// False when there is no such printer.
bool GetPrinterDriverName(const char* printerName, std::string* driverName);

// GDI: a logical font.
inline constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONT) == 60);

// User: accelerator records and the key a character is typed with (US keyboard layout):
// virtual-key code in the low byte, shift state in the high byte (1 Shift); -1 for none.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
static_assert(sizeof(ACCEL) == 6);
SHORT VkKeyScan(CHAR ch);

// User: string resources of a module (a NULL module is the program). LoadString copies at
// most size - 1 bytes and a NUL and returns the bytes copied, 0 when there is no such string.
int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size);
// Adds a string to a module's resources; the resource tables of programs and tests use it.
void SetStringResource(HINSTANCE module, UINT id, const char* text);

} // namespace orvia::common::pending
