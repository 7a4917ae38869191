// The send dialog's window and the destination chooser offscreen: typed characters pass the
// number filter with the caret kept, the dial pad inserts where the caret stood, the redial
// history lists newest first, a chosen group locks the number, a refused destination keeps the
// dialog open, and the chooser lists, sorts and hands back the device's entries.
// The device records name a field "slots", which the tests' precompiled Qt headers define.
#undef slots
#include "fax/telesend/dial_entry_dialog.h"
#include "fax/telesend/fax_dialogs.h"
#include "fax/telesend/send_dialog.h"
#include "fax/telesend/tests/windows_fixture.h"

#include "fax/telesend/telesend_app.h"
#include "platform/mfc/control.h"
#include "platform/testing/test_support.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <cstring>

namespace orvia::telesend::test {
namespace {

using namespace orvia::faxapp;

constexpr UINT kGetEditSel = 0x0140; // CB_GETEDITSEL

// The service callbacks read the fixture's fields when they are called, not when they are made. A
// test can therefore set devices, deviceChoice, deviceResult or destination at any point before
// the dialog asks for them.
class SendDialogTest : public TelesendWindowTest {
protected:
    void SetUp() override {
        TelesendWindowTest::SetUp();
        std::strcpy(settings.szDeviceName, "Office Fax");
        model.document = "/tmp/doc.tif";
    }
    // The callbacks that capture this stay usable as long as the fixture, and the fixed clock
    // keeps results independent of the day the test runs.
    SendDialogServices services() {
        SendDialogServices s;
        s.deviceCount = [this] { return devices; };
        s.ensureDevice = [](HWND) { return 0; };
        // The choice is written whatever the result is, so a test can check which results make the
        // dialog take it.
        s.selectDevice = [this](HWND, std::string& chosen, const std::string&) {
            chosen = deviceChoice;
            return deviceResult;
        };
        s.chooseDestination = [this](CWnd*) { return destination; };
        s.now = [] { return LOGDATETIME{2026, 12, 18, 9, 0, 0}; };
        return s;
    }
    HWND box(CWnd& dialog) { return ::GetDlgItem(dialog.m_hWnd, CSendDialog::kNumberBox); }
    // SendMessage returns after the handler has run, so its effect can be read on the next line.
    // The focus does not move as it does with a real mouse click.
    void click(CWnd& dialog, int id) { dialog.SendMessage(WM_COMMAND, WPARAM(id)); }

