// The launcher's command line and window placement.
#include "launcher/hubstart/command_line.h"
#include "launcher/hubstart/launcher_settings.h"

#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace orvia::launcher {
namespace {

// The third value is a flag, not a count: "-DRV A -h" holds two switches and still gives 1, and a
// trailing "-drv" without a name gives 1 but leaves the device empty.
TEST(LauncherArgs, SwitchesAndDevice) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        int present;
        bool help;
        std::string device;
    };
    const Case cases[] = {
        {"none", {"hubstart"}, 0, false, ""},
        {"help any case", {"hubstart", "-H"}, 1, true, ""},
        {"device with blanks", {"hubstart", "-drv", "Office MF 1"}, 1, false, "Office MF 1"},
        {"switch case", {"hubstart", "-DRV", "A", "-h"}, 1, true, "A"},
        {"drv last has no effect", {"hubstart", "-drv"}, 1, false, ""},
        {"last one wins", {"hubstart", "-drv", "A", "-drv", "B"}, 1, false, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so a device or help flag from the case before can't satisfy
        // this one.
        LauncherArgs args;
        EXPECT_EQ(ParseLauncherArgs(c.argv, &args), c.present);
        EXPECT_EQ(args.helpAtStart, c.help);
        EXPECT_EQ(args.device, c.device);
    }
}

// The first argument of LoadWindowPos picks the axis, 1 for x and 2 for y. The fresh sysroot has
// to come first, because the centring checks rely on no position being stored.
TEST(LauncherSettings, WindowPositionStaysOnTheWorkArea) {
    orvia::testing::useFreshSysroot();
    const ScreenRect work{0, 0, 1280, 1024};
    const ScreenRect window{0, 0, 300, 200};
    // Nothing stored: centred.
    EXPECT_EQ(LoadWindowPos(1, window, work), 640 - 150);
    EXPECT_EQ(LoadWindowPos(2, window, work), 512 - 100);
    struct Case {
        int stored;
        int x;
    };
    // At least 32 pixels of the window stay reachable. 5000 is pulled back to 1280 - 32 = 1248,
    // and -5000 to -300 + 32 = -268, where only the right edge shows. 1248 is the limit itself and
    // comes back unchanged.
    const Case cases[] = {{100, 100}, {5000, 1280 - 32}, {-5000, 0 - 300 + 32}, {1248, 1248}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SaveWindowPos(c.stored, 10);
        EXPECT_EQ(LoadWindowPos(1, window, work), c.x);
        EXPECT_EQ(LoadWindowPos(2, window, work), 10);
    }
}

TEST(LauncherSettings, StoredValuesAndDefaults) {
    orvia::testing::useFreshSysroot();
    EXPECT_EQ(GetLaunchType(), 0);
    EXPECT_EQ(GetDeviceName(), "");
    SetLaunchType(1);
    SetDeviceName("Office MF");
    EXPECT_EQ(GetLaunchType(), 1);
    EXPECT_EQ(GetDeviceName(), "Office MF");
    // A value of the wrong type reads as the default.
    SetLauncherString(nullptr, "LAUNCHTYPE", "1");
    EXPECT_EQ(GetLaunchType(), 0);
}

} // namespace
} // namespace orvia::launcher
