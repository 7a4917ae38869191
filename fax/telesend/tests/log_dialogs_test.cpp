// The find dialog, the setup dialog, the device selection of a manual reception and the
// dial-list progress offscreen with the English module: which rows and columns the find dialog
// offers and what Find refuses, what the setup dialog writes to the registry, which printers the
// device selection lists, the progress bar, and the address notice starting the address checker.
#undef slots // the device records name a field "slots"
#include "fax/telesend/address_notice_dialog.h"
#include "fax/telesend/device_select_dialog.h"
#include "fax/telesend/log_find_dialog.h"
#include "fax/telesend/progress_dialog.h"
#include "fax/telesend/settings_dialog.h"
#include "fax/telesend/telesend_app.h"
#include "fax/telesend/tests/windows_fixture.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/control.h"
#include "platform/testing/test_support.h"

#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace orvia::telesend::test {
namespace {

using namespace orvia::faxapp;

// QComboBox emits its change signal only when the index really changes, and that signal is what
// tells the dialog of the choice. A failed ASSERT_NE leaves this helper alone; the calling test
// goes on.
void pick(CWnd& dialog, int id, int index) {
    auto* combo = qobject_cast<QComboBox*>(mfc::widgetOf(::GetDlgItem(dialog.m_hWnd, id)));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(index); // as the user picks it
}

// Returns the entries in list order, with the blank entry included, so a position in the result is
// also the index that pick() takes. The id must belong to a combo box, as the cast is not checked.
std::vector<std::string> listed(CWnd& dialog, int id) {
    std::vector<std::string> out;
    auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(id));
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        out.emplace_back(text);
    }
    return out;
}

class FindDialogTest : public TelesendWindowTest {
protected:
    std::vector<FindColumn> columns() { return FindColumnsOf(kFolderSent, CTelesendApp::LoadText); }
    std::vector<FindChoice> choices() { return FindChoicesOf(kFolderSent, CTelesendApp::LoadText); }
    // The index of a column's entry in row r's list.
    int entryOf(CWnd& dialog, int r, const std::string& title) {
        // The position is looked up by title each time because a row's list shrinks when other
        // rows take columns, so a column has no fixed index.
        const auto entries = listed(dialog, CLogFindDialog::kRows[std::size_t(r)].column);
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == title)
                return int(i);
        // ADD_FAILURE records the failure without stopping the test. The 0 returned is the blank
        // entry, which sets no condition.
        ADD_FAILURE() << title << " not offered in row " << r;
        return 0;
    }
    FindConditionSet conditions;
};

