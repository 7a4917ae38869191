// The PC name and the network device page, run offscreen as the installer script runs them: the
// name rules of the devices' panels, the dialog that asks for a better name (a refused
// character beeps and is undone), the search of devices on a LAN of namespaces by series name or
// description, one address's check, and the page with the found devices or a typed address.
// Every page shows the script's bitmap file at its own size (a missing or unreadable one leaves
// the picture empty) and gives its list Arial 14 in language 10 only. Pictures of the windows
// are written. The LAN tests need root.
#include "device_lan.h"
#include "page_look.h"

#include "setup/setupkit/setupkit.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/controls.h"
#include "platform/spool/winspool.h"

#include "platform/mfc/msgbox.h"
#include "platform/mfc/tests/mfc_test_support.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

namespace fs = std::filesystem;
using setuptest::DeviceLan;

namespace {

void ensureApplication() {
    // QApplication keeps references to argc and argv for as long as it lives, so they are static.
    // The object is not deleted: it serves the later cases too, and a second one must not be made
    // beside it.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "setupkit_page_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Acts on the top-level window of that caption once it is shown, with its handle.
void whenWindowShown(const char* caption, std::function<void(HWND, QWidget*)> act) {
    const std::string title = caption;
    // This only arranges the action. Call it before the function that shows the modal window,
    // because that function does not return until the window is closed, which the action has to
    // bring about. The caption is copied into both lambdas, as they run later.
    orvia::testing::answerModalWhenShown(
        [act = std::move(act), title](QWidget* w) { act(FindWindow(nullptr, title.c_str()), w); },
        [title]() -> QWidget* {
            // Hidden windows are passed over, so a page that exists but is not yet shown is not
            // acted on too early. Two visible windows with the same caption could not be told
            // apart here.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->windowTitle().toStdString() == title) {
                    return w;
                }
            }
            return nullptr;
        });
}

void savePicture(QWidget* w, const char* name) {
    const fs::path pictures = ORVIA_PICTURES;
    fs::create_directories(pictures);
    // A picture that cannot be written fails the case but lets it go on, so the window is still
    // answered and closed.
    EXPECT_TRUE(w->grab().save((pictures / name).c_str()));
}

void press(HWND dialog, int id) {
    // SendMessage returns after the dialog has handled the command, so the next line of a case
    // already sees the result, such as a message box recorded or the window gone.
    SendMessage(dialog, WM_COMMAND, WPARAM(id), 0);
}

TEST(PcName, OnlyTheCharactersThePanelsShowAndAtMostFifteen) {
    struct Case {
        const char* name;
        int ok;
    };
    // The two alphabet names mark the limit: up to O is 15 characters and passes, up to P is 16
    // and fails. The empty name passes this check, although the dialog refuses an empty field. The
    // last name holds an accented letter as two bytes outside ASCII.
    const Case cases[] = {
        {"", 1},
        {"ABCDEFGHIJKLMNO", 1},
        {"ABCDEFGHIJKLMNOP", 0},
        {"office-pc_{7}", 1},
        {"!#$%&'()-.@^_{}", 1}, // every sign of the set, the apostrophe among them
        {"my pc", 0},
        {"DOMAIN\\PC", 0}, // the backslash is not among them
        {"a,b", 0},
        {"a*b", 0},
        {"caf\xc3\xa9", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Orv_CheckPCName(c.name), c.ok) << c.name;
    }
    // Null is refused, unlike the empty name, which passes.
    EXPECT_EQ(Orv_CheckPCName(nullptr), 0);
}

TEST(PcName, AComputerNameThatFailsIsChangedInTheDialog) {
    // unshare gives the process a host name of its own, so the sethostname calls below do not
    // rename the machine. The user is checked first, so unshare is not even tried without root.
    if (geteuid() != 0 || unshare(CLONE_NEWUTS) != 0) {
        GTEST_SKIP() << "the computer name is changed in a namespace of its own (root)";
    }
    ensureApplication();
    char out[520] = {};
    ASSERT_EQ(sethostname("OFFICE-PC", 9), 0);
    EXPECT_EQ(Orv_SetupPcName(nullptr, out), 1);
    EXPECT_STREQ(out, "OFFICE-PC"); // no dialog

    // This name breaks two rules at once: it has blanks, and with 16 characters it is one too
    // long. The length passed to sethostname leaves out the terminating null.
    const char bad[] = "ofice pc of anna";
    ASSERT_EQ(sethostname(bad, sizeof bad - 1), 0);
    int beeps = 0;
    // The handlers and the action must all be in place before Orv_SetupPcName runs, since the call
    // blocks while its dialog is open.
    orvia::window::setBeepHandler([&](UINT) { ++beeps; });
    std::vector<std::string> boxes;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return IDOK;
    });
    whenWindowShown("Setup PC Name for Network Scan", [&](HWND dialog, QWidget* w) {
        savePicture(w, "setupkit_pc_name.png");
        auto* edit = mfctest::widget<QLineEdit>(dialog, 1083);
        ASSERT_NE(edit, nullptr);
        // The field is emptied by hand so that the first OK meets an empty text. The dialog stays
        // open after the refusal, and the typing below goes into the same edit.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        mfctest::click(dialog, IDOK); // empty: refused with a message
        // The blank beeps and is undone; what follows goes on where it was typed.
        QTest::keyClicks(edit, "ANNA'S PC-2");
        // With the blank undone the field holds "ANNA'SPC-2", 10 characters of the allowed set, so
        // this OK closes the dialog.
        mfctest::click(dialog, IDOK);
    });
    EXPECT_EQ(Orv_SetupPcName(nullptr, out), 1);
    EXPECT_STREQ(out, "ANNA'SPC-2");
    EXPECT_EQ(boxes,
              std::vector<std::string>{"Setup PC Name: The character string is not input. "});
    // One blank was typed, hence one beep; the refused empty field shows its message without
    // beeping.
    EXPECT_EQ(beeps, 1);
    // Both handlers refer to locals of this case, so they are removed before those go out of
    // scope.
    orvia::mfc::setMessageBoxHook(nullptr);
    orvia::window::setBeepHandler(nullptr);
}

