// The device behind a port: the port's kind by its name, a network port's address from the
// port monitors' keys, and a USB printer's device ID from the simulated device, with the
// pre-check and the tray count its status block gives.
#include "driver/portquery64/portquery.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/usb/usb_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace orvia::portquery::test {
namespace {

using namespace std::chrono_literals;

void setText(const std::string& key, const char* name, const std::string& value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  DWORD(value.size() + 1));
    RegCloseKey(k);
}

TEST(Ports, KindByName) {
    const std::pair<const char*, DWORD> cases[] = {
        {"FILE:", PORTKIND_FILE}, {"LPT1:", PORTKIND_PARALLEL},       {"USB001", PORTKIND_USB},
        {"PTUSB1", PORTKIND_USB}, {"IP_192.0.2.5", PORTKIND_NETWORK}, {"", PORTKIND_NETWORK}};
    for (auto [name, kind] : cases)
        EXPECT_EQ(portKind(name), kind) << name;
}

TEST(Ports, NetworkPortAddressFromItsKey) {
    orvia::testing::useFreshSysroot();
    const std::string tcp = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard "
                            "TCP/IP Port\\Ports\\";
    setText(tcp + "IP_192.0.2.5", "IPAddress", "192.0.2.5");
    setText(tcp + "Office", "IPAddress", "");
    setText(tcp + "Office", "HostName", "localhost");
    setText(tcp + "Long", "HostName", std::string(200, 'a'));
    setText(tcp + "Bad", "IPAddress", "300.1.1.1.");
    struct Case {
        const char* port;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"IP_192.0.2.5", "192.0.2.5"}, {"ip_192.0.2.5", "192.0.2.5"}, // names compare without case
        {"Office", "127.0.0.1"}, // an empty address: the host name
        {"Long", std::nullopt},  // longer than the caller's buffer
        {"Bad", std::nullopt},         {"Missing", std::nullopt}};
    HMODULE module = LoadLibrary((orvia::testing::binDirectory() / "libportquery64.so").c_str());
    ASSERT_NE(module, nullptr);
    auto exported = orvia::base::procAs<int (*)(const char*, char*)>(module, "Get_PrinterIP");
    for (const Case& c : cases) {
        EXPECT_EQ(printerAddress(c.port), c.address) << c.port;
        char buffer[128];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(exported(c.port, buffer), c.address ? 1 : 0) << c.port;
        if (c.address)
            EXPECT_STREQ(buffer, c.address->c_str());
        else
            EXPECT_EQ(buffer[0], 'x'); // nothing written
    }
    FreeLibrary(module);
}

// A device ID whose status block (behind "VSTATUS:") says two trays plus bit 0, the error code
// and the device status.
std::vector<BYTE> deviceId(BYTE trays, int error, BYTE status, std::size_t block = 166) {
    const std::string text = "MFG:Arventa;MDL:Orvalis;VSTATUS:";
    std::vector<BYTE> id(text.begin(), text.end());
    std::vector<BYTE> b(block, 0);
    b[0] = trays;
    if (block > 22) {
        b[21] = BYTE(error >> 8);
        b[22] = BYTE(error);
    }
    if (block > 165)
        b[165] = status;
    id.insert(id.end(), b.begin(), b.end());
    return id;
}

TEST(Ports, PreCheckFromTheStatusBlock) {
    struct Case {
        const char* name;
        std::optional<std::vector<BYTE>> id;
        std::int16_t status, result;
    };
    const Case cases[] = {
        {"ready", deviceId(0, 0, 2), 2, 0},
        {"no paper", deviceId(0, 12211, 3), 3, 1},
        {"no paper, x64 code", deviceId(0, 64021, 3), 3, 1},
        {"tray missing", deviceId(0, 12313, 3), 3, 2},
        {"jam", deviceId(0, 42632, 3), 3, 3},
        {"toner out", deviceId(0, 40251, 3), 3, -2},
        {"service call", deviceId(0, 63001, 5), 5, -1},
        {"door open", deviceId(0, 40306, 3), 3, 99},
        {"unknown code", deviceId(0, 1234, 3), 3, 0},
        {"no device ID", std::nullopt, 5, 0},
        {"a block cut short", deviceId(0, 42632, 3, 100), 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PRECHECKREQUEST r{2, 0};
        PRECHECKRESULT out{9, 9, 9, 9};
        ASSERT_EQ(PreCheckFromDeviceId(c.id, &r, &out), 0);
        EXPECT_EQ(out.deviceStatus, c.status);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.noPaper, 1);
    }
    PRECHECKREQUEST bad{38, 0};
    PRECHECKRESULT out{};
    EXPECT_EQ(PreCheckFromDeviceId(deviceId(0, 0, 2), &bad, &out), kBadRequest);
    EXPECT_EQ(TraysFromDeviceId(deviceId(1, 0, 2)), 3);
    EXPECT_EQ(TraysFromDeviceId(deviceId(0, 0, 2)), 2);
    EXPECT_EQ(TraysFromDeviceId(std::nullopt), 0);
}

