// The address checker against devices on a LAN of namespaces. A device that DHCP moved from
// 10.77.1.20 to .30 is found by the MAC stored with its port: the silent run re-points the
// port (shared by two printers), restarts the spooler and tells the LAN manager; the LAN
// manager's registration list and the device picker the scanner source and the remote control
// ask then lead to the new address, where the device answers. Ports whose device is where it
// was, a USB port and another maker's printer are left alone; a first check stores the MAC it
// finds; a device at the new address that is not the expected model is not followed.
#include "check_fixture.h"

#include "setup/addrcheck/address_check.h"
#include "setup/mibfinder/finder_client.h"

#include "devicelink/include/devpicker_records.h"
#include "devicelink/lpdadmin/registration.h"

#include "platform/base/module.h"
#include "platform/base/sysroot.h"
#include "platform/spool/spooler_link.h"
#include "platform/testing/test_support.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace orvia::setup::addrcheck;
using namespace addrchecktest;

namespace {

constexpr const char* kMovedMac = "02:00:5e:10:00:30";
constexpr const char* kStayingMac = "02:00:5e:10:00:31";

class AddressCheckOnALan : public LanSuite {
protected:
    static void SetUpTestSuite() {
        startLan("orvac", {{"moved", "10.77.1.30", kMovedMac, kDescription, "QV-MRW310"},
                           {"staying", "10.77.1.31", kStayingMac, kDescription, "QV-MRW310"},
                           {"other", "10.77.1.32", "02:00:5e:10:00:32", "Other Maker P1", "P1"},
                           {"wrongmodel", "10.77.1.33", "02:00:5e:10:00:33", "Arventa QV-MRW999",
                            "QV-MRW999"}});
    }
    void SetUp() override {
        LanSuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_root = orvia::testing::useFreshSysroot();
        installSuiteDriver();
    }
    void TearDown() override { orvia::spool::stopSpooler(); }

