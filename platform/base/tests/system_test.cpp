// Folders, module names, user and computer names, environment and version, with the Windows
// buffer rules.
#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/sysroot.h"
#include "platform/base/system.h"
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvia::base;

namespace {

// Checks the folder-function rules on one function: the size needed with the NUL when the
// buffer is too small (nothing written), the length without it when it fits.
template <class Fn> std::string checkFolderRules(Fn call) {
    DWORD needed = call(nullptr, 0);
    EXPECT_GT(needed, 1u);
    // Eight spare bytes beyond the size needed; the '#' marks show whether a refused call wrote
    // anything.
    std::vector<char> buffer(needed + 8, '#');
    EXPECT_EQ(call(buffer.data(), needed - 1), needed);
    EXPECT_EQ(buffer[0], '#');
    // The meaning of the result changes on success: a path of 10 characters reports 11 while the
    // buffer is too small and 10 once it fits.
    EXPECT_EQ(call(buffer.data(), needed), needed - 1);
    std::string value(buffer.data());
    EXPECT_EQ(value.size(), needed - 1);
    return value;
}

// The lambdas give the three functions one parameter order, since GetTempPath takes the size
// first. Only the temporary folder ends with a separator.
TEST(SystemFolders, FollowTheBufferRules) {
    std::string temp = checkFolderRules([](LPSTR b, DWORD n) { return GetTempPath(n, b); });
    EXPECT_EQ(temp, (userProfileDirectory() / "Temp").string() + "/");
    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_EQ(checkFolderRules([](LPSTR b, DWORD n) { return GetSystemDirectory(b, n); }),
              systemDirectory().string());
    EXPECT_EQ(checkFolderRules([](LPSTR b, DWORD n) { return GetWindowsDirectory(b, n); }),
              windowsDirectory().string());
}

TEST(ModuleFileName, ProgramAndSharedLibrary) {
    // On Linux this link names the running program, which gives an expected path that does not
    // come from the code under test.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    char path[4096];
    EXPECT_EQ(GetModuleFileName(nullptr, path, sizeof path), self.size());
    EXPECT_EQ(std::string(path), self);
    EXPECT_EQ(GetModuleFileName(GetModuleHandle(nullptr), path, sizeof path), self.size());
    EXPECT_EQ(std::string(path), self);

    char small[8];
    SetLastError(0);
    // Unlike the folder functions, this one fills a short buffer: seven characters and a NUL, with
    // the full size 8 returned and the error set.
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), self.substr(0, 7));

    char16_t wide[4096];
    // The count is in UTF-16 units, which equals self.size() for an ASCII path.
    EXPECT_EQ(GetModuleFileNameW(nullptr, wide, 4096), self.size());
    EXPECT_EQ(utf16ToUtf8(wide), self);

    // A dlopen handle, as LoadLibrary gives: the library's own file.
    Dl_info info{};
    // The address of GetACP leads to the file of the library that contains it, without a path
    // written into the test.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GetACP), &info), 0);
    // RTLD_NOLOAD gives a handle only if the library is already loaded. It still takes a
    // reference, which dlclose returns.
    void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    DWORD n = GetModuleFileName(static_cast<HMODULE>(library), path, sizeof path);
    // Closed before the assertion, so a failure there does not keep the reference.
    dlclose(library);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(fs::path(path).filename(), "liborvia_base.so");
    EXPECT_TRUE(fs::path(path).is_absolute());
}

