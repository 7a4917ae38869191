// The manual change with its windows, offscreen: a port whose device is not found by its MAC
// asks whether to change, the search window lists the driver's devices of the LAN, and the row
// chosen there gives the port its address and MAC; a typed address takes the MAC of the device
// answering there or none; with several such ports the printer is chosen first. The window check
// shows every window and message once and writes nothing. Pictures of the windows. Needs root.
#include "check_fixture.h"

#include "setup/addrcheck/address_check.h"
#include "setup/addrcheck/ui/check_windows.h"
#include "setup/addrcheck/ui/dialog_templates.h"

#include "platform/mfc/controls.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace orvia::setup::addrcheck;
using namespace addrchecktest;
namespace fs = std::filesystem;

namespace {

// Creates the picture directory when it is missing. A picture that cannot be saved marks the test
// as failed but lets it go on, so the dialog still gets its answer.
void savePicture(QWidget* w, const char* name) {
    const fs::path pictures = ORVIA_PICTURES;
    fs::create_directories(pictures);
    EXPECT_TRUE(w->grab().save((pictures / name).c_str()));
}

// The checker's dialogs share this caption, so it finds them all but does not tell them apart; the
// predicates below do that by their controls.
constexpr const char* kCaption = "IP Address Checker for Arventa Orvalis";

// The shown dialog of the checker for which `is` holds.
HWND shownDialog(const std::function<bool(HWND)>& is) {
    // Passing the last handle back to FindWindowEx continues the search behind it, so several
    // windows with the same caption are all looked at, not just the first.
    for (HWND h = FindWindowEx(nullptr, nullptr, nullptr, kCaption); h;
         h = FindWindowEx(nullptr, h, nullptr, kCaption)) {
        if (IsWindowVisible(h) && is(h)) {
            return h;
        }
    }
    return nullptr;
}
bool isChangeDialog(HWND h) {
    // The message text alone would also fit the progress window, so the Cancel button is required
    // too, and the driver list must be absent to rule out the printer choice.
    return GetDlgItem(h, IDC_MESSAGE) && GetDlgItem(h, IDCANCEL) && !GetDlgItem(h, IDC_LIST_DRIVER);
}
bool isPrinterChoice(HWND h) {
    return GetDlgItem(h, IDC_LIST_DRIVER) != nullptr;
}
bool isSearchDialog(HWND h) {
    return GetDlgItem(h, IDC_LIST_DEVICE) != nullptr;
}
bool isProgressWindow(HWND h) {
    // The progress window offers no Cancel button, which sets it apart from the change question.
    return GetDlgItem(h, IDC_MESSAGE) && !GetDlgItem(h, IDCANCEL);
}

// Acts once on the shown dialog for which `is` holds.
void whenShownDialog(bool (*is)(HWND), std::function<void(HWND, QWidget*)> act) {
    // The second function is the condition: it yields no widget until a matching dialog is
    // visible. The first then acts, and looks the window up again because it is handed the widget
    // and not the handle.
    orvia::testing::answerModalWhenShown(
        [is, act = std::move(act)](QWidget* w) { act(shownDialog(is), w); },
        [is]() -> QWidget* {
            HWND h = shownDialog(is);
            return h ? CWnd::FromHandle(h)->GetWidget() : nullptr;
        });
}

std::string itemText(HWND dialog, int id) {
    // The buffer starts zeroed, so an item without text gives an empty string; text beyond 511
    // characters is cut.
    char text[512] = {};
    GetWindowText(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

// The windows need the widgets' application. The other cases of this program make windows too,
// and the window layer gives the first window a plain application: the widgets' one comes first.
class WidgetsApplication : public ::testing::Environment {
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            // QApplication keeps references to argc and argv for as long as it lives, so they must
            // be static and not locals of SetUp.
            static int argc = 1;
            static char name[] = "addrcheck_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
};
::testing::Environment* const kWidgetsApplication =
    ::testing::AddGlobalTestEnvironment(new WidgetsApplication);

class AddressCheckWindows : public LanSuite {
protected:
    static void SetUpTestSuite() {
        // The LAN is started once for all cases of the suite, with two devices of the same model.
        // What a case changes lies in the registry, which SetUp makes anew each time.
        startLan("orvaw",
                 {{"lobby", "10.77.1.61", "02:00:5e:10:00:61", kDescription, "QV-MRW310"},
                  {"annex", "10.77.1.62", "02:00:5e:10:00:62", kDescription, "QV-MRW310"}});
    }
    void SetUp() override {
        LanSuite::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the LAN is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        orvia::testing::useFreshSysroot();
        installSuiteDriver();
        // The cases call Run directly and not as a separate program, so the test's own thread has
        // to enter the PC's namespace to reach the devices.
        m_inPc = std::make_unique<setuptest::ThreadInNamespace>(s_lan->lan().ns("pc"));
        ASSERT_TRUE(m_inPc->entered());
    }
    void TearDown() override {
        m_inPc.reset();
        // The hook set by a case refers to that case's local variables, so it must not stay
        // installed after the case has ended.
        orvia::mfc::setMessageBoxHook(nullptr);
        orvia::spool::stopSpooler();
    }
    // Two printers whose devices are gone, one whose device answers where it should.
    void addMissingAndSettled() {
        // No device on this LAN has the addresses .25 and .26 or the MACs ending in 99 and 98, so
        // neither the address nor the search by MAC leads anywhere. Lobby's port agrees with a
        // running device in both.
        addPort("IP_10.77.1.25", "10.77.1.25", "02:00:5e:10:00:99");
        addPort("IP_10.77.1.26", "10.77.1.26", "02:00:5e:10:00:98");
        addPort("IP_10.77.1.61", "10.77.1.61", "02:00:5e:10:00:61");
        addPrinter("Hall", "IP_10.77.1.25");
        addPrinter("Desk", "IP_10.77.1.26");
        addPrinter("Lobby", "IP_10.77.1.61");
    }
    // Compares with the values addMissingAndSettled wrote, so it is only meaningful after that
    // call.
    void expectPortsUntouched() {
        EXPECT_EQ(portValue("IP_10.77.1.25", "HostName"), "10.77.1.25");
        EXPECT_EQ(portValue("IP_10.77.1.25", "Orv MACAddress"), "02:00:5e:10:00:99");
        EXPECT_EQ(portValue("IP_10.77.1.26", "HostName"), "10.77.1.26");
        EXPECT_EQ(portValue("IP_10.77.1.26", "Orv MACAddress"), "02:00:5e:10:00:98");
        EXPECT_EQ(portValue("IP_10.77.1.61", "HostName"), "10.77.1.61");
    }

    std::unique_ptr<setuptest::ThreadInNamespace> m_inPc;
};

TEST_F(AddressCheckWindows, TheChosenDeviceGivesThePortItsAddressAndMac) {
    addPort("IP_10.77.1.25", "10.77.1.25", "02:00:5e:10:00:99"); // its device is gone
    addPrinter("Hall", "IP_10.77.1.25");

    int rows = 0;
    DWORD styles = 0;
    bool asked = false;
    // The answers are prepared before Run, because Run does not return while a dialog waits for
    // the user.
    whenShownDialog(isChangeDialog, [&](HWND change, QWidget* changeWidget) {
        asked = true;
        savePicture(changeWidget, "addrcheck_change.png");
        // Prepared inside the first answer and before "&Change" is sent, since that command is
        // what leads to the search window.
        whenShownDialog(isSearchDialog, [&](HWND dialog, QWidget* search) {
            savePicture(search, "addrcheck_search.png");
            auto* list =
                static_cast<CListCtrl*>(CWnd::FromHandle(GetDlgItem(dialog, IDC_LIST_DEVICE)));
            rows = list->GetItemCount();
            styles = list->GetExtendedStyle();
            // The user may show the address first; the columns keep their indexes.
            const int addressFirst[] = {2, 0, 1};
            // The order puts column 2, the address, leftmost. GetItemText and the checker must
            // still find the address under index 2, as the order affects only the display.
            EXPECT_TRUE(list->SetColumnOrderArray(3, addressFirst));
            for (int i = 0; i < rows; ++i) {
                if (std::string(list->GetItemText(i, 2)) == "10.77.1.62") {
                    list->SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED,
                                       LVIS_SELECTED | LVIS_FOCUSED);
                } else {
                    // Clears the other rows explicitly, so that the chosen row is the only one
                    // selected whatever the window had selected at the start.
                    list->SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
                }
            }
            SendMessage(dialog, WM_COMMAND, IDOK, 0);
        });
        SendMessage(change, WM_COMMAND, IDOK, 0); // "&Change"
    });
    WindowsUi ui;
    AddressCheck check(ParseOptions({}), ui);
    EXPECT_EQ(check.Run(), 0);
    EXPECT_TRUE(asked);
    EXPECT_EQ(rows, 2);
    // The mask leaves other extended styles out of the comparison; only these two have to be set.
    EXPECT_EQ(styles & (LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP),
              LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    // The port keeps its name with the old address in it; only its values move to the annex device
    // at .62.
    EXPECT_EQ(portValue("IP_10.77.1.25", "HostName"), "10.77.1.62");
    EXPECT_EQ(portValue("IP_10.77.1.25", "Orv MACAddress"), "02:00:5e:10:00:62");
}

// The printers whose devices are missing, as the spooler enumerates them.
std::vector<std::string> enumeratedAmong(const std::vector<std::string>& names) {
    DWORD needed = 0, count = 0;
    // The first call has no buffer and only reports the size needed; the second one fills a buffer
    // of that size.
    EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    // The extra byte keeps the buffer from being empty when no printer exists and needed is 0.
    std::vector<BYTE> buffer(needed + 1);
    std::vector<std::string> order;
    if (EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            if (std::find(names.begin(), names.end(), info[i].pPrinterName) != names.end()) {
                order.push_back(info[i].pPrinterName);
            }
        }
    }
    return order;
}

// A typed address is written; the MAC goes with it when the expected device answers there, and
// the stored one is deleted when nobody does. "-changeui" starts without the question.
TEST_F(AddressCheckWindows, ATypedAddressIsWrittenWithTheMacOfTheDeviceThere) {
    struct Case {
        const char* typed;
        const char* mac; // stored afterwards
    };
    // The annex device answers at .62, so its MAC is expected with the address. Nobody answers at
    // .70, so the address is written all the same and the old MAC has to be gone.
    const Case cases[] = {{"10.77.1.62", "02:00:5e:10:00:62"}, {"10.77.1.70", "<none>"}};
    for (const Case& c : cases) {
        // The spooler is stopped before the system root is replaced, so that the one from the
        // previous round does not go on running across the change.
        orvia::spool::stopSpooler();
        orvia::testing::useFreshSysroot();
        installSuiteDriver();
        addPort("IP_10.77.1.25", "10.77.1.25", "02:00:5e:10:00:99");
        addPrinter("Hall", "IP_10.77.1.25");
        bool asked = false;
        std::string current;
        // Were the question shown, it is answered with "&Change" and counted.
        QTimer look;
        // The timer fires from the event loop that runs while a dialog is open, so it can answer a
        // question that should not appear; without it, such a question would block the test
        // instead of failing it.
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (HWND change = shownDialog(isChangeDialog)) {
                asked = true;
                SendMessage(change, WM_COMMAND, IDOK, 0);
            }
        });
        look.start(20);
        whenShownDialog(isSearchDialog, [&](HWND search, QWidget*) {
            auto* address =
                static_cast<CIPAddressCtrl*>(CWnd::FromHandle(GetDlgItem(search, IDC_IPADDRESS)));
            BYTE a = 0, b = 0, d3 = 0, d4 = 0;
            // Read before anything is typed, to catch the address the window itself filled in.
            address->GetAddress(a, b, d3, d4);
            current = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(d3) + "." +
                      std::to_string(d4);
            // BM_SETCHECK changes only the one button and sends no notification. The other button
            // is therefore cleared by hand, and the BN_CLICKED that a real click would cause is
            // sent separately.
            SendMessage(GetDlgItem(search, IDC_RADIO_AUTO), BM_SETCHECK, BST_UNCHECKED, 0);
            SendMessage(GetDlgItem(search, IDC_RADIO_MANUAL), BM_SETCHECK, BST_CHECKED, 0);
            SendMessage(search, WM_COMMAND, MAKEWPARAM(IDC_RADIO_MANUAL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(search, IDC_RADIO_MANUAL)));
            unsigned p[4] = {};
            std::sscanf(c.typed, "%u.%u.%u.%u", &p[0], &p[1], &p[2], &p[3]);
            address->SetAddress(BYTE(p[0]), BYTE(p[1]), BYTE(p[2]), BYTE(p[3]));
            SendMessage(search, WM_COMMAND, IDOK, 0);
        });
        WindowsUi ui;
        AddressCheck check(ParseOptions({"-changeui"}), ui);
        EXPECT_EQ(check.Run(), 0);
        EXPECT_FALSE(asked) << c.typed;
        EXPECT_EQ(current, "10.77.1.25") << "the search window starts with the port's address";
        EXPECT_EQ(portValue("IP_10.77.1.25", "HostName"), c.typed);
        EXPECT_EQ(portValue("IP_10.77.1.25", "Orv MACAddress"), c.mac) << c.typed;
    }
}

