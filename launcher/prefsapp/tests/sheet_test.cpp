// The settings sheet offscreen: the General and Scan pages load the stored settings, OK stores
// what was changed (read back from the registry) and tells the running programs, Cancel stores
// nothing; the destinations' lists follow the device and the destination; pictures of the
// pages are written for people to look at.
#include "launcher/prefsapp/setting_resources.h"
#include "launcher/prefsapp/setting_services.h"
#include "launcher/prefsapp/tests/prefsapp_fixture.h"

#include "common/HtmlHelpCtrl.h"
#include "common/OrvCfgInfo.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/paths.h"
#include "platform/mfc/control.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/folder_dialog.h"
#include "platform/spool/winspool.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace orvia::launcher::testing {
namespace {

using namespace orvia::launcher::res;

// Reads at most 511 characters; a longer text would come back cut.
std::string itemText(HWND dialog, int id) {
    char text[512] = {};
    GetWindowText(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

void setItemText(HWND dialog, int id, const char* text) {
    SetWindowText(GetDlgItem(dialog, id), text);
}

LRESULT sendItem(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), msg, wParam, lParam);
}

UINT checked(HWND dialog, int id) {
    return UINT(sendItem(dialog, id, BM_GETCHECK, 0, 0));
}

bool visible(HWND dialog, int id) {
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

bool enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// Keeps the order of the list, so comparisons with the result check the order of the entries as
// well as their names.
std::vector<std::string> entries(const CComboBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetLBText(i, text);
        out.emplace_back(text);
    }
    return out;
}

std::string selected(const CComboBox& list) {
    int index = list.GetCurSel();
    // GetCurSel gives -1 when nothing is selected. That becomes an empty string, which no named
    // entry can equal.
    if (index < 0) {
        return {};
    }
    CString text;
    list.GetLBText(index, text);
    return std::string(text);
}

// Chooses an entry as a person does (the list reports the change).
void choose(const CComboBox& list, const std::string& text) {
    // The change is made on the Qt widget so that its change signal runs. In Win32, setting the
    // selection by CB_SETCURSEL sends the parent no notification, and the page's dependent lists
    // would not be rebuilt. A failed ASSERT here ends this helper only; the calling test goes on.
    auto* combo = qobject_cast<QComboBox*>(orvia::mfc::widgetOf(list.m_hWnd));
    ASSERT_NE(combo, nullptr);
    int index = combo->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << text;
    combo->setCurrentIndex(index);
}

void writePicture(CWnd& window, const char* name) {
    fs::create_directories(ORVIA_PICTURES);
    // grab() renders the widget into a pixmap itself, so no visible screen is needed.
    QPixmap picture = window.GetWidget()->grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QString(ORVIA_PICTURES "/") + name)) << name;
}

// The branch for the test printer's driver. Each destination stores its values in a subkey of it,
// such as "Viewer", "E-mail" or "Custom".
const std::string kDriverKey = std::string(kPcKey) + "\\" + devlink::testing::kDriver;

// What the help system was asked to open.
std::vector<std::string> g_help;
// Joins file, command and data with blanks into one string, so a test can compare a whole help
// call at once. It opens no window and returns null.
HWND recordHtml(HWND, const char* file, UINT command, DWORD_PTR data) {
    g_help.push_back(std::string(file) + " " + std::to_string(command) + " " +
                     std::to_string(data));
    return nullptr;
}
// Records in the same form as recordHtml, so a call through either function ends up in g_help.
BOOL recordWinHelp(HWND, const char* file, UINT command, DWORD_PTR data) {
    recordHtml(nullptr, file, command, data);
    return TRUE;
}
const orvia::common::HelpSystem kHelpRecorder{recordHtml, recordWinHelp};

// The two notice windows are members, so they exist before SetUp and last until after TearDown.
// The sheet can find them by class name during the whole test.
class GeneralPage : public SettingsTest {
protected:
    void SetUp() override {
        // Must come first: makeFile writes into m_install, which the base class sets, and the
        // stored values have to go into the fresh sysroot.
        SettingsTest::SetUp();
        m_ocr = makeFile("reader.exe").string();
        // The starting values differ from what the tests choose later. LauncherUIMode 0 is the
        // "original" button and becomes 1 with "standard"; PcNameListUp 0 leaves the name editable
        // and becomes 1 with "off".
        setUserNumber(kGeneralKey, "LauncherUIMode", 0);
        setUserText(kGeneralKey, "OcrPath", m_ocr);
        setUserNumber(kGeneralKey, "PcNameListUp", 0);
        setUserText(kGeneralKey, "PcName", "OFFICEPC");
        devlink::testing::setMachineNumber("Software\\Arventa\\Orvia\\Device List", "Network", 1);
    }
    std::string m_ocr;
    NoticeWindow m_launcher{kLauncherClass};
    NoticeWindow m_lpdadmin{kLpdadminClass};
};

