// COsInfo: which Windows the program runs on, from the version record read once at
// construction; the programs choose between the Windows 9x and NT behaviour with it.
#pragma once

#include "platform/base/system.h"
#include "platform/base/types.h"

// Kinds of IsWin.
enum {
    OSKIND_WIN95 = 0,
    OSKIND_WIN98 = 1,
    OSKIND_WIN98SE = 2,
    OSKIND_WINME = 3,
    OSKIND_WINNT4 = 4,
    OSKIND_WIN2000 = 5,
    OSKIND_WINXP = 6,
    OSKIND_WINVISTA = 7,
};

class ORVIA_EXPORT COsInfo {
public:
    COsInfo();
    // Answers for the given version record instead of the running system's.
    explicit COsInfo(const OSVERSIONINFOA& version);
    virtual ~COsInfo() = default;

    BOOL IsPlatformNT();
    BOOL IsPlatformWin32();
    BOOL IsWin2000orLater();
    BOOL IsWow64();
    BOOL IsWinServer();
    DWORD GetMajorVersion();
    DWORD GetMinorVersion();
    WORD GetServicePackInfo();
    BOOL IsWin(int kind);

private:
    OSVERSIONINFOA m_osVersion{};
};
