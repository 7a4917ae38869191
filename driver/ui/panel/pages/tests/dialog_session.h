// A UI session of the delivered model without a sheet, for running one dialog or page at a
// time offscreen, and the few acts a person does on a dialog: click, choose, answer a dialog
// once it is shown, and a picture of it for people to look at.
#pragma once

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/tests/installed_driver.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/mfc/control.h"
#include "platform/testing/modal_answer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <set>
#include <string>

namespace orvia::panel::test {

inline void clickControl(HWND dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(mfc::widgetOf(::GetDlgItem(dialog, id)));
    ASSERT_NE(button, nullptr) << id;
    EXPECT_TRUE(button->isEnabled()) << id;
    button->click();
}

// Chooses the entry at `index` as a person does (the combo reports the change).
inline bool chooseIndex(HWND dialog, int id, int index) {
    auto* box = qobject_cast<QComboBox*>(mfc::widgetOf(::GetDlgItem(dialog, id)));
    if (!box || index < 0 || index >= box->count()) {
        return false;
    }
    box->setCurrentIndex(index);
    return true;
}

inline std::string controlText(HWND control) {
    char buffer[512] = {};
    ::GetWindowText(control, buffer, sizeof buffer);
    return buffer;
}

// Acts on the dialog of that title once it is shown.
inline void whenDialogShown(const char* title, std::function<void(HWND)> act) {
    orvia::testing::answerModalWhenShown([act](QWidget* w) { act(mfc::hwndOfWidget(w)); },
                                         [title]() -> QWidget* {
                                             HWND h = ::FindWindow(WC_DIALOG, title);
                                             return h && ::IsWindowVisible(h) ? mfc::widgetOf(h)
                                                                              : nullptr;
                                         });
}

// The same for one of several dialogs of that title: the one holding the control.
inline void whenDialogWithShown(const char* title, int control, std::function<void(HWND)> act) {
    orvia::testing::answerModalWhenShown(
        [act](QWidget* w) { act(mfc::hwndOfWidget(w)); },
        [title, control]() -> QWidget* {
            for (HWND h = ::FindWindowEx(nullptr, nullptr, WC_DIALOG, title); h;
                 h = ::FindWindowEx(nullptr, h, WC_DIALOG, title)) {
                if (::IsWindowVisible(h) && ::GetDlgItem(h, control)) {
                    return mfc::widgetOf(h);
                }
            }
            return nullptr;
        });
}

// Writes the window's picture and checks that it shows more than a plain ground.
inline void writeDialogPicture(HWND window, const std::string& name) {
    std::filesystem::create_directories(ORVIA_PICTURES);
    const QImage image = mfc::widgetOf(window)->grab().toImage();
    ASSERT_FALSE(image.isNull()) << name;
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 8u) << name << " looks blank";
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(ORVIA_PICTURES "/") + name)));
}

class DialogSession : public InstalledDriver {
protected:
    void SetUp() override {
        mfc::ensureMfc(); // the answering timers need the application first
        InstalledDriver::SetUp();
        if (HasFatalFailure())
            return;
        fs::copy_file(orvia::testing::binDirectory() / "libdrvres64.so", folder / "libdrvres64.so",
                      fs::copy_options::overwrite_existing);
        auto spec = LoadDriverDataFile(printer);
        DRVDEVMODEW stored{};
        ASSERT_TRUE(BuildDefaultDevmode(printer, spec.data(), &stored));
        ASSERT_TRUE(SetPrinterDevmode(printer, &stored));
    }
    void TearDown() override {
        if (session)
            ReleaseUiSession(session);
        InstalledDriver::TearDown();
    }
    // A document-sheet session with the spooler's mode word.
    UISESSION* open(DWORD mode) {
        header.cbSize = sizeof header;
        header.hPrinter = printer;
        header.cbOut = 1280;
        header.fMode = mode;
        PROPPAGEREQUEST r{};
        r.size = sizeof r;
        r.working = &destination.dm;
        r.printerName = name;
        r.portText = port;
        r.header = &header;
        r.kind = PROPPAGE_DOCUMENT;
        r.mode = mode;
        r.four = 4;
        r.one = 1;
        session = CreateUiSession(&r);
        if (session)
            AddSessionRef(session);
        return session;
    }

    UISESSION* session = nullptr;
    DOCUMENTPROPERTYHEADER header{};
    DRVDEVMODEW destination{};
    const WCHAR name[7] = {'O', 'f', 'f', 'i', 'c', 'e', 0};
    const WCHAR port[6] = {'F', 'I', 'L', 'E', ':', 0};
};

} // namespace orvia::panel::test