    std::filesystem::path m_root;
};

// Records what the run shows instead of showing it; the manual change is answered with
// `change` and, for the address, with `answer`.
struct RecordingUi : CheckUi {
    std::vector<UINT> messages;
    int manualChanges = 0;
    int progressShown = 0;
    bool change = false;
    std::vector<std::vector<std::string>> printerChoices;
    std::vector<std::string> addressAskedFor; // "printer at current address"
    std::optional<AddressChoice> answer;
    void showProgress() override { ++progressShown; }
    void message(UINT id) override { messages.push_back(id); }
    bool askChange() override {
        ++manualChanges;
        return change;
    }
    std::optional<std::size_t> choosePrinter(const std::vector<std::string>& names) override {
        printerChoices.push_back(names);
        return 0;
    }
    std::optional<AddressChoice> chooseAddress(const CheckedPrinter& printer,
                                               const std::string& current) override {
        addressAskedFor.push_back(printer.name + " at " + current);
        return answer;
    }
};

TEST_F(AddressCheckOnALan, SilentRunRepointsToTheStoredMacAndTheSuiteReachesTheDevice) {
    addPort("IP_10.77.1.20", "10.77.1.20", kMovedMac);
    addPort("IP_10.77.1.31", "10.77.1.31", kStayingMac);
    addPrinter("Office", "IP_10.77.1.20");
    addPrinter("Office copy", "IP_10.77.1.20");
    addPrinter("Lab", "IP_10.77.1.31");
    addUsbPort("USB001");
    addPrinter("Desk", "USB001");
    ManagerWindow manager;
    orvia::spool::SpoolerLink link;
    ASSERT_TRUE(link.connect(true));
    link.close();
    const int spoolerBefore = orvia::spool::spoolerProcessId();
    ASSERT_NE(spoolerBefore, 0);

    auto run =
        orvia::testing::runProgram({"ip", "netns", "exec", s_lan->lan().ns("pc"),
                                    (orvia::testing::binDirectory() / "addrcheck").string(), "-s"},
                                   {"ORVIA_SYSROOT=" + m_root.string()}, std::chrono::seconds(120));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(manager.waitForNotice(5000));
    EXPECT_EQ(manager.notices(), 1);

    EXPECT_EQ(portValue("IP_10.77.1.20", "HostName"), "10.77.1.30");
    EXPECT_EQ(portValue("IP_10.77.1.20", "Orv MACAddress"), kMovedMac);
    EXPECT_EQ(portValue("IP_10.77.1.31", "HostName"), "10.77.1.31");
    const int spoolerAfter = orvia::spool::spoolerProcessId();
    EXPECT_NE(spoolerAfter, 0);
    EXPECT_NE(spoolerAfter, spoolerBefore);

    // The LAN manager registers at the new address.
    auto addresses = orvia::lpdadmin::suitePrinterAddresses();
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.77.1.30", "10.77.1.31"}));
    // The scanner source and the remote control take the address from the device picker.
    HMODULE picker = LoadLibrary("devpicker.DLL");
    ASSERT_NE(picker, nullptr);
    auto portInfo = orvia::base::procAs<int (*)(const char*, orvia::devlink::DEVPORTINFO*)>(
        picker, "GetPortInfo");
    ASSERT_NE(portInfo, nullptr);
    for (const char* printer : {"Office", "Office copy"}) {
        orvia::devlink::DEVPORTINFO info{};
        EXPECT_EQ(portInfo(printer, &info), 0);
        EXPECT_EQ(info.kind, 2u);
        EXPECT_STREQ(reinterpret_cast<const char*>(info.info), "10.77.1.30") << printer;
    }
    FreeLibrary(picker);
    // And the device answers there as itself.
    s_lan->inPc([&] {
        auto finder = orvia::setup::MibFinder::load();
        ASSERT_TRUE(finder);
        EXPECT_EQ(finder->mac("10.77.1.30"), kMovedMac);
    });
}

TEST_F(AddressCheckOnALan, AFirstCheckStoresTheMacAndAWrongModelIsNotFollowed) {
    // Unknown MAC, device where it was: the MAC is stored, the search finds it at the same
    // address, nothing else changes.
    addPort("IP_10.77.1.31", "10.77.1.31", "00:00:00:00:00:00");
    addPrinter("Lab", "IP_10.77.1.31");
    // Moved to where another model answers now: not followed, left for the manual change.
    addPort("IP_10.77.1.21", "10.77.1.21", "02:00:5e:10:00:33");
    addPrinter("Hall", "IP_10.77.1.21");
    // Another maker's driver is never looked at.
    addPort("IP_10.77.1.32", "10.77.1.29", "02:00:5e:10:00:32");
    installDriver("Other Maker Driver");
    addPrinter("Other", "IP_10.77.1.32", "Other Maker Driver");
    RecordingUi ui;
    bool notified = true;
    s_lan->inPc([&] {
        AddressCheck check(ParseOptions({}), ui);
        EXPECT_EQ(check.Run(), 0);
        notified = check.notified();
    });
    EXPECT_EQ(portValue("IP_10.77.1.31", "Orv MACAddress"), kStayingMac);
    EXPECT_EQ(portValue("IP_10.77.1.31", "HostName"), "10.77.1.31");
    EXPECT_EQ(portValue("IP_10.77.1.21", "HostName"), "10.77.1.21");
    EXPECT_EQ(portValue("IP_10.77.1.32", "HostName"), "10.77.1.29");
    EXPECT_EQ(ui.manualChanges, 1); // the unresolved port asks the user
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(notified);
}

// "-n": the automatic passes run silently (no progress window) and re-point whatever they can;
// the manual change then concerns only the printer of exactly that name, and only while its
// device is still missing; the results are shown.
TEST_F(AddressCheckOnALan, WithNOnlyTheNamedOpenPrinterIsChangedByHand) {
    struct Case {
        const char* option;
        bool asked;       // the change question and the address for Hall
        const char* hall; // Hall's address afterwards
    };
    const Case cases[] = {
        {"-nHall", true, "10.77.1.31"},
        {"-nLab", false, "10.77.1.22"},  // Lab is settled: nothing to change by hand
        {"-nhall", false, "10.77.1.22"}, // the name must match exactly
        {"-nDesk", false, "10.77.1.22"}, // no such printer
    };
    for (const Case& c : cases) {
        orvia::spool::stopSpooler();
        m_root = orvia::testing::useFreshSysroot();
        installSuiteDriver();
        addPort("IP_10.77.1.20", "10.77.1.20", kMovedMac);           // moved to .30
        addPort("IP_10.77.1.22", "10.77.1.22", "02:00:5e:10:00:98"); // gone
        addPort("IP_10.77.1.23", "10.77.1.23", "02:00:5e:10:00:97"); // gone
        addPort("IP_10.77.1.31", "10.77.1.31", kStayingMac);
        addPrinter("Office", "IP_10.77.1.20");
        addPrinter("Hall", "IP_10.77.1.22");
        addPrinter("Annex", "IP_10.77.1.23");
        addPrinter("Lab", "IP_10.77.1.31");
        ManagerWindow manager;
        RecordingUi ui;
        ui.change = true;
        ui.answer = AddressChoice{"10.77.1.31", kStayingMac};
        bool notified = false;
        s_lan->inPc([&] {
            AddressCheck check(ParseOptions({c.option}), ui);
            EXPECT_EQ(check.Run(), 0);
            notified = check.notified();
        });
        EXPECT_EQ(ui.progressShown, 0) << c.option;
        EXPECT_TRUE(ui.messages.empty()) << c.option; // two ports stay unresolved
        // Two printers are open, yet the one named is changed without a choice.
        EXPECT_TRUE(ui.printerChoices.empty()) << c.option;
        EXPECT_EQ(ui.manualChanges, c.asked ? 1 : 0) << c.option;
        EXPECT_EQ(ui.addressAskedFor, c.asked ? std::vector<std::string>{"Hall at 10.77.1.22"}
                                              : std::vector<std::string>{})
            << c.option;
        EXPECT_EQ(portValue("IP_10.77.1.22", "HostName"), c.hall) << c.option;
        EXPECT_EQ(portValue("IP_10.77.1.22", "Orv MACAddress"),
                  c.asked ? kStayingMac : "02:00:5e:10:00:98")
            << c.option;
        EXPECT_EQ(portValue("IP_10.77.1.23", "HostName"), "10.77.1.23") << c.option;
        // The automatic pass re-pointed the moved device whatever the name.
        EXPECT_EQ(portValue("IP_10.77.1.20", "HostName"), "10.77.1.30") << c.option;
        EXPECT_TRUE(notified) << c.option;
    }
}

TEST_F(AddressCheckOnALan, WithNTheResultsAreShownAfterTheSilentPasses) {
    addPort("IP_10.77.1.20", "10.77.1.20", kMovedMac);
    addPrinter("Office", "IP_10.77.1.20");
    orvia::spool::SpoolerLink link;
    ASSERT_TRUE(link.connect(true));
    link.close();
    const int spoolerBefore = orvia::spool::spoolerProcessId();
    RecordingUi ui;
    std::vector<int> waits;
    s_lan->inPc([&] {
        AddressCheck check(ParseOptions({"-nOffice"}), ui,
                           RunTiming{[&](int seconds) { waits.push_back(seconds); }});
        EXPECT_EQ(check.Run(), 0);
    });
    EXPECT_EQ(ui.progressShown, 0);
    EXPECT_EQ(ui.messages, std::vector<UINT>{IDS_OKCHANGE});
    EXPECT_EQ(ui.manualChanges, 0);
    EXPECT_EQ(portValue("IP_10.77.1.20", "HostName"), "10.77.1.30");
    // The spooler is restarted at the first try, and nobody waits for the LAN manager.
    EXPECT_TRUE(waits.empty()) << waits.size() << " waits";
    const int spoolerAfter = orvia::spool::spoolerProcessId();
    EXPECT_NE(spoolerAfter, 0);
    EXPECT_NE(spoolerAfter, spoolerBefore);
}

TEST(AddressCheckOptions, EachOptionIsComparedOverItsOwnLength) {
    struct Case {
        std::vector<std::string> args;
        bool ui;
        std::string printer;
        bool changeUi;
        bool uiCheck;
    };
    const Case cases[] = {
        {{}, true, "", false, false},
        {{"-s"}, false, "", false, false},
        {{"-S30"}, false, "", false, false},
        {{"-nOffice Printer"}, false, "Office Printer", false, false},
        {{"-CHANGEUI"}, true, "", true, false},
        {{"-uicheck"}, true, "", false, true},
        {{"-x"}, true, "", false, false},
    };
    for (const Case& c : cases) {
        const Options o = ParseOptions(c.args);
        EXPECT_EQ(o.ui, c.ui);
        EXPECT_EQ(o.printer, c.printer);
        EXPECT_EQ(o.changeUi, c.changeUi);
        EXPECT_EQ(o.uiCheck, c.uiCheck);
    }
}

} // namespace