    // The order of these members matters: settings refers into store, and model takes settings,
    // store and tables, so each has to be built before the ones that use it.
    FaxSettingsStore store;
    PCFAXSETTINGS& settings = *store.LoadSettings();
    FaxDialTables tables;
    SendDialogModel model{settings, store, tables, nullptr};
    int devices{1};
    std::string deviceChoice;
    int deviceResult{1};
    std::optional<DESTCHOICE> destination;
};

TEST_F(SendDialogTest, TypedNumbersPassTheFilterAndTheOkButtonFollows) {
    struct Case {
        const char* typed;
        const char* shown;
        bool ok;
    };
    // In the first case p and f are raised to capitals and x is dropped. Blanks pass the filter
    // but do not enable OK, while signs without a digit do; such a number is refused later, when
    // OK is pressed.
    const Case cases[] = {
        {"0p1x2f", "0P12F", true},
        {"abc", "", false},
        {"  ", "  ", false},
        {"*#-", "*#-", true},
        {"0711 222", "0711 222", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The model outlives the dialogs of the loop, so the number of the last case is removed
        // before the next dialog opens.
        model.number.clear();
        CSendDialog dialog(model, settings, store, CTelesendApp::LoadText, services());
        std::string shown;
        bool ok = false;
        // Starts at a value no caret can have, so a body that did not get this far fails the
        // check.
        int caret = -1;
        run(dialog, [&] {
            type(box(dialog), c.typed);
            shown = text(box(dialog));
            ok = enabled(dialog, IDOK);
            // The message writes the start of the selection through its first parameter; the end
            // is not asked for. For \"0p1x2f\" six keys leave five characters, so the caret has to
            // be at 5, not 6.
            DWORD start = 0;
            ::SendMessage(box(dialog), kGetEditSel, reinterpret_cast<WPARAM>(&start), 0);
            caret = int(start);
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(shown, c.shown);
        // The dialog was cancelled, yet the model has the number: it follows the typing and does
        // not wait for OK.
        EXPECT_EQ(model.number, c.shown);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(caret, int(std::strlen(c.shown))); // the caret stays behind what was typed
    }
}

TEST_F(SendDialogTest, TheDialPadInsertsWhereTheCaretStoodAndStopsAt32) {
    CSendDialog dialog(model, settings, store, CTelesendApp::LoadText, services());
    std::string afterKeys, afterCaretMove, full;
    int beepsAtFull = 0;
    run(dialog, [&] {
        // These buttons give 1, 0, *, # and P in this order. The clicks follow each other without
        // a pause, so the characters they post must keep their order too.
        for (int id : {50, 59, 60, 61, 62})
            click(dialog, id);
        QApplication::processEvents(); // the posted refresh characters
        afterKeys = text(box(dialog));
        // The caret moved into the number, then the focus left the box for the pad.
        ::SetFocus(box(dialog));
        // Home and Right put the caret between 1 and 0. Button 55 must insert there although the
        // focus has left the box, which turns \"10*#P\" into \"160*#P\".
        QTest::keyClick(mfc::widgetOf(box(dialog)), Qt::Key_Home);
        QTest::keyClick(mfc::widgetOf(box(dialog)), Qt::Key_Right);
        ::SetFocus(::GetDlgItem(dialog.m_hWnd, 55));
        QApplication::processEvents();
        click(dialog, 55); // "6"
        QApplication::processEvents();
        afterCaretMove = text(box(dialog));
        ::SetWindowText(box(dialog), std::string(32, '1').c_str());
        // Setting the text from code is not an edit by the user, so the notification is sent by
        // hand to let the dialog take up the 32 characters.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CSendDialog::kNumberBox, CBN_EDITCHANGE),
                           LPARAM(box(dialog)));
        // Compared as a difference, so beeps from the earlier steps do not count.
        const int before = beeps;
        click(dialog, 52);
        QApplication::processEvents();
        beepsAtFull = beeps - before;
        full = text(box(dialog));
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(afterKeys, "10*#P");
    EXPECT_EQ(afterCaretMove, "160*#P");
    EXPECT_EQ(full, std::string(32, '1'));
    EXPECT_EQ(beepsAtFull, 1);
}

// The pad clicked with the mouse as a person does: each button takes the focus from the number
// box, and the digits still follow one another, also after the caret was moved by the keys.
TEST_F(SendDialogTest, DialPadClicksKeepTheirOrderWhileThePadTakesTheFocus) {
    CSendDialog dialog(model, settings, store, CTelesendApp::LoadText, services());
    std::string typed, inserted;
    run(dialog, [&] {
        QWidget* window = mfc::widgetOf(dialog.m_hWnd);
        // Qt gives the keyboard focus to widgets of the active window, and this test depends on
        // the focus moving between pad and box.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Clicks one button and waits for the whole expected text before the next click, so a lost
        // or misplaced digit is reported at the click that caused it.
        auto pad = [&](int id, const std::string& expected) {
            clickButton(dialog, id);
            // The messages the click posted, as the dialog's loop takes them between two clicks.
            for (MSG msg{}; ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);)
                ::DispatchMessage(&msg);
            EXPECT_TRUE(QTest::qWaitFor([&] { return text(box(dialog)) == expected; }))
                << text(box(dialog)) << " instead of " << expected;
        };
        for (auto [id, expected] : {std::pair{50, "1"}, {51, "12"}, {52, "123"}, {53, "1234"}})
            pad(id, expected);
        typed = text(box(dialog));
        // Back in the number box, the caret goes after the first digit.
        QWidget* field = mfc::widgetOf(box(dialog));
        // Nothing in the test moves the focus back after a pad click, so this wait also checks
        // that the dialog does. The keys below would otherwise come before the box is ready.
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Right);
        // With the caret after the 1 of \"1234\", the 9 gives \"19234\" and the 0 then gives
        // \"190234\". The second step shows that the caret moves on behind the inserted digit; if
        // it stayed, the result would be \"109234\".
        pad(58, "19234");
        pad(59, "190234");
        inserted = text(box(dialog));
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(typed, "1234");
    EXPECT_EQ(inserted, "190234");
}

TEST_F(SendDialogTest, TheRedialHistoryListsNewestFirstAndAPickReleasesTheEntry) {
    // The filled slots have gaps between them. The list is expected to skip the empty ones and to
    // run from the highest index down, so slot 9 comes first and slot 0 last.
    std::strcpy(settings.szRedialNo[0], "111");
    std::strcpy(settings.szRedialNo[3], "444");
    std::strcpy(settings.szRedialNo[9], "999");
    // A name and code as a chosen entry leaves them. Picking from the history must clear both, or
    // the job would go on pointing to the entry while showing another number.
    model.name = "Office";
    model.code = 257;
    CSendDialog dialog(model, settings, store, CTelesendApp::LoadText, services());
    std::vector<std::string> listed;
    run(dialog, [&] {
        CComboBox* combo = static_cast<CComboBox*>(dialog.GetDlgItem(CSendDialog::kNumberBox));
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString item;
            combo->GetLBText(i, item);
            listed.emplace_back(item);
        }
        QComboBox* widget = qobject_cast<QComboBox*>(combo->GetWidget());
        ASSERT_NE(widget, nullptr);
        // Index 1 is the second row of the list, \"444\" from slot 3.
        widget->setCurrentIndex(1); // as the user picks it
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"999", "444", "111"}));
    EXPECT_EQ(model.number, "444");
    EXPECT_EQ(model.code, 0);
    EXPECT_EQ(model.name, "");
}

TEST_F(SendDialogTest, AChosenGroupLocksTheNumberAndIsConfirmedWithoutADigit) {
    // The answer the chooser service gives: the group's code, its name, and its members' names in
    // place of a number.
    destination = DESTCHOICE{2, "<Broadcast 2>", "<Office><Home>"};
    CSendDialog dialog(model, settings, store, CTelesendApp::LoadText, services());
    // Both start as the opposite of what is expected, so the checks fail if the body does not set
    // them.
    bool boxEnabled = true, ok = false;
    int beepsOnPad = 0;
    std::string name;
    run(dialog, [&] {
        click(dialog, CSendDialog::kChooseButton);
        boxEnabled = enabled(dialog, CSendDialog::kNumberBox);
        ok = enabled(dialog, IDOK);
        name = itemText(dialog, CSendDialog::kNameText);
        EXPECT_TRUE(savePicture(dialog, "send_dialog"));
        const int before = beeps;
        // The pad is still clickable while the number is locked; the click has to beep once and
        // leave the group's text as it is, which the check of model.number below confirms.
        click(dialog, 50);
        beepsOnPad = beeps - before;
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(boxEnabled);
    EXPECT_TRUE(ok);
    EXPECT_EQ(name, "<Broadcast 2>");
    EXPECT_EQ(beepsOnPad, 1);
    EXPECT_EQ(model.number, "<Office><Home>");
    EXPECT_EQ(model.code, 2);
}

TEST_F(SendDialogTest, OkRefusesANumberWithoutADigitAndConfirmsATypedOne) {
    struct Case {
        const char* typed;
        INT_PTR result;
        const char* box;
    };
    // The first number has characters that enable OK but no digit, so the refusal comes from the
    // check made on pressing OK, not from a disabled button.
    const Case cases[] = {{"*#-", IDCANCEL, "Please check the destination."},
                          {"0711 222", IDOK, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The list gathers message boxes over the whole test; without clearing it, the refusal of
        // the first case would be seen again in the second.
        boxes.clear();
        model.number.clear();
        CSendDialog dialog(model, settings, store, CTelesendApp::LoadText, services());
        const INT_PTR result = run(dialog, [&] {
            type(box(dialog), c.typed);
            click(dialog, IDOK);
            // An accepted number has already ended the dialog with IDOK. After a refusal the test
            // has to end it, and the IDCANCEL it passes proves that OK had not closed the dialog.
            if (!boxes.empty())
                dialog.EndDialog(IDCANCEL); // still open after the refusal
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        if (c.result == IDOK) {
            EXPECT_STREQ(model.Job().recipientNumber, c.typed);
            EXPECT_STREQ(model.Job().deviceName, "Office Fax");
            FaxSettingsStore written; // as the next start reads the registry
            EXPECT_STREQ(written.LoadSettings()->szRedialNo[0], c.typed);
        }
    }
}

TEST_F(SendDialogTest, TheDeviceButtonShowsWithTwoDevicesAndAFailedChoiceEmptiesTheDevice) {
    struct Case {
        int devices;
        int result;
        const char* chosen;
        bool button;
        const char* device; // shown after the choice
    };
    // Result 0 takes the chosen name, 1 keeps the device as it was, and 2 leaves no device. With a
    // single device the button is hidden and nothing is clicked.
    const Case cases[] = {
        {1, 0, "", false, "Office Fax"},
        {-1, 1, "", true, "Office Fax"}, // a count that cannot be read shows the button
        {2, 0, "Second Fax", true, "Second Fax"},
        {2, 1, "", true, "Office Fax"},
        {3, 2, "", true, "(No device chosen)"},
    };
    for (const Case& c : cases) {
        // Puts both inputs in one number for the failure message: 2 devices with result 1 show as
        // 21.
        SCOPED_TRACE(c.devices * 10 + c.result);
        // The cases share one settings record and some of them change the device, so the name is
        // put back before each dialog.
        std::strcpy(settings.szDeviceName, "Office Fax");
        devices = c.devices;
        deviceResult = c.result;
        deviceChoice = c.chosen;
        CSendDialog dialog(model, settings, store, CTelesendApp::LoadText, services());
        bool button = false;
        std::string shown;
        run(dialog, [&] {
            button = visible(dialog, CSendDialog::kDeviceButton);
            // A person cannot press a hidden button, so the command is not sent for one either.
            if (button)
                click(dialog, CSendDialog::kDeviceButton);
            shown = itemText(dialog, CSendDialog::kDeviceText);
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(button, c.button);
        EXPECT_EQ(shown, c.device);
    }
}

TEST_F(SendDialogTest, AChosenSendTimeIsTakenAndKeptAsTheDefaultUnlessPreset) {
    struct Case {
        bool preset;
        bool keepEnabled; // as the send-time dialog is asked
        std::int32_t storedTime;
    };
    // A kept time is stored as minutes of the day: 7 * 60 + 45 = 465 for 7:45. With a preset model
    // nothing may be stored, so 0 is expected.
    for (const Case& c : {Case{false, true, 7 * 60 + 45}, Case{true, false, 0}}) {
        SCOPED_TRACE(c.preset);
        // The first case writes its time to the stored settings. Without a new root the second
        // would find 465 there and could not show that it stored nothing.
        orvia::testing::useFreshSysroot();
        FaxSettingsStore fresh;
        PCFAXSETTINGS& s = *fresh.LoadSettings();
        std::strcpy(s.szDeviceName, "Office Fax");
        SendDialogModel preset(s, fresh, tables, nullptr);
        preset.document = "/tmp/doc.tif";
        preset.preset = c.preset;
        bool asked = false, keepEnabled = false;
        SendDialogServices withTime = services();
        // Takes the place of the send-time dialog: it notes what it was asked, fills in 7:45 and
        // returns true for a confirmed choice.
        withTime.chooseSendTime = [&](CWnd*, SendDialogServices::SendTime& time) {
            asked = true;
            keepEnabled = time.keepEnabled;
            time.mode = 1;
            time.hour = 7;
            time.minute = 45;
            // Set in both cases, also where keeping was not offered. The preset case thus shows
            // that the send dialog itself ignores the wish and does not rely on the other dialog.
            time.keep = 1;
            return true;
        };
        CSendDialog dialog(preset, s, fresh, CTelesendApp::LoadText, withTime);
        run(dialog, [&] {
            click(dialog, CSendDialog::kTimeButton);
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_TRUE(asked);
        EXPECT_EQ(keepEnabled, c.keepEnabled);
        // The chosen time reaches the model in both cases, although the send dialog is cancelled
        // afterwards; the preset affects just the stored default.
        EXPECT_EQ(preset.timeMode, 1);
        EXPECT_EQ(preset.hour, 7);
        EXPECT_EQ(preset.minute, 45);
        // A second store reads what was really written, not the values held in memory by the
        // first.
        FaxSettingsStore written;
        EXPECT_EQ(written.LoadSettings()->nKeepSendTime, c.preset ? 0 : 1);
        EXPECT_EQ(written.LoadSettings()->nSendTime, c.storedTime);
    }
}

TEST_F(TelesendWindowTest, TheSendTimeDialogEnablesThePickerForATimeAndHandsItBack) {
    CSendTimeDlg dialog;
    // These fields are input before the dialog runs and output after OK: choice 0 is now and 1 is
    // a set time.
    dialog.m_choice = 0;
    dialog.m_hour = 9;
    dialog.m_minute = 0;
    dialog.m_keepEnabled = 0;
    // Each flag starts as the opposite of the expected value, so a step that is skipped shows as a
    // failure.
    bool pickerAtStart = true, pickerAtTime = false, keep = true, now = false;
    const INT_PTR result = run(dialog, [&] {
        now = dialog.IsDlgButtonChecked(CSendTimeDlg::kNow) == BST_CHECKED;
        pickerAtStart = enabled(dialog, CSendTimeDlg::kPicker);
        keep = enabled(dialog, CSendTimeDlg::kKeep);
        clickButton(dialog, CSendTimeDlg::kAtTime);
        pickerAtTime = enabled(dialog, CSendTimeDlg::kPicker);
        HWND picker = ::GetDlgItem(dialog.m_hWnd, CSendTimeDlg::kPicker);
        SYSTEMTIME picked{};
        ::SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&picked));
        // The hour the dialog was given is already in the picker while it is still disabled at the
        // start.
        EXPECT_EQ(picked.wHour, 9);
        // Changes the time the picker returned instead of building a new one, so the date fields
        // stay valid when the value is set again.
        picked.wHour = 14;
        picked.wMinute = 35;
        ::SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&picked));
        EXPECT_TRUE(savePicture(dialog, "send_time"));
        dialog.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_TRUE(now);
    EXPECT_FALSE(pickerAtStart);
    EXPECT_FALSE(keep);
    EXPECT_TRUE(pickerAtTime);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_choice, 1);
    EXPECT_EQ(dialog.m_hour, 14);
    EXPECT_EQ(dialog.m_minute, 35);
}

// The chooser on tables as the device's lists fill them: 2 groups of 3 members, 3 one-touch
// and 2 speed-dial entries.
class ChooserTest : public TelesendWindowTest {
protected:
    void SetUp() override {
        TelesendWindowTest::SetUp();
        BYTE block[128] = {};
        block[46] = 3; // one-touch
        block[48] = 2; // groups
        block[52] = 3; // members
        block[54] = 2; // speed dial
        // The counts in the block size the tables, so the entries can be fetched and filled after
        // this call and not before.
        ASSERT_TRUE(tables.EnsureDialTables(block));
        auto& dial = *tables.DialEntries();
        auto& directory = *tables.Directory();
        const char* names[] = {"Carol", "alice", "Bob"};
        const char* numbers[] = {"300", "100", "200"};
        for (int i = 0; i < 3; ++i) {
            dial[std::size_t(i)].name = names[i];
            dial[std::size_t(i)].number = numbers[i];
        }
        directory[0] = {"Dave", "050", 0};
        directory[1] = {"alice", "010", 0};
        // A member code is 256 plus the entry's index, with speed dial counted on after the
        // one-touch entries. Here 257 is one-touch 1, alice, and 256 + 3 + 0 = 259 is speed dial
        // 0, Dave. The 0 leaves the third place empty, so the group shows as \"<alice><Dave>\".
        dial[0].members = {257, 259, 0}; // one-touch 1, speed dial 0
    }
    // Reads one column from top to bottom as the list stands, so the result shows the current sort
    // order.
    std::vector<std::string> rows(CDialEntryDlg& dialog, int column) {
        std::vector<std::string> out;
        CListCtrl* list = static_cast<CListCtrl*>(dialog.GetDlgItem(CDialEntryDlg::kList));
        for (int i = 0; i < list->GetItemCount(); ++i)
            out.emplace_back(list->GetItemText(i, column));
        return out;
    }
    // Emits the header's own signal, so the test needs no pixel position of the column.
    void clickHeader(CDialEntryDlg& dialog, int column) {
        auto* tree =
            qobject_cast<QTreeWidget*>(dialog.GetDlgItem(CDialEntryDlg::kList)->GetWidget());
        ASSERT_NE(tree, nullptr);
        Q_EMIT tree->header()->sectionClicked(column);
    }
    FaxDialTables tables;
};

TEST_F(ChooserTest, ListsEntriesWithNumbersSortsByTheClickedColumnAndHandsBackTheChoice) {
    // The last argument is the step that reads the device's lists; returning true tells the dialog
    // that the tables filled in SetUp can be used.
    CDialEntryDlg dialog(nullptr, tables, CTelesendApp::LoadText, [] { return true; });
    std::vector<std::string> shown, byName, byNumberDown;
    DWORD styles = 0;
    const INT_PTR result = run(dialog, [&] {
        shown = rows(dialog, 0);
        styles =
            static_cast<CListCtrl*>(dialog.GetDlgItem(CDialEntryDlg::kList))->GetExtendedStyle();
        EXPECT_TRUE(savePicture(dialog, "chooser"));
        clickHeader(dialog, 0);
        byName = rows(dialog, 0);
        // The column changes with this click, and the numbers are expected in falling order
        // straight away, while the names came out rising.
        clickHeader(dialog, 1);
        byNumberDown = rows(dialog, 1);
        CListCtrl* list = static_cast<CListCtrl*>(dialog.GetDlgItem(CDialEntryDlg::kList));
        // Counted in the order after the second click: the group, 300, 200, 100, then 050 in row
        // 4. Dave stood in row 4 of the unsorted list as well, but the check of byName has him in
        // row 5.
        list->SetItemState(4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        dialog.SendMessage(WM_COMMAND, IDOK);
    });
    // The second group has no members: it is not listed.
    EXPECT_EQ(shown, (std::vector<std::string>{"<Broadcast 1>", "Carol", "alice", "Bob", "Dave",
                                               "alice"}));
    // Names up, case-insensitively; the equal names keep the device's order.
    EXPECT_EQ(byName, (std::vector<std::string>{"<Broadcast 1>", "alice", "alice", "Bob", "Carol",
                                                "Dave"}));
    EXPECT_EQ(byNumberDown,
              (std::vector<std::string>{"<alice><Dave>", "300", "200", "100", "050", "010"}));
    // The key after the two header clicks, which stands for the number column in falling order.
    EXPECT_EQ(dialog.SortKey(), 4);
    EXPECT_EQ(styles & (LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP),
              LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_chosen.number, "050");
    // The choice comes back as the same kind of code the group members use: 256 + 3 one-touch
    // entries + speed dial 0 = 259. It depends on the entry's place in the device, not on its row.
    EXPECT_EQ(dialog.m_chosen.code, 256 + 3 + 0);
}

TEST_F(ChooserTest, AnEmptyDeviceLeavesOkDisabledAndAFailedReadCancels) {
    FaxDialTables empty;
    BYTE block[128] = {};
    // With every count at zero the tables are set up but have no entries, which is a success and
    // not a failed read.
    ASSERT_TRUE(empty.EnsureDialTables(block));
    CDialEntryDlg dialog(nullptr, empty, CTelesendApp::LoadText, [] { return true; });
    bool ok = true;
    EXPECT_EQ(run(dialog,
                  [&] {
                      ok = enabled(dialog, IDOK);
                      // OK is sent although its button is disabled. The dialog must stay open, as
                      // the expected IDCANCEL can come just from the next message.
                      dialog.SendMessage(WM_COMMAND, IDOK); // nothing to take
                      dialog.SendMessage(WM_COMMAND, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_FALSE(ok);

    int reads = 0;
    // A read that fails, counted so the test can tell whether the dialog tries again.
    CDialEntryDlg failing(nullptr, tables, CTelesendApp::LoadText, [&] {
        ++reads;
        return false;
    });
    // The body is empty, so nothing in the test closes the dialog: IDCANCEL comes from the failed
    // read alone. The filled tables do not help, and the read is tried once.
    EXPECT_EQ(run(failing, [] {}), IDCANCEL);
    EXPECT_EQ(reads, 1);
}

} // namespace
} // namespace orvia::telesend::test
