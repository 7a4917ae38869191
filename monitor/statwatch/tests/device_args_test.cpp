// statwatch's command line, the device key and titles, and the watch list in the registry.
#include "monitor/statwatch/device_args.h"
#include "monitor/statwatch/monitor_profile.h"

#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>

using namespace orvia::monitor::statwatch;

namespace {

DWORD inAddress(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// Fields not set here stay zero, so a test can rely on an empty printer and port. The same
// transport goes into foundBy, which is why keys show "2, 2".
STATAPI_DEVICE network(const char* model, const char* address) {
    STATAPI_DEVICE d{};
    std::strcpy(d.model, model);
    d.foundBy = d.transport = STATAPI_TRANSPORT_SNMP;
    d.ipAddress = inAddress(address);
    return d;
}

} // namespace

// Each case gives whole arguments and the device expected after both parsing and completing. A
// case that doesn't run still states what was read: USB without a port keeps transport 8 and its
// printer name, while the lower-case interface leaves transport 0.
TEST(CommandLine, SwitchesNameTheDeviceOrEndTheStart) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool runs;
        DWORD transport;
        const char* address;
        std::string model;
        std::string printer;
        bool wakeup;
    } cases[] = {
        {"network device",
         {"-MODELOrvalis MF4250", "-IP192.168.1.20", "-IFSNMP", "-ID1.3.6"},
         true,
         2,
         "192.168.1.20",
         "Orvalis MF4250",
         "",
         false},
        {"address alone makes it SNMP",
         {"-MODELX", "-IP10.0.0.9"},
         true,
         2,
         "10.0.0.9",
         "X",
         "",
         false},
        {"SNMP without address", {"-MODELX", "-IFSNMP"}, true, 2, "0.0.0.0", "X", "", false},
        {"USB without port",
         {"-MODELX", "-IFUSB", "-DRVPrinter"},
         false,
         8,
         "0.0.0.0",
         "X",
         "Printer",
         false},
        {"USB device",
         {"-WAKEUP", "-MODEL\"X Y\"", "-IFUSB", "-DRV\"Office 1\"", "-PORTUSB001"},
         true,
         8,
         "0.0.0.0",
         "X Y",
         "Office 1",
         true},
        {"lower-case interface", {"-MODELX", "-IFsnmp"}, false, 0, "0.0.0.0", "X", "", false},
        {"no model", {"-IP1.2.3.4"}, false, 0, "1.2.3.4", "", "", false},
        // Whole arguments: a model holding other switches' names stays a name.
        {"switch names inside a value",
         {"-MODELEvil -IP9.9.9.9 -WAKEUP", "-IFLPT", "-DRVp", "-PORTLPT1:"},
         true,
         4,
         "0.0.0.0",
         "Evil -IP9.9.9.9 -WAKEUP",
         "p",
         false},
        {"first occurrence counts",
         {"-MODELA", "-MODELB", "-IP1.1.1.1", "-IP2.2.2.2"},
         true,
         2,
         "1.1.1.1",
         "A",
         "",
         false},
        {"address parts by leading digits",
         {"-MODELA", "-IP10.x.3"},
         true,
         2,
         "10.0.3.0",
         "A",
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine line = parseCommandLine(c.args);
        EXPECT_FALSE(line.empty);
        EXPECT_EQ(completeDevice(line, {}), c.runs);
        EXPECT_EQ(line.device.transport, c.transport);
        EXPECT_EQ(line.device.ipAddress, inAddress(c.address));
        EXPECT_EQ(line.device.model, c.model);
        EXPECT_EQ(line.device.printerName, c.printer);
        EXPECT_EQ(line.wakeup, c.wakeup);
        // No case names a community or a wait time, so these are the values filled in for a
        // network device that can run.
        if (c.runs && c.transport == 2) {
            EXPECT_STREQ(line.device.community, "zadado");
            EXPECT_EQ(line.device.waitSeconds, 3u);
        }
    }
    EXPECT_TRUE(parseCommandLine({}).empty);
    EXPECT_TRUE(parseCommandLine({""}).empty);

    // A value longer than its field is cut without splitting a character.
    std::string longName(126, 'a');
    // Two characters of two bytes each make the name 130 bytes long. The first would take bytes
    // 127 and 128; the expected result drops it whole instead of ending in a lone C3 byte.
    longName += "\xC3\xA9\xC3\xA9";
    CommandLine line = parseCommandLine({"-MODELm", "-IFLPT", "-DRVd", "-PORT" + longName});
    EXPECT_EQ(std::string(line.device.portName), std::string(126, 'a'));
}