TEST(UserAndComputerName, SizesAsWindowsReportsThem) {
    const std::string user = currentUserName();
    DWORD size = 1;
    char name[256];
    EXPECT_FALSE(GetUserName(name, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, user.size() + 1);
    // The refused call left the size needed in size, and that value now serves as the capacity.
    ASSERT_TRUE(GetUserName(name, &size));
    EXPECT_EQ(std::string(name), user);
    EXPECT_EQ(size, user.size() + 1); // the user name's length counts the NUL
    char16_t wide[256];
    size = 256;
    ASSERT_TRUE(GetUserNameW(wide, &size));
    EXPECT_EQ(utf16ToUtf8(wide), user);

    size = 1;
    EXPECT_FALSE(GetComputerName(name, &size));
    // The error differs from GetUserName, which reports ERROR_INSUFFICIENT_BUFFER for the same
    // situation.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUFFER_OVERFLOW));
    // Saved because the successful call overwrites size. For a name of four letters needed is 5
    // and size ends as 4.
    DWORD needed = size;
    ASSERT_TRUE(GetComputerName(name, &size));
    std::string computer = name;
    EXPECT_EQ(size, computer.size()); // the computer name's length does not
    EXPECT_EQ(needed, computer.size() + 1);
    EXPECT_LE(computer.size(), MAX_COMPUTERNAME_LENGTH);
    EXPECT_EQ(computer.find('.'), std::string::npos);
    for (char c : computer) {
        // The cast matters because islower is undefined for negative char values.
        EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << computer;
    }
    size = 256;
    ASSERT_TRUE(GetComputerNameW(wide, &size));
    EXPECT_EQ(utf16ToUtf8(wide), computer);
}

TEST(Environment, VariablesWithoutCase) {
    ASSERT_TRUE(SetEnvironmentVariable("Orvia_Test_Dir", "C:\\Orv"));
    char value[64];
    EXPECT_EQ(GetEnvironmentVariable("ORVIA_TEST_DIR", value, sizeof value), 6u);
    EXPECT_STREQ(value, "C:\\Orv");
    EXPECT_EQ(GetEnvironmentVariable("orvia_test_dir", value, 6), 7u); // too small: size needed
    // Setting another spelling updates the same variable.
    ASSERT_TRUE(SetEnvironmentVariable("ORVIA_TEST_DIR", "D:"));
    EXPECT_EQ(GetEnvironmentVariable("Orvia_Test_Dir", value, sizeof value), 2u);
    EXPECT_STREQ(value, "D:");
    // A null value removes the variable, whichever spelling was used to set it.
    ASSERT_TRUE(SetEnvironmentVariable("orvia_test_dir", nullptr));
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariable("Orvia_Test_Dir", value, sizeof value), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
    // The equals sign separates name from value in an environment entry, so a name containing one
    // is refused.
    EXPECT_FALSE(SetEnvironmentVariable("A=B", "x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Environment, ExpandEnvironmentStrings) {
    ASSERT_TRUE(SetEnvironmentVariable("ORVIA_ROOT", "/srv/orv"));
    // Names match without case, and an undefined name keeps its percent signs. In "50% of
    // %ORVIA_ROOT%" the text " of " names no variable, so the second percent sign is still free to
    // open ORVIA_ROOT.
    const std::pair<const char*, const char*> cases[] = {
        {"%ORVIA_ROOT%\\Scan", "/srv/orv\\Scan"},
        {"%orvia_root%%ORVIA_ROOT%", "/srv/orv/srv/orv"},
        {"%ORVIA_UNDEFINED%\\x", "%ORVIA_UNDEFINED%\\x"},
        {"50% of %ORVIA_ROOT%", "50% of /srv/orv"},
        {"%%", "%%"},
        {"100%", "100%"},
        {"", ""},
    };
    for (const auto& [source, expected] : cases) {
        char out[128];
        DWORD needed = ExpandEnvironmentStrings(source, nullptr, 0);
        EXPECT_EQ(needed, std::strlen(expected) + 1) << source;
        EXPECT_EQ(ExpandEnvironmentStrings(source, out, sizeof out), needed) << source;
        EXPECT_STREQ(out, expected);
    }
    SetEnvironmentVariable("ORVIA_ROOT", nullptr);
}

TEST(Version, ReportsWindows7Sp1) {
    OSVERSIONINFO info{};
    // The caller states the structure's size before the call. 148 is five DWORDs of 4 bytes and
    // 128 characters; 100, used below, matches neither structure and is refused.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwBuildNumber, 7601u);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_STREQ(info.szCSDVersion, "Service Pack 1");

    OSVERSIONINFOEX ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionEx(&ex));
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    EXPECT_EQ(ex.wServicePackMajor, 1);

    OSVERSIONINFO bad{};
    bad.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionEx(&bad));
    // GetVersion packs the numbers into one DWORD: major in the lowest byte, minor in the next,
    // build in the high word. 6.1.7601 is therefore 0x1DB10106.
    EXPECT_EQ(LOBYTE(GetVersion()), 6);
    EXPECT_EQ(HIBYTE(GetVersion()), 1);
    EXPECT_EQ(HIWORD(GetVersion()), 7601);
}

} // namespace