// Drivers and printers of a fresh sysroot for the removal page.
void addDriver(const std::string& name) {
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder,
                              &needed);
    // The file is named after the last word: "Orv MF4250" gives "MF4250.so". A name without a
    // blank is used whole, because rfind then gives npos and adding 1 wraps it to 0.
    const std::string file = name.substr(name.rfind(' ') + 1) + ".so";
    // The file is put in the driver directory before the driver is added, because the structure
    // below refers to it by its bare name. One file serves as driver, configuration and data file.
    std::ofstream(fs::path(folder) / file) << file;
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>(name.c_str());
    d.pDriverPath = const_cast<LPSTR>(file.c_str());
    d.pConfigFile = const_cast<LPSTR>(file.c_str());
    d.pDataFile = const_cast<LPSTR>(file.c_str());
    // A failed ASSERT leaves this helper only; the calling case is marked as failed but goes on.
    // The same holds for addPrinter.
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
}

void addPrinter(const char* name, const char* driver) {
    PRINTER_INFO_2A p{};
    // The driver named here must have been added before, so the cases call addDriver first.
    p.pPrinterName = const_cast<LPSTR>(name);
    p.pPortName = const_cast<LPSTR>("FILE:");
    p.pDriverName = const_cast<LPSTR>(driver);
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
    ASSERT_NE(h, nullptr) << name;
    ClosePrinter(h);
}

std::vector<std::string> printersLeft() {
    DWORD needed = 0, count = 0;
    // The first call has no buffer and only asks for the size needed. The extra byte below keeps
    // the buffer from being empty when there are no printers.
    EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    std::vector<std::string> names;
    if (EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            // The name points into the buffer, so it is copied into a string before the buffer
            // goes away.
            names.push_back(info[i].pPrinterName);
        }
    }
    // Sorting makes the result independent of the order in which the spooler lists the printers.
    std::sort(names.begin(), names.end());
    return names;
}

