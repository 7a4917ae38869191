// The printer's sheets on the suite as the installer lays it down, with the simulated device
// behind the printer: drvprefs --device opens the device sheet; on that sheet a tray installed
// on the Device page is listed by the Form / Tray page, the automatic configuration reads the
// device and the device picture follows the tray count; the Support page's Driver Download opens
// the model's address; the check before a job, switched on in the Output Options, asks the
// device and tells the user what it found.
#include "driver/ui/tools/prefs/prefs.h"
#include "driver/ui/tools/prefs/tests/list_box_text.h"
#include "tools/install/testing/installed_suite.h"

#include "platform/base/process.h"
#include "platform/mfc/control.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/modal_answer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <functional>

namespace {

using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;
using prefstest::listLines;
using prefstest::listsLineStarting;
using prefstest::windowText;

HWND findChild(HWND parent, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    ::EnumChildWindows(
        parent,
        [](HWND child, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (::GetDlgCtrlID(child) == s->id && ::IsWindowVisible(child)) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A left click in the middle of the control, as a person makes it.
void click(HWND control) {
    QWidget* w = orvia::mfc::widgetOf(control);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isEnabled());
    QTest::mouseClick(w, Qt::LeftButton);
}

// A click on the sheet's tab of that caption.
void clickTab(HWND sheet, const QString& caption) {
    auto* tabs = orvia::mfc::widgetOf(sheet)->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i).remove('&') == caption) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            ASSERT_EQ(tabs->currentIndex(), i) << caption.toStdString();
            return;
        }
    }
    FAIL() << "no tab " << caption.toStdString();
}

// Acts on the sheet of that title once it is shown; whatever happens there, the sheet closes.
void whenSheetShown(const std::string& title, std::function<void(HWND sheet)> act) {
    orvia::testing::answerModalWhenShown(
        [act](QWidget* w) {
            HWND sheet = orvia::mfc::hwndOfWidget(w);
            act(sheet);
            if (::IsWindow(sheet)) {
                ::PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
            }
        },
        [title]() -> QWidget* {
            HWND h = ::FindWindow(WC_DIALOG, title.c_str());
            return h && ::IsWindowVisible(h) ? orvia::mfc::widgetOf(h) : nullptr;
        });
}

// The shown dialog that holds the control.
QWidget* dialogWith(int control) {
    for (HWND h = ::FindWindowEx(nullptr, nullptr, WC_DIALOG, nullptr); h;
         h = ::FindWindowEx(nullptr, h, WC_DIALOG, nullptr)) {
        if (::IsWindowVisible(h) && ::GetDlgItem(h, control)) {
            return orvia::mfc::widgetOf(h);
        }
    }
    return nullptr;
}

// The number of colours of the control's picture as it draws itself.
int colours(HWND control) {
    const QImage image = orvia::mfc::widgetOf(control)->grab().toImage();
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seen.insert(image.pixel(x, y));
        }
    }
    return int(seen.size());
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The device ID with a status block: the device's model, then the block's bytes that tell the
// trays (byte 0, bit 0: a third one), the error code (21 and 22) and the device status (165).
std::string deviceIdCommand(bool thirdTray, int error) {
    const std::string text = "MFG:Arventa;MDL:Orvalis MF4250;CMD:GDI;VSTATUS:";
    std::vector<unsigned char> id(text.begin(), text.end());
    std::vector<unsigned char> block(166, 0);
    block[0] = thirdTray ? 1 : 0;
    block[21] = static_cast<unsigned char>(error >> 8);
    block[22] = static_cast<unsigned char>(error);
    block[165] = error ? 3 : 2;
    id.insert(id.end(), block.begin(), block.end());
    std::string line = "device-id-hex ";
    static const char* digits = "0123456789abcdef";
    for (unsigned char b : id) {
        line += digits[b >> 4];
        line += digits[b & 15];
    }
    return line;
}

