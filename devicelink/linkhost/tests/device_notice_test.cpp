// Device notices: reading the broadcast record and the model test that decides whether a
// notice concerns one of the suite's devices.
#include "devicelink/linkhost/device_notice.h"
#include "devicelink/linkhost/model_test.h"

#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using orvia::linkhost::NoticeAction;

// The span only borrows the string's storage. A temporary such as a substr result lives until the
// end of the full expression, long enough for one call but not for a stored span.
std::span<const std::byte> bytes(const std::string& s) {
    return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

const std::string kDeviceName = "\\\\?\\USB#VID_2F6B&PID_1501#SIM1#{6BDD1FC6-810F-11D0-BEC7}";

TEST(DeviceNoticeTest, ArrivalAndRemovalOfASuiteDevice) {
    std::string record = deviceInterfaceRecord(kStillImageClass, kDeviceName);
    EXPECT_EQ(orvia::linkhost::stillImageInterfaceName(bytes(record)), kDeviceName);
    // The ini path doesn't exist, so the model test falls back to its built-in spellings, and
    // VID_2F6B&PID_1501 in the name is one that passes.
    EXPECT_EQ(orvia::linkhost::noticeAction(DBT_DEVICEARRIVAL, bytes(record), "/no/such.ini"),
              NoticeAction::Detect);
    EXPECT_EQ(
        orvia::linkhost::noticeAction(DBT_DEVICEREMOVECOMPLETE, bytes(record), "/no/such.ini"),
        NoticeAction::Release);
    EXPECT_EQ(orvia::linkhost::noticeAction(0x8001, bytes(record), "/no/such.ini"),
              NoticeAction::None);
}

TEST(DeviceNoticeTest, RecordsThatDoNotHoldUpAreIgnored) {
    GUID otherClass = kStillImageClass;
    // One changed bit in the class is enough for refusal, as the name itself stays valid.
    otherClass.data1 ^= 1;
    std::string other = deviceInterfaceRecord(otherClass, kDeviceName);
    EXPECT_FALSE(orvia::linkhost::stillImageInterfaceName(bytes(other)));

    std::string record = deviceInterfaceRecord(kStillImageClass, kDeviceName);
    EXPECT_FALSE(orvia::linkhost::stillImageInterfaceName(bytes(record.substr(0, 20))));
    std::string lying = record;
    // Byte 0 is the low byte of the record's size field. Writing it alone works because this
    // record, with its increment, stays under 256 bytes.
    lying[0] = static_cast<char>(record.size() + 1); // claims more than arrived
    EXPECT_FALSE(orvia::linkhost::stillImageInterfaceName(bytes(lying)));
    std::string devnode = record;
    devnode[4] = static_cast<char>(DBT_DEVTYP_DEVNODE);
    EXPECT_FALSE(orvia::linkhost::stillImageInterfaceName(bytes(devnode)));

    // A name without its terminator ends at the record's end.
    std::string unterminated = record.substr(0, record.size() - 1);
    // The size must shrink with the record, or it would be refused for claiming more than arrived,
    // as above.
    unterminated[0] = static_cast<char>(unterminated.size());
    EXPECT_EQ(orvia::linkhost::stillImageInterfaceName(bytes(unterminated)), kDeviceName);
}

TEST(ModelTest, WithoutTheIniOnlyTheTwoUsualSpellingsPass) {
    const std::string none = "/no/such/OrvModelInfo.ini";
    // Letter case counts here: VID_ with PID_ and Vid_ with Pid_ pass, but all lower case or a mix
    // of the two fails.
    struct Case {
        const char* text;
        bool passes;
    } cases[] = {
        {"USB#VID_2F6B&PID_1501#x", true}, {"USB\\Vid_2f6b&Pid_1502", true},
        {"USB#vid_2f6b&pid_1501", false},  {"USB#VID_2F6B&PID_2501", false},
        {"USB#VID_2F6C&PID_1501", false},  {"USB#VID_2F6B&Pid_1501", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orvia::linkhost::passesModelTest(c.text, none), c.passes) << c.text;
    }
}

TEST(ModelTest, TheIniListsModelsAndIgnoresCase) {
    auto ini = (orvia::testing::makeTempDirectory("model") / "OrvModelInfo.ini").string();
    // MODEL2 is present but empty, so reading goes on to MODEL3. MODEL4 is absent, which ends the
    // list before MODEL5.
    std::ofstream(ini) << "[MODEL1]\nREG_PidVid=vid_2f6b&pid_1601\n[MODEL2]\nREG_PidVid=\n"
                          "[MODEL3]\nREG_PidVid=VID_2F6B&PID_1701\n[MODEL5]\nREG_PidVid=PID_1801\n";
    EXPECT_TRUE(orvia::linkhost::passesModelTest("usb#VID_2F6B&PID_1601#x", ini));
    EXPECT_TRUE(orvia::linkhost::passesModelTest("usb#vid_2f6b&pid_1701#x", ini));
    // The same ids pass when there is no ini, so the list replaces the built-in spellings instead
    // of adding to them.
    EXPECT_FALSE(orvia::linkhost::passesModelTest("USB#VID_2F6B&PID_1501#x", ini)); // not listed
    EXPECT_FALSE(orvia::linkhost::passesModelTest("USB#VID_2F6B&PID_1801#x", ini)); // after a gap
    // An empty string is a substring of every text, so a plain search for MODEL2's value would
    // accept any device.
    EXPECT_FALSE(
        orvia::linkhost::passesModelTest("anything", ini)); // the empty value matches nothing
}

} // namespace