void selectRows(HWND page, std::vector<int> rows) {
    auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(GetDlgItem(page, 1062)));
    for (int i = 0; i < list->GetItemCount(); ++i) {
        const bool on = std::find(rows.begin(), rows.end(), i) != rows.end();
        // Each row is set or cleared, so the given rows replace an earlier selection and an empty
        // list clears it. The mask holds the selected state alone, which leaves the focus where it
        // was.
        list->SetItemState(i, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
}

TEST(RemovalPage, TheChosenPrintersGoAndADriverWithAllOfItsPrinters) {
    ensureApplication();
    orvia::testing::useFreshSysroot();
    // The model list names two of the three drivers added below. The printer of the third, "Other
    // Maker", must therefore stay out of the page and survive the removal.
    const fs::path ini = orvia::testing::makeTempDirectory("adddrv") / "AddDrvInfoI.ini";
    std::ofstream(ini) << "[MODEL1]\nPrinterDriverModelName=Orv MF4250\n"
                          "[MODEL2]\nPrinterDriverModelName=Orv LX900\n";
    for (const char* d : {"Orv MF4250", "Orv LX900", "Other Maker"}) {
        addDriver(d);
    }
    addPrinter("Front", "Orv MF4250");
    addPrinter("Back", "Orv MF4250");
    for (const char* p : {"Hall", "Lab", "Desk", "Annex"}) {
        addPrinter(p, "Orv LX900");
    }
    addPrinter("Other", "Other Maker");
    // The "x" texts show whether a call wrote its outputs: the refused call below must leave the
    // button text as it was.
    char button[16] = "x", removed[8] = "x";
    int removeAll = 0;
    // Without the model list path nothing is shown.
    ASSERT_EQ(Orv_SetAddDrvInfoIniPath(""), 1);
    EXPECT_EQ(Orv_DispSelectDeletePrinter(nullptr, "", button, 1, removed, 0, &removeAll), 0);
    EXPECT_STREQ(button, "x");
    ASSERT_EQ(Orv_SetAddDrvInfoIniPath(ini.c_str()), 1);

    std::vector<std::string> boxes;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    int rows = 0;
    std::vector<std::string> firstAfterClicks;
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget* w) {
        auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(GetDlgItem(page, 1062)));
        rows = list->GetItemCount();
        savePicture(w, "setupkit_removal_page.png");
        // A header click sorts by that column, ascending; the next one descending.
        NMLISTVIEW click{};
        // This is the notification a list view sends its parent when a header is clicked, built by
        // hand: the list's handle, its id and the code, with the column in iSubItem. The sort is
        // thus tested without finding the header's place on the screen.
        click.hdr = {GetDlgItem(page, 1062), 1062, LVN_COLUMNCLICK};
        click.iSubItem = 0;
        SendMessage(page, WM_NOTIFY, 1062, reinterpret_cast<LPARAM>(&click));
        // Of the six names listed, Annex comes first in ascending order and Lab in descending
        // order, so the top row is enough to tell the two sorts apart.
        firstAfterClicks.push_back(std::string(list->GetItemText(0, 0)));
        SendMessage(page, WM_NOTIFY, 1062, reinterpret_cast<LPARAM>(&click));
        firstAfterClicks.push_back(std::string(list->GetItemText(0, 0)));
        // The three tries on the same page each add one message: nothing selected, all six
        // selected, then five. The first two leave the page open, and the OK given to the third
        // lets the removal go ahead.
        selectRows(page, {});
        press(page, 1049); // nothing chosen
        selectRows(page, {0, 1, 2, 3, 4, 5});
        press(page, 1049); // everything, not allowed
        // Front, Back, Hall, Lab, Desk in the order listed
        std::vector<int> five;
        // The two header clicks have moved the rows, so they are looked up by printer name and not
        // by the order in which they were added.
        for (int i = 0; i < list->GetItemCount(); ++i) {
            if (std::string(list->GetItemText(i, 0)) != "Annex") {
                five.push_back(i);
            }
        }
        selectRows(page, five);
        press(page, 1049);
    });
    EXPECT_EQ(Orv_DispSelectDeletePrinter(nullptr, "", button, 1, removed, 0, &removeAll), 1);
    orvia::mfc::setMessageBoxHook(nullptr);
    EXPECT_EQ(rows, 6); // the other maker's printer is not listed
    EXPECT_EQ(firstAfterClicks, (std::vector<std::string>{"Annex", "Lab"}));
    // The checks below index the first three messages, so the case stops here if there are fewer.
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "Please select one or more printers. ");
    EXPECT_EQ(boxes[1].rfind("When all printer drivers are uninstalled", 0), 0u);
    // Five chosen: four names and "and more printers...".
    EXPECT_EQ(boxes[2].rfind("The following printers will be deleted.\n\n", 0), 0u) << boxes[2];
    EXPECT_NE(boxes[2].find("\"\nand more printers..."), std::string::npos) << boxes[2];
    // Four names are quoted with two marks each, which makes eight; a fifth quoted name would make
    // ten.
    EXPECT_EQ(std::count(boxes[2].begin(), boxes[2].end(), '"'), 8);
    // In list order, now descending.
    EXPECT_NE(boxes[2].find("\"Lab\"\n\"Hall\"\n\"Front\"\n\"Desk\"\n"), std::string::npos);
    EXPECT_STREQ(button, "NEXT");
    EXPECT_STREQ(removed, "TRUE"); // both printers of the first driver were chosen
    EXPECT_EQ(removeAll, 0);
    // Annex was left unselected and keeps the second driver in use. Both printers of the first
    // driver are gone.
    EXPECT_EQ(printersLeft(), (std::vector<std::string>{"Annex", "Other"}));
}

TEST(UsbPages, NoticesWaitForTheirTickAndTheChoiceGivesTheFocusedRow) {
    ensureApplication();
    EXPECT_EQ(Orv_DispNewHardMsg(nullptr, ""), 0); // nothing on this kind of system

    // Starting at true makes the check below fail if the notice was not shown and the action did
    // not run.
    bool closedEarly = true;
    whenWindowShown("Information for USB Connect", [&](HWND notice, QWidget* w) {
        savePicture(w, "setupkit_logo_notice.png");
        press(notice, 1087); // Next without the tick: stays
        closedEarly = !IsWindow(notice);
        // BM_SETCHECK changes the box without telling the dialog. The command sent after it stands
        // for the user's click, and after that Next closes the notice.
        SendMessage(GetDlgItem(notice, 25012), BM_SETCHECK, BST_CHECKED, 0);
        press(notice, 25012);
        press(notice, 1087);
    });
    EXPECT_EQ(Orv_DispLogoMsg(nullptr, ""), 1);
    EXPECT_FALSE(closedEarly);

    // The entries start zeroed, and snprintf keeps each text within its field. Row i gets port i +
    // 1, so row 2 must show USB003 in the second column.
    USB_DEVICE_ENTRY entries[3] = {};
    const char* products[] = {"Arventa QV-MRW5", "Arventa QV-MRW7", "Arventa QV-MRW9"};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(entries[i].id, sizeof entries[i].id, "USB\\VID_2F6B&PID_150%d\\%d", i, i);
        std::snprintf(entries[i].product, sizeof entries[i].product, "%s", products[i]);
        std::snprintf(entries[i].port, sizeof entries[i].port, "USB00%d", i + 1);
    }
    whenWindowShown("Select Connecting Device", [&](HWND page, QWidget* w) {
        savePicture(w, "setupkit_usb_choice.png");
        auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(GetDlgItem(page, 1073)));
        EXPECT_EQ(std::string(list->GetItemText(2, 1)), "USB003");
        // Row 1 gets both the selection and the focus, and the call returns that row's index,
        // counted from 0.
        list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        press(page, 1049);
    });
    EXPECT_EQ(Orv_DispSelectUSBDevice(nullptr, 3, entries), 1u);
    whenWindowShown("Select Connecting Device",
                    [&](HWND page, QWidget*) { SendMessage(page, WM_CLOSE, 0, 0); });
    // Closing the window returns the number of entries, 3, which is one past the last valid index
    // and so cannot be mistaken for a chosen row.
    EXPECT_EQ(Orv_DispSelectUSBDevice(nullptr, 3, entries), 3u);
}

