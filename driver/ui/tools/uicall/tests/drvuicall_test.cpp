// drvuicall on the installed printer: the configuration module forwards each call to the user
// interface module, and the answers come back as the tool prints them. A driver whose module
// cannot be loaded answers nothing, and the tool says so instead of answering for it.
#include "platform/base/sysroot.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "tools/install/testing/installed_suite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using orvia::testing::InstalledSuite;

// The tool's "name value" lines.
std::map<std::string, std::string> linesOf(const std::string& output) {
    std::map<std::string, std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.rfind(' ');
        lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return lines;
}

class Drvuicall : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_suite = new InstalledSuite(); }
    static void TearDownTestSuite() {
        delete s_suite;
        s_suite = nullptr;
    }
    void SetUp() override { ASSERT_INSTALLED(*s_suite); }

    std::map<std::string, std::string> run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"drvuicall", "--printer", InstalledSuite::printer()};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = s_suite->run(argv);
        status = r.exitCode;
        output = r.output;
        return linesOf(r.output);
    }
    int status = -1;
    std::string output;
    static InstalledSuite* s_suite;
};

InstalledSuite* Drvuicall::s_suite = nullptr;

TEST_F(Drvuicall, TheDefaultsAreADriverDevmode) {
    auto out = run({"defaults"});
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(out["signature"], "yes");
    EXPECT_EQ(out["dmDriverExtra"], "1060");
    EXPECT_EQ(out["metafileSpooling"], "1");
    EXPECT_EQ(out["dmPrintQuality"], "600");
}

TEST_F(Drvuicall, AnApplicationsDevmodeIsRebuiltWithItsSettings) {
    auto out = run({"document-event", "copies=3", "orientation=2", "paper=9"});
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(out["result"], "1");
    EXPECT_EQ(out["signature"], "yes");
    EXPECT_EQ(out["rebuilt"], "1");
    EXPECT_EQ(out["dmCopies"], "3");
    EXPECT_EQ(out["dmOrientation"], "2");
    EXPECT_EQ(out["dmPaperSize"], "9");
    EXPECT_EQ(out["dmPaperWidth"], "2100");
    EXPECT_EQ(out["post"], "1");
    // A paper the model does not have is replaced by one it has.
    out = run({"document-event", "paper=9999"});
    EXPECT_EQ(out["result"], "1");
    EXPECT_NE(out["dmPaperSize"], "9999");
    EXPECT_NE(out["dmPaperWidth"], "0");
}

TEST_F(Drvuicall, QueryAndInitialisationAnswer) {
    auto out = run({"query"});
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(out["printable"], "yes");
    out = run({"initialize"});
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(out["{6C3F0A92-D47E-4B18-9E55-21B07AC4E3D8}#PrinterAPI"], "0");
    EXPECT_NE(out["InstallOptionSize"], "none") << "the installed options were stored";
    run({"frobnicate"});
    EXPECT_EQ(status, 2) << output;
}

// A printer of this test's own sysroot whose driver's configuration module is a file that is no
// module: every command fails and says why, none answers in the driver's place.
TEST(DrvuicallBrokenDriver, EveryCommandSaysTheDriverCannotBeLoaded) {
    orvia::testing::useFreshSysroot();
    const fs::path folder = orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
    fs::create_directories(folder);
    std::ofstream(folder / "libdrventry64.so") << "not a module";
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>("Broken Driver");
    d.pDriverPath = const_cast<LPSTR>("rendercore64.DLL");
    d.pConfigFile = const_cast<LPSTR>("drventry64.DLL");
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>("Broken");
    i.pPortName = const_cast<LPSTR>("FILE:");
    i.pDriverName = d.pName;
    i.pDatatype = const_cast<LPSTR>("RAW");
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
    for (const char* command : {"defaults", "document-event", "query", "initialize"}) {
        SCOPED_TRACE(command);
        const auto r =
            orvia::testing::runProgram({(orvia::testing::binDirectory() / "drvuicall").string(),
                                        "--printer", "Broken", command});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("drvuicall: the driver of printer Broken cannot be loaded"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("printable"), std::string::npos) << r.output;
    }
    orvia::spool::stopSpooler();
}

} // namespace
