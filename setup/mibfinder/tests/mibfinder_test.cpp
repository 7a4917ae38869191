// The search and the one-object query against net-snmp agents on a LAN of namespaces: the
// broadcast finds each describing device once with its address, a device's items are read as
// bytes, text and integers, the MAC address of its interface is the first non-empty physical
// address, and a silent address or a missing object is told apart.
#include "device_lan.h"

#include "setup/mibfinder/finder_client.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace orvia::setup;
using namespace setuptest;

namespace {

class MibFinderOnALan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (geteuid() != 0) {
            return;
        }
        s_lan = new DeviceLan("orvmf");
        s_ready = s_lan->usable() &&
                  s_lan->add({"dev1", "10.77.1.21", "02:00:5e:10:00:21", "Arventa QV-MRW310",
                              "QV-MRW310", true, 4}) &&
                  s_lan->add({"dev2", "10.77.1.22", "02:00:5e:10:00:22", "Arventa QV-MRW520",
                              "QV-MRW520", true, -1}) &&
                  s_lan->add(
                      {"dev3", "10.77.1.23", "02:00:5e:10:00:23", "Some Scanner", "", false, -1}) &&
                  s_lan->ready();
    }
    static void TearDownTestSuite() {
        delete s_lan;
        s_lan = nullptr;
    }
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "network namespaces need root";
        }
        ASSERT_TRUE(s_ready) << "the LAN of devices is not there: " << s_lan->failure();
    }
    static inline DeviceLan* s_lan = nullptr;
    static inline bool s_ready = false;
};

TEST_F(MibFinderOnALan, TheBroadcastFindsEveryDescribedDeviceOnce) {
    std::vector<FoundDevice> found;
    s_lan->inPc([&] {
        auto finder = MibFinder::load();
        ASSERT_TRUE(finder);
        found = finder->search();
    });
    std::sort(found.begin(), found.end(),
              [](const FoundDevice& a, const FoundDevice& b) { return a.address < b.address; });
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].address, "10.77.1.21");
    EXPECT_EQ(found[0].description, "Arventa QV-MRW310");
    EXPECT_EQ(found[1].address, "10.77.1.22");
    EXPECT_EQ(found[2].description, "Some Scanner");
}

TEST_F(MibFinderOnALan, ADeviceAnswersItsItemsAndItsInterfaceAddress) {
    s_lan->inPc([&] {
        auto finder = MibFinder::load();
        ASSERT_TRUE(finder);
        std::string text;
        EXPECT_EQ(finder->text("10.77.1.21", kOidDescription, text), 0);
        EXPECT_EQ(text, "Arventa QV-MRW310");
        EXPECT_EQ(finder->text("10.77.1.21", kOidModelName, text), 0);
        EXPECT_EQ(text, "QV-MRW310");
        EXPECT_EQ(finder->text("10.77.1.22", kOidSysName, text), 0);
        EXPECT_EQ(text, "dev2");
        EXPECT_EQ(finder->mac("10.77.1.22"), "02:00:5e:10:00:22");
        LONG exemption = 0;
        EXPECT_EQ(finder->integer("10.77.1.21", kOidExemption, exemption), 0);
        EXPECT_EQ(exemption, 4);
        // Not served: the device answers, the value is missing.
        EXPECT_EQ(finder->integer("10.77.1.22", kOidExemption, exemption), -2);
        EXPECT_TRUE(finder->present("10.77.1.21", kOidPrinterMib));
        EXPECT_FALSE(finder->present("10.77.1.23", kOidPrinterMib));
        // Nobody at the address.
        EXPECT_EQ(finder->text("10.77.1.99", kOidDescription, text), -1);
    });
}

} // namespace