// The component page's rows, ticks and texts as the user sees them.
struct ComponentView {
    HWND page;
    CListCtrl* list;
    std::string text(int id) const {
        char buffer[512] = {};
        GetWindowText(GetDlgItem(page, id), buffer, sizeof buffer);
        return buffer;
    }
    // One character per row from the top: "1010" means that rows 0 and 2 are ticked. A whole state
    // can then be compared, or added to a history, as one string.
    std::string ticks() const {
        std::string t;
        for (int i = 0; i < list->GetItemCount(); ++i)
            t += ListView_GetCheckState(list->m_hWnd, i) ? '1' : '0';
        return t;
    }
    // The tick is changed in the control itself, and the page reacts as it does for a user:
    // clearing row 0 also clears the others, as the cases below show.
    void tick(int row, bool on) const { ListView_SetCheckState(list->m_hWnd, row, on); }
    bool nextEnabled() const { return IsWindowEnabled(GetDlgItem(page, 1049)); }
};

// The list pointer is good only while the page is open, so a view is made inside the action and
// not kept after it.
ComponentView componentView(HWND page) {
    return {page, static_cast<CListCtrl*>(CWnd::FromHandle(GetDlgItem(page, 1063)))};
}

TEST(ComponentPage, TheDriverRuleAndTheTickedLabelsInListOrder) {
    ensureApplication();
    orvia::testing::useFreshSysroot();
    // The labels are in a writable array because the call splits the list in place; a string
    // literal must not be passed here.
    char names[] = "Printer Driver,Scanner and Applications,Device Monitor,Readiris7(OCR Soft)";
    char out[260] = "stale";
    // These are filled while the page is open and compared after it has closed, when its controls
    // can no longer be asked.
    std::vector<std::string> labels, seen;
    std::string nextText, instruction, ticksAtStart, descriptionAtStart, clickedDescription;
    bool backEnabled = true;
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget* w) {
        const ComponentView v = componentView(page);
        savePicture(w, "setupkit_component_page.png");
        for (int i = 0; i < v.list->GetItemCount(); ++i)
            labels.push_back(std::string(v.list->GetItemText(i, 0)));
        ticksAtStart = v.ticks();
        nextText = v.text(1049);
        instruction = v.text(1066);
        descriptionAtStart = v.text(1065);
        backEnabled = IsWindowEnabled(GetDlgItem(page, 1050));
        // The page opens as "1110". Clearing the driver gives "0000", then ticking the device
        // monitor alone gives "1010": the driver returns with it, but the scanner row does not.
        v.tick(0, false); // without the driver nothing else
        seen.push_back(v.ticks());
        v.tick(2, true); // the device monitor brings the driver back
        seen.push_back(v.ticks());
        // A click on a row shows its description.
        auto* tree = w->findChild<QTreeWidget*>();
        // visualItemRect gives the row's place in viewport coordinates, so the click goes to the
        // viewport and not to the tree widget around it.
        const QRect row = tree->visualItemRect(tree->topLevelItem(3));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
        clickedDescription = v.text(1065);
        press(page, 1068); // Clear All
        seen.push_back(v.ticks());
        press(page, 1067); // Select All
        seen.push_back(v.ticks());
        // Select All left "1111". Clearing rows 1 and 3 leaves "1010", which is where the two
        // labels in the output come from. The driver stays ticked, so its rule clears nothing
        // else.
        v.tick(1, false);
        v.tick(3, false);
        press(page, 1049);
    });
    EXPECT_STREQ(Orv_SelectComponentsDlg(nullptr, "", names, out, 1, 0, 0, 1, 1, 7, 0, 0, 1),
                 "NEXT");
    EXPECT_EQ(labels, (std::vector<std::string>{"Printer Driver", "Scanner and Applications",
                                                "Device Monitor", "Readiris7(OCR Soft)"}));
    EXPECT_EQ(ticksAtStart, "1110");
    EXPECT_EQ(nextText, "&Next >");
    EXPECT_EQ(instruction, "Select the Components you wish to install, clear the Components you "
                           "do not wish to install. ");
    EXPECT_EQ(descriptionAtStart.rfind("The printer driver of QV-MRWxxx series", 0), 0u);
    EXPECT_FALSE(backEnabled);
    EXPECT_EQ(seen, (std::vector<std::string>{"0000", "1010", "0000", "1111"}));
    EXPECT_EQ(clickedDescription, "Readiris7 is included in this Component.");
    // Each ticked label is followed by a comma, the last one too, so code that splits this text
    // has to expect an empty piece at the end.
    EXPECT_STREQ(out, "Printer Driver,Device Monitor,");
    EXPECT_STREQ(names, "Printer Driver"); // split in place

    // Nothing ticked gives an empty text; Back closes with its own button.
    char one[] = "Device Monitor";
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget*) {
        press(page, 1068);
        press(page, 1049);
    });
    EXPECT_STREQ(Orv_SelectComponentsDlg(nullptr, "", one, out, 0, 0, 0, 1, 0, 7, 0, 1, 0), "NEXT");
    // The buffer still held the two labels of the first call, so the empty text shows that it is
    // rewritten even when nothing is ticked.
    EXPECT_STREQ(out, "");
    char two[] = "Device Monitor";
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget*) { press(page, 1050); });
    EXPECT_STREQ(Orv_SelectComponentsDlg(nullptr, "", two, out, 0, 0, 0, 1, 0, 7, 0, 1, 0), "BACK");
    EXPECT_STREQ(out, "");
}

