// Automatic configuration on the build's model mf4260 with a scripted device behind a port of
// the tests' own port-query module: which answers install which options, another model's
// device changes nothing, and the memory arithmetic. Then mf4250 with the delivered port-query
// module against snmpd.
#include "driver/ui/panel/core/auto_config.h"

#include "driver/portquery64/tests/agent.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/tests/model_fixture.h"
#include "platform/base/registry.h"
#include "platform/spool/tests/spool_fixture.h"

#include <cstdlib>

namespace orvia::panel {
namespace {

class AutoConfig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(model.model.ok());
        model.build(false, false, false);
        module = LoadLibrary(ORVIA_TEST_PORTQUERY);
        ASSERT_NE(module, nullptr);
        for (const char* v : {"ORVIA_TEST_DEVICE_DESCR", "ORVIA_TEST_DEVICE_TRAYS",
                              "ORVIA_TEST_DEVICE_DUPLEX", "ORVIA_TEST_DEVICE_MEMORY"})
            ::unsetenv(v);
    }
    void TearDown() override {
        if (module)
            FreeLibrary(module);
    }
    std::uint32_t installed(std::uint16_t kind, std::uint32_t n = 1) {
        const OPTIONENTRY* e = model.options->FindNth(kind, n);
        return e ? e->installed : 0xFFFF;
    }
    test::ModelCase model{"mf4260"};
    HMODULE module = nullptr;
};

TEST_F(AutoConfig, TheDevicesAnswersInstallItsOptions) {
    ::setenv("ORVIA_TEST_DEVICE_DESCR", "Arventa MF4260 Series", 1);
    ::setenv("ORVIA_TEST_DEVICE_DUPLEX", "1", 1);
    const int standard = CountPaperSources(model.model.binding());
    ::setenv("ORVIA_TEST_DEVICE_TRAYS", std::to_string(standard + 2).c_str(), 1);
    ::setenv("ORVIA_TEST_DEVICE_MEMORY", "1536", 1); // KB: 1 MB, nothing to add
    EXPECT_EQ(
        AutoConfigureWithModule(model.model.binding(), model.options.get(), module, "IP_office"),
        0u);
    EXPECT_EQ(installed(kOptDuplex), 1u);
    EXPECT_EQ(installed(kOptTray, 1), 1u) << "one option tray above the standard ones";
    if (CountOptionTrays(model.model.binding()) > 1)
        EXPECT_EQ(installed(kOptTray, 2), 0u);
}

TEST_F(AutoConfig, AnotherModelOrNoDeviceChangesNothing) {
    const std::vector<OPTIONENTRY> before = model.options->Entries();
    ::setenv("ORVIA_TEST_DEVICE_DUPLEX", "1", 1);
    ::setenv("ORVIA_TEST_DEVICE_DESCR", "Someone Else 9000", 1);
    EXPECT_EQ(
        AutoConfigureWithModule(model.model.binding(), model.options.get(), module, "IP_office"),
        4u);
    ::unsetenv("ORVIA_TEST_DEVICE_DESCR");
    EXPECT_EQ(
        AutoConfigureWithModule(model.model.binding(), model.options.get(), module, "IP_office"),
        5u);
    EXPECT_EQ(AutoConfigureWithModule(model.model.binding(), model.options.get(), module, "FILE:"),
              2u)
        << "a port without an address";
    EXPECT_EQ(
        AutoConfigureWithModule(model.model.binding(), model.options.get(), nullptr, "IP_office"),
        3u);
    EXPECT_EQ(AutoConfigureWithModule(model.model.binding(), nullptr, module, "IP_office"), 87u);
    ASSERT_EQ(model.options->Entries().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(model.options->Entries()[i].installed, before[i].installed) << i;
}

TEST_F(AutoConfig, MemoryBeyondWhatTheModelCanHoldIsNotAccountedFor) {
    // mf4260: 256 MB built in; its module records are marked neither standard nor optional.
    struct Case {
        std::uint32_t megabytes;
        int result;
    };
    for (const Case& c : {Case{256, 1}, Case{128, 1}, Case{512, 0}}) {
        SCOPED_TRACE(c.megabytes);
        EXPECT_EQ(ApplyDetectedMemory(model.model.binding(), model.options.get(), c.megabytes),
                  c.result);
        std::uint32_t total = 256;
        for (const auto& e : model.options->Entries())
            if (e.kind == kOptMemory && e.installed)
                total += e.id == 1 ? 256 : 512;
        EXPECT_EQ(total, 256u);
    }
    EXPECT_EQ(ApplyDetectedMemory(model.model.binding(), model.options.get(), 0), 0);
}

} // namespace
} // namespace orvia::panel