std::string hex(const std::vector<BYTE>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (BYTE b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(Ports, UsbDeviceIdFromTheSimulatedDevice) {
    orvia::testing::useFreshSysroot();
    // The device's answer: a big-endian length counting itself, the text, the status block.
    const std::vector<BYTE> id = deviceId(1, 42632, 3);
    const auto folder = orvia::testing::makeTempDirectory("usbid");
    std::ofstream(folder / "script") << "device-id-hex " << hex(id) << "\n";
    orvia::testing::ChildProcess devsim(
        "devsim", {"--usb", "pqsim", "--script", (folder / "script").string()});
    ASSERT_TRUE(devsim.waitFor("ready", 10s));
    const std::string ports =
        "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\USB Monitor\\Ports\\";
    setText(ports + "USB001", "Device Path", orvia::usb::simulatedDevicePath("pqsim"));
    // The link is the device path without its leading backslashes, dot and backslash.
    const std::string link = orvia::usb::simulatedDevicePath("pqsim").substr(4);
    setText("SOFTWARE\\Arventa\\USBPT\\USBPT001", "SymbolicLink", link);

    for (const char* port : {"USB001", "USBPT001"}) {
        SCOPED_TRACE(port);
        auto got = usbDeviceId(port);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->size(), id.size() + 2);
        EXPECT_TRUE(std::equal(id.begin(), id.end(), got->begin() + 2));
        PRECHECKREQUEST r{2, 0};
        PRECHECKRESULT out{};
        EXPECT_EQ(PreCheckFromDeviceId(got, &r, &out), 0);
        EXPECT_EQ(out.deviceStatus, 3);
        EXPECT_EQ(out.result, 3); // the jam the device reports
        EXPECT_EQ(TraysFromDeviceId(got), 3);
    }
    EXPECT_FALSE(usbDeviceId("USB002"));
    EXPECT_FALSE(usbDeviceId("USB"));

    // The same through the module's port functions, as the driver's user interface calls them.
    HMODULE module = LoadLibrary((orvia::testing::binDirectory() / "libportquery64.so").c_str());
    ASSERT_NE(module, nullptr);
    auto make = orvia::base::procAs<int (*)(SELPORTINFO*)>(module, "MPMakeSelPortInfo");
    auto precheck =
        orvia::base::procAs<std::int16_t (*)(SELPORTINFO*, PRECHECKREQUEST*, PRECHECKRESULT*)>(
            module, "MPPreCheck");
    auto trays = orvia::base::procAs<int (*)(SELPORTINFO*)>(module, "MPGetMaxTray");
    auto disk = orvia::base::procAs<int (*)(SELPORTINFO*)>(module, "MPGetHddUnit");
    auto describe =
        orvia::base::procAs<int (*)(SELPORTINFO*, WORD, char*, WORD*)>(module, "MPGetSysDescr");
    struct Case {
        const char* port;
        DWORD kind;
        std::int16_t status; // the device status the pre-check leaves
        int trays;
        const char* description; // none: no answer
    };
    const Case cases[] = {{"USB001", PORTKIND_USB, 3, 3, "MFG:Arventa;MDL:Orvalis;"},
                          {"USB009", PORTKIND_USB, 5, 0, nullptr}, // no device: status 5
                          {"FILE:", PORTKIND_FILE, 9, 0, nullptr}, // nothing asked
                          {"LPT1:", PORTKIND_PARALLEL, 9, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        SELPORTINFO info{};
        std::strcpy(info.portName, c.port);
        ASSERT_EQ(make(&info), 1);
        EXPECT_EQ(info.valid, 1u);
        EXPECT_EQ(info.kind, c.kind);
        PRECHECKREQUEST r{2, 0};
        PRECHECKRESULT out{9, 9, 9, 9};
        EXPECT_EQ(precheck(&info, &r, &out), 0);
        EXPECT_EQ(out.deviceStatus, c.status);
        EXPECT_EQ(trays(&info), c.trays);
        EXPECT_EQ(disk(&info), 0); // besides, over USB only the pre-check and the trays tell
        // The description: its length first, then the text of the device ID before its status
        // block; a buffer too small for it takes nothing.
        WORD length = 0;
        EXPECT_EQ(describe(&info, 0, nullptr, &length), c.description ? 1 : 0);
        if (c.description) {
            ASSERT_EQ(length, std::strlen(c.description));
            std::vector<char> text(std::size_t(length) + 1, 'x');
            EXPECT_EQ(describe(&info, WORD(length - 1), text.data(), &length), 0);
            EXPECT_EQ(text[0], 'x');
            EXPECT_EQ(describe(&info, WORD(length + 1), text.data(), &length), 1);
            EXPECT_STREQ(text.data(), c.description);
        }
    }
    FreeLibrary(module);
    devsim.writeLine("quit");
    devsim.waitExit(5s);
}

} // namespace
} // namespace orvia::portquery::test
