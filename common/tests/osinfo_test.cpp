// COsInfo version tests on given version records, and CPCInfo's answers.
#include "common/OsInfo.h"
#include "common/PCInfo.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The record is zeroed first and at most one byte less than the array is copied, so szCSDVersion
// stays terminated even for a long text.
OSVERSIONINFOA version(DWORD platform, DWORD major, DWORD minor, const char* csd = "") {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwPlatformId = platform;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    std::strncpy(v.szCSDVersion, csd, sizeof v.szCSDVersion - 1);
    return v;
}

// Platform 1 is the Windows 95 family and 2 is NT. The minor version separates 95, 98 and Me,
// while 98 and 98 SE differ only in the service text: " A " means SE despite the blanks around the
// letter, and a lone blank does not.
TEST(OsInfoTest, KindsOfWindows) {
    struct Case {
        const char* name;
        OSVERSIONINFOA v;
        int kind; // the one IsWin kind that is TRUE
        BOOL nt, win9x, win2000OrLater;
    } cases[] = {
        {"95", version(1, 4, 0), OSKIND_WIN95, 0, 1, 0},
        {"98", version(1, 4, 10, " "), OSKIND_WIN98, 0, 1, 0},
        {"98 SE", version(1, 4, 10, " A "), OSKIND_WIN98SE, 0, 1, 0},
        {"Me", version(1, 4, 90), OSKIND_WINME, 0, 1, 0},
        {"NT 4", version(2, 4, 0, "Service Pack 6"), OSKIND_WINNT4, 1, 0, 0},
        {"2000", version(2, 5, 0), OSKIND_WIN2000, 1, 0, 1},
        {"XP", version(2, 5, 1, "Service Pack 2"), OSKIND_WINXP, 1, 0, 1},
        {"Vista", version(2, 6, 0), OSKIND_WINVISTA, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COsInfo os(c.v);
        // Running through the numbers from -1 to 8 shows that a record answers TRUE for its own
        // kind and FALSE for the neighbouring kinds and numbers.
        for (int kind = -1; kind <= 8; ++kind) {
            EXPECT_EQ(os.IsWin(kind), kind == c.kind ? TRUE : FALSE) << kind;
        }
        EXPECT_EQ(os.IsPlatformNT(), c.nt);
        EXPECT_EQ(os.IsPlatformWin32(), c.win9x);
        EXPECT_EQ(os.IsWin2000orLater(), c.win2000OrLater);
        EXPECT_EQ(os.GetMajorVersion(), c.v.dwMajorVersion);
        EXPECT_EQ(os.GetMinorVersion(), c.v.dwMinorVersion);
        // The copy must carry the given version record and not query the running system again.
        COsInfo copy(os);
        EXPECT_EQ(copy.IsWin(c.kind), TRUE);
    }
}

TEST(OsInfoTest, RunningSystemAndMissingVersionFunctions) {
    COsInfo os;
    EXPECT_TRUE(os.IsPlatformNT());
    EXPECT_TRUE(os.IsWin2000orLater());
    // This system has neither IsWow64Process nor the version-verification functions.
    EXPECT_FALSE(os.IsWow64());
    EXPECT_FALSE(os.IsWinServer());
    EXPECT_EQ(os.GetServicePackInfo(), 0);
}

TEST(PCInfoTest, MemoryDiskVolumeAndPlaceholders) {
    CPCInfo pc;
    // The start values lie outside the accepted results, so the checks below fail if the call
    // reports success without filling them in.
    DWORD total = 0, load = 101;
    EXPECT_TRUE(pc.GetMemInfo(&total, &load));
    EXPECT_GT(total, 0u);
    EXPECT_LE(load, 100u);
    // Both output pointers are optional here, unlike the free-space pointer of GetDiskInfo below.
    EXPECT_TRUE(pc.GetMemInfo(nullptr, nullptr));

    ULARGE_INTEGER free{}, size{};
    EXPECT_TRUE(pc.GetDiskInfo("/", &free, &size));
    EXPECT_GT(size.QuadPart, 0u);
    EXPECT_LE(free.QuadPart, size.QuadPart);
    EXPECT_FALSE(pc.GetDiskInfo("/", nullptr, &size));

    char fs[32] = {};
    DWORD flags = 0;
    EXPECT_TRUE(pc.GetVolumeInfo("/", fs, sizeof fs, &flags));
    EXPECT_STRNE(fs, "");
    EXPECT_FALSE(pc.GetVolumeInfo("/no/such/folder", fs, sizeof fs, &flags));

    // These queries answer with an empty text or FALSE, and the list passed in stays empty.
    EXPECT_STREQ(pc.GetPcOemName(), "");
    EXPECT_STREQ(pc.GetBiosVersion(), "");
    CStringArray list;
    EXPECT_FALSE(pc.GetPrinterList(&list));
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_FALSE(pc.SaveAllInfo("x"));
}

} // namespace
