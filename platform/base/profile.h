// The profile API: INI files read and written with the Windows rules. Section and key names
// match case-insensitively; values are trimmed and lose one pair of enclosing quotes; lists
// (sections, keys, a section's lines) come back as NUL-separated strings ending in a double
// NUL. A file name without a folder lives in the Windows folder of the sysroot. Writes replace
// the file atomically, under a lock that other processes of the sysroot honour, and refuse
// (ERROR_INVALID_PARAMETER) text that would add lines of its own: a line break anywhere, ']'
// in a section name, '=' in a key, a key or a section's line that starts with '[' (or a key
// with ';'). A new file is readable by its user alone.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <string>

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD size, LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR lines, LPCSTR fileName);

// The win.ini forms: the file is "win.ini" in the Windows folder.
DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, INT defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);

namespace orvia::base {
// Where a profile file name leads: a bare name is in the Windows folder.
std::filesystem::path profilePath(const char* fileName);
} // namespace orvia::base