namespace orvia::panel {
namespace {

// The questions the delivered module cannot answer, asked of a module that can: the model's
// large-capacity tray among the device's trays (it is then no option tray), and each of the
// model's output bins among the device's bins, names compared ignoring case.
TEST(AutoConfigRecords, LargeCapacityTrayAndOutputBinsByName) {
    test::FakeModel fake;
    fake.set(11, 0, 1, test::Bytes().put("MF9\0", 4));
    fake.set(MDITEM_OPTIONUNITS, kLargeCapacityUnit, 9, test::Bytes().pad(8).put("LCT-1\0", 6));
    fake.set(MDITEM_OUTPUTTRAYS, 0, 8,
             test::Bytes()
                 .u16(1)
                 .pad(6)
                 .put("Bin 1\0", 6)
                 .pad(26)
                 .u16(2)
                 .pad(6)
                 .put("Bin 2\0", 6)
                 .pad(26));
    const SpecBinding binding = fake.binding();
    HMODULE module = LoadLibrary(ORVIA_TEST_PORTQUERY);
    ASSERT_NE(module, nullptr);
    ::setenv("ORVIA_TEST_DEVICE_DESCR", "Arventa MF9", 1);
    ::setenv("ORVIA_TEST_DEVICE_TRAYS", "2", 1);
    struct Case {
        const char* trays;
        const char* bins;
        std::uint32_t largeCapacity, bin1, bin2;
    };
    const Case cases[] = {
        {"Tray 1,lct-1", "BIN 2", 1, 0, 1},
        {"Tray 1,Tray 2", "Bin 1,Bin 2", 0, 1, 1},
        {"", "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trays);
        ::setenv("ORVIA_TEST_DEVICE_TRAYNAMES", c.trays, 1);
        ::setenv("ORVIA_TEST_DEVICE_BINNAMES", c.bins, 1);
        test::FakePrinterData data;
        CInstalledOptions options(&data, &binding);
        options.Entries() = {{kOptTray, 1, kLargeCapacityUnit, 0, 7, 0},
                             {kOptOutputBin, 1, 0, 0, 7, 0},
                             {kOptOutputBin, 2, 0, 0, 7, 0}};
        ASSERT_EQ(AutoConfigureWithModule(&binding, &options, module, "IP_office"), 0u);
        EXPECT_EQ(options.Entries()[0].installed, c.largeCapacity);
        EXPECT_EQ(options.Entries()[1].installed, c.bin1);
        EXPECT_EQ(options.Entries()[2].installed, c.bin2);
    }
    for (const char* v : {"ORVIA_TEST_DEVICE_DESCR", "ORVIA_TEST_DEVICE_TRAYS",
                          "ORVIA_TEST_DEVICE_TRAYNAMES", "ORVIA_TEST_DEVICE_BINNAMES"})
        ::unsetenv(v);
    FreeLibrary(module);
}

using portquery::test::integer;
using portquery::test::text;

// The delivered port-query module asking an SNMP agent on loopback (the machine's SNMP port
// setting points it there): the agent's trays, duplex unit and disk become the installed
// options; another model's agent leaves the list alone.
TEST(AutoConfigSnmp, TheAgentsAnswersBecomeTheInstalledOptions) {
    orvia::testing::useFreshSysroot();
    test::ModelCase model("mf4250");
    ASSERT_TRUE(model.model.ok());
    model.build(false, false, false);
    model.options->RestoreDefaults(); // as a new printer starts
    const SpecBinding* b = model.model.binding();
    ASSERT_TRUE(spooltest::addTcpPort("IP_office", 9100));

    const int standard = CountPaperSources(b);

    auto agentFor = [&](const std::string& model) {
        std::string lines = text("1.3.6.1.2.1.25.3.2.1.3.1", model) +
                            integer("1.3.6.1.2.1.25.3.6.1.2.1", 3) +                // a disk
                            integer("1.3.6.1.2.1.43.13.4.1.9.1.1", 3) +             // a duplex unit
                            integer("1.3.6.1.2.1.25.2.2.0", 3 * 1024) +             // 3 MB
                            integer("1.3.6.1.4.1.3471.405.1.6.4.2.1.12.1.1", 0x40); // punch
        // Every tray counts, the manual feed too: one more than the standard ones and one
        // option tray.
        for (int t = 1; t <= standard + 2; ++t)
            lines += integer("1.3.6.1.2.1.43.8.2.1.2.1." + std::to_string(t), 4);
        return lines;
    };
    HMODULE module =
        LoadLibrary((orvia::testing::binDirectory() / "libportquery64.so").string().c_str());
    ASSERT_NE(module, nullptr);
    auto setSnmpPort = [](DWORD port) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvalis", &key), 0);
        RegSetValueEx(key, "SNMP PORT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port),
                      sizeof port);
        RegCloseKey(key);
    };

    {
        portquery::test::SnmpAgent other;
        ASSERT_TRUE(other.start(agentFor("Someone Else 9000"))) << other.log();
        setSnmpPort(other.agent().port);
        const std::vector<OPTIONENTRY> before = model.options->Entries();
        EXPECT_EQ(AutoConfigureWithModule(b, model.options.get(), module, "IP_office"), 4u);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(model.options->Entries()[i].installed, before[i].installed) << i;
    }

    portquery::test::SnmpAgent device;
    ASSERT_TRUE(device.start(agentFor("Orvalis MF4250 printer"))) << device.log();
    setSnmpPort(device.agent().port);
    EXPECT_EQ(AutoConfigureWithModule(b, model.options.get(), module, "IP_office"), 0u)
        << device.log();
    auto installed = [&](std::uint16_t kind, std::uint32_t n = 1) {
        const OPTIONENTRY* e = model.options->FindNth(kind, n);
        return e ? e->installed : 0xFFFFu;
    };
    if (model.options->FindNth(kOptDuplex, 1))
        EXPECT_EQ(installed(kOptDuplex), 1u);
    if (model.options->FindNth(kOptHdd, 1))
        EXPECT_EQ(installed(kOptHdd), 1u);
    if (CountOptionTrays(b) > 0)
        EXPECT_EQ(installed(kOptTray, 1), 1u) << "one tray above the standard ones";
    FreeLibrary(module);
}

} // namespace
} // namespace orvia::panel
