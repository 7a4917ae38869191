// drvuicall on a printer of the delivered driver: the configuration module forwards each call to
// the user interface module, and the answers come back as the tool prints them.
#include "driver/include/testing/driver_install.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

class Drvuicall : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        const fs::path bin = orvia::testing::binDirectory();
        std::vector<std::pair<fs::path, std::string>> links;
        for (const char* lib : {"libdrventry64.so", "libdrvpanel64.so", "libdrvres64.so",
                                "librendercore64.so", "libemfplay64.so"})
            links.emplace_back(bin / lib, lib);
        links.emplace_back(bin / "libdevmodefix64.so", "libdevmodefix.so");
        links.emplace_back(bin / "libportquery64.so", "libportquery.so"); // the model names it
        orvia::driver::testing::installDriver("mf4250", "Orvia MF4250", "Office", links);
        // The model asks for the player program beside its module before a document starts;
        // the folder only has to hold it.
        std::ofstream(orvia::driver::testing::driverFolder() / "emfplay64") << "";
    }

    std::map<std::string, std::string> run(const std::string& args) {
        const fs::path bin = orvia::testing::binDirectory();
        const std::string command = "LD_LIBRARY_PATH='" + bin.string() + "' '" +
                                    (bin / "drvuicall").string() + "' --printer Office " + args;
        std::map<std::string, std::string> lines;
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return lines;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) {
            std::string line(buf);
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            const auto space = line.rfind(' ');
            lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        }
        status = pclose(p);
        return lines;
    }
    int status = -1;
};

TEST_F(Drvuicall, TheDefaultsAreADriverDevmode) {
    auto out = run("defaults");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out["signature"], "yes");
    EXPECT_EQ(out["dmDriverExtra"], "1060");
    EXPECT_EQ(out["metafileSpooling"], "1");
    EXPECT_EQ(out["dmPrintQuality"], "600");
}

TEST_F(Drvuicall, AnApplicationsDevmodeIsRebuiltWithItsSettings) {
    auto out = run("document-event copies=3 orientation=2 paper=9");
    ASSERT_EQ(status, 0) << out["result"];
    EXPECT_EQ(out["result"], "1");
    EXPECT_EQ(out["signature"], "yes");
    EXPECT_EQ(out["rebuilt"], "1");
    EXPECT_EQ(out["dmCopies"], "3");
    EXPECT_EQ(out["dmOrientation"], "2");
    EXPECT_EQ(out["dmPaperSize"], "9");
    EXPECT_EQ(out["dmPaperWidth"], "2100");
    EXPECT_EQ(out["post"], "1");
    // A paper the model does not have is replaced by one it has.
    out = run("document-event paper=9999");
    EXPECT_EQ(out["result"], "1");
    EXPECT_NE(out["dmPaperSize"], "9999");
    EXPECT_NE(out["dmPaperWidth"], "0");
}

TEST_F(Drvuicall, QueryAndInitialisationAnswer) {
    auto out = run("query");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out["printable"], "yes");
    out = run("initialize");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out["{6C3F0A92-D47E-4B18-9E55-21B07AC4E3D8}#PrinterAPI"], "0");
    EXPECT_NE(out["InstallOptionSize"], "none") << "the installed options were stored";
    EXPECT_NE(run("frobnicate").size(), 1u);
    EXPECT_EQ(status >> 8, 2);
}

} // namespace
