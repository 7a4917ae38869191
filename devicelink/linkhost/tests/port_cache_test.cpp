// The printer port answers linkhost keeps: asked once while the machine's registry is unchanged,
// asked again after any change to it, and never kept for failures or network ports.
#include "devicelink/linkhost/port_cache.h"
#include "platform/base/registry.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using orvia::devlink::DEVPORTINFO;

// A port query that counts its calls and answers from a table the test fills.
struct FakePorts {
    static inline std::map<std::string, std::pair<int, DEVPORTINFO>> answers;
    static inline int calls = 0;
    static int query(const char* printer, DEVPORTINFO* info) {
        ++calls;
        auto it = answers.find(printer);
        if (it == answers.end()) {
            return -1;
        }
        *info = it->second.second;
        return it->second.first;
    }
};

DEVPORTINFO port(DWORD kind, const char* text) {
    DEVPORTINFO p{};
    p.kind = kind;
    std::memcpy(p.info, text, std::strlen(text));
    return p;
}

void touchRegistry() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    DWORD one = 1;
    RegSetValueEx(key, "Touched", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(key);
}

TEST(PortInfoCache, AsksAgainOnlyAfterTheRegistryChangedAndKeepsNoFailureOrNetworkPort) {
    orvia::testing::useFreshSysroot();
    FakePorts::answers = {{"Usb", {0, port(orvia::devlink::DEVPORT_USB, "\x01\x15")}},
                          {"Lan", {0, port(orvia::devlink::DEVPORT_NETWORK, "10.0.0.7")}},
                          {"Broken", {-102, port(0, "")}}};
    orvia::linkhost::PortInfoCache cache;
    struct Step {
        const char* printer;
        bool changeFirst; // the registry changes before the lookup
        int result;
        int calls; // of the query, for this lookup
    };
    const Step steps[] = {
        {"Usb", false, 0, 1},      {"Usb", false, 0, 0},       {"Usb", false, 0, 0},
        {"Usb", true, 0, 1},       {"Usb", false, 0, 0},       {"Lan", false, 0, 1},
        {"Lan", false, 0, 1},      {"Broken", false, -102, 1}, {"Broken", false, -102, 1},
        {"Missing", false, -1, 1}, {"Usb", false, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.printer);
        if (s.changeFirst) {
            touchRegistry();
        }
        const int before = FakePorts::calls;
        DEVPORTINFO info{};
        EXPECT_EQ(cache.lookup(&FakePorts::query, s.printer, &info), s.result);
        EXPECT_EQ(FakePorts::calls - before, s.calls);
        if (s.result == 0) {
            EXPECT_EQ(std::memcmp(&info, &FakePorts::answers[s.printer].second, sizeof info), 0);
        }
    }
    DEVPORTINFO info{};
    EXPECT_EQ(cache.lookup(nullptr, "Usb", &info), -1) << "no query bound";
}

} // namespace