class InstalledSheet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_suite = new InstalledSuite;
        orvia::mfc::ensureMfc();
    }
    static void TearDownTestSuite() {
        delete s_suite;
        s_suite = nullptr;
    }
    void SetUp() override { ASSERT_INSTALLED(*s_suite); }
    void TearDown() override {
        orvia::mfc::setMessageBoxHook({});
        orvia::base::setShellOpener(nullptr);
    }
    static std::string printer() { return InstalledSuite::printer(); }
    // The device takes its new ID: the command written, then the device's answer to it in its
    // log, so that what asks next reads the new one.
    static bool setDeviceId(bool thirdTray, int error) {
        const std::string done = "ok device-id-hex";
        const int before = count(s_suite->deviceLogText(), done);
        return s_suite->deviceCommand(deviceIdCommand(thirdTray, error)) &&
               logCountPasses(done, before);
    }
    // The device logs what it served after its answer, so the line may follow the answer by
    // a moment: wait for more than `before` of them.
    static bool logCountPasses(const std::string& text, int before) {
        for (auto until = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < until;) {
            if (count(s_suite->deviceLogText(), text) > before) {
                return true;
            }
            QTest::qWait(10);
        }
        return false;
    }
    static InstalledSuite* s_suite;
};

InstalledSuite* InstalledSheet::s_suite = nullptr;

// The installed tool, started as its usage offers, shows the printer's properties and ends
// when the user closes them with the window's close box.
TEST_F(InstalledSheet, DrvprefsDeviceOpensThePrintersProperties) {
    auto tool = s_suite->start({"drvprefs", "--device", printer()});
    const std::string title = printer() + " Properties";
    HWND sheet = nullptr;
    for (auto until = std::chrono::steady_clock::now() + 120s;
         !sheet && std::chrono::steady_clock::now() < until && !tool.exitCode();) {
        HWND h = ::FindWindow(nullptr, title.c_str());
        if (h && ::IsWindowVisible(h)) {
            sheet = h;
        } else {
            tool.waitExit(20ms);
        }
    }
    ASSERT_NE(sheet, nullptr) << tool.output();
    ::PostMessage(sheet, WM_CLOSE, 0, 0);
    EXPECT_EQ(tool.waitExit(60s), 0) << tool.output();
    EXPECT_EQ(tool.output().find("unknown option"), std::string::npos) << tool.output();
}

// On the device sheet: the picture of the Device page changes with the trays typed into its
// tray count, the tray installed so is listed by the Form / Tray page; Auto Configuration reads
// the device's ID (the device logs the read) and takes its trays, and the Form / Tray page
// follows again.
TEST_F(InstalledSheet, DevicePageTraysReachTheFormTrayPageAndAutoConfigurationReadsTheDevice) {
    ASSERT_TRUE(setDeviceId(false, 0));
    std::vector<std::pair<std::string, std::string>> boxes;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.emplace_back(r.caption, r.text);
        return IDOK;
    });
    bool shown = false;
    whenSheetShown(printer() + " Properties", [&](HWND sheet) {
        HWND trays = findChild(sheet, 1215);
        ASSERT_NE(trays, nullptr) << "the Form / Tray page comes first";
        EXPECT_FALSE(listsLineStarting(trays, "Tray 2")) << "no option tray at first";

        clickTab(sheet, "Device");
        HWND box = findChild(sheet, 312), picture = findChild(sheet, 337);
        ASSERT_NE(box, nullptr) << "the tray count of the Device page";
        ASSERT_NE(picture, nullptr) << "the device picture";
        HWND page = ::GetParent(box);
        EXPECT_EQ(windowText(box), "1");
        const QImage oneTray = orvia::mfc::widgetOf(picture)->grab().toImage();
        EXPECT_GT(colours(picture), 20) << "the picture module drew the device";

        QWidget* edit = orvia::mfc::widgetOf(box);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, "3");
        EXPECT_EQ(windowText(box), "3");
        ::UpdateWindow(page);
        EXPECT_NE(orvia::mfc::widgetOf(picture)->grab().toImage(), oneTray)
            << "three trays are the picture of a device with its lower tray";

        clickTab(sheet, "Form / Tray");
        trays = findChild(sheet, 1215);
        ASSERT_NE(trays, nullptr);
        EXPECT_TRUE(listsLineStarting(trays, "Tray 2"))
            << ::testing::PrintToString(listLines(trays));
        EXPECT_TRUE(listsLineStarting(trays, "Tray 3"))
            << ::testing::PrintToString(listLines(trays));

        // The device says it has Tray 1 and one option tray (and its manual feed).
        clickTab(sheet, "Device");
        ASSERT_TRUE(setDeviceId(true, 0));
        const int readsBefore = count(s_suite->deviceLogText(), "device-id read");
        boxes.clear();
        click(findChild(sheet, 331));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, "Auto Configuration");
        EXPECT_EQ(boxes[0].second,
                  "The machine configuration has changed.\r\nPress OK to configure the options.");
        EXPECT_TRUE(logCountPasses("device-id read", readsBefore)) << s_suite->deviceLogText();
        EXPECT_EQ(windowText(box), "2") << "Tray 1 and the device's option tray";

        clickTab(sheet, "Form / Tray");
        trays = findChild(sheet, 1215);
        ASSERT_NE(trays, nullptr);
        EXPECT_TRUE(listsLineStarting(trays, "Tray 2"));
        EXPECT_FALSE(listsLineStarting(trays, "Tray 3")) << "the device has no third tray";
        shown = true;
        click(::GetDlgItem(sheet, IDCANCEL));
    });
    std::string problem;
    EXPECT_EQ(orvia::drvprefs::EditPrinterProperties(printer(), problem), orvia::drvprefs::kSaved)
        << problem;
    EXPECT_TRUE(shown);
}