// The key lists prefix and model, foundBy, transport, address and printer. The USB device's port
// USB001 doesn't appear in its key, though its title shows it.
TEST(CommandLine, KeyTitleAndTrapViewerArguments) {
    STATAPI_DEVICE net = network("MF 4250", "192.168.1.20");
    EXPECT_EQ(deviceKey("Arventa", net), "Arventa MF 4250, 2, 2, 192.168.1.20, , , 0.0.0.0");
    EXPECT_EQ(deviceTitle(net), "MF 4250 - 192.168.1.20");
    // A network device is passed as separate arguments, with the address behind a dash; the USB
    // device below passes its title as one argument, quotes included.
    EXPECT_EQ(trapViewerArguments(net),
              (std::vector<std::string>{"-logdisp", "-192.168.1.20", "MF 4250"}));

    STATAPI_DEVICE usb{};
    std::strcpy(usb.model, "MF \"q\"");
    std::strcpy(usb.printerName, "Office");
    std::strcpy(usb.portName, "USB001");
    usb.foundBy = usb.transport = STATAPI_TRANSPORT_USB;
    EXPECT_EQ(deviceTitle(usb), "MF \"q\" - USB001 (Office)");
    EXPECT_EQ(trapViewerArguments(usb), (std::vector<std::string>{"MF \"q\" - USB001 (Office)"}));
    EXPECT_EQ(deviceKey("C", usb), "C MF \"q\", 8, 8, 0.0.0.0, Office, , 0.0.0.0");

    // A device without model and transport gives an empty title and no arguments at all, not a
    // list holding one empty string.
    STATAPI_DEVICE none{};
    EXPECT_EQ(deviceTitle(none), "");
    EXPECT_TRUE(trapViewerArguments(none).empty());
}

TEST(WatchList, HoldsTenDevicesAndRemovesEveryCopy) {
    // The fresh root gives the test an empty registry, so the counts below start from zero.
    orvia::testing::useFreshSysroot();
    MonitorProfile profile("Arventa");
    STATAPI_DEVICE target = network("MF", "10.0.0.1");
    STATAPI_DEVICE sameIgnoringCase = target;
    std::strcpy(sameIgnoringCase.model, "mf");
    EXPECT_TRUE(sameDevice(target, sameIgnoringCase));

    EXPECT_FALSE(isWatched(profile, target));
    EXPECT_EQ(addToWatchList(profile, target), WatchAdd::Added);
    for (int i = 2; i <= 8; ++i) {
        EXPECT_EQ(
            addToWatchList(profile, network("Other", ("10.0.0." + std::to_string(i)).c_str())),
            WatchAdd::Added);
    }
    // Adding doesn't look for an existing entry, although sameDevice treats both as equal. The
    // copy uses up a place.
    EXPECT_EQ(addToWatchList(profile, sameIgnoringCase), WatchAdd::Added); // stored twice
    EXPECT_EQ(addToWatchList(profile, network("Other", "10.0.0.99")), WatchAdd::Added);
    EXPECT_EQ(addToWatchList(profile, network("Eleventh", "10.0.0.11")), WatchAdd::Full);
    EXPECT_EQ(profile.readInt("Watch", "Num", 0), 10);
    EXPECT_TRUE(isWatched(profile, target));

    // One removal takes out both copies, the first entry and the ninth, so ten become eight.
    removeFromWatchList(profile, target);
    EXPECT_EQ(profile.readInt("Watch", "Num", 0), 8);
    EXPECT_FALSE(isWatched(profile, target));
    auto list = readWatchList(profile);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.back().ipAddress, inAddress("10.0.0.99")); // the order of the others is kept
}