TEST(ComponentPage, AModificationGoesOnOnlyWhenATickDiffers) {
    ensureApplication();
    orvia::testing::useFreshSysroot();
    // "Fax Tool" is a label the page has no description for; selecting its row later must show
    // "Error".
    char names[] = "Printer Driver,Fax Tool,Scanner and Applications,Readiris7(OCR Soft)";
    char out[260] = "stale";
    std::string nextText, instruction, unknownDescription, ticksAtStart;
    // The six entries are, in order: Next at the start, after clearing row 2, after ticking it
    // again, after ticking the OCR row, then whether the page is still open after the refused
    // Next, and Next after Clear All.
    std::vector<bool> enabled;
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget* w) {
        const ComponentView v = componentView(page);
        savePicture(w, "setupkit_component_page_modify.png");
        nextText = v.text(1049);
        instruction = v.text(1066);
        ticksAtStart = v.ticks();
        enabled.push_back(v.nextEnabled());
        v.tick(2, false);
        enabled.push_back(v.nextEnabled());
        // The state is compared with the one at the start, not with the last change, so undoing a
        // change disables Next again.
        v.tick(2, true); // back as it was
        enabled.push_back(v.nextEnabled());
        v.tick(3, true); // the OCR row without a label counts for nothing
        enabled.push_back(v.nextEnabled());
        press(page, 1049); // refused while nothing differs
        enabled.push_back(IsWindow(page));
        v.list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        unknownDescription = v.text(1065);
        // Clear All turns the "1010" of the start into a different state, so Next is enabled once
        // more.
        press(page, 1068);
        enabled.push_back(v.nextEnabled());
        press(page, 1051);
    });
    EXPECT_STREQ(Orv_SelectComponentsDlg(nullptr, "", names, out, 1, 0, 0, 0, 1, 5, 1, 1, 0),
                 "CANCEL");
    EXPECT_EQ(nextText, "&Modify >");
    EXPECT_EQ(ticksAtStart, "1010");
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, false, true, true}));
    EXPECT_EQ(unknownDescription, "Error");
    // Cancel empties the output, replacing the "stale" it started with.
    EXPECT_STREQ(out, "");
    // An OCR row but no device monitor listed: the device monitor comes from the disk.
    EXPECT_NE(instruction.find("Component[ Device Monitor ] not displayed"), std::string::npos)
        << instruction;

    // Without the OCR row, OCR missing too unless the suite says it has no OCR.
    char noOcr[] = "Printer Driver,Device Monitor";
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget*) {
        instruction = componentView(page).text(1066);
        SendMessage(page, WM_CLOSE, 0, 0);
    });
    // Closing the page gives no choice; what matters here is the instruction text read while it
    // was open.
    Orv_SelectComponentsDlg(nullptr, "", noOcr, out, 1, 0, 0, 1, 1, 7, 1, 1, 0);
    EXPECT_NE(instruction.find("Component[ Readiris(OCR Soft) ]"), std::string::npos)
        << instruction;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A stored value of 0 tells the page that the suite has no OCR, so a list without an OCR row
    // no longer counts as incomplete. The value stays in this sysroot and applies to all the cases
    // of the table below.
    const DWORD none = 0;
    RegSetValueEx(key, "OCR Support", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&none),
                  sizeof none);
    RegCloseKey(key);
    struct Case {
        const char* names;
        const char* missing; // null: nothing named as missing
    };
    // The first list lacks the device monitor, which is named as missing. The second is complete
    // now that OCR is switched off. The third shows that a missing printer driver is not reported.
    const Case cases[] = {
        {"Printer Driver", "Component[ Device Monitor ]"},
        {"Printer Driver,Device Monitor", nullptr},
        {"Device Monitor,Readiris5.5(OCR Soft)", nullptr},
    };
    for (const Case& c : cases) {
        std::string text;
        // Each list is copied with its terminating null into a writable buffer, since the call
        // splits the text it is given.
        std::vector<char> list(c.names, c.names + std::strlen(c.names) + 1);
        whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget*) {
            text = componentView(page).text(1066);
            SendMessage(page, WM_CLOSE, 0, 0);
        });
        EXPECT_STREQ(
            Orv_SelectComponentsDlg(nullptr, "", list.data(), out, 1, 0, 0, 1, 1, 7, 1, 1, 0),
            "CANCEL");
        if (c.missing) {
            EXPECT_NE(text.find(c.missing), std::string::npos) << c.names << ": " << text;
        } else {
            // With nothing missing, the whole instruction is compared, and it speaks of
            // uninstalling where the text for a first installation does not.
            EXPECT_EQ(text, "Select the Components you wish to install, clear the Components you "
                            "wish to uninstall. ")
                << c.names;
        }
    }
}

// The pages of the set as the script shows them, each with a bitmap file and closed at once.
struct ShownPage {
    const char* name;
    const char* caption;
    int picture; // its control, 0: none
    int list;    // its list view, 0: none
    std::function<void(const char* bitmap)> show;
};

