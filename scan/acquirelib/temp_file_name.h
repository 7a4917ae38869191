// CTempFileName: names a file in the temporary folder after the current UTC time, "Cw" and one
// base-62 digit each for the year since 1990, month, day, hour, minute, second and 20-ms tick.
#pragma once

#include "platform/base/timing.h"
#include "platform/mfc/wnd.h"

class ORVIA_EXPORT CTempFileName : public CWnd {
public:
    CTempFileName() = default;
    // 0 when there is no temporary folder.
    BOOL MakeName(LPCSTR extension);
    BOOL MakeNameAt(LPCSTR extension, const SYSTEMTIME& utc);
    // Copies the full path (at most MAX_PATH bytes with its end).
    void GetPathName(LPSTR buffer) const;
    LPCSTR PathName() const { return m_szPath; }

    // One character for 0 to 61; larger values wrap into 'a' to 'z'.
    static char Base62Digit(unsigned value);

private:
    char m_szExt[4]{};
    char m_szName[14]{};
    char m_szTempDir[256]{};
    char m_szPath[260]{};
};