// Seven columns are shared out among the rows. The states are gathered while the dialog is open
// and compared after it has ended, because its controls can be asked only while its window exists.
TEST_F(FindDialogTest, AColumnInOneRowOpensTheNextAndIsMissingFromTheOthers) {
    CLogFindDialog dialog(nullptr, columns(), choices(), conditions);
    // Each flag starts as the opposite of what is expected below, so the test fails if the steps
    // in the dialog never run.
    bool findAtStart = true, row1AtStart = true, row1AfterPick = false, findAfterPick = false;
    bool row1AfterBlank = true, row2AfterBlank = true, findAfterBlank = true;
    std::vector<std::string> row1Offers, row0Offers;
    run(dialog, [&] {
        const auto& r0 = CLogFindDialog::kRows[0];
        const auto& r1 = CLogFindDialog::kRows[1];
        const auto& r2 = CLogFindDialog::kRows[2];
        findAtStart = enabled(dialog, CLogFindDialog::kFind);
        row1AtStart = enabled(dialog, r1.column);
        pick(dialog, r0.column, entryOf(dialog, 0, "Name"));
        row1AfterPick = enabled(dialog, r1.column);
        findAfterPick = enabled(dialog, CLogFindDialog::kFind);
        pick(dialog, r1.column, entryOf(dialog, 1, "Subject"));
        pick(dialog, r2.column, entryOf(dialog, 2, "Date"));
        row1Offers = listed(dialog, r1.column);
        row0Offers = listed(dialog, r0.column);
        EXPECT_TRUE(savePicture(dialog, "find_dialog"));
        // Rows 1 and 2 still hold Subject and Date at this point. Blanking row 0 must close them
        // all the same, and Find with them, since a row is open only behind a filled one.
        pick(dialog, r0.column, 0); // the blank: no condition
        row1AfterBlank = enabled(dialog, r1.column);
        row2AfterBlank = enabled(dialog, r2.column);
        findAfterBlank = enabled(dialog, CLogFindDialog::kFind);
        dialog.SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_FALSE(findAtStart);
    EXPECT_FALSE(row1AtStart);
    EXPECT_TRUE(row1AfterPick);
    EXPECT_TRUE(findAfterPick);
    // Row 1 lacks Name, taken by row 0, and Date, taken by row 2, but keeps its own Subject. A row
    // that dropped its own column could not show its choice.
    EXPECT_EQ(row1Offers, (std::vector<std::string>{" ", "Recipient Telephone Number", "Subject",
                                                    "Transmission Time", "Page number",
                                                    "Communication Result"}));
    // The same rule seen from row 0: Name stays, while Subject and Date are gone.
    EXPECT_EQ(row0Offers, (std::vector<std::string>{" ", "Name", "Recipient Telephone Number",
                                                    "Transmission Time", "Page number",
                                                    "Communication Result"}));
    EXPECT_FALSE(row1AfterBlank);
    EXPECT_FALSE(row2AfterBlank);
    EXPECT_FALSE(findAfterBlank);
    EXPECT_TRUE(dialog.Closed());
}

// Each case fills row 0 of a new dialog and presses Find. Either one message box refuses the
// input, or the dialog ends and its conditions hold the text in the form used for the search.
TEST_F(FindDialogTest, FindRefusesWhatCannotBeSearchedAndNormalisesTheRest) {
    struct Case {
        const char* name;
        const char* column;
        // The pairs are control id and text, set in the order given. A part that is not listed
        // keeps what the dialog put there, which is why the date cases empty the end date
        // explicitly.
        std::vector<std::pair<int, const char*>> typed; // row 0 part, text
        const char* box;                                // nullptr: Find ends the dialog
        const char* from;
        const char* to;
    };
    const auto& r = CLogFindDialog::kRows[0];
    // An open date range is accepted and leaves both bounds empty, but a time range needs at least
    // a start hour: with only minute 5 typed, the box asks for the hour. 2/30/2006 has three
    // numbers and fails as a day, whereas 2006/02 fails on its format. The bounds are widened to
    // cover the whole unit: an end date gets 23:59:59, and end hour 17 without a minute becomes
    // 17:59:59. Times are not padded, so 9 and 5 give 9:5:00.
    const std::vector<Case> cases = {
        {"empty text", "Name", {}, "Type a condition to search for.", "", ""},
        {"a text", "Name", {{r.text, "Smith"}}, nullptr, "Smith", ""},
        {"no result chosen",
         "Communication Result",
         {},
         "Choose a condition to search for.",
         "",
         ""},
        {"open dates", "Date", {{r.dateFrom, ""}, {r.dateTo, ""}}, nullptr, "", ""},
        {"no such day",
         "Date",
         {{r.dateFrom, "2/30/2006"}, {r.dateTo, ""}},
         "Please put a valid date.",
         "",
         ""},
        {"two numbers",
         "Date",
         {{r.dateFrom, "2006/02"}, {r.dateTo, ""}},
         "Please input the date in the correct format(m/d/yyyy).",
         "",
         ""},
        {"a date range",
         "Date",
         {{r.dateFrom, "2/3/2006"}, {r.dateTo, "12/31/2006"}},
         nullptr,
         "2006/02/03 00:00:00",
         "2006/12/31 23:59:59"},
        {"no time", "Transmission Time", {}, "Type a condition to search for.", "", ""},
        {"minute only",
         "Transmission Time",
         {{r.minuteFrom, "5"}},
         "Please put a certain character between 0 and 23.",
         "",
         ""},
        {"hour 24",
         "Transmission Time",
         {{r.hourFrom, "24"}},
         "Please put a certain character between 0 and 23.",
         "",
         ""},
        {"minute 60",
         "Transmission Time",
         {{r.hourFrom, "9"}, {r.minuteFrom, "60"}},
         "Please specify the numerical value within [0 - 59].",
         "",
         ""},
        {"a time range",
         "Transmission Time",
         {{r.hourFrom, "9"}, {r.minuteFrom, "5"}, {r.hourTo, "17"}},
         nullptr,
         "9:5:00",
         "17:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture keeps collecting boxes across dialogs, so the list is emptied to hold only
        // those of this case.
        boxes.clear();
        CLogFindDialog dialog(nullptr, columns(), choices(), FindConditionSet{});
        const INT_PTR result = run(dialog, [&] {
            pick(dialog, r.column, entryOf(dialog, 0, c.column));
            for (const auto& [id, text] : c.typed)
                dialog.SetDlgItemText(id, text);
            dialog.SendMessage(WM_COMMAND, CLogFindDialog::kFind);
            // A refusal leaves the dialog open, and it must be cancelled for run() to return. That
            // is why refused cases end with IDCANCEL and accepted ones with kFind.
            if (!boxes.empty())
                dialog.SendMessage(WM_COMMAND, IDCANCEL);
        });
        EXPECT_EQ(boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(result, c.box ? IDCANCEL : CLogFindDialog::kFind);
        if (!c.box) {
            // The accepted cases use only Name, Date and Transmission Time, so the last branch
            // below stands for the time column.
            const FindRow& row = dialog.Conditions().rows[0];
            const std::string kind = c.column;
            if (kind == "Name") {
                EXPECT_EQ(row.text, c.from);
            } else if (kind == "Date") {
                EXPECT_EQ(row.dateFrom, c.from);
                EXPECT_EQ(row.dateTo, c.to);
            } else {
                EXPECT_EQ(row.timeFrom, c.from);
                EXPECT_EQ(row.timeTo, c.to);
            }
        }
    }
}

// The first dialog stores a page range of 3 to 12, and the second one is built from those
// conditions and must show them without any input.
TEST_F(FindDialogTest, AnEmptiedNumberBecomesZeroAndTheLastConditionsComeBack) {
    const auto& r = CLogFindDialog::kRows[0];
    CLogFindDialog first(nullptr, columns(), choices(), FindConditionSet{});
    std::string afterLeaving;
    run(first, [&] {
        pick(first, r.column, entryOf(first, 0, "Page number"));
        first.SetDlgItemText(r.countTo, "");
        // Setting the text does not move the focus, so the notification of leaving the field is
        // sent by hand. Its low word is the control id, its high word EN_KILLFOCUS, and the
        // field's handle goes in the second parameter.
        first.SendMessage(WM_COMMAND, MAKEWPARAM(r.countTo, EN_KILLFOCUS),
                          LPARAM(::GetDlgItem(first.m_hWnd, r.countTo)));
        afterLeaving = itemText(first, r.countTo);
        first.SetDlgItemText(r.countFrom, "3");
        first.SetDlgItemText(r.countTo, "12");
        first.SendMessage(WM_COMMAND, CLogFindDialog::kFind);
    });
    EXPECT_EQ(afterLeaving, "0");
    // Only row 0 holds a condition, yet the count is 2: the pick in row 0 also opened row 1, and
    // open rows are counted.
    ASSERT_EQ(first.Conditions().activeRows, 2);
    EXPECT_EQ(first.Conditions().rows[0].countFrom, 3);
    EXPECT_EQ(first.Conditions().rows[0].countTo, 12);

    // The next search of the log offers the same condition.
    CLogFindDialog again(nullptr, columns(), choices(), first.Conditions());
    std::string column, from;
    bool numbersShown = false, row1 = false;
    run(again, [&] {
        column = itemText(again, r.column);
        from = itemText(again, r.countFrom);
        // The number fields have to be visible again too, as they belong to the column chosen in
        // the row and not to every column.
        numbersShown = visible(again, r.countFrom);
        row1 = enabled(again, CLogFindDialog::kRows[1].column);
        again.SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(column, "Page number");
    EXPECT_EQ(from, "3");
    EXPECT_TRUE(numbersShown);
    EXPECT_TRUE(row1);
}

class SetupDialogTest : public TelesendWindowTest {
protected:
    // Stands in for the device count and the device choice. Both callbacks read the fixture's
    // fields when they are called, so a test can change the fields between two dialogs. The choice
    // writes the name even when it reports a failure, which shows whether the dialog goes by the
    // result or by the name.
    SettingsDialogServices services() {
        return {[this] { return devices; },
                [this](HWND, std::string& chosen, const std::string&) {
                    ++choices;
                    chosen = choice;
                    return choiceResult;
                }};
    }
    // A new store is used because the fixture's own may hold settings in memory, and the test
    // wants what was really written. The settings are returned by value and so outlive that store.
    static PCFAXSETTINGS stored() {
        FaxSettingsStore fresh; // as the next start reads the registry
        return *fresh.LoadSettings();
    }
    FaxSettingsStore store;
    int devices{2};
    std::string choice{"Fax A"};
    // 0 stands for a successful choice; the failure test uses 2.
    int choiceResult{0};
    // Counts how often the dialog asked for a device.
    int choices{0};
};

// With two devices and a name already stored, the dialog shows that name and never calls the
// choice, so choices stays 0.
TEST_F(SetupDialogTest, TheForwardingNumberTakesFaxCharactersAndOkWritesTheSettings) {
    ASSERT_EQ(store.WriteSetting(kPcfaxKey, 72, 0, "Fax B"), 0);
    CFaxSettingsDlg dialog(nullptr, store, CTelesendApp::LoadText, services());
    std::string typed, device;
    const INT_PTR result = run(dialog, [&] {
        device = itemText(dialog, CFaxSettingsDlg::kDeviceName);
        // Forwarding has to be switched on before typing, because the number field is disabled
        // while it is off.
        clickButton(dialog, CFaxSettingsDlg::kForwardOn);
        ::SetFocus(::GetDlgItem(dialog.m_hWnd, CFaxSettingsDlg::kNumber));
        // Typed key by key, so the field's filter sees each character: p and f become capitals, x
        // is refused with one beep, and 12P34F remains.
        type(::GetDlgItem(dialog.m_hWnd, CFaxSettingsDlg::kNumber), "12p3x4f");
        typed = itemText(dialog, CFaxSettingsDlg::kNumber);
        EXPECT_TRUE(savePicture(dialog, "setup_dialog"));
        dialog.CheckDlgButton(CFaxSettingsDlg::kStartType, BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(device, "Fax B");
    EXPECT_EQ(typed, "12P34F");
    EXPECT_EQ(beeps, 1); // the x
    EXPECT_EQ(result, IDOK);
    // The typed number, the device and the start type are all read back from the registry, since
    // the dialog's own controls would not prove that OK wrote them.
    const PCFAXSETTINGS s = stored();
    EXPECT_EQ(s.nForward, 1);
    EXPECT_STREQ(s.szForwardNum, "12P34F");
    EXPECT_STREQ(s.szForwardDevice, "Fax B");
    EXPECT_EQ(s.nStartWinType, 1);
    EXPECT_EQ(choices, 0);
}

// Forwarding is switched by the mouse and by its Alt keys: the number, its label and the device
// controls follow the radio buttons, and a second click on the checked one changes nothing.
TEST_F(SetupDialogTest, ForwardingIsSwitchedByMouseAndAltKeysAndItsControlsFollow) {
    CFaxSettingsDlg dialog(nullptr, store, CTelesendApp::LoadText, services());
    struct Step {
        const char* what;
        // When this is 0 the step uses altKey instead, so each step sets one of the two.
        int button;  // clicked with the mouse, or 0 for the key
        char altKey; // pressed with Alt
        bool on;
    };
    // The order matters, as each step starts from the state the previous one left. The repeated
    // click must not toggle the button off, and the Alt keys then go through both states again.
    const Step steps[] = {
        {"click Forward", CFaxSettingsDlg::kForwardOn, 0, true},
        {"click Forward again", CFaxSettingsDlg::kForwardOn, 0, true},
        {"click Do not forward", CFaxSettingsDlg::kForwardOff, 0, false},
        {"Alt+F", 0, 'F', true},
        {"Alt+O", 0, 'O', false},
    };
    run(dialog, [&] {
        EXPECT_FALSE(enabled(dialog, CFaxSettingsDlg::kNumber));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            if (step.button) {
                clickButton(dialog, step.button);
            } else {
                QWidget* window = mfc::widgetOf(dialog.m_hWnd);
                // Qt delivers the Alt shortcut to the active window, so the window is activated
                // and waited for before the key is sent.
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                // For letters, Qt::Key has the value of the capital's character code, so 'F'
                // converts straight to Qt::Key_F.
                QTest::keyClick(window, Qt::Key(step.altKey), Qt::AltModifier);
            }
            const int checked =
                step.on ? CFaxSettingsDlg::kForwardOn : CFaxSettingsDlg::kForwardOff;
            // Runs the event loop until the button and the number field have both followed, as a
            // shortcut need not have taken effect when keyClick returns.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return dialog.IsDlgButtonChecked(checked) == BST_CHECKED &&
                       enabled(dialog, CFaxSettingsDlg::kNumber) == step.on;
            }));
            // Both buttons are checked, so a step that set the new one without clearing the old
            // one would fail.
            EXPECT_EQ(dialog.IsDlgButtonChecked(CFaxSettingsDlg::kForwardOn),
                      step.on ? BST_CHECKED : BST_UNCHECKED);
            EXPECT_EQ(dialog.IsDlgButtonChecked(CFaxSettingsDlg::kForwardOff),
                      step.on ? BST_UNCHECKED : BST_CHECKED);
            for (int id : {CFaxSettingsDlg::kNumber, CFaxSettingsDlg::kNumberLabel,
                           CFaxSettingsDlg::kChooseDevice})
                EXPECT_EQ(enabled(dialog, id), step.on) << id;
        }
        dialog.SendMessage(WM_COMMAND, IDCANCEL);
    });
}

// The same empty number is refused with forwarding on and accepted with it off. The refused case
// runs first, so what is stored at the end comes from the accepted one.
TEST_F(SetupDialogTest, ForwardingNeedsANumberOnlyWhileItIsOn) {
    ASSERT_EQ(store.WriteSetting(kPcfaxKey, 72, 0, "Fax B"), 0);
    struct Case {
        bool forward;
        const char* box;
    };
    for (const Case& c :
         {Case{true, "Please enter the fax number to forward to."}, Case{false, nullptr}}) {
        SCOPED_TRACE(c.forward);
        boxes.clear();
        CFaxSettingsDlg dialog(nullptr, store, CTelesendApp::LoadText, services());
        const INT_PTR result = run(dialog, [&] {
            clickButton(dialog,
                        c.forward ? CFaxSettingsDlg::kForwardOn : CFaxSettingsDlg::kForwardOff);
            dialog.SetDlgItemText(CFaxSettingsDlg::kNumber, "");
            dialog.SendMessage(WM_COMMAND, IDOK);
            // After a refusal the dialog is still open and needs Cancel to end; without a box, OK
            // has already closed it.
            if (!boxes.empty())
                dialog.SendMessage(WM_COMMAND, IDCANCEL);
        });
        EXPECT_EQ(boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(result, c.box ? IDCANCEL : IDOK);
    }
    EXPECT_EQ(stored().nForward, 0);
    EXPECT_STREQ(stored().szForwardNum, "");
}

// Covers the two ways a device is set besides a stored name: taken without a click when there is
// only one, and chosen by the button when there are several.
TEST_F(SetupDialogTest, OneInstalledDeviceIsTakenAtOnceAndAFailedChoiceShowsNone) {
    devices = 1;
    choice = "Only Fax";
    CFaxSettingsDlg dialog(nullptr, store, CTelesendApp::LoadText, services());
    bool button = true;
    std::string shown;
    run(dialog, [&] {
        button = visible(dialog, CFaxSettingsDlg::kChooseDevice);
        shown = itemText(dialog, CFaxSettingsDlg::kDeviceName);
        dialog.SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_FALSE(button);
    EXPECT_EQ(shown, "Only Fax");
    EXPECT_STREQ(stored().szForwardDevice, "Only Fax"); // stored even though cancelled

    devices = 3;
    // The choice still writes "Only Fax" but returns 2. The dialog must go by the result and show
    // that no device is chosen, even though the first part left the same name in the registry.
    choiceResult = 2;
    CFaxSettingsDlg second(nullptr, store, CTelesendApp::LoadText, services());
    run(second, [&] {
        button = visible(second, CFaxSettingsDlg::kChooseDevice);
        second.SendMessage(WM_COMMAND, CFaxSettingsDlg::kChooseDevice);
        shown = itemText(second, CFaxSettingsDlg::kDeviceName);
        second.SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_TRUE(button);
    EXPECT_EQ(shown, "(No device chosen)");
    // The text for a missing device is only for display; the name itself is empty.
    EXPECT_EQ(second.DeviceName(), "");
}

// Three printers of the suite and one of another maker; each suite device names the PC it
// serves.
class DeviceSelectTest : public TelesendWindowTest {
protected:
    // Answers every question of the device search from the fixture's fields, so no installed
    // printer affects the result. The callbacks hold a pointer to the fixture and must not outlive
    // it.
    DeviceCandidateSources sources() {
        DeviceCandidateSources s;
        s.printers = [this](std::vector<PrinterCandidate>& out) {
            out = printers;
            return listable;
        };
        s.suiteDrivers = [] { return std::vector<std::string>{"Orvalis Fax", "Orvalis MFC"}; };
        s.pcName = [] { return std::string("DESK1"); };
        // The printer is noted before the lookup, so asked also holds those for which no answer is
        // found.
        s.servedPc = [this](const std::string& printer, std::string& served) {
            asked.push_back(printer);
            auto found = served_.find(printer);
            if (found == served_.end())
                return false;
            served = found->second;
            return true;
        };
        // Goes by the printer's name and not by its port, so a test printer counts as a USB device
        // only if its name contains USB.
        s.usbPort = [](const std::string& printer) {
            return printer.find("USB") != std::string::npos;
        };
        return s;
    }
    std::vector<PrinterCandidate> printers = {
        {"Office LAN", "2nd floor", "IP_10.0.0.7", "Orvalis Fax"},
        {"Office USB", "", "USB001", "Orvalis MFC"},
        {"Other USB", "", "USB002", "Orvalis MFC"},
        {"Plain Laser", "", "LPT1", "Generic Laser"},
    };
    // Plain Laser serves DESK1 as well, so nothing but its driver can keep it off the list. Office
    // USB names USB HOST instead of the computer and still counts, while Other USB names another
    // computer and does not.
    std::map<std::string, std::string> served_ = {{"Office LAN", "DESK1"},
                                                  {"Office USB", "USB HOST"},
                                                  {"Other USB", "DESK2"},
                                                  {"Plain Laser", "DESK1"}};
    bool listable{true};
    std::vector<std::string> asked;
};

TEST_F(DeviceSelectTest, OnlySuiteDevicesServingThisComputerAreListed) {
    std::vector<PrinterCandidate> rows;
    // The result is the number of rows found; -2 below tells that the printers could not be
    // listed, which differs from finding none.
    EXPECT_EQ(FindDeviceCandidates(sources(), rows), 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].printer, "Office LAN");
    EXPECT_EQ(rows[1].printer, "Office USB");
    // The other maker's printer is never asked.
    EXPECT_EQ(asked, (std::vector<std::string>{"Office LAN", "Office USB", "Other USB"}));
    listable = false;
    EXPECT_EQ(FindDeviceCandidates(sources(), rows), -2);
}

// With one device the dialog ends by itself with IDOK, with none by IDCANCEL after a box. With two
// it waits for a row, and pressing the button without one also ends it with IDOK. The caller
// therefore has to look at ChosenPrinter, as IDOK alone does not mean a device was chosen.
TEST_F(DeviceSelectTest, OneDeviceIsChosenAtOnceNoneIsToldAndOkWithoutARowIsAnError) {
    struct Case {
        const char* name;
        std::vector<std::string> bound; // printers that serve this computer
        INT_PTR result;
        const char* chosen;
        const char* box;
    };
    const Case cases[] = {
        {"one", {"Office LAN"}, IDOK, "Office LAN", nullptr},
        {"none", {}, IDCANCEL, "", "No fax device of this computer was found."},
        {"two, OK without a row", {"Office LAN", "Office USB"}, IDOK, "", "Unknown Error..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Rewrites the whole map for the case: a bound printer gets the name that makes it count,
        // USB HOST or DESK1, and the others get ELSEWHERE. In the first case Office LAN gets DESK1
        // and the other three drop out.
        for (auto& [printer, pc] : served_)
            pc = std::find(c.bound.begin(), c.bound.end(), printer) != c.bound.end()
                     ? (printer.find("USB") != std::string::npos ? "USB HOST" : "DESK1")
                     : "ELSEWHERE";
        CDeviceSelectDlg dialog(sources(), CTelesendApp::LoadText);
        int rows = -1;
        const INT_PTR result = run(dialog, [&] {
            rows =
                static_cast<CListCtrl*>(dialog.GetDlgItem(CDeviceSelectDlg::kList))->GetItemCount();
            // Only a list of two or more keeps the dialog waiting for the user, so the button is
            // pressed just then.
            if (rows > 1)
                dialog.SendMessage(WM_COMMAND, CDeviceSelectDlg::kChoose);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dialog.ChosenPrinter(), c.chosen);
        EXPECT_EQ(boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
}

// One object serves the whole run: the first call creates the window, later calls move the bar,
// and a call with 0 of 0 destroys the window.
TEST_F(TelesendWindowTest, TheProgressBarFollowsTheListsRead) {
    CFaxProgressDlg progress;
    progress.ShowProgress(nullptr, 1, 2);
    ASSERT_TRUE(::IsWindow(progress.m_hWnd));
    EXPECT_EQ(itemText(progress, CFaxProgressDlg::kText),
              "Reading the dial lists of the fax device...");
    // The raw handle is kept so that it can still be tested after the dialog is gone.
    HWND bar = ::GetDlgItem(progress.m_hWnd, CFaxProgressDlg::kBar);
    EXPECT_EQ(::SendMessage(bar, PBM_GETPOS, 0, 0), 1);
    progress.ShowProgress(nullptr, 2, 2);
    EXPECT_EQ(::SendMessage(bar, PBM_GETPOS, 0, 0), 2);
    // With FALSE, PBM_GETRANGE returns the upper limit. It equals the position 2, so the bar is
    // full.
    EXPECT_EQ(::SendMessage(bar, PBM_GETRANGE, FALSE, 0), 2); // full
    progress.ShowProgress(nullptr, 0, 0);
    EXPECT_FALSE(::IsWindow(bar));
}

// The address notice says why and offers the address checker of the install folder, which its
// button starts while the notice stays open.
TEST_F(TelesendWindowTest, TheAddressNoticeStartsTheAddressCheckerAndStaysOpen) {
    namespace fs = std::filesystem;
    // The install folder is a temporary one and is made known through the registry value
    // DefaultDir, which must be in place before the notice looks for the checker.
    const fs::path install = orvia::testing::makeTempDirectory("install");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string folder = install.string();
    // The size of a REG_SZ value includes the terminating zero, hence the added 1.
    RegSetValueEx(key, "DefaultDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  DWORD(folder.size() + 1));
    RegCloseKey(key);
    const fs::path ran = install / "ran";
    std::ofstream(install / "addrcheck") << "#!/bin/sh\necho \"$#\" > '" << ran.string() << "'\n";
    fs::permissions(install / "addrcheck", fs::perms::owner_all);

    CAddressNoticeDlg notice;
    std::string title, text, button;
    bool openAfterStart = false;
    const INT_PTR result = run(notice, [&] {
        // The class name is needed because the local string text hides the fixture's function of
        // that name.
        title = TelesendWindowTest::text(notice.m_hWnd);
        text = itemText(notice, CAddressNoticeDlg::kText);
        button = itemText(notice, CAddressNoticeDlg::kCheckButton);
        clickButton(notice, CAddressNoticeDlg::kCheckButton);
        // Read right after the click and before OK is sent, so it shows that starting the checker
        // did not close the notice.
        openAfterStart = ::IsWindowVisible(notice.m_hWnd);
        notice.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(title, CTelesendApp::LoadText(16010));
    EXPECT_EQ(text, CTelesendApp::LoadText(16003) + "\n" + CTelesendApp::LoadText(16004));
    EXPECT_EQ(button, CTelesendApp::LoadText(17201));
    EXPECT_TRUE(openAfterStart);
    // The checker runs as a process of its own, so its file may appear only after the dialog has
    // ended. The loop waits up to 500 times 10 ms, about 5 seconds, and stops as soon as the file
    // is there.
    for (int i = 0; i < 500 && !fs::exists(ran); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream arguments(ran);
    std::string count;
    std::getline(arguments, count);
    EXPECT_EQ(count, "0"); // started without arguments
}

} // namespace
} // namespace orvia::telesend::test