TEST_F(AddressCheckWindows, WithSeveralMissingDevicesThePrinterIsChosenFirst) {
    addMissingAndSettled();
    // The order of the two printers is taken from the spooler and not assumed, because the list
    // and the choice of its second row depend on it.
    const std::vector<std::string> open = enumeratedAmong({"Hall", "Desk"});
    ASSERT_EQ(open.size(), 2u);
    std::vector<std::string> listed;
    int selectedAtStart = -1;
    std::string label;
    whenShownDialog(isChangeDialog,
                    [](HWND change, QWidget*) { SendMessage(change, WM_COMMAND, IDOK, 0); });
    whenShownDialog(isPrinterChoice, [&](HWND choice, QWidget* w) {
        savePicture(w, "addrcheck_printer_choice.png");
        HWND list = GetDlgItem(choice, IDC_LIST_DRIVER);
        for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
            char name[256] = {};
            SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(name));
            listed.push_back(name);
        }
        // Read before the selection is changed, so it shows what the dialog had selected by
        // itself.
        selectedAtStart = int(SendMessage(list, LB_GETCURSEL, 0, 0));
        SendMessage(list, LB_SETCURSEL, 1, 0); // the second of them
        SendMessage(choice, WM_COMMAND, IDOK, 0);
    });
    whenShownDialog(isSearchDialog, [&](HWND search, QWidget*) {
        label = itemText(search, IDC_STATIC_SELECT);
        auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(GetDlgItem(search, IDC_LIST_DEVICE)));
        for (int i = 0; i < list->GetItemCount(); ++i) {
            // Rows are recognised by their address, because the order in which the devices
            // answered is not fixed.
            const bool annex = std::string(list->GetItemText(i, 2)) == "10.77.1.62";
            list->SetItemState(i, annex ? LVIS_SELECTED | LVIS_FOCUSED : 0,
                               LVIS_SELECTED | LVIS_FOCUSED);
        }
        SendMessage(search, WM_COMMAND, IDOK, 0);
    });
    WindowsUi ui;
    AddressCheck check(ParseOptions({}), ui);
    EXPECT_EQ(check.Run(), 0);
    EXPECT_EQ(listed, open); // the printers with missing devices, in enumeration order
    EXPECT_EQ(selectedAtStart, 0);
    EXPECT_NE(label.find("'" + open[1] + "'"), std::string::npos) << label;
    // The expected ports follow the enumeration: if it gave Desk and then Hall, the second row is
    // Hall, so the port at .25 must change and the one at .26 must not.
    const std::string chosenPort = open[1] == "Hall" ? "IP_10.77.1.25" : "IP_10.77.1.26";
    const std::string otherPort = open[1] == "Hall" ? "IP_10.77.1.26" : "IP_10.77.1.25";
    EXPECT_EQ(portValue(chosenPort, "HostName"), "10.77.1.62");
    EXPECT_EQ(portValue(chosenPort, "Orv MACAddress"), "02:00:5e:10:00:62");
    EXPECT_EQ(portValue(otherPort, "HostName"), otherPort.substr(3));
    EXPECT_EQ(portValue("IP_10.77.1.61", "HostName"), "10.77.1.61");
}