// Walks the General page through one full session: load, edit, Apply, a second edit, Help, OK. The
// script runs inside the modal loop, so checks on open controls belong in it, while the stored
// values and the total of notices are checked after runSheet returns.
TEST_F(GeneralPage, LoadsAndOkStoresAndNotifies) {
    INT_PTR result = runSheet({}, [&](CPropSheetMainSetting& sheet) {
        HWND page = sheet.m_pageGeneral.m_hWnd;
        // A failed ASSERT in a script returns from the lambda only. The checks after runSheet
        // still run.
        ASSERT_EQ(sheet.GetActivePage(), &sheet.m_pageGeneral);
        EXPECT_EQ(itemText(sheet.m_hWnd, IDOK), "OK");
        EXPECT_TRUE(visible(sheet.m_hWnd, IDHELP));
        EXPECT_EQ(checked(page, IDC_RADIO_ORIGINAL), BST_CHECKED);
        EXPECT_EQ(itemText(page, IDC_EDIT_OCRPATH), m_ocr);
        // A network device is installed: the PC name group shows.
        EXPECT_TRUE(visible(page, IDC_EDIT_PCNAME));
        EXPECT_EQ(itemText(page, IDC_EDIT_PCNAME), "OFFICEPC");
        EXPECT_EQ(sendItem(page, IDC_EDIT_PCNAME, EM_GETLIMITTEXT, 0, 0), kPcNameLimit);
        // Opening changes nothing.
        EXPECT_FALSE(enabled(sheet.m_hWnd, ID_APPLY_NOW));

        // A blank typed inside the name goes at once; the caret keeps its place.
        auto* name = mfctest::widget<QLineEdit>(page, IDC_EDIT_PCNAME);
        // Position 4 lies between "OFFI" and "CEPC". Typing the blank moves the caret to 5, and
        // removing it again must bring the caret back to 4 rather than to the end of the text.
        name->setCursorPosition(4);
        QTest::keyClicks(name, " ");
        EXPECT_EQ(itemText(page, IDC_EDIT_PCNAME), "OFFICEPC");
        DWORD start = 0, end = 0;
        sendItem(page, IDC_EDIT_PCNAME, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(end, 4u);
        // Position 8 is the end of "OFFICEPC", so the typed characters give "OFFICEPC-2".
        name->setCursorPosition(8);
        QTest::keyClicks(name, "-2");
        EXPECT_TRUE(enabled(sheet.m_hWnd, ID_APPLY_NOW));

        // Only the name changed: the LAN manager hears of it, the launcher does not.
        mfctest::click(sheet.m_hWnd, ID_APPLY_NOW);
        // The notices are posted, not sent, so messages have to be served before the windows can
        // show what they received.
        settle();
        EXPECT_EQ(m_lpdadmin.received(), std::vector<UINT>{WM_LPDADMIN_SETTINGS});
        EXPECT_TRUE(m_launcher.received().empty());
        EXPECT_EQ(userText(kGeneralKey, "PcName"), "OFFICEPC-2");

        // Both changes come after Apply, so they are still pending when OK is pressed and are what
        // the second round of storing and notifying is about.
        mfctest::click(page, IDC_RADIO_STANDARD);
        mfctest::click(page, IDC_RADIO_LISTUPOFF);
        EXPECT_FALSE(enabled(page, IDC_EDIT_PCNAME));

        // Help opens the installation's help file in the sheet's context.
        std::ofstream(m_install / "Orvia.chm") << "help";
        g_help.clear();
        // The help system is shared by the whole process. The recorder is set just around the
        // click and taken out again, so later help calls do not land in g_help.
        orvia::common::SetHelpSystem(&kHelpRecorder);
        mfctest::click(sheet.m_hWnd, IDHELP);
        orvia::common::SetHelpSystem(nullptr);
        EXPECT_EQ(g_help, std::vector<std::string>{(m_install / "Orvia.chm").string() + " 15 " +
                                                   std::to_string(kSheetHelpContext)});
        mfctest::click(sheet.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    settle();
    EXPECT_EQ(userNumber(kGeneralKey, "LauncherUIMode"), 1u);
    EXPECT_EQ(userNumber(kGeneralKey, "PcNameListUp"), 1u);
    EXPECT_EQ(userText(kGeneralKey, "PcName"), "OFFICEPC-2");
    EXPECT_EQ(userText(kGeneralKey, "OcrPath"), m_ocr);
    // The launcher hears once, from OK, because its mode changed only after Apply. The LAN manager
    // hears twice: Apply stored the new name and OK stored the list switch.
    EXPECT_EQ(m_launcher.received(), std::vector<UINT>{WM_LAUNCHER_SETTINGS});
    EXPECT_EQ(m_lpdadmin.received(),
              (std::vector<UINT>{WM_LPDADMIN_SETTINGS, WM_LPDADMIN_SETTINGS}));
    EXPECT_TRUE(m_messages.empty());
}

// The name installation chose may hold an apostrophe; editing it here keeps it, and the
// characters this page always took stay too.
TEST_F(GeneralPage, EditingANameChosenAtInstallationKeepsItsCharacters) {
    // What FilterPcName keeps is checked without a sheet first. In "a b,c*d" the blank, comma and
    // asterisk go, leaving "abcd"; in the fourth row both bytes of the UTF-8 character go, so no
    // half of it remains.
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"ANNA'S-PC", "ANNA'S-PC"},
        {"LAB\\2", "LAB\\2"},
        {"a b,c*d", "abcd"},
        {"caf\xc3\xa9", "caf"},
        {"!@#$%^&().-_{}", "!@#$%^&().-_{}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterPcName(c.typed), c.kept) << c.typed;
    }
    setUserText(kGeneralKey, "PcName", "ANNA'S-PC");
    INT_PTR result = runSheet({}, [&](CPropSheetMainSetting& sheet) {
        HWND page = sheet.m_pageGeneral.m_hWnd;
        EXPECT_EQ(itemText(page, IDC_EDIT_PCNAME), "ANNA'S-PC");
        auto* name = mfctest::widget<QLineEdit>(page, IDC_EDIT_PCNAME);
        // The name has nine characters, so the caret stands at its end and the typed text is
        // appended.
        name->setCursorPosition(9);
        QTest::keyClicks(name, "2'");
        EXPECT_EQ(itemText(page, IDC_EDIT_PCNAME), "ANNA'S-PC2'");
        mfctest::click(sheet.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    settle();
    EXPECT_EQ(userText(kGeneralKey, "PcName"), "ANNA'S-PC2'");
}

// Edits each kind of control on the page and then cancels. The three stored values must still be
// those from SetUp, and neither window may have been told anything.
TEST_F(GeneralPage, CancelStoresNothing) {
    INT_PTR result = runSheet({"-tp", "1"}, [&](CPropSheetMainSetting& sheet) {
        // The push-scan page is not in this sheet: it opens on the first page.
        ASSERT_EQ(sheet.GetActivePage(), &sheet.m_pageGeneral);
        HWND page = sheet.m_pageGeneral.m_hWnd;
        mfctest::click(page, IDC_RADIO_STANDARD);
        setItemText(page, IDC_EDIT_OCRPATH, "");
        QTest::keyClicks(mfctest::widget<QLineEdit>(page, IDC_EDIT_PCNAME), "X");
        mfctest::click(sheet.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    settle();
    EXPECT_EQ(userNumber(kGeneralKey, "LauncherUIMode"), 0u);
    EXPECT_EQ(userText(kGeneralKey, "OcrPath"), m_ocr);
    EXPECT_EQ(userText(kGeneralKey, "PcName"), "OFFICEPC");
    EXPECT_TRUE(m_launcher.received().empty());
    EXPECT_TRUE(m_lpdadmin.received().empty());
}

TEST_F(GeneralPage, OcrPathMustNameAFileOrNothing) {
    // Overrides the network value from SetUp. It must be written before the sheet is made, since
    // the page decides on opening whether to show the PC name group.
    devlink::testing::setMachineNumber("Software\\Arventa\\Orvia\\Device List", "Network", 0);
    setUserNumber(kGeneralKey, "PcNameListUp", 1);
    std::optional<orvia::mfc::FileDialogRequest> asked;
    // Answers the file dialog with a path that does not exist. The page shows it all the same: the
    // path is not checked when it is picked, only when OK is pressed.
    orvia::mfc::setFileDialogHook([&](const orvia::mfc::FileDialogRequest& r) {
        asked = r;
        return std::optional<std::string>(m_ocr + ".new");
    });
    INT_PTR result = runSheet({}, [&](CPropSheetMainSetting& sheet) {
        HWND page = sheet.m_pageGeneral.m_hWnd;
        // No network device: the PC name group stays hidden; opened with "Off", no limit of 15.
        EXPECT_FALSE(visible(page, IDC_EDIT_PCNAME));
        EXPECT_NE(sendItem(page, IDC_EDIT_PCNAME, EM_GETLIMITTEXT, 0, 0), kPcNameLimit);

        mfctest::click(page, IDC_BUTTON_OCRPATH_BROWSE);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->defaultExt, "exe");
        // The dialog starts from the path now in the edit field, which is still the stored one.
        EXPECT_EQ(asked->initialName, m_ocr);
        EXPECT_EQ(itemText(page, IDC_EDIT_OCRPATH), m_ocr + ".new");

        // A folder is refused and the sheet stays open.
        setItemText(page, IDC_EDIT_OCRPATH, m_install.string().c_str());
        mfctest::click(sheet.m_hWnd, IDOK);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], "OCR setting: The specified pass doesn't exist.");
        EXPECT_TRUE(IsWindowVisible(sheet.m_hWnd));
        // Empty is accepted.
        setItemText(page, IDC_EDIT_OCRPATH, "");
        mfctest::click(sheet.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Still one: the second OK, with an empty path, raised no further message.
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(userText(kGeneralKey, "OcrPath"), "");
    // The hidden group's values are written back unchanged.
    EXPECT_EQ(userText(kGeneralKey, "PcName"), "OFFICEPC");
    EXPECT_EQ(userNumber(kGeneralKey, "PcNameListUp"), 1u);
}

// The capturer's window stands in for the program that is told about changed scan settings. m_cfg
// gives access to the stored scan settings without a sheet.
class ScanPage : public SettingsTest {
protected:
    NoticeWindow m_capturer{kCapturerClass};
    COrvCfgInfo m_cfg;
};

// The language file's resolution text is a text with a place for the number, never a format:
// a conversion of another kind in it is shown as it stands.
TEST_F(ScanPage, ResolutionTextFromTheLanguageFileIsNoFormat) {
    // Written before runSheet, because the texts are loaded from the install folder there, ahead
    // of the sheet. With 300 the text becomes "%s %n at 300 dpi": the number replaces %d, and the
    // other two conversions stay plain characters.
    std::ofstream(m_install / "prefsapp.INI") << "[Message]\nIDS_RESOLUTION=%s %n at %d dpi\n";
    runSheet({"-tp", "2", "-stp", "2"}, [&](CPropSheetMainSetting& sheet) {
        // Destination 3 is read while tab 2 is in front. The lists of a destination are filled
        // even when its tab is not shown.
        CTabDlgDeviceSetting& ocr = sheet.m_pageScan.Destination(3);
        EXPECT_EQ(entries(ocr.m_resolution),
                  (std::vector<std::string>{"%s %n at 300 dpi", "%s %n at 600 dpi"}));
        mfctest::click(sheet.m_hWnd, IDCANCEL);
    });
}

// Follows the lists of several destinations on one device, then changes the e-mail settings and
// the folder and stores them with OK. The device's missing Legal size and the stored mode 1 are
// set up first, as the lists are built from them when the sheet opens.
TEST_F(ScanPage, ListsFollowTheDestinationAndOkStores) {
    // The device cannot scan Legal; a stored scan mode 1 is never offered.
    devlink::testing::setMachineNumber(std::string("Software\\Arventa\\Orvia\\Device List\\") +
                                           devlink::testing::kDriver + "\\ScanSettingsSupport",
                                       "SCANSIZE_LEGAL", 0);
    setUserNumber(kDriverKey + "\\Viewer", "ScanMode", 1);
    INT_PTR result = runSheet({"-tp", "2", "-stp", "2"}, [&](CPropSheetMainSetting& sheet) {
        CPropPageScanPcSetting& scan = sheet.m_pageScan;
        ASSERT_EQ(sheet.GetActivePage(), &scan);
        // No device was stored beforehand, so the page has taken the one installed printer by
        // itself.
        EXPECT_EQ(scan.Device(), devlink::testing::kUsbPrinter);
        EXPECT_EQ(itemText(scan.m_hWnd, IDC_STATIC_DEVNAME), devlink::testing::kUsbPrinter);
        // One installed device: nothing to select.
        EXPECT_FALSE(visible(scan.m_hWnd, IDC_BUTTON_SELDEV));
        auto* tabs = static_cast<CTabCtrl*>(scan.GetDlgItem(IDC_TAB_APP_SETTING));
        EXPECT_EQ(tabs->GetCurSel(), 2);
        // Exactly one destination may be visible, the one named by "-stp 2". Two visible at once
        // would lie on top of each other.
        for (int i = 0; i < kDestinationCount; ++i) {
            EXPECT_EQ(scan.Destination(i).IsWindowVisible() != FALSE, i == 2) << i;
        }

        CTabDlgDeviceSetting& viewer = scan.Destination(0);
        EXPECT_EQ(entries(viewer.m_scanType),
                  (std::vector<std::string>{"Black/White", "Grayscale", "Color"}));
        EXPECT_EQ(selected(viewer.m_scanType), "Color"); // the Viewer's default
        EXPECT_EQ(entries(viewer.m_scanSize), (std::vector<std::string>{"A4", "Letter"}));
        EXPECT_EQ(entries(viewer.m_fileType),
                  (std::vector<std::string>{"TIFF", "PDF", "JPEG", "BMP"}));
        CTabDlgDeviceSetting& ocr = scan.Destination(3);
        EXPECT_EQ(entries(ocr.m_fileType), (std::vector<std::string>{"TIFF", "JPEG", "BMP"}));
        EXPECT_EQ(entries(ocr.m_resolution), (std::vector<std::string>{"300 dpi", "600 dpi"}));
        EXPECT_FALSE(ocr.GetDlgItem(IDC_COMBO_APPLICATION)->IsWindowVisible());

        // E-mail: never BMP; colour scans offer no TIFF, black and white ones no JPEG.
        CTabDlgDeviceSetting& mail = scan.Destination(2);
        EXPECT_EQ(selected(mail.m_scanType), "Color");
        EXPECT_EQ(entries(mail.m_fileType), (std::vector<std::string>{"PDF", "JPEG"}));
        EXPECT_EQ(selected(mail.m_fileType), "PDF");
        EXPECT_EQ(selected(mail.m_resolution), "200 dpi");
        EXPECT_FALSE(enabled(sheet.m_hWnd, ID_APPLY_NOW));
        // JPEG has to be chosen while the scan type is still colour, as the black and white list
        // no longer offers it. The next step then removes the selected entry, and the selection
        // must fall back to PDF.
        choose(mail.m_fileType, "JPEG");
        choose(mail.m_scanType, "Black/White");
        EXPECT_EQ(entries(mail.m_fileType), (std::vector<std::string>{"TIFF", "PDF"}));
        EXPECT_EQ(selected(mail.m_fileType), "PDF"); // JPEG went: the default
        choose(mail.m_resolution, "600 dpi");
        // Moved on the Qt slider, so the page sees the change as it would see a drag.
        qobject_cast<QSlider*>(orvia::mfc::widgetOf(mail.m_bright.m_hWnd))->setValue(5);
        EXPECT_TRUE(enabled(sheet.m_hWnd, ID_APPLY_NOW));

        // Show Scan User Interface disables the settings, not the file type.
        mfctest::click(mail.m_hWnd, IDC_CHECK_ISSHOWTWAIN);
        EXPECT_FALSE(mail.m_scanType.IsWindowEnabled());
        EXPECT_FALSE(mail.m_bright.IsWindowEnabled());
        EXPECT_TRUE(mail.m_fileType.IsWindowEnabled());
        mfctest::click(mail.m_hWnd, IDC_CHECK_ISSHOWTWAIN);
        EXPECT_TRUE(mail.m_scanType.IsWindowEnabled());

        // The folder browser starts at the current folder; a folder chosen there is shown.
        fs::path picked = orvia::testing::makeTempDirectory("picked");
        std::string startedAt;
        // The hook refers to local variables of this script and TearDown does not clear the folder
        // hook, so it is removed as soon as the browse click returns.
        orvia::mfc::setFolderDialogHook([&](const orvia::mfc::FolderDialogRequest& r) {
            startedAt = r.startFolder;
            EXPECT_EQ(r.title, "Select a folder to which scanned files are saved.");
            return std::optional<std::string>(picked.string());
        });
        std::string before = itemText(scan.m_hWnd, IDC_EDIT_SAVETO);
        mfctest::click(scan.m_hWnd, IDC_BUTTON_BROWSE);
        orvia::mfc::setFolderDialogHook(nullptr);
        // The hook receives the folder in the form of the host system, so the text of the edit
        // field is converted before the two are compared.
        EXPECT_EQ(startedAt, base::toNativePath(before));
        EXPECT_EQ(itemText(scan.m_hWnd, IDC_EDIT_SAVETO), picked.string());
        // Replaces the picked folder, so the value that OK has to deal with is a relative one.
        setItemText(scan.m_hWnd, IDC_EDIT_SAVETO, "relative\\scans");
        mfctest::click(sheet.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    settle();
    const std::string mailKey = kDriverKey + "\\E-mail";
    // Black and white is stored as 0 and PDF as 1, while the resolution is stored as the number of
    // dpi itself rather than a position in its list.
    EXPECT_EQ(userNumber(mailKey, "ScanMode"), 0u);
    EXPECT_EQ(userNumber(mailKey, "FileType"), 1u);
    EXPECT_EQ(userNumber(mailKey, "Resolution"), 600u);
    EXPECT_EQ(userNumber(mailKey, "Brightness"), 5u);
    EXPECT_EQ(userNumber(mailKey, "ShowTwainUI"), 0u);
    EXPECT_EQ(userText(kPcKey, "PrinterDriver"), devlink::testing::kUsbPrinter);
    // A relative folder becomes the default scan folder, for both kinds of scans.
    std::string folder = DefaultScanFolder();
    EXPECT_EQ(userText(kPcKey, "SaveFolder"), folder);
    EXPECT_EQ(userText(kUnitKey, "SaveFolder"), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    // One OK gives one notice, although it stored a folder and the settings of several
    // destinations.
    EXPECT_EQ(m_capturer.received(), std::vector<UINT>{WM_CAPTURER_SETTINGS});
}

TEST_F(ScanPage, CancelLeavesTheStoredValues) {
    // The record is chosen so that its fields can be told apart from the defaults: 2 shows as
    // Grayscale where the default is Color, Letter is selected, the contrast is 4 and the scan
    // user interface box is checked.
    tagSCANSETTINGS stored{1, 2, 1, 0, 300, 2, 4};
    m_cfg.SetScanSettings(stored, PAGESEND_FILE, devlink::testing::kUsbPrinter);
    INT_PTR result = runSheet({"-tp", "2", "-stp", "1"}, [&](CPropSheetMainSetting& sheet) {
        CTabDlgDeviceSetting& file = sheet.m_pageScan.Destination(1);
        EXPECT_EQ(selected(file.m_scanType), "Grayscale");
        EXPECT_EQ(selected(file.m_scanSize), "Letter");
        EXPECT_EQ(file.m_contrast.GetPos(), 4);
        EXPECT_EQ(file.m_showTwain.GetCheck(), BST_CHECKED);
        // The default button acts on the controls only. The page shows other values from here on,
        // but the stored record must not move before OK or Apply.
        mfctest::click(file.m_hWnd, IDC_BUTTON_DEFAULT);
        EXPECT_EQ(selected(file.m_scanType), "Color");
        EXPECT_EQ(file.m_showTwain.GetCheck(), BST_UNCHECKED);
        mfctest::click(sheet.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    tagSCANSETTINGS after = m_cfg.GetScanSettings(PAGESEND_FILE, devlink::testing::kUsbPrinter);
    // Compares the whole record at once, so a change in a field that the script did not look at is
    // found too.
    EXPECT_EQ(std::memcmp(&after, &stored, sizeof stored), 0);
    settle();
    EXPECT_TRUE(m_capturer.received().empty());
}

// Adds, refuses, deletes and fills up the custom applications, then checks the numbered names and
// paths that OK stores. The dialogs are modal, so their steps are queued before the click that
// opens them.
TEST_F(ScanPage, CustomApplicationsAreAddedAndDeleted) {
    fs::path viewer = makeFile("Viewer");
    // Set before the sheet opens; the application list then starts with this viewer as its single
    // entry, and there is nothing to delete yet.
    devlink::testing::setMachineText("Software\\Arventa\\Orvia", "VIEWEREXE", viewer.string());
    fs::path tool = makeFile("tool");
    // Each Add... is answered by filling the dialog and pressing OK.
    auto add = [&](CTabDlgDeviceSetting& custom, const std::string& name, const std::string& path) {
        // The click below does not return until the dialog closes. The timer is queued first and
        // fires inside the dialog's own message loop, where it fills the fields and ends it. Name
        // and path are captured by value, so the timer has its own copies.
        QTimer::singleShot(0, [&, name, path] {
            HWND dialog = dialogTitled("Add application");
            ASSERT_NE(dialog, nullptr);
            // OK is disabled while the fields are empty and enabled once both are filled.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
            setItemText(dialog, IDC_EDIT_APPNAME, name.c_str());
            setItemText(dialog, IDC_EDIT_APPPATH, path.c_str());
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
            mfctest::click(dialog, IDOK);
        });
        mfctest::click(custom.m_hWnd, IDC_BUTTON_ADD);
    };
    INT_PTR result = runSheet({"-tp", "2", "-stp", "4"}, [&](CPropSheetMainSetting& sheet) {
        CTabDlgDeviceSetting& custom = sheet.m_pageScan.Destination(4);
        ASSERT_TRUE(custom.IsWindowVisible());
        EXPECT_TRUE(custom.m_application.IsWindowVisible());
        ASSERT_EQ(custom.m_application.GetCount(), 1); // the viewer
        EXPECT_FALSE(enabled(custom.m_hWnd, IDC_BUTTON_DELETE));

        add(custom, "Tool", tool.string());
        // A path that does not exist is asked about: No keeps the dialog, Yes takes it.
        int asked = 0;
        // Answers No to the first question and Yes to the second. The counter also shows that the
        // question came up exactly twice.
        m_answer = [&](const std::string& text) {
            EXPECT_EQ(text, "The specified pass doesn't exist.\nDo you register?");
            return ++asked == 1 ? IDNO : IDYES;
        };
        QTimer::singleShot(0, [&] {
            HWND dialog = dialogTitled("Add application");
            ASSERT_NE(dialog, nullptr);
            setItemText(dialog, IDC_EDIT_APPNAME, "Gone");
            setItemText(dialog, IDC_EDIT_APPPATH, "/no/such/program");
            mfctest::click(dialog, IDOK);
            // After No the same dialog must still be open, not a new one with the same title. The
            // second click then gets Yes and closes it.
            EXPECT_EQ(dialogTitled("Add application"), dialog);
            mfctest::click(dialog, IDOK);
        });
        mfctest::click(custom.m_hWnd, IDC_BUTTON_ADD);
        EXPECT_EQ(asked, 2);
        // The first entry is compared with itself, since the viewer's display name is not at issue
        // here. What counts is that there are three entries and that the new ones follow in the
        // order they were added.
        ASSERT_EQ(entries(custom.m_application),
                  (std::vector<std::string>{entries(custom.m_application)[0], "Tool", "Gone"}));
        EXPECT_TRUE(enabled(custom.m_hWnd, IDC_BUTTON_DELETE));

        // Deleting the selected application selects the one before it.
        choose(custom.m_application, "Gone");
        // The dialog lists the added applications without the viewer, so the viewer cannot be
        // deleted. It opens on the first of them, Tool, even though Gone is selected on the page,
        // so the script has to choose Gone again.
        QTimer::singleShot(0, [&] {
            HWND dialog = dialogTitled("Delete application");
            ASSERT_NE(dialog, nullptr);
            auto* list = static_cast<CComboBox*>(
                CWnd::FromHandle(dialog)->GetDlgItem(IDC_COMBO_APPLICATION));
            EXPECT_EQ(entries(*list), (std::vector<std::string>{"Tool", "Gone"}));
            EXPECT_EQ(itemText(dialog, IDC_EDIT_APPPATH), tool.string());
            choose(*list, "Gone");
            EXPECT_EQ(itemText(dialog, IDC_EDIT_APPPATH), "/no/such/program");
            mfctest::click(dialog, IDOK);
        });
        mfctest::click(custom.m_hWnd, IDC_BUTTON_DELETE);
        // Three entries less Gone leaves the viewer and Tool.
        EXPECT_EQ(custom.m_application.GetCount(), 2);
        EXPECT_EQ(selected(custom.m_application), "Tool");

        // At ten applications Add... is disabled.
        for (int i = 2; i < kMaxCustomApps; ++i) {
            add(custom, "App " + std::to_string(i), tool.string());
        }
        EXPECT_EQ(custom.m_application.GetCount(), kMaxCustomApps);
        EXPECT_FALSE(enabled(custom.m_hWnd, IDC_BUTTON_ADD));
        mfctest::click(sheet.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    const std::string customKey = kDriverKey + "\\Custom";
    // The numbers in the value names are positions in the list. The viewer has position 0, so Tool
    // is stored under 1 and "App 9" under 9.
    EXPECT_EQ(userText(customKey, "CustomAppName1"), "Tool");
    EXPECT_EQ(userText(customKey, "CustomAppPath1"), tool.string());
    EXPECT_EQ(userText(customKey, "CustomAppName9"), "App 9");
    // Not the number of applications, which is ten by now, but 1, the position of Tool in the
    // list.
    EXPECT_EQ(userNumber(customKey, "CustomAppNum"), 1u);
}

// Two more printers are installed: "SecondUSB" with the driver of the first printer and "Mono"
// with another one. Changing between printers of one model must keep unsaved edits, while changing
// the model means new lists and new stored values.
TEST_F(ScanPage, AnotherDeviceOfTheSameOrAnotherModel) {
    // A second model without colour, with its own printer.
    const char* other = "Orvalis MF4160";
    devlink::testing::setMachineText("Software\\Arventa\\Orvia\\Device List\\MF4160", "Driver Name",
                                     other);
    devlink::testing::setMachineNumber(std::string("Software\\Arventa\\Orvia\\Device List\\") +
                                           other + "\\ScanSettingsSupport",
                                       "SCANTYPE_COLOR", 0);
    // The driver has to be registered before the loop below, because AddPrinter refers to it by
    // name.
    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPSTR>(other);
    driver.pDefaultDataType = const_cast<LPSTR>("RAW");
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)));
    for (auto [name, model] :
         {std::pair{"Mono", other}, std::pair{"SecondUSB", devlink::testing::kDriver}}) {
        PRINTER_INFO_2A p{};
        p.pPrinterName = const_cast<LPSTR>(name);
        p.pPortName = const_cast<LPSTR>("USB001");
        p.pDriverName = const_cast<LPSTR>(model);
        p.pDatatype = const_cast<LPSTR>("RAW");
        HANDLE printer = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
        ASSERT_NE(printer, nullptr);
        // AddPrinter returns an open handle. Closing it leaves the printer installed.
        ClosePrinter(printer);
    }
    // With three printers to choose from, the stored target decides which one the sheet opens
    // with.
    StoreDevice(devlink::testing::kUsbPrinter, 2);
    // The default answer is IDOK, which is not a button of a Yes/No question, so this test
    // supplies its own.
    m_answer = [](const std::string&) { return IDYES; };
    INT_PTR result = runSheet({"-tp", "2"}, [&](CPropSheetMainSetting& sheet) {
        CPropPageScanPcSetting& scan = sheet.m_pageScan;
        ASSERT_EQ(scan.Device(), devlink::testing::kUsbPrinter);
        EXPECT_TRUE(visible(scan.m_hWnd, IDC_BUTTON_SELDEV));
        CTabDlgDeviceSetting& viewer = scan.Destination(0);
        // Leaves an unsaved change behind. It has to survive the first switch and gives the second
        // one something to ask about.
        choose(viewer.m_scanType, "Grayscale");

        // Same model: only the name changes.
        scan.ChangeDevice(scan.Device(), "SecondUSB");
        EXPECT_EQ(scan.Device(), "SecondUSB");
        EXPECT_EQ(itemText(scan.m_hWnd, IDC_STATIC_DEVNAME), "SecondUSB");
        EXPECT_EQ(selected(viewer.m_scanType), "Grayscale");
        EXPECT_TRUE(m_messages.empty());

        // Another model with changes pending: asked, saved, then reloaded for the new model.
        scan.ChangeDevice(scan.Device(), "Mono");
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], "Settings: Device Model was changed. Save the current settings?");
        EXPECT_EQ(scan.Device(), "Mono");
        EXPECT_EQ(entries(viewer.m_scanType),
                  (std::vector<std::string>{"Black/White", "Grayscale"}));
        // The values just loaded for the new model count as unchanged, so the switch itself leaves
        // nothing to apply.
        EXPECT_FALSE(enabled(sheet.m_hWnd, ID_APPLY_NOW));
        // The new device is the target at once.
        EXPECT_EQ(userText(kPcKey, "PrinterDriver"), "Mono");
        mfctest::click(sheet.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // "Yes" stored the pending change of the first model before the switch.
    EXPECT_EQ(userNumber(kDriverKey + "\\Viewer", "ScanMode"), 2u);
}

TEST_F(ScanPage, WithoutADeviceOnlySelectIsUsable) {
    // Take the printer away: devpicker finds none.
    HANDLE printer = nullptr;
    // DeletePrinter works on an open handle, and the handle still has to be closed afterwards.
    // This must happen before the sheet is made, since the page looks for its device on opening.
    ASSERT_TRUE(OpenPrinter(devlink::testing::kUsbPrinter, &printer, nullptr));
    ASSERT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    INT_PTR result = runSheet({"-tp", "2"}, [&](CPropSheetMainSetting& sheet) {
        CPropPageScanPcSetting& scan = sheet.m_pageScan;
        // The page must open without a device: the name is empty and the settings are disabled,
        // but the select button stays enabled, so a person can still choose a printer.
        EXPECT_TRUE(scan.NoDevice());
        EXPECT_EQ(itemText(scan.m_hWnd, IDC_STATIC_DEVNAME), "");
        EXPECT_FALSE(enabled(scan.m_hWnd, IDC_EDIT_SAVETO));
        EXPECT_FALSE(enabled(scan.m_hWnd, IDC_TAB_APP_SETTING));
        EXPECT_TRUE(enabled(scan.m_hWnd, IDC_BUTTON_SELDEV));
        EXPECT_FALSE(scan.Destination(0).m_scanType.IsWindowEnabled());
        EXPECT_FALSE(enabled(scan.Destination(0).m_hWnd, IDC_BUTTON_DEFAULT));
        // OK must work in this state too. It closes the sheet normally, and the stored device name
        // is empty.
        mfctest::click(sheet.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(userText(kPcKey, "PrinterDriver"), "");
}

// Pictures of the pages as a person sees them (in the build folder's "pictures").
TEST_F(ScanPage, PicturesOfThePages) {
    // With a network device the General page also shows its PC name group, so the picture includes
    // it.
    devlink::testing::setMachineNumber("Software\\Arventa\\Orvia\\Device List", "Network", 1);
    runSheet({"-tp", "2", "-stp", "4"}, [&](CPropSheetMainSetting& sheet) {
        writePicture(sheet, "prefsapp_scan_custom.png");
        auto* tabs = sheet.m_pageScan.GetDlgItem(IDC_TAB_APP_SETTING)->GetWidget();
        // Switched on the tab bar inside the control, so the page reacts as it does to a click and
        // brings the first destination to the front before the picture is taken.
        tabs->findChild<QTabBar*>()->setCurrentIndex(0);
        EXPECT_TRUE(sheet.m_pageScan.Destination(0).IsWindowVisible());
        writePicture(sheet, "prefsapp_scan_viewer.png");
        sheet.GetTabControl()->GetWidget()->findChild<QTabBar*>()->setCurrentIndex(0);
        EXPECT_EQ(sheet.GetActivePage(), &sheet.m_pageGeneral);
        writePicture(sheet, "prefsapp_general.png");
        mfctest::click(sheet.m_hWnd, IDCANCEL);
    });
    for (const char* name :
         {"prefsapp_general.png", "prefsapp_scan_viewer.png", "prefsapp_scan_custom.png"}) {
        // file_size throws when the file is missing, which fails the test as well. The limit of
        // 1000 bytes catches a picture that was written but holds next to nothing.
        EXPECT_GT(fs::file_size(fs::path(ORVIA_PICTURES) / name), 1000u) << name;
    }
}

} // namespace
} // namespace orvia::launcher::testing
