// Plug and Play maintenance on the suite's device records: a composite USB device of the suite
// played by umockdev (its device, scanner and printer interfaces), read through udev; removal by
// node, class, INF and vendor/product; the INF store. The udev cases run under
// umockdev-wrapper and are skipped elsewhere.
#include "usb_testbed.h"

#include "platform/setup/device_tree.h"
#include "setup/setupkit/pnp_devices.h"
#include "setup/setupkit/setupkit.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <umockdev.h>

namespace fs = std::filesystem;
using namespace orvia::setupkit;
namespace dev = orvia::setup;

namespace {

using namespace setuptest;

// Checks id matching first, then the records built from the devices umockdev plays. ids() flattens
// the records into instance ids in the order deviceNodes gives them, so one comparison covers both
// which nodes exist and how they are ordered. A refresh with two empty strings fills the records;
// the removals then take nodes out of them, and what is left is compared. The played devices stay
// plugged in during a removal, so another refresh brings the records back for the next step.
std::vector<std::string> ids() {
    std::vector<std::string> list;
    for (const auto& n : dev::deviceNodes()) {
        list.push_back(n.instanceId);
    }
    return list;
}

class PnpDevices : public UsbTestbed {
protected:
    // Writes an INF with one maker and one model. The class GUID and the hardware id are what the
    // store update and the removals below go by, so those are the parts a test chooses.
    fs::path writeInf(const char* name, const char* classGuid, const char* hardwareId) {
        fs::path inf = m_dir / name;
        std::ofstream(inf) << "[Version]\nSignature=\"$Windows NT$\"\nClassGUID=" << classGuid
                           << "\n[Manufacturer]\nArventa=Models\n[Models]\n"
                           << "\"Arventa MF1501\"=Install," << hardwareId << "\n";
        return inf;
    }
};

} // namespace

TEST(PnpIds, MatchOnlyAtAPartBoundary) {
    struct Case {
        const char* given;
        const char* device;
        bool match;
    } cases[] = {
        {"USB\\VID_2F6B&PID_1501", "USB\\VID_2F6B&PID_1501&REV_0100", true},
        {"usb\\vid_2f6b&pid_1501&rev_0100", "USB\\VID_2F6B&PID_1501", true},
        {"USB\\VID_2F6B&PID_1501", "USB\\VID_2F6B&PID_15011", false},
        {"USB\\VID_2F6B&PID_15", "USB\\VID_2F6B&PID_1501", false},
        {"", "USB\\VID_2F6B&PID_1501", false},
        {"USB", "USB\\VID_2F6B&PID_1501", true},
        {"USB\\VID_2F6B&PID_1501", "", false},
    };
    // Either id may be the shorter one, and case doesn't count, but the shorter must end where a
    // part of the longer ends. "USB" matches because a backslash follows it; PID_1501 against
    // PID_15011 fails because the next character is another digit. An empty id on either side
    // matches nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(HardwareIdsMatch(c.given, c.device), c.match) << c.given << " / " << c.device;
    }
    // Unlike HardwareIdsMatch, this check minds case, and the prefix must stand at the start of
    // the node's id.
    EXPECT_TRUE(NodeIdHasPrefix(kDevice, "USB\\VID_2F6B&PID_1501"));
    EXPECT_FALSE(NodeIdHasPrefix(kOther, "USB\\VID_2F6B&PID_1501"));
    EXPECT_FALSE(NodeIdHasPrefix(kDevice, "usb\\VID_2F6B&PID_1501")) << "with case";
    EXPECT_FALSE(NodeIdHasPrefix(kDevice, "\\"));
}

TEST_F(PnpDevices, UdevsDevicesBecomeRecordsWithTheirIdsClassesAndServices) {
    EXPECT_EQ(Orv_RefreshPnp("USB", "VID_2F6B&PID_1501"), 0) << "no record yet: nothing read";
    EXPECT_TRUE(ids().empty());
    // The filtered call above also returned 0, so the result doesn't show whether anything was
    // read; the ids do.
    EXPECT_EQ(Orv_RefreshPnp("", ""), 0);
    auto port = dev::deviceNode(kPrinterPort);
    ASSERT_TRUE(port);
    // What follows "7&" is taken from the record, not written out here. The printer's instance id
    // is built from this prefix, so the test stops if it is malformed.
    ASSERT_EQ(port->parentIdPrefix.rfind("7&", 0), 0u) << port->parentIdPrefix;
    const std::string printer = "USBPRINT\\ArventaQV-MRW52\\" + port->parentIdPrefix + "&USB001";
    EXPECT_EQ(ids(), (std::vector<std::string>{kDevice, kScanner, kPrinterPort, printer, kOther}))
        << "children before the next sibling; hubs left out";
    EXPECT_EQ(dev::deviceNode(printer)->hardwareIds,
              (std::vector<std::string>{"USBPRINT\\ArventaQV-MRW52", "ArventaQV-MRW52"}))
        << "named by the maker and model of the printer's device id";
    auto scanner = dev::deviceNode(kScanner);
    ASSERT_TRUE(scanner);
    EXPECT_EQ(scanner->hardwareIds,
              (std::vector<std::string>{"USB\\VID_2F6B&PID_1501&REV_0100&MI_00",
                                        "USB\\VID_2F6B&PID_1501&MI_00"}));
    EXPECT_EQ(scanner->classGuid, dev::kClassImage);
    EXPECT_EQ(scanner->parentId, kDevice);
    EXPECT_TRUE(scanner->present);
    EXPECT_EQ(port->service, "usbprint");
    EXPECT_EQ(port->classGuid, dev::kClassUsb);

    // Unplugged: the records stay, marked as not there.
    umockdev_testbed_remove_device(m_bed, m_other.c_str());
    // A filtered refresh does work once the device has a record; it is what marks this one as
    // gone.
    EXPECT_EQ(Orv_RefreshPnp(kOther, nullptr), 0);
    ASSERT_TRUE(dev::deviceNode(kOther));
    EXPECT_FALSE(dev::deviceNode(kOther)->present);
    EXPECT_TRUE(dev::deviceNode(kDevice)->present);
}