std::vector<ShownPage> shownPages() {
    // The lambdas below run after this function has returned, so what they write to is static.
    // Static variables need no capture either. The pages share these buffers, so they have to be
    // shown one after the other.
    static char button[16], removed[8], names[64], out[260], model[260], name[260], address[260],
        mac[260];
    static int removeAll;
    static USB_DEVICE_ENTRY entries[2];
    std::snprintf(entries[0].product, sizeof entries[0].product, "Arventa QV-MRW5");
    std::snprintf(entries[1].product, sizeof entries[1].product, "Arventa QV-MRW7");
    return {
        {"removal", "InstallShield Wizard", 1061, 1062,
         [](const char* bitmap) {
             Orv_DispSelectDeletePrinter(nullptr, bitmap, button, 1, removed, 0, &removeAll);
         }},
        {"component", "InstallShield Wizard", 1069, 1063,
         [](const char* bitmap) {
             // The list is written again for each showing because the previous call split it in
             // place; without this a second showing would have the first label only.
             std::snprintf(names, sizeof names, "Printer Driver,Device Monitor");
             Orv_SelectComponentsDlg(nullptr, bitmap, names, out, 1, 0, 0, 1, 1, 7, 0, 1, 0);
         }},
        {"network", "InstallShield Wizard", 1052, 1048,
         [](const char* bitmap) {
             Orv_DispSelectNetworkDevice(nullptr, bitmap, "", "", "", "", model, name, address,
                                         mac);
         }},
        {"logo notice", "Information for USB Connect", 1086, 0,
         [](const char* bitmap) { Orv_DispLogoMsg(nullptr, bitmap); }},
        {"USB choice", "Select Connecting Device", 0, 1073,
         [](const char*) { Orv_DispSelectUSBDevice(nullptr, 2, entries); }},
    };
}

// Runs the page and looks at it once it is shown; then it is closed.
void lookAtPage(const ShownPage& page, const char* bitmap,
                std::function<void(HWND, QWidget*)> look) {
    // The lambda may hold references to the parameters because show returns only after the page
    // has closed. The look comes before the close message, as the handle and the widget are of no
    // use afterwards.
    whenWindowShown(page.caption, [&](HWND shown, QWidget* w) {
        look(shown, w);
        SendMessage(shown, WM_CLOSE, 0, 0);
    });
    page.show(bitmap);
}

void setLanguage(DWORD language) {
    HKEY key = nullptr;
    // An existing key is opened and a missing one created, so the function can be called
    // repeatedly in one sysroot, each call replacing the language.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language),
                  sizeof language);
    RegCloseKey(key);
}

class PageLook : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        // A fresh sysroot has no language value from another case, so the fonts depend only on
        // what setLanguage writes.
        orvia::testing::useFreshSysroot();
        const fs::path dir = orvia::testing::makeTempDirectory("pagelook");
        // The removal page is not shown without a model list, so even the cases that look only at
        // pictures and fonts need this file.
        std::ofstream(dir / "AddDrvInfoI.ini") << "[MODEL1]\nPrinterDriverModelName=Orv X\n";
        ASSERT_EQ(Orv_SetAddDrvInfoIniPath((dir / "AddDrvInfoI.ini").c_str()), 1);
        m_bitmap = (dir / "wizard.bmp").string();
        // The picture is kept in memory as well as in the file, so a case can compare what the
        // page shows with what was written.
        m_picture = setuptest::writeTestPicture(m_bitmap);
        m_dir = dir;
    }
    fs::path m_dir;
    std::string m_bitmap;
    QImage m_picture;
};

TEST_F(PageLook, EachPageShowsTheScriptsBitmapAtItsOwnSize) {
    for (const ShownPage& page : shownPages()) {
        // The USB choice has no picture control and is passed over.
        if (!page.picture) {
            continue;
        }
        // A match is reported as an empty text, so the variable must start with something else;
        // otherwise a page that was not shown would pass.
        std::string difference = "not shown";
        lookAtPage(page, m_bitmap.c_str(), [&](HWND shown, QWidget* w) {
            difference = setuptest::pictureDifference(shown, page.picture, m_picture);
            if (std::string(page.name) == "removal") {
                savePicture(w, "setupkit_removal_page_picture.png");
            }
        });
        EXPECT_EQ(difference, "") << page.name;
    }
}

TEST_F(PageLook, AMissingOrUnreadableBitmapFileLeavesThePictureEmpty) {
    std::ofstream(m_dir / "notes.bmp") << "not a picture";
    const std::string unreadable = (m_dir / "notes.bmp").string();
    const std::string missing = (m_dir / "gone.bmp").string();
    const std::string png = (m_dir / "wizard.png").string(); // a picture, but no bitmap file
    ASSERT_TRUE(m_picture.save(QString::fromStdString(png), "PNG"));
    // The removal page, first in the list, stands for the others here. Its picture control must
    // show one colour for a missing file, a text file, a PNG, an empty path and null alike.
    const ShownPage removal = shownPages().front();
    for (const char* bitmap :
         {missing.c_str(), unreadable.c_str(), png.c_str(), "", (const char*)nullptr}) {
        std::set<QRgb> colours;
        lookAtPage(removal, bitmap, [&](HWND shown, QWidget*) {
            colours = setuptest::controlColours(shown, removal.picture);
        });
        // One plain colour, none of the picture's.
        EXPECT_EQ(colours.size(), 1u) << (bitmap ? bitmap : "null");
        // One plain colour alone could still be taken from the picture, so two of its points are
        // compared as well.
        for (QRgb c : {m_picture.pixel(0, 0), m_picture.pixel(63, 95)}) {
            EXPECT_EQ(colours.count(c), 0u) << (bitmap ? bitmap : "null");
        }
    }
}

