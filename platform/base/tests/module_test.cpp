#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/testing/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Module, WindowsNamesFindOurLibraryBesideTheProgram) {
    for (const char* name : {"basetestmod.dll", "BaseTestMod.DLL", "basetestmod"}) {
        HMODULE m = LoadLibrary(name);
        ASSERT_NE(m, nullptr) << name;
        auto answer = orvia::base::procAs<int (*)(int)>(m, "OrviaTestAnswer");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(20), 41);
        EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(GetModuleHandle(name), m);
        EXPECT_TRUE(FreeLibrary(m));
    }
}

TEST(Module, NeverLoadsFromTheCurrentFolderOrARelativePath) {
    namespace fs = std::filesystem;
    fs::path dir = orvia::testing::makeTempDirectory("cwdmod");
    fs::copy_file(orvia::testing::binDirectory() / "libbasetestmod.so", dir / "libplanted.so");
    fs::path old = fs::current_path();
    fs::current_path(dir);
    EXPECT_EQ(LoadLibrary("planted.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibrary(".\\planted.dll"), nullptr);
    fs::current_path(old);
    HMODULE m = LoadLibrary((dir / "planted.dll").c_str()); // an absolute path is honoured
    EXPECT_NE(m, nullptr);
    FreeLibrary(m);
}
