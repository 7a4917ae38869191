/*
 * Builds a short file name from a time and joins it to the temporary folder, without creating the
 * file or checking for it. MakeName supplies the current time to MakeNameAt, which leaves the path
 * in the object for PathName and GetPathName.
 */
#include "scan/acquirelib/temp_file_name.h"

#include "platform/base/system.h"

#include <cstdio>
#include <cstring>

char CTempFileName::Base62Digit(unsigned value) {
    if (value < 10)
        return char('0' + value);
    const unsigned b = value - 10;
    // 61 gives 'z'; 62 makes b = 52 and wraps to 'a', the same digit as 36.
    return b < 26 ? char('A' + b) : char('a' + (b % 26));
}

BOOL CTempFileName::MakeName(LPCSTR extension) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return MakeNameAt(extension, now);
}

BOOL CTempFileName::MakeNameAt(LPCSTR extension, const SYSTEMTIME& utc) {
    // Three characters fit, so "tiff" becomes "tif".
    std::snprintf(m_szExt, sizeof m_szExt, "%s", extension ? extension : "");
    const DWORD folder = GetTempPath(sizeof m_szTempDir, m_szTempDir);
    // GetTempPath reports a buffer that is too small by returning the size it needs.
    if (folder == 0 || folder >= sizeof m_szTempDir)
        return FALSE;
    const unsigned year = utc.wYear >= 1990 ? unsigned(utc.wYear - 1990) : 0;
    // 999 ms / 20 = 49 prints as 'n'; times within one tick give equal names.
    const char digits[8] = {Base62Digit(year),
                            Base62Digit(utc.wMonth),
                            Base62Digit(utc.wDay),
                            Base62Digit(utc.wHour),
                            Base62Digit(utc.wMinute),
                            Base62Digit(utc.wSecond),
                            Base62Digit(unsigned(utc.wMilliseconds) / 20),
                            0};
    std::snprintf(m_szName, sizeof m_szName, "Cw%s.%s", digits, m_szExt);
    const int n = std::snprintf(m_szPath, sizeof m_szPath, "%s%s", m_szTempDir, m_szName);
    return n > 0 && std::size_t(n) < sizeof m_szPath;
}

void CTempFileName::GetPathName(LPSTR buffer) const {
    std::memcpy(buffer, m_szPath, std::strlen(m_szPath) + 1);
}