// The Support page's Driver Download hands the model's download address to the desktop.
TEST_F(InstalledSheet, DriverDownloadOpensTheModelsAddress) {
    std::vector<std::string> opened;
    orvia::base::setShellOpener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    bool shown = false;
    whenSheetShown(printer() + " Properties", [&](HWND sheet) {
        clickTab(sheet, "Support");
        HWND download = findChild(sheet, 916);
        ASSERT_NE(download, nullptr);
        click(download);
        shown = true;
        click(::GetDlgItem(sheet, IDCANCEL));
    });
    std::string problem;
    EXPECT_EQ(orvia::drvprefs::EditPrintingPreferences(printer(), problem),
              orvia::drvprefs::kCancelled)
        << problem;
    ASSERT_TRUE(shown);
    EXPECT_EQ(opened, std::vector<std::string>{"https://support.invalid/mf4250/drivers"});
}

// The check before a job, switched on in the Output Options of the printing preferences: the
// installed orvprint's job asks the device; with no toner left the user is told so (a program
// without windows prints the question and takes its default answer, Yes) and the job goes out;
// a ready device asks nothing.
TEST_F(InstalledSheet, TheCheckBeforeAJobAsksTheDevice) {
    bool shown = false;
    whenSheetShown(printer() + " Properties", [&](HWND sheet) {
        clickTab(sheet, "Output");
        HWND options = findChild(sheet, 176);
        ASSERT_NE(options, nullptr) << "the Output page's Output Options button";
        orvia::testing::answerModalWhenShown(
            [&](QWidget* w) {
                HWND dialog = orvia::mfc::hwndOfWidget(w);
                HWND check = ::GetDlgItem(dialog, 513);
                ASSERT_NE(check, nullptr);
                EXPECT_TRUE(::IsWindowEnabled(check)) << "the USB port can be asked";
                click(check);
                EXPECT_EQ(::SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
                click(::GetDlgItem(dialog, IDOK));
            },
            [] { return dialogWith(513); });
        click(options);
        shown = true;
        click(::GetDlgItem(sheet, IDOK));
    });
    std::string problem;
    ASSERT_EQ(orvia::drvprefs::EditPrintingPreferences(printer(), problem), orvia::drvprefs::kSaved)
        << problem;
    ASSERT_TRUE(shown);

    struct Case {
        const char* name;
        int error;
        bool asked;
    };
    const Case cases[] = {{"no toner", 40251, true}, {"ready", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setDeviceId(false, c.error));
        const std::string before = s_suite->deviceLogText();
        auto job = s_suite->run({"orvprint", "--printer", printer(), "--test-page"});
        EXPECT_EQ(job.exitCode, 0) << job.output;
        EXPECT_EQ(job.output.find("There is no toner. Please supply.") != std::string::npos,
                  c.asked)
            << job.output;
        EXPECT_EQ(job.output.find("Printing Error") != std::string::npos, c.asked) << job.output;
        EXPECT_TRUE(logCountPasses("device-id read", count(before, "device-id read")));
        EXPECT_TRUE(logCountPasses("\nprint ", count(before, "\nprint "))) << "the job went out";
    }
}

} // namespace
