// The script's service functions against the service layer with a real service process, and the
// systemd unit an installation writes, checked by systemd's own verifier.
#include "platform/service/service.h"
#include "platform/spool/spooler_link.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "setup/setupkit/services.h"
#include "setup/setupkit/setupkit.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace orvia::setupkit;

namespace {

// Each test creates services through the script's functions in a fresh sysroot and checks two
// sides of the result: what IsServiceRunning reports and what the unit file on disk says. The
// created services run kProgram, which takes its service name from the environment its unit sets.
// The fixture deletes the names the tests use, so a case that stops half way is still cleaned up.
// The last case needs no creation, since the spooler is known by its own name.
const std::string kProgram = (orvia::testing::binDirectory() / "setupkit_test_service").string();

// A file that can't be opened gives an empty string, so a missing unit shows up as a failed text
// search in the test and not as an error here.
std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Services : public ::testing::Test {
protected:
    void SetUp() override { orvia::testing::useFreshSysroot(); }
    void TearDown() override {
        for (const char* name : {"Orv Spool Helper", "Orv Helper", "orv-helper"}) {
            // The result is ignored because no test creates all three names, and deleting an
            // unknown one just gives 0.
            Orv_MyDeleteService(name);
        }
    }
};

} // namespace

TEST_F(Services, ACreatedServiceRunsRestartsAndGoesWithItsUnit) {
    // A relative program path is refused and leaves nothing behind, or the next call with the same
    // name could not give 1.
    EXPECT_EQ(Orv_MyCreateService("Orv Spool Helper", "Orv spool helper", "relative/prog"), 0);
    ASSERT_EQ(Orv_MyCreateService("Orv Spool Helper", "Orv spool helper", kProgram.c_str()), 1);
    EXPECT_EQ(IsServiceRunning("Orv Spool Helper"), 1);
    EXPECT_EQ(IsServiceRunning("Nobody"), 0);
    // The unit's text is read only after this refused call, so the checks below would also notice
    // if "Another" or /bin/true had replaced the first values.
    EXPECT_EQ(Orv_MyCreateService("Orv Spool Helper", "Another", "/bin/true"), 0)
        << "an existing service is left as it is";

    const fs::path unit = serviceUnitPath("Orv Spool Helper");
    // The name is lowered and its blanks become hyphens behind the "orvia-" prefix.
    EXPECT_EQ(unit.filename(), "orvia-orv-spool-helper.service");
    std::string text = fileText(unit);
    // The quotes keep a program path with blanks together as one word for systemd.
    EXPECT_NE(text.find("ExecStart=\"" + kProgram + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("Description=Orv spool helper\n"), std::string::npos) << text;
    auto verified = orvia::testing::runProgram({"systemd-analyze", "verify", unit.string()});
    EXPECT_EQ(verified.exitCode, 0) << verified.output;

    EXPECT_EQ(Orv_RestartService("Orv Spool Helper"), 1);
    EXPECT_EQ(IsServiceRunning("Orv Spool Helper"), 1);
    EXPECT_EQ(Orv_StartService("Orv Spool Helper"), 0) << "it runs already";

    EXPECT_EQ(Orv_MyDeleteService("Orv Spool Helper"), 1);
    EXPECT_EQ(IsServiceRunning("Orv Spool Helper"), 0);
    EXPECT_FALSE(fs::exists(unit));
    // The name is unknown from here on, so a second deletion and a restart both give 0.
    EXPECT_EQ(Orv_MyDeleteService("Orv Spool Helper"), 0);
    EXPECT_EQ(Orv_RestartService("Orv Spool Helper"), 0);
}

// Lowering the name and turning blanks into hyphens would give both of these services the file
// orvia-orv-helper.service. The second unit would then overwrite the first, so the paths have to
// be kept apart.
TEST_F(Services, NamesThatDifferOnlyInBlanksHaveUnitsOfTheirOwn) {
    ASSERT_EQ(Orv_MyCreateService("Orv Helper", "Helper at 100% load", kProgram.c_str()), 1);
    ASSERT_EQ(Orv_MyCreateService("orv-helper", "The other helper", kProgram.c_str()), 1);
    // Letter case does not make a new name: this one counts as the existing "Orv Helper", and its
    // unit path below is the same too.
    EXPECT_EQ(Orv_MyCreateService("ORV HELPER", "Same name without case", "/bin/true"), 0);
    const fs::path blank = serviceUnitPath("Orv Helper");
    const fs::path hyphen = serviceUnitPath("orv-helper");
    ASSERT_NE(blank, hyphen);
    EXPECT_EQ(serviceUnitPath("ORV HELPER"), blank);
    const std::string text = fileText(blank);
    // systemd reads a single % as the start of a specifier, so "100%" has to be written as "100%%"
    // to come out as given.
    EXPECT_NE(text.find("Description=Helper at 100%% load\n"), std::string::npos) << text;
    // The unit carries the name exactly as created, not the lowered file form, because the service
    // process registers itself under this value.
    EXPECT_NE(text.find("ORVIA_SERVICE_NAME=Orv Helper\""), std::string::npos) << text;
    EXPECT_NE(fileText(hyphen).find("ORVIA_SERVICE_NAME=orv-helper\""), std::string::npos);
    for (const fs::path& unit : {blank, hyphen}) {
        auto verified = orvia::testing::runProgram({"systemd-analyze", "verify", unit.string()});
        EXPECT_EQ(verified.exitCode, 0) << unit << verified.output;
    }

    // Deleting one of the pair must not touch the file or the process of the other.
    EXPECT_EQ(Orv_MyDeleteService("orv-helper"), 1);
    EXPECT_FALSE(fs::exists(hyphen));
    EXPECT_TRUE(fs::exists(blank));
    EXPECT_EQ(IsServiceRunning("Orv Helper"), 1);
    EXPECT_EQ(Orv_MyDeleteService("Orv Helper"), 1);
    EXPECT_FALSE(fs::exists(blank));
}

TEST_F(Services, AStoppedServiceIsStartedByTheRestart) {
    ASSERT_EQ(Orv_MyCreateService("Orv Spool Helper", "Orv spool helper", kProgram.c_str()), 1);
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenService(manager, "Orv Spool Helper", SERVICE_ALL_ACCESS);
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    // The stop is only requested above, and the process ends a little later. The loop allows 100
    // rounds of 50 ms, about five seconds.
    for (int i = 0; i < 100 && IsServiceRunning("Orv Spool Helper"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Without this check the restart below could pass on a service that had never stopped.
    ASSERT_EQ(IsServiceRunning("Orv Spool Helper"), 0);
    EXPECT_EQ(Orv_RestartService("Orv Spool Helper"), 1);
    EXPECT_EQ(IsServiceRunning("Orv Spool Helper"), 1);
}

TEST_F(Services, TheSpoolerOfThisSysrootIsRestartedAndAnswers) {
    EXPECT_EQ(Orv_RestartService("Spooler"), 1);
    // This name is compared with its case, unlike the names of created services.
    EXPECT_EQ(Orv_RestartService("spooler"), 0) << "the spooler's name with case";
    // Succeeds only if the restart left a spooler to stop, and keeps its process from outliving
    // the test.
    EXPECT_TRUE(orvia::spool::stopSpooler());
}
