// Facts about the machine, the user and the program, with the Windows buffer rules: folders of
// the sysroot (answered as Linux paths, see paths.h), module file names, user and computer
// names, environment variables and the Windows version the suite sees.
#pragma once

#include "platform/base/types.h"

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr BYTE VER_NT_WORKSTATION = 1;
inline constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr BYTE VER_NT_SERVER = 3;

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
struct OSVERSIONINFOEX {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFO) == 148 && offsetof(OSVERSIONINFO, szCSDVersion) == 20);
static_assert(sizeof(OSVERSIONINFOEX) == 156 && offsetof(OSVERSIONINFOEX, wProductType) == 154);
using OSVERSIONINFOA = OSVERSIONINFO;
using OSVERSIONINFOEXA = OSVERSIONINFOEX;
using LPOSVERSIONINFO = OSVERSIONINFO*;

// Folder functions answer the length without the NUL, or, when the buffer is too small, the
// size needed with the NUL (nothing written); 0 on failure.
// The user's temporary folder, <sysroot>/users/<name>/Temp/, with its trailing separator.
DWORD GetTempPath(DWORD bufferLength, LPSTR buffer);
// <sysroot>/windows/system32 and <sysroot>/windows, without a trailing separator.
UINT GetSystemDirectory(LPSTR buffer, UINT size);
UINT GetWindowsDirectory(LPSTR buffer, UINT size);

// NULL: the program's own file. Otherwise a module handle from LoadLibrary or
// GetModuleHandle (module.h; a dlopen handle): the shared library's file. A name that does not fit
// is cut on a character boundary and the result is size, with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// *size in: the buffer's size; out: the length with the NUL. Too small: FALSE,
// ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetUserName(LPSTR buffer, LPDWORD size);
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
// The host name's first label in upper case, at most 15 bytes, as a NetBIOS name. *size out:
// the length without the NUL; too small: FALSE, ERROR_BUFFER_OVERFLOW and the size needed.
BOOL GetComputerName(LPSTR buffer, LPDWORD size);
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

// Names are matched without case when no variable has the exact spelling, as on Windows.
// Missing: 0 and ERROR_ENVVAR_NOT_FOUND.
DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size);
// A NULL value removes the variable.
BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value);
// Replaces each %NAME% of a defined variable; the result counts the NUL, and is the size
// needed when the buffer is too small.
DWORD ExpandEnvironmentStrings(LPCSTR source, LPSTR destination, DWORD size);

// The suite sees Windows 7 SP1 (NT 6.1, build 7601), a workstation.
BOOL GetVersionEx(OSVERSIONINFO* versionInfo);
DWORD GetVersion();

inline DWORD GetTempPathA(DWORD n, LPSTR b) {
    return GetTempPath(n, b);
}
inline UINT GetSystemDirectoryA(LPSTR b, UINT n) {
    return GetSystemDirectory(b, n);
}
inline UINT GetWindowsDirectoryA(LPSTR b, UINT n) {
    return GetWindowsDirectory(b, n);
}
inline DWORD GetModuleFileNameA(HMODULE m, LPSTR b, DWORD n) {
    return GetModuleFileName(m, b, n);
}
inline BOOL GetUserNameA(LPSTR b, LPDWORD n) {
    return GetUserName(b, n);
}
inline BOOL GetComputerNameA(LPSTR b, LPDWORD n) {
    return GetComputerName(b, n);
}
inline DWORD GetEnvironmentVariableA(LPCSTR v, LPSTR b, DWORD n) {
    return GetEnvironmentVariable(v, b, n);
}
inline BOOL SetEnvironmentVariableA(LPCSTR n, LPCSTR v) {
    return SetEnvironmentVariable(n, v);
}
inline DWORD ExpandEnvironmentStringsA(LPCSTR s, LPSTR d, DWORD n) {
    return ExpandEnvironmentStrings(s, d, n);
}
inline BOOL GetVersionExA(OSVERSIONINFO* v) {
    return GetVersionEx(v);
}
inline BOOL GetVersionExA(OSVERSIONINFOEX* v) {
    return GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(v));
}
inline BOOL GetVersionEx(OSVERSIONINFOEX* v) {
    return GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(v));
}