TEST_F(PageLook, TheListsTakeArial14OnlyInLanguage10) {
    // Language 10 comes first and the others follow in the same sysroot, so the case also shows
    // that the setting is read at each showing and that the Arial font does not stay behind.
    for (DWORD language : {10u, 8u, 1u, 12u}) {
        setLanguage(language);
        for (const ShownPage& page : shownPages()) {
            if (!page.list) {
                continue;
            }
            LOGFONT list{}, pageFont{};
            lookAtPage(page, m_bitmap.c_str(), [&](HWND shown, QWidget*) {
                // The helper gives the font of the control with that id, and with id 0 the page's
                // own font for comparison.
                list = setuptest::controlFont(shown, page.list);
                pageFont = setuptest::controlFont(shown, 0);
            });
            const std::string what =
                std::string(page.name) + ", language " + std::to_string(language);
            if (language == 10) {
                EXPECT_STREQ(list.lfFaceName, "Arial") << what;
                EXPECT_EQ(list.lfHeight, 14) << what;
                EXPECT_EQ(list.lfWeight, FW_NORMAL) << what;
            } else {
                // The height must differ from 14 as well as equal the page's; if the page's own
                // font were 14 high, the comparison could not tell the two rules apart.
                EXPECT_NE(list.lfHeight, 14) << what; // the page's own font
                EXPECT_EQ(list.lfHeight, pageFont.lfHeight) << what;
            }
        }
    }
}

// The network page lays its three columns out for the model list it is given.
TEST_F(PageLook, TheNetworkListsColumnsFollowItsModelList) {
    struct Case {
        const char* models;
        std::vector<int> widths;
    };
    // With a model the three columns take 180, 115 and 104, together 399. With an empty model list
    // the first column takes 410 and the other two shrink to 0, though they still exist and can be
    // asked for their width.
    const Case cases[] = {{"Arventa QV-MRW5", {180, 115, 104}}, {"", {410, 0, 0}}};
    for (const Case& c : cases) {
        std::vector<int> widths;
        whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget*) {
            auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(GetDlgItem(page, 1048)));
            for (int column = 0; column < 3; ++column) {
                widths.push_back(list->GetColumnWidth(column));
            }
            SendMessage(page, WM_CLOSE, 0, 0);
        });
        char model[260], name[260], address[260], mac[260];
        EXPECT_STREQ(Orv_DispSelectNetworkDevice(nullptr, "", c.models, "mrw5", "10.77.1.51", "",
                                                 model, name, address, mac),
                     "CANCEL");
        EXPECT_EQ(widths, c.widths) << c.models;
    }
}

class NetworkDevices : public ::testing::Test {
protected:
    // The LAN is built once and shared by the cases of this suite. Without root it is not built
    // and s_lan stays null, which is why SetUp skips before it touches the pointer.
    static void SetUpTestSuite() {
        ensureApplication();
        if (geteuid() != 0) {
            return;
        }
        s_lan = new DeviceLan("orvnd");
        // The chain stops at the first device that cannot be added, and ready is asked only when
        // all four are there. A failure is kept in s_ready and reported by SetUp.
        s_ready =
            s_lan->usable() &&
            s_lan->add(
                {"mrw5", "10.77.1.51", "02:00:5e:10:00:51", "Arventa QV-MRW5 Series", "QV-MRW5"}) &&
            s_lan->add({"mrw7", "10.77.1.52", "02:00:5e:10:00:52", "Arventa QV-MRW7", "QV-MRW7"}) &&
            s_lan->add(
                {"mrw55", "10.77.1.53", "02:00:5e:10:00:53", "Arventa QV-MRW55", "QV-MRW55"}) &&
            s_lan->add({"other", "10.77.1.54", "02:00:5e:10:00:54", "Other Maker P1", "P1"}) &&
            s_lan->ready();
    }
    static void TearDownTestSuite() {
        delete s_lan;
        s_lan = nullptr;
    }
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "network namespaces need root";
        }
        ASSERT_TRUE(s_ready) << "the LAN of devices is not there: " << s_lan->failure();
        const fs::path ini = orvia::testing::makeTempDirectory("adddrv") / "AddDrvInfoI.ini";
        // The series name "QV-MRW" decides which devices a series search accepts: mrw5 and mrw7
        // have one digit after it, mrw55 has two, and the last device has another name altogether.
        std::ofstream(ini) << "[MODEL1]\nSeriesProductIdStr=QV-MRW\n";
        ASSERT_EQ(Orv_SetAddDrvInfoIniPath(ini.c_str()), 1);
        // The calls under test run from the namespace of the PC on this LAN, so they reach the
        // devices at 10.77.1.x. ASSERT stops the case if the thread could not enter it.
        m_inPc = std::make_unique<setuptest::ThreadInNamespace>(s_lan->lan().ns("pc"));
        ASSERT_TRUE(m_inPc->entered());
    }
    // The namespace object is dropped after each case, and so before TearDownTestSuite deletes the
    // LAN it belongs to.
    void TearDown() override { m_inPc.reset(); }

    static inline DeviceLan* s_lan = nullptr;
    static inline bool s_ready = false;
    std::unique_ptr<setuptest::ThreadInNamespace> m_inPc;
};

