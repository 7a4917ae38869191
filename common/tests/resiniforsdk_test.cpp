// CResIniForSDK: what differs from CResIni (the kept module, CMyString results); the shared
// rules are covered by the CResIni tests.
#include "common/ResIniForSDK.h"

#include "platform/base/module.h"
#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Checks CResIniForSDK against a small INI file and a registered string table, both set up before
// a test runs. One test follows what a null module and then a missing file do to the loaded text.
// The other follows lookups from the INI to the string table, with the module kept by InitIniFile
// or one given in the call.
class ResIniForSDKTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (orvia::testing::makeTempDirectory("sdk") / "prog.ini").string();
        std::ofstream(path) << "[Message]\nIDS_ONE=From INI\n"
                               "[IDD_MAIN]\nIDC_OK=&OK,1,2,3,4\nIDC_BAD=&OK,1,2,3\n";
        static const StringResource strings[] = {{200, "Resource 200"}};
        AfxRegisterStringTable(strings);
    }
    std::string path;
    HINSTANCE kept = reinterpret_cast<HINSTANCE>(std::uintptr_t(0x7000));
    HINSTANCE given = reinterpret_cast<HINSTANCE>(std::uintptr_t(0x7100));
};

TEST_F(ResIniForSDKTest, NullModuleFailsButTheFileStaysLoaded) {
    CResIniForSDK r;
    EXPECT_EQ(r.InitIniFile(path.c_str(), nullptr), -1);
    char buffer[32];
    r.IniReadString("Message", "IDS_ONE", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "From INI");
    // A failed load also drops the text of the earlier file, so the next read returns its default.
    EXPECT_EQ(r.InitIniFile("/no/such.ini", kept), -1);
    r.IniReadString("Message", "IDS_ONE", "gone", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "gone");
}

TEST_F(ResIniForSDKTest, FallbackModules) {
    CResIniForSDK r;
    ASSERT_EQ(r.InitIniFile(path.c_str(), kept), 0);
    // Id 200 has no entry here, so its text can come only from the registered table.
    _res_def defs[] = {{100, "Message", "IDS_ONE"}, {201, "Message", "IDS_NONE"}};
    ASSERT_EQ(r.InitStringTable(defs, 2), 1);
    char buffer[32];
    r.GetString(100, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "From INI");
    r.GetString(200, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Resource 200");
    EXPECT_STREQ(r.LoadStringEX(200, given), "Resource 200");
    EXPECT_STREQ(r.LoadStringEX(200, nullptr), "Resource 200");
    EXPECT_STREQ(r.LoadStringEX(100, given), "From INI");
    EXPECT_STREQ(r.LoadCtrlStringEX("IDD_MAIN", "IDC_OK"), "&OK");
    // IDC_BAD has three numbers after its text where IDC_OK has four, and the text is then lost
    // too.
    EXPECT_TRUE(r.LoadCtrlStringEX("IDD_MAIN", "IDC_BAD").IsEmpty());
}

} // namespace
