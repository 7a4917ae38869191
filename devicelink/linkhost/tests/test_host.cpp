// linkhost with a request handler for tests, in place of the device handlers: the service
// command (11) sleeps, inverts its data area and answers a chosen result, so tests can see a
// request's data travel both ways, requests run one after the other, and a stop end a wait.
//
//     linkhost_test_host [--save-as PATH] [--request-timeout MS] [--menu-exit-after MS]
//
// param of command 11: bits 0..15 milliseconds to sleep, bits 16..23 the result.
// Command 2 answers 50 + the length of its data, command 14 its param, command 8 success,
// command 4 success when its data is whole 80-byte records; the others answer 10.
// --save-as: the file the log window's file dialog answers (its question is printed as a
// "file dialog: ..." line, message boxes as "message box: ..." lines).
// --request-timeout: the relay's wait for a request, shorter than its 30 minutes.
// --menu-exit-after: prints the menu bar and chooses "E&xit" in it after MS milliseconds.
// Device events are printed as "event app=.. code=.. length=.." lines, warning beeps as "beep",
// the start of a service command as "request 11".
#include "devicelink/linkhost/linkhost.h"

#include "devicelink/linkhost/log_window.h"
#include "platform/base/timing.h"
#include "platform/mfc/control.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/message.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

LONG testHandler(const DEVMANREQUEST& request, std::span<std::byte> data, DWORD) {
    switch (request.command) {
    case DEVMAN_CMD_WRITEDEVCONSOLE:
        return 50 + static_cast<LONG>(data.size());
    case DEVMAN_CMD_GETDEVINFO:
        return static_cast<LONG>(request.param);
    case DEVMAN_CMD_SERVICEOPEN:
        return DEVMAN_OK;
    case DEVMAN_CMD_SETFAXDEST:
        return data.size() % sizeof(TELPLACEINFO) == 0 ? DEVMAN_OK : DEVMAN_ERR_INVALIDARG;
    case DEVMAN_CMD_SERVICECOMMAND:
        break;
    default:
        return DEVMAN_ERR_UNAVAILABLE;
    }
    // Told once the request runs, so a test can act while it does.
    std::printf("request %u\n", request.command);
    std::fflush(stdout);
    DWORD sleep = request.param & 0xFFFF;
    for (DWORD slept = 0; slept < sleep && !orvia::linkhost::current().stopping; slept += 10) {
        Sleep(10);
    }
    for (std::byte& b : data) {
        b = ~b;
    }
    return static_cast<LONG>((request.param >> 16) & 0xFF);
}

// What a person sees in the window's menu bar, printed as "menu: <title>: <item>|<item>..."
// lines; then "E&xit" is chosen there.
void printMenuAndChooseExit() {
    QWidget* top = orvia::mfc::widgetOf(orvia::linkhost::current().window);
    auto* bar = top ? top->findChild<QMenuBar*>() : nullptr;
    if (!bar) {
        std::printf("menu: none\n");
        std::fflush(stdout);
        return;
    }
    QAction* exit = nullptr;
    for (QAction* column : bar->actions()) {
        QMenu* menu = column->menu();
        menu->popup(QPoint(0, 0)); // fills it, as opening it does
        std::string items;
        for (QAction* item : menu->actions()) {
            items += (items.empty() ? "" : "|") + item->text().toStdString();
            if (item->text() == "E&xit") {
                exit = item;
            }
        }
        menu->hide();
        std::printf("menu: %s: %s\n", column->text().toStdString().c_str(), items.c_str());
    }
    std::fflush(stdout);
    if (exit) {
        exit->trigger();
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string saveAs;
    DWORD requestTimeout = 30 * 60 * 1000;
    int menuExitAfter = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--save-as") {
            saveAs = argv[i + 1];
        } else if (std::string(argv[i]) == "--menu-exit-after") {
            menuExitAfter = std::stoi(argv[i + 1]);
        } else if (std::string(argv[i]) == "--request-timeout") {
            requestTimeout = static_cast<DWORD>(std::stoul(argv[i + 1]));
        }
    }
    orvia::window::setBeepHandler([](UINT) {
        std::printf("beep\n");
        std::fflush(stdout);
    });
    if (!saveAs.empty()) {
        orvia::mfc::setFileDialogHook([saveAs](const orvia::mfc::FileDialogRequest& asked) {
            // The Save As dialog of the log, as the log window asks for it.
            std::printf("file dialog: %s ext=%s filters=%zu overwrite=%d\n",
                        asked.open ? "open" : "save", asked.defaultExt.c_str(),
                        asked.filters.size(), (asked.flags & OFN_OVERWRITEPROMPT) ? 1 : 0);
            std::fflush(stdout);
            return std::optional<std::string>(saveAs);
        });
        orvia::mfc::setMessageBoxHook([](const orvia::mfc::MessageBoxRequest& box) {
            std::printf("message box: %s: %s\n", box.caption.c_str(), box.text.c_str());
            std::fflush(stdout);
            return IDOK;
        });
    }
    if (menuExitAfter >= 0) {
        // Once linkhost has made its application object.
        static int after = menuExitAfter;
        qAddPreRoutine([] { QTimer::singleShot(after, [] { printMenuAndChooseExit(); }); });
    }
    return orvia::linkhost::runLinkhost(
        argc, argv,
        {testHandler,
         [](BYTE application, BYTE event, const BYTE*, BYTE length, const USB_DEVICE_ID&) {
             std::printf("event app=%02x code=%02x length=%u\n", application, event, length);
             std::fflush(stdout);
         },
         requestTimeout});
}