TEST_F(PnpDevices, NodesGoByPrefixClassAndVendorWithTheirChildren) {
    Orv_RefreshPnp("", "");
    EXPECT_EQ(Orv_RemoveDeviceNode("USB", "VID_2F6B&PID_15"), 0) << "not at a boundary";
    EXPECT_EQ(Orv_RemoveDeviceNode("USB", "VID_2F6B&PID_1501"), 1);
    EXPECT_EQ(ids(), (std::vector<std::string>{kOther}));

    Orv_RefreshPnp("", "");
    EXPECT_EQ(Orv_RemoveDeviceByInfo("{00000000-0000-0000-0000-000000000000}", ""), 0);
    // The result 1 doesn't mean that a node went: the class is known, yet REV_01 stops inside
    // REV_0100 and all five records stay.
    EXPECT_EQ(Orv_RemoveDeviceByInfo(dev::kClassImage, "USB\\VID_2F6B&PID_1501&REV_01"), 1)
        << "a known class";
    EXPECT_EQ(ids().size(), 5u) << "the id ends inside a part of the device's";
    EXPECT_EQ(Orv_RemoveDeviceByInfo(dev::kClassImage, "USB\\VID_2F6B&PID_1501&REV_0100"), 1);
    EXPECT_FALSE(dev::deviceNode(kScanner)) << "the device's id goes on with a part of its own";
    EXPECT_TRUE(dev::deviceNode(kPrinterPort));

    // 0x2F6B as "2F6B", with case: the other product stays.
    Orv_RefreshPnp("", "");
    // This call returns 0 although it removes the nodes, unlike Orv_RemoveDeviceNode above, which
    // returns 1. Don't read the two results alike.
    EXPECT_EQ(Orv_RemoveMFPUsbDevClass(0x2F6B, 0x1501), 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{kOther}));
}

TEST_F(PnpDevices, TheInfGoesIntoTheStoreOnceAndTheDevicesPointAtIt) {
    Orv_RefreshPnp("", "");
    fs::path inf = writeInf("orvscan.inf", dev::kClassImage, "USB\\VID_2F6B&PID_1501&MI_00");
    // The old text shows that the call really writes the store's name into the buffer.
    char store[MAX_PATH] = "stale";
    // The INF's id has no REV part; it equals the second of the scanner's two hardware ids, so the
    // scanner's record gets the INF.
    EXPECT_EQ(Orv_UpdateInfDeviceDriver(inf.c_str(), nullptr, 1, 1, store), 1);
    EXPECT_STREQ(store, "oem0.inf");
    EXPECT_EQ(dev::deviceNode(kScanner)->infPath, "oem0.inf");
    // A second copy would have been given another name; getting oem0.inf again shows that the
    // store was searched first.
    EXPECT_EQ(Orv_UpdateInfDeviceDriver(inf.c_str(), nullptr, 1, 0, store), 1);
    EXPECT_STREQ(store, "oem0.inf") << "the copy the store has already";
    EXPECT_EQ(Orv_UpdateInfDeviceDriver(inf.c_str(), "USB\\VID_FFFF&PID_0001", 0, 1, store), 0)
        << "no such device";
    EXPECT_EQ(Orv_UpdateInfDeviceDriver((m_dir / "none.inf").c_str(), nullptr, 1, 1, store), 0);

    char pattern[MAX_PATH] = {};
    // The buffer goes both ways: it carries the search pattern in and, on a hit, the bare file
    // name out. It therefore has to be filled again before each search, and a miss must leave it
    // as it was.
    std::snprintf(pattern, sizeof pattern, "%s/*.inf", dev::infStoreDirectory().c_str());
    EXPECT_EQ(Orv_SearchInfForPnpId("usb\\vid_2f6b&pid_1501&mi_00", pattern), 1);
    EXPECT_STREQ(pattern, "oem0.inf");
    std::snprintf(pattern, sizeof pattern, "%s/*.xyz", dev::infStoreDirectory().c_str());
    std::string before = pattern;
    EXPECT_EQ(Orv_SearchInfForPnpId("USB\\VID_2F6B&PID_1501&MI_00", pattern), 0);
    EXPECT_EQ(before, pattern);

    fs::path printer =
        writeInf("orvprn.inf", dev::kClassUsb, "USB\\VID_2F6B&PID_1501&REV_0100&MI_01");
    // The composite device comes first, and its id is a beginning of the model's: it goes with
    // its interfaces; the other product stays.
    EXPECT_EQ(Orv_RemoveDevicePerInf(printer.c_str(), nullptr, 0), 1);
    EXPECT_EQ(ids(), (std::vector<std::string>{kOther}));
    // Only the last argument differs from the call before. With 1 the model's id no longer limits
    // the removal, so the other product, which that id doesn't match, goes too.
    EXPECT_EQ(Orv_RemoveDevicePerInf(printer.c_str(), nullptr, 1), 1);
    EXPECT_EQ(ids(), (std::vector<std::string>{})) << "every node of the class, children too";
    EXPECT_EQ(Orv_RemoveDevicePerInf((m_dir / "none.inf").c_str(), nullptr, 1), 0);
}
