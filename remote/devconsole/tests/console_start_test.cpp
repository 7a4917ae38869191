// devconsole's start decisions: options, the per-user settings, the first read's retries and
// the device error reports.
#include "platform/base/registry.h"
#include "remote/devconsole/console_start.h"
#include "tools/devsim/device_data.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>

using namespace orvia::devconsole;

namespace {

TEST(ConsoleStart, OptionsComeInPairs) {
    struct Case {
        std::vector<const char*> argv;
        int page;
        std::string device;
    };
    // The rows also pin that option names match in either case, that a stray word such as "x" does
    // not upset the pair after it, and that -1 and an empty name mean not given.
    const Case cases[] = {
        {{"devconsole", "-tp", "4", "-DRV", "Orvalis"}, 4, "Orvalis"},
        {{"devconsole", "-tp", "1", "-tp", "2"}, 2, ""}, // the later pair wins
        {{"devconsole", "-drv"}, -1, ""},                // an option given last has no value
        {{"devconsole", "x", "-Tp", "3"}, 3, ""},
    };
    for (const Case& c : cases) {
        // These arrays lack the closing null pointer of a real argv, so the parser has to go by
        // the count.
        ConsoleOptions o = ParseConsoleOptions(int(c.argv.size()), c.argv.data());
        EXPECT_EQ(o.page, c.page);
        EXPECT_EQ(o.device, c.device);
    }
}

TEST(ConsoleStart, PerUserSettings) {
    // These two checks come before any write and so pin the defaults.
    EXPECT_EQ(GetDeviceName(), "");
    EXPECT_TRUE(ShowFirstConfirm());
    SetDeviceName("Orvalis USB");
    EXPECT_EQ(GetDeviceName(), "Orvalis USB");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Devconsole", 0, nullptr,
                             0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    DWORD zero = 0;
    RegSetValueEx(key, "DispFirstConfirm", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4);
    // Puts a number over the text that SetDeviceName stored, to show that a value of the wrong
    // type reads as no name.
    RegSetValueEx(key, "PrinterName", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4);
    RegCloseKey(key);
    EXPECT_FALSE(ShowFirstConfirm());
    EXPECT_EQ(GetDeviceName(), ""); // only text counts
}

TEST(ConsoleStart, ARefusedRecordIsTriedFiveTimesThenReportedAsBusy) {
    orvia::devsim::DeviceData device;
    device.oneTouch.resize(3);
    auto item = device.systemItem();
    item[7 + 46] = 23; // 23 keys: refused
    int reads = 0;
    DevmanApi api;
    api.open = [](const char*) { return reinterpret_cast<HANDLE>(intptr_t(5)); };
    api.close = [](HANDLE) { return LONG(0); };
    // The lambda captures item by reference, so a record assigned to it later is what the next
    // read delivers.
    api.readDBItem = [&](HANDLE, DWORD, BYTE* buffer, DWORD length) {
        ++reads;
        std::memcpy(buffer, item.data(), std::min<size_t>(length, item.size()));
        return LONG(0);
    };
    LinkHost host;
    CDeviceData data;
    CDeviceLink link(&host, api, &data);
    std::vector<int> sleeps;
    // The injected sleep only notes its argument, so the five seconds of pauses cost the test no
    // time.
    EXPECT_EQ(ReadDeviceAtStart(link, data, [&](int ms) { sleeps.push_back(ms); }), 7);
    EXPECT_EQ(reads, 5);
    // There are as many pauses as reads, so a loop that paused only between tries would fail here.
    EXPECT_EQ(sleeps, std::vector<int>(5, 1000));
    // A device that does not answer is reported at once with its code.
    api.readDBItem = [&](HANDLE, DWORD, BYTE*, DWORD) { return LONG(1); };
    CDeviceLink absent(&host, api, &data);
    EXPECT_EQ(ReadDeviceAtStart(absent, data, nullptr), 1);
    // A header error leaves the last result 0: reported at once as that code (a connection
    // failure), never taken as a device that is ready.
    item = device.systemItem();
    // The record was just rebuilt without the refused key count, which leaves the header as the
    // one thing wrong with it.
    std::memcpy(item.data(), "[SYX]", 5);
    api.readDBItem = [&](HANDLE, DWORD, BYTE* buffer, DWORD length) {
        std::memcpy(buffer, item.data(), std::min<size_t>(length, item.size()));
        return LONG(0);
    };
    int headerErrors = 0;
    host.headerError = [&](const char*) { ++headerErrors; };
    CDeviceLink garbled(&host, api, &data);
    const std::optional<int> report = ReadDeviceAtStart(garbled, data, nullptr);
    // An empty optional means ready while 0 is a report, so the two are told apart before the
    // value is read.
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(*report, 0);
    EXPECT_EQ(headerErrors, 1);
    // A record that is read and sized: ready.
    device.setup = {{"Fax", {{{"#202", "Late", "1", "2", "A", "B", "1", "2", "W"}, {}}}}};
    // The item is a snapshot, so it is taken again once the setup is filled in; the reading
    // function above sees it through its reference.
    item = device.systemItem();
    CDeviceLink ready(&host, api, &data);
    EXPECT_EQ(ReadDeviceAtStart(ready, data, nullptr), std::nullopt);
}

TEST(ConsoleStart, DeviceErrorReports) {
    struct Case {
        int code, devices;
        bool network;
        ErrorReport report;
    };
    // In these rows codes 2 and 7 count as busy and the others as connection failures. One device
    // or none gets a message; several, or -1, get the dialog. The two rows with code 1 differ only
    // in the network flag, which alone turns the message into the dialog.
    const Case cases[] = {
        {2, 1, false, ErrorReport::BusyMessage},
        {7, 0, false, ErrorReport::BusyMessage},
        {7, 2, false, ErrorReport::BusyDialog},
        {2, -1, false, ErrorReport::BusyDialog},
        {1, 1, false, ErrorReport::ConnectionMessage},
        {1, 1, true, ErrorReport::ConnectionDialog},
        {10, 3, false, ErrorReport::ConnectionDialog},
        {9, -1, false, ErrorReport::ConnectionDialog},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseErrorReport(c.code, c.devices, c.network), c.report) << c.code;
}

} // namespace
