// Printer Status on the driver's sheet, on the suite as the installer lays it down: the button
// of the printing preferences loads the status-call module the model names from the driver
// folder, which starts the installed status monitor for the printer's device.
#include "driver/ui/tools/prefs/prefs.h"
#include "tools/install/testing/installed_suite.h"

#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/testing/modal_answer.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;

namespace {

// The shown control of that id on the sheet (each page of the sheet has its own).
HWND shownChild(HWND parent, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (GetDlgCtrlID(child) == s->id && IsWindowVisible(child)) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

constexpr int kPrinterStatusButton = 141;

} // namespace

TEST(InstalledPrinterStatus, TheSheetsButtonStartsTheMonitorOfThePrinter) {
    InstalledSuite suite;
    ASSERT_INSTALLED(suite);
    orvia::mfc::ensureMfc();
    std::vector<std::string> boxes;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return IDOK;
    });
    const std::string title = std::string(InstalledSuite::printer()) + " Properties";
    bool clicked = false;
    orvia::testing::answerModalWhenShown(
        [&](QWidget* w) {
            HWND sheet = orvia::mfc::hwndOfWidget(w);
            HWND button = shownChild(sheet, kPrinterStatusButton);
            if (button) {
                QWidget* b = orvia::mfc::widgetOf(button);
                EXPECT_TRUE(b->isEnabled()) << "the USB port can be asked";
                QTest::mouseClick(b, Qt::LeftButton);
                clicked = true;
            }
            PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
        },
        [&]() -> QWidget* {
            HWND h = FindWindow(WC_DIALOG, title.c_str());
            return h && IsWindowVisible(h) ? orvia::mfc::widgetOf(h) : nullptr;
        });
    std::string problem;
    EXPECT_EQ(orvia::drvprefs::EditPrintingPreferences(InstalledSuite::printer(), problem),
              orvia::drvprefs::kCancelled)
        << problem;
    orvia::mfc::setMessageBoxHook({});
    ASSERT_TRUE(clicked) << "no Printer Status button on the sheet";
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The monitor's window class is its device key: the model the driver's data names (the
    // maker key and the model), the USB interface and transport, and the printer.
    HWND monitor = InstalledSuite::waitForWindow(
        {"Arventa MF4250, 8, 8,", std::string(", ") + InstalledSuite::printer() + ","}, 120s);
    if (!monitor) {
        PostMessage(HWND_BROADCAST, RegisterWindowMessage("Tvk command message"), 1, 1);
    }
    ASSERT_NE(monitor, nullptr);
    PostMessage(monitor, WM_CLOSE, 0, 0);
    for (auto until = std::chrono::steady_clock::now() + 60s;
         IsWindow(monitor) && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(IsWindow(monitor)) << "the monitor closes";
}
