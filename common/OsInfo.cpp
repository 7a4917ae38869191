// COsInfo: version tests on the record read at construction. The version-verification
// functions are looked up in kernel32 at run time, as on systems that may lack them.
#include "common/OsInfo.h"

#include "platform/base/module.h"
#include "platform/base/process.h"

#include <cstring>

namespace {

// Answers from two sources. The platform, major and minor tests use m_osVersion, which is filled
// by the constructor or handed in by the caller. IsWow64, IsWinServer and GetServicePackInfo ask
// the running system through functions looked up in kernel32 at each call, so they ignore a record
// that was handed in. Where such a function is missing, they answer FALSE or 0.
constexpr DWORD VER_MAJORVERSION = 0x0000002;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x0000020;
constexpr DWORD VER_PRODUCT_TYPE = 0x0000080;
constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_GREATER_EQUAL = 3;

using VerSetConditionMaskFn = ULONGLONG (*)(ULONGLONG, DWORD, BYTE);
using VerifyVersionInfoFn = BOOL (*)(OSVERSIONINFOEXA*, DWORD, ULONGLONG);

// Usable only with both functions present, as the mask built by one is an argument of the other.
struct VersionCheck {
    VerSetConditionMaskFn setMask = nullptr;
    VerifyVersionInfoFn verify = nullptr;
    explicit operator bool() const { return setMask && verify; }
};

// Through a data pointer: the exported function's own type differs from FARPROC's.
template <class Fn> Fn exported(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

VersionCheck lookUpVersionCheck() {
    VersionCheck check;
    // GetModuleHandle adds no reference to the module, so there is nothing to release afterwards.
    HMODULE kernel = GetModuleHandle("kernel32");
    check.setMask = exported<VerSetConditionMaskFn>(kernel, "VerSetConditionMask");
    check.verify = exported<VerifyVersionInfoFn>(kernel, "VerifyVersionInfoA");
    return check;
}

} // namespace

COsInfo::COsInfo() {
    // The size must be set before the call, because GetVersionEx uses it to recognise the
    // structure. If the call fails, the other members keep their zeros and all platform tests
    // answer FALSE.
    m_osVersion.dwOSVersionInfoSize = sizeof m_osVersion;
    GetVersionEx(&m_osVersion);
}

COsInfo::COsInfo(const OSVERSIONINFOA& version) : m_osVersion(version) {}

BOOL COsInfo::IsPlatformNT() {
    return m_osVersion.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// True for the Windows 9x family only; NT systems answer FALSE although they run Win32 programs
// too.
BOOL COsInfo::IsPlatformWin32() {
    return m_osVersion.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

// Windows 2000 and every later NT: a test of major version 5 alone would take Vista for an
// older system.
BOOL COsInfo::IsWin2000orLater() {
    return IsPlatformNT() && m_osVersion.dwMajorVersion >= 5;
}

// TRUE means a 32-bit process on 64-bit Windows. A 64-bit process gets FALSE there, so this does
// not tell whether the system is 64-bit.
BOOL COsInfo::IsWow64() {
    using IsWow64ProcessFn = BOOL (*)(HANDLE, BOOL*);
    HMODULE kernel = GetModuleHandle("kernel32");
    auto isWow64Process = exported<IsWow64ProcessFn>(kernel, "IsWow64Process");
    BOOL wow64 = FALSE;
    if (isWow64Process == nullptr || !isWow64Process(GetCurrentProcess(), &wow64)) {
        return FALSE;
    }
    return wow64;
}

BOOL COsInfo::IsWinServer() {
    VersionCheck check = lookUpVersionCheck();
    if (!check) {
        return FALSE;
    }
    OSVERSIONINFOEXA want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = 5;
    want.wProductType = VER_NT_SERVER;
    // Each call adds one condition to the mask returned by the call before. The flags given to
    // verify must name the same members, here major version at least 5 and product type equal to
    // VER_NT_SERVER.
    ULONGLONG mask = check.setMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = check.setMask(mask, VER_PRODUCT_TYPE, VER_EQUAL);
    return check.verify(&want, VER_MAJORVERSION | VER_PRODUCT_TYPE, mask) ? TRUE : FALSE;
}

DWORD COsInfo::GetMajorVersion() {
    return m_osVersion.dwMajorVersion;
}

DWORD COsInfo::GetMinorVersion() {
    return m_osVersion.dwMinorVersion;
}

WORD COsInfo::GetServicePackInfo() {
    VersionCheck check = lookUpVersionCheck();
    if (!check) {
        return 0;
    }
    OSVERSIONINFOEXA want{};
    want.dwOSVersionInfoSize = sizeof want;
    ULONGLONG mask = check.setMask(0, VER_SERVICEPACKMAJOR, VER_EQUAL);
    // The system is asked about one number after another: with service pack 2 installed, 0 and 1
    // fail and the third question returns 2. A result of 33 means that no number from 0 to 32
    // matched.
    for (WORD n = 0; n <= 32; ++n) {
        want.wServicePackMajor = n;
        if (check.verify(&want, VER_SERVICEPACKMAJOR, mask)) {
            return n;
        }
    }
    return 33;
}

// Each kind stands for one exact version pair, so version 5.2 or 6.1 matches none of them. Server
// editions are not told apart: NT 6.0 is OSKIND_WINVISTA whatever the product type.
BOOL COsInfo::IsWin(int kind) {
    const DWORD platform = m_osVersion.dwPlatformId;
    const DWORD major = m_osVersion.dwMajorVersion;
    const DWORD minor = m_osVersion.dwMinorVersion;
    auto is = [&](DWORD p, DWORD ma, DWORD mi) {
        return platform == p && major == ma && minor == mi;
    };
    constexpr DWORD W9X = VER_PLATFORM_WIN32_WINDOWS;
    constexpr DWORD NT = VER_PLATFORM_WIN32_NT;
    // Windows 98 Second Edition reports " A" as its additional version text, with the letter
    // behind a space, hence index 1.
    const bool secondEdition = m_osVersion.szCSDVersion[1] == 'A';
    switch (kind) {
    case OSKIND_WIN95:
        return is(W9X, 4, 0);
    case OSKIND_WIN98:
        return is(W9X, 4, 10) && !secondEdition;
    case OSKIND_WIN98SE:
        return is(W9X, 4, 10) && secondEdition;
    case OSKIND_WINME:
        return is(W9X, 4, 90);
    case OSKIND_WINNT4:
        return is(NT, 4, 0);
    case OSKIND_WIN2000:
        return is(NT, 5, 0);
    case OSKIND_WINXP:
        return is(NT, 5, 1);
    case OSKIND_WINVISTA:
        return is(NT, 6, 0);
    default:
        return FALSE;
    }
}
