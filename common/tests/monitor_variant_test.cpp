// The older form of the language INI engine (device monitors, firewall setup): no escapes, a
// leading line feed of a value is a blank, and values hold at most 255 bytes.
#include "common/ResIni.h"

#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(MonitorVariantTest, NoEscapesAndShorterValues) {
    auto path = (orvia::testing::makeTempDirectory("older") / "statwatch.ini").string();
    std::ofstream(path) << "[Message]\nIDS_LF=Line1\\nLine2\nIDS_LEAD=\\n x\nIDS_BIG="
                        << std::string(300, 'b') << "\n";
    CResIni r;
    ASSERT_EQ(r.InitIniFile(path.c_str()), 0);
    char buffer[600];
    r.IniReadString("Message", "IDS_LF", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Line1\\nLine2");
    r.IniReadString("Message", "IDS_LEAD", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "\\n x");
    _res_def defs[] = {{1, "Message", "IDS_BIG"}};
    ASSERT_EQ(r.InitStringTable(defs, 1, nullptr), 1);
    r.GetString(1, buffer, sizeof buffer, nullptr);
    EXPECT_EQ(std::string(buffer), std::string(255, 'b'));
    static_assert(sizeof(RESINI_TEXT) == 260);
}

} // namespace
