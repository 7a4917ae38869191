// Automatic configuration on the build's model mf4260 with a scripted device behind a port of
// the tests' own port-query module: which answers install which options, another model's
// device changes nothing, and the memory arithmetic.
#include "driver/ui/panel/core/auto_config.h"

#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/tests/model_fixture.h"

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