TEST_F(NetworkDevices, TheSearchListsTheSeriesDevicesOneLineEach) {
    char models[4096], names[4096], addresses[4096], macs[4096];
    // With 1 as the first argument the search goes by series, and two of the four devices match.
    // The result is the number of lines in each output.
    EXPECT_EQ(Orv_SearchPrinterOnNetwork(1, nullptr, models, names, addresses, macs), 2);
    // In the order found; both orders are possible.
    const std::string a = addresses;
    ASSERT_TRUE(a == "10.77.1.51\n10.77.1.52" || a == "10.77.1.52\n10.77.1.51") << a;
    // The assertion above leaves two possible orders, so one flag picks the expected text for all
    // the outputs. They run in parallel: line n of each describes the same device.
    const bool first51 = a.rfind("10.77.1.51", 0) == 0;
    EXPECT_STREQ(models,
                 first51 ? "Arventa QV-MRW5\nArventa QV-MRW7" : "Arventa QV-MRW7\nArventa QV-MRW5");
    EXPECT_STREQ(names, first51 ? "mrw5\nmrw7" : "mrw7\nmrw5");
    EXPECT_STREQ(macs, first51 ? "02:00:5e:10:00:51\n02:00:5e:10:00:52"
                               : "02:00:5e:10:00:52\n02:00:5e:10:00:51");
    // With 0 the search goes by the description given, regardless of case, and so finds a device
    // outside the series. Null is accepted for the outputs that are not wanted.
    EXPECT_EQ(Orv_SearchPrinterOnNetwork(0, "other maker p1", models, nullptr, addresses, nullptr),
              1);
    EXPECT_STREQ(addresses, "10.77.1.54");

    char model[260], name[260], mac[260];
    EXPECT_EQ(Orv_GetModelOnNetwork(1, "10.77.1.51", model, name, mac), 0);
    EXPECT_STREQ(model, "Arventa QV-MRW5");
    EXPECT_STREQ(name, "mrw5");
    EXPECT_STREQ(mac, "02:00:5e:10:00:51");
    // QV-MRW55 has two digits after the series name, so the series check refuses it with -2 and
    // empties the model that the call before had filled.
    EXPECT_EQ(Orv_GetModelOnNetwork(1, "10.77.1.53", model, name, mac), -2); // two digits
    EXPECT_STREQ(model, "");
    // The same address passes with 0 as the first argument, which leaves the series check out; the
    // name and the MAC address may be null.
    EXPECT_EQ(Orv_GetModelOnNetwork(0, "10.77.1.53", model, nullptr, nullptr), 0);
}

TEST_F(NetworkDevices, ThePageGivesTheChosenOrTypedDevice) {
    char model[260], name[260], address[260], mac[260];
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget* w) {
        savePicture(w, "setupkit_network_page.png");
        // Next is pressed without choosing a row, and the page gives the first device listed, here
        // mrw7.
        press(page, 1049);
    });
    const char* button =
        Orv_DispSelectNetworkDevice(nullptr, "", "Arventa QV-MRW7\nArventa QV-MRW5", "mrw7\nmrw5",
                                    "10.77.1.52\n10.77.1.51", "", model, name, address, mac);
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button, "NEXT");
    EXPECT_STREQ(model, "Arventa QV-MRW7");
    EXPECT_STREQ(name, "mrw7");
    EXPECT_STREQ(address, "10.77.1.52");
    // No argument of the call contains this MAC address, so it was obtained from the device
    // itself.
    EXPECT_STREQ(mac, "02:00:5e:10:00:52");

    // Nothing found: only the typed address; a leading zero is refused, then a good one.
    std::vector<std::string> boxes;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget* w) {
        savePicture(w, "setupkit_network_page_empty.png");
        auto* edit = mfctest::widget<QLineEdit>(page, 1017);
        ASSERT_NE(edit, nullptr);
        // The leading zero makes the page refuse this address with a message and stay open, so the
        // same edit can be emptied and used again.
        QTest::keyClicks(edit, "010.77.1.51");
        mfctest::click(page, 1049);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // A letter beeps and is undone; the digits after it follow the ones before.
        QTest::keyClicks(edit, "10.7x7.1.51");
        mfctest::click(page, 1049);
    });
    button = Orv_DispSelectNetworkDevice(nullptr, "", "", "", "", "", model, name, address, mac);
    EXPECT_STREQ(button, "NEXT");
    // One message in all: the refused letter beeps but shows no box, and the second address raises
    // none.
    EXPECT_EQ(boxes, std::vector<std::string>{"Please input a correct IP Address."});
    EXPECT_STREQ(address, "10.77.1.51");
    // The lists passed in were empty, so the model and the MAC address come from asking the device
    // at the typed address.
    EXPECT_STREQ(model, "Arventa QV-MRW5");
    EXPECT_STREQ(mac, "02:00:5e:10:00:51");

    // Back gives no device.
    whenWindowShown("InstallShield Wizard", [&](HWND page, QWidget*) { press(page, 1050); });
    button = Orv_DispSelectNetworkDevice(nullptr, "", "", "", "", "", model, name, address, mac);
    EXPECT_STREQ(button, "BACK");
    // The buffer still held the address of the call before, so the empty text shows that Back
    // clears it.
    EXPECT_STREQ(address, "");
    // The hook refers to the local list of messages and must be gone before this case returns.
    orvia::mfc::setMessageBoxHook(nullptr);
}

} // namespace
