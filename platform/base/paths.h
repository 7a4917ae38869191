// Windows-style paths to Linux paths, in one place. The rule, applied by every file function
// of the layer:
//   - "\\.\..." device names are not files; CreateFile hands them to their opener (stream.h).
//   - backslashes become '/';
//   - a drive letter "X:" (either case) maps to <sysroot>/drives/x, so "C:\Arventa\a.ini" is
//     <sysroot>/drives/c/Arventa/a.ini; "X:name" (relative to the drive) is taken from its root;
//     a drive that is no letter ("1:\a") names no file: every file function fails on it;
//   - a path rooted by a backslash ("\Arventa\Scan", the root of the current drive) is taken
//     on drive C; a path rooted by '/' is a Linux path and stays as it is (the layer's own
//     path functions, GetTempPath, GetWindowsDirectory ..., answer with Linux paths);
//   - a UNC path "\\server\share\..." maps to <sysroot>/unc/server/share/...;
//   - relative paths stay relative (to the current folder).
#pragma once

#include <string>
#include <string_view>

namespace orvia::base {

std::string toNativePath(std::string_view windowsPath);

// Whether a file name matches a pattern with '*' and '?', case-insensitively and by whole
// characters, as the Windows file functions match. "*.*" matches every name.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// True for a device name of the form "\\.\name".
bool isDeviceName(std::string_view path);

} // namespace orvia::base