TEST_F(AddressCheckWindows, CancelInThePrinterChoiceChangesNothing) {
    addMissingAndSettled();
    bool searched = false;
    whenShownDialog(isChangeDialog,
                    [](HWND change, QWidget*) { SendMessage(change, WM_COMMAND, IDOK, 0); });
    whenShownDialog(isPrinterChoice,
                    [](HWND choice, QWidget*) { SendMessage(choice, WM_COMMAND, IDCANCEL, 0); });
    WindowsUi ui;
    AddressCheck check(ParseOptions({}), ui);
    // Were the search window shown, nothing would answer it: look for it while the run lasts.
    QTimer look;
    // An unexpected search window is noted and cancelled, so that Run can return and the failure
    // shows up in the check below.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (HWND search = shownDialog(isSearchDialog)) {
            searched = true;
            SendMessage(search, WM_COMMAND, IDCANCEL, 0);
        }
    });
    look.start(20);
    EXPECT_EQ(check.Run(), 0);
    EXPECT_FALSE(searched);
    expectPortsUntouched();
}

// "-uicheck": the progress window for 2 s, messages 202 and 209, then the change question, the
// printer choice (empty) and the search window with its search, one after the other; nothing is
// written even when an address is confirmed.
TEST_F(AddressCheckWindows, TheWindowCheckShowsEachWindowOnceAndWritesNothing) {
    // Printers with missing devices exist on purpose: the window check must still show an empty
    // printer choice and leave their ports alone.
    addMissingAndSettled();
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> seen;
    Clock::time_point progressSeen{}, firstMessage{};
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The timer looks every 20 ms while the window stays open for about two seconds; requiring
        // an empty list records it once, and only if it comes before everything else.
        if (HWND progress = shownDialog(isProgressWindow); progress && seen.empty()) {
            seen.push_back("progress: " + itemText(progress, IDC_MESSAGE));
            progressSeen = Clock::now();
        }
    });
    look.start(20);
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        // A default time point stands for "no message yet", so the time of the first message is
        // kept and the second does not replace it.
        if (firstMessage == Clock::time_point{}) {
            firstMessage = Clock::now();
        }
        // A wrong caption or a missing information icon adds a marker to the text, so the
        // comparison at the end fails and names the reason.
        seen.push_back("message: " + r.text + (r.caption == kCaption ? "" : " (caption?)") +
                       ((r.type & MB_ICONINFORMATION) ? "" : " (icon?)"));
        return IDOK;
    });
    whenShownDialog(isChangeDialog, [&](HWND change, QWidget*) {
        seen.push_back("change: " + itemText(change, IDOK) + "/" + itemText(change, IDCANCEL));
        SendMessage(change, WM_COMMAND, IDOK, 0);
    });
    whenShownDialog(isPrinterChoice, [&](HWND choice, QWidget*) {
        seen.push_back(
            "printer choice: " +
            std::to_string(SendMessage(GetDlgItem(choice, IDC_LIST_DRIVER), LB_GETCOUNT, 0, 0)) +
            " printers");
        // OK is sent first to show that it does not end the dialog while the list is empty; Cancel
        // then closes it and the check moves on to the search window.
        SendMessage(choice, WM_COMMAND, IDOK, 0); // nothing to choose: it stays
        SendMessage(choice, WM_COMMAND, IDCANCEL, 0);
    });
    whenShownDialog(isSearchDialog, [&](HWND search, QWidget* w) {
        savePicture(w, "addrcheck_window_check_search.png");
        seen.push_back("search");
        // A typed address where the expected device answers, confirmed.
        SendMessage(GetDlgItem(search, IDC_RADIO_AUTO), BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessage(GetDlgItem(search, IDC_RADIO_MANUAL), BM_SETCHECK, BST_CHECKED, 0);
        SendMessage(search, WM_COMMAND, MAKEWPARAM(IDC_RADIO_MANUAL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(search, IDC_RADIO_MANUAL)));
        auto* address =
            static_cast<CIPAddressCtrl*>(CWnd::FromHandle(GetDlgItem(search, IDC_IPADDRESS)));
        // This is the annex device, a valid choice that a normal run would write to the port, so
        // the unchanged ports at the end really show that the window check does not write.
        address->SetAddress(10, 77, 1, 62);
        SendMessage(search, WM_COMMAND, IDOK, 0);
    });
    RunUiCheck();
    look.stop();
    // Comparing the whole list checks the order as well, and that no window or message came twice
    // or was left out.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "progress: Checking IP addresses of supported device.\n\nPlease wait...",
                        "message: IP address has already set properly.",
                        "message: No device was found.",
                        "change: &Change/&Finish",
                        "printer choice: 0 printers",
                        "search",
                    }));
    // The window is noticed only at a timer tick and the clock starts then, so the limit lies half
    // a second below the two seconds.
    EXPECT_GE(firstMessage - progressSeen, std::chrono::milliseconds(1500))
        << "the progress window stays about 2 s";
    expectPortsUntouched();
}

} // namespace
