// The document sheet of the delivered model mf4250 offscreen, for the pages' tests: the sheet
// function that asks the module for its pages, helpers that act as a person does (choose a
// combo entry, click, answer a dialog once shown) and pictures for people to look at.
#pragma once

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/tests/installed_driver.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/pages/sheet_entry.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/mfc/common_sheet.h"
#include "platform/mfc/control.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orvia::panel {
namespace {

namespace fs = std::filesystem;

// What the sheet function keeps between its calls.
struct SheetRun {
    PROPPAGEREQUEST request{};
    LRESULT setResult = -1;
    bool destroyed = false;
    std::u16string title = u"Office";
};

LONG sheetUi(PROPSHEETUI_INFO* info, LPARAM param) {
    auto* run = reinterpret_cast<SheetRun*>(info->lParamInit);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        PROPPAGEREQUEST r = run->request;
        r.comPropSheet = info->pfnComPropSheet;
        r.comPropSheetHandle = info->hComPropSheet;
        return MFCPropPageEntry(&r) ? 1 : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param)->pTitle = run->title.data();
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
        run->setResult = reinterpret_cast<SETRESULT_INFO*>(param)->Result;
        return 1;
    case PROPSHEETUI_REASON_DESTROY:
        run->destroyed = true;
        return 1;
    default:
        return -1;
    }
}

// The page window that holds a control.
HWND pageWith(HWND sheet, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    ::EnumChildWindows(
        sheet,
        [](HWND child, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (::GetDlgCtrlID(child) == s->id) {
                s->found = ::GetParent(child);
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Chooses the entry with that item data as a person does (the combo reports the change).
[[maybe_unused]] bool chooseData(HWND dialog, int id, long data) {
    HWND combo = ::GetDlgItem(dialog, id);
    const int count = int(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (long(std::int32_t(::SendMessage(combo, CB_GETITEMDATA, WPARAM(i), 0))) == data) {
            auto* box = qobject_cast<QComboBox*>(mfc::widgetOf(combo));
            if (!box) {
                return false;
            }
            box->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

[[maybe_unused]] std::vector<long> comboData(HWND dialog, int id) {
    HWND combo = ::GetDlgItem(dialog, id);
    std::vector<long> out;
    const int count = int(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        out.push_back(long(std::int32_t(::SendMessage(combo, CB_GETITEMDATA, WPARAM(i), 0))));
    }
    return out;
}

void click(HWND dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(mfc::widgetOf(::GetDlgItem(dialog, id)));
    ASSERT_NE(button, nullptr) << id;
    EXPECT_TRUE(button->isEnabled()) << id;
    button->click();
}

// Clicks the control with the mouse, as a person does.
void mouseClick(HWND dialog, int id) {
    QWidget* w = mfc::widgetOf(::GetDlgItem(dialog, id));
    ASSERT_NE(w, nullptr) << id;
    EXPECT_TRUE(w->isEnabled()) << id;
    // A check box or radio button takes the click on its box, at the left.
    const bool box = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, box ? QPoint(6, w->height() / 2) : w->rect().center());
}

// Acts on the dialog of that title once it is shown (the dialogs are modal by their own loop, not
// the toolkit's).
void whenShown(const char* title, std::function<void(HWND)> act) {
    testing::answerModalWhenShown([act](QWidget* w) { act(mfc::hwndOfWidget(w)); },
                                  [title]() -> QWidget* {
                                      HWND h = ::FindWindow(WC_DIALOG, title);
                                      return h && ::IsWindowVisible(h) ? mfc::widgetOf(h) : nullptr;
                                  });
}

// Writes the window's picture and checks that it shows more than a plain ground.
void writePicture(QWidget* window, const std::string& name) {
    fs::create_directories(ORVIA_PICTURES);
    const QImage image = window->grab().toImage();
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

class BasicSheet : public test::InstalledDriver {
protected:
    void SetUp() override {
        mfc::ensureMfc(); // the answering timers need the application first
        InstalledDriver::SetUp();
        if (HasFatalFailure())
            return;
        // The pages' templates, texts and pictures.
        fs::copy_file(orvia::testing::binDirectory() / "libdrvres64.so", folder / "libdrvres64.so",
                      fs::copy_options::overwrite_existing);
        auto spec = LoadDriverDataFile(printer);
        DRVDEVMODEW stored{};
        ASSERT_TRUE(BuildDefaultDevmode(printer, spec.data(), &stored));
        ASSERT_TRUE(SetPrinterDevmode(printer, &stored));
        header.cbSize = sizeof header;
        header.hPrinter = printer;
        header.cbOut = 1280;
        header.fMode = DM_UPDATE;
        auto& r = run.request;
        r.size = sizeof r;
        r.working = &destination.dm;
        r.printerName = name;
        r.portText = port;
        r.header = &header;
        r.kind = PROPPAGE_DOCUMENT;
        r.four = 4;
        r.one = 1;
    }
    // Shows the sheet; `act` gets the sheet and the Basic page once they are on screen.
    LONG show(std::function<void(HWND sheet, HWND page)> act) {
        whenShown("Office", [act](HWND sheet) {
            act(sheet, pageWith(sheet, 112));
            // Whatever the checks said, the sheet closes.
            if (::IsWindow(sheet)) {
                ::PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
            }
        });
        DWORD result = 99;
        const LONG shown =
            CommonPropertySheetUIW(nullptr, sheetUi, reinterpret_cast<LPARAM>(&run), &result);
        sheetResult = result;
        return shown;
    }

    SheetRun run;
    DOCUMENTPROPERTYHEADER header{};
    DRVDEVMODEW destination{};
    DWORD sheetResult = 0;
    const WCHAR name[7] = {'O', 'f', 'f', 'i', 'c', 'e', 0};
    const WCHAR port[6] = {'F', 'I', 'L', 'E', ':', 0};
};

[[maybe_unused]] std::string windowText(HWND window) {
    char buffer[4096] = {};
    ::GetWindowText(window, buffer, int(sizeof buffer));
    return buffer;
}

} // namespace
} // namespace orvia::panel
