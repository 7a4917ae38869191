// The manual change with its windows, offscreen: a port whose device is not found by its MAC
// asks whether to change, the search window lists the driver's devices of the LAN, and the row
// chosen there gives the port its address and MAC. Pictures of both windows. Needs root.
#include "check_fixture.h"

#include "setup/addrcheck/address_check.h"
#include "setup/addrcheck/ui/check_windows.h"
#include "setup/addrcheck/ui/dialog_templates.h"

#include "platform/mfc/controls.h"
#include "platform/spool/spooler_link.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QApplication>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace orvia::setup::addrcheck;
using namespace addrchecktest;
namespace fs = std::filesystem;

namespace {

void savePicture(QWidget* w, const char* name) {
    const fs::path pictures = ORVIA_PICTURES;
    fs::create_directories(pictures);
    EXPECT_TRUE(w->grab().save((pictures / name).c_str()));
}

constexpr const char* kCaption = "IP Address Checker for Arventa Orvalis";

// The shown window of the checker's caption that has this control and a Cancel button (the
// progress window has none).
HWND shownDialogWith(int control) {
    for (HWND h = FindWindowEx(nullptr, nullptr, nullptr, kCaption); h;
         h = FindWindowEx(nullptr, h, nullptr, kCaption)) {
        if (IsWindowVisible(h) && GetDlgItem(h, control) && GetDlgItem(h, IDCANCEL)) {
            return h;
        }
    }
    return nullptr;
}

// Acts once on the shown dialog with that control.
void whenShown(int control, std::function<void(HWND, QWidget*)> act) {
    orvia::testing::answerModalWhenShown(
        [control, act = std::move(act)](QWidget* w) { act(shownDialogWith(control), w); },
        [control]() -> QWidget* {
            HWND h = shownDialogWith(control);
            return h ? CWnd::FromHandle(h)->GetWidget() : nullptr;
        });
}

TEST(AddressCheckWindows, TheChosenDeviceGivesThePortItsAddressAndMac) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "addrcheck_window_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "network namespaces need root";
    }
    setuptest::DeviceLan lan("orvaw");
    ASSERT_TRUE(lan.usable() &&
                lan.add({"lobby", "10.77.1.61", "02:00:5e:10:00:61", kDescription, "QV-MRW310"}) &&
                lan.add({"annex", "10.77.1.62", "02:00:5e:10:00:62", kDescription, "QV-MRW310"}) &&
                lan.ready());
    orvia::testing::useFreshSysroot();
    installSuiteDriver();
    addPort("IP_10.77.1.25", "10.77.1.25", "02:00:5e:10:00:99"); // its device is gone
    addPrinter("Hall", "IP_10.77.1.25");
    setuptest::ThreadInNamespace inPc(lan.lan().ns("pc"));
    ASSERT_TRUE(inPc.entered());

    int rows = 0;
    bool asked = false;
    whenShown(IDC_MESSAGE, [&](HWND change, QWidget* changeWidget) {
        asked = true;
        savePicture(changeWidget, "addrcheck_change.png");
        whenShown(IDC_LIST_DEVICE, [&](HWND dialog, QWidget* search) {
            savePicture(search, "addrcheck_search.png");
            auto* list =
                static_cast<CListCtrl*>(CWnd::FromHandle(GetDlgItem(dialog, IDC_LIST_DEVICE)));
            rows = list->GetItemCount();
            for (int i = 0; i < rows; ++i) {
                if (std::string(list->GetItemText(i, 2)) == "10.77.1.62") {
                    list->SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED,
                                       LVIS_SELECTED | LVIS_FOCUSED);
                } else {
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
    EXPECT_EQ(portValue("IP_10.77.1.25", "HostName"), "10.77.1.62");
    EXPECT_EQ(portValue("IP_10.77.1.25", "Orv MACAddress"), "02:00:5e:10:00:62");
    orvia::spool::stopSpooler();
}

} // namespace
