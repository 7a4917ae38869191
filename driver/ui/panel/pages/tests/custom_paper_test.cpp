// The custom paper dialogs: the sizes stored in both units exactly, the model's limits, and the
// list and editor offscreen on the delivered model (New, Edit, Delete saved at once, the editor's
// refusals and questions, typed sizes held to the limits, the long-paper range, the maximum
// count, a deleted paper's tray assignment cleared).
#include "driver/ui/panel/core/tests/model_fixture.h"
#include "driver/ui/panel/pages/custom_paper.h"
#include "driver/ui/panel/pages/tests/dialog_session.h"

#include "platform/mfc/msgbox.h"

#include <cstring>

namespace orvia::panel {
namespace {

using test::clickControl;
using test::whenDialogWithShown;

// Builds a length from inches. The tests later read both the inches and the millimeters member of
// such values, so one setter call has to supply both units.
CMMInch inches(double v) {
    CMMInch m;
    m.separator = u".";
    m.SetInches(v, true);
    return m;
}

CMMInch millimetres(double v) {
    CMMInch m;
    m.separator = u".";
    m.SetMillimeters(v, true);
    return m;
}

// Each case enters a size in one unit and expects tenths of a millimetre and hundredths of an inch
// together. 8.5 in. is 215.9 mm, stored as 2159 and 850; 100 mm is 3.937 in., so the inch field
// rounds to 394, and 148 mm gives 583.
TEST(CustomPaperRules, SizesAreStoredExactlyInBothUnits) {
    struct Case {
        const char* what;
        int unit;
        CMMInch width, length;
        std::uint16_t widthMm10, lengthMm10, widthIn100, lengthIn100;
    } cases[] = {
        {"8.50 x 11.00 in.", 0, inches(8.5), inches(11.0), 2159, 2794, 850, 1100},
        {"215.9 x 279.4 mm", 1, millimetres(215.9), millimetres(279.4), 2159, 2794, 850, 1100},
        {"100.0 x 148.0 mm", 1, millimetres(100), millimetres(148), 1000, 1480, 394, 583},
        {"3.00 x 5.00 in.", 0, inches(3), inches(5), 762, 1270, 300, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zeroed for each case, so a field that StoreEditedSize leaves unwritten shows up as 0
        // instead of a value from the case before.
        USERPAPERENTRY e{};
        StoreEditedSize(e, c.unit, c.width, c.length);
        EXPECT_EQ(e.widthMm10, c.widthMm10);
        EXPECT_EQ(e.lengthMm10, c.lengthMm10);
        EXPECT_EQ(e.widthIn100, c.widthIn100);
        EXPECT_EQ(e.lengthIn100, c.lengthIn100);
    }
}

TEST(CustomPaperRules, TheModelsLimitsAndDefaults) {
    test::BuiltModel model("mf4250");
    ASSERT_TRUE(model.ok());
    CUSTOMPAPERLIMITS normal, longPaper;
    ASSERT_TRUE(ReadCustomPaperLimits(model.binding(), kNormalPaperLimits, normal));
    ASSERT_TRUE(ReadCustomPaperLimits(model.binding(), kLongPaperLimits, longPaper));
    // Each row holds minimum and maximum width, then minimum and maximum length, first in
    // millimetres and then in inches; the got array below must keep the same order. The long range
    // starts a tenth of a millimetre above the normal maximum (355.7 after 355.6), yet both read
    // 14.0 in inches.
    const double expected[2][8] = {{76.2, 215.9, 127.0, 355.6, 3.0, 8.5, 5.0, 14.0},
                                   {76.2, 215.9, 355.7, 900.0, 3.0, 8.5, 14.0, 35.43}};
    const CUSTOMPAPERLIMITS* sets[2] = {&normal, &longPaper};
    for (int s = 0; s < 2; ++s) {
        const double got[8] = {sets[s]->minWidthMm,  sets[s]->maxWidthMm, sets[s]->minLengthMm,
                               sets[s]->maxLengthMm, sets[s]->minWidthIn, sets[s]->maxWidthIn,
                               sets[s]->minLengthIn, sets[s]->maxLengthIn};
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(got[i], expected[s][i], 1e-9) << "set " << s << " bound " << i;
        }
    }
    CUSTOMPAPERLIMITS none;
    // An unknown set number must be reported by the return value and leave the caller's limits at
    // zero.
    EXPECT_FALSE(ReadCustomPaperLimits(model.binding(), 99, none));
    EXPECT_EQ(none.maxLengthMm, 0);
    EXPECT_EQ(MaxUserPapers(model.binding()), 10u) << "item 21 info 5 gives no maximum";

    // The flag selects metric: true gives 210.0 x 297.0 mm with unit 1, false gives 8.50 x 11.00
    // in. with unit 0. The name starts empty, so the user has to supply one.
    const USERPAPERENTRY a4 = NewUserPaperEntry(model.binding(), true);
    EXPECT_EQ(a4.unit, 1);
    EXPECT_EQ(a4.widthMm10, 2100);
    EXPECT_EQ(a4.lengthMm10, 2970);
    const USERPAPERENTRY letter = NewUserPaperEntry(model.binding(), false);
    EXPECT_EQ(letter.unit, 0);
    EXPECT_EQ(letter.widthIn100, 850);
    EXPECT_EQ(letter.lengthIn100, 1100);
    EXPECT_EQ(letter.name[0], 0);

    // The boundary lies between 355.6 mm, which still fits the normal range, and 355.7 mm. In the
    // last case the length is just 5 in. and the width of 14.01 in. alone calls for long paper, so
    // a check of the length by itself would not be enough.
    struct Long {
        int unit;
        CMMInch width, length;
        bool needed;
    } longs[] = {{1, millimetres(100), millimetres(355.6), false},
                 {1, millimetres(100), millimetres(355.7), true},
                 {0, inches(8.5), inches(14.0), false},
                 {0, inches(14.01), inches(5), true}};
    for (const Long& l : longs) {
        EXPECT_EQ(NeedsLongPaper(model.binding(), l.unit, l.width, l.length), l.needed)
            << l.unit << " " << l.width.millimeters << " x " << l.length.millimeters;
    }
}

TEST(CustomPaperRules, ClampingAndTexts) {
    // The bounds are 139.7 to 215.9 mm, the same as 5.5 to 8.5 in. A value on a bound is kept, 100
    // rises to 139.7 and 300 falls to 215.9.
    struct Clamp {
        double typedMm;
        double heldMm;
    } clamps[] = {{100, 139.7}, {139.7, 139.7}, {200, 200}, {215.9, 215.9}, {300, 215.9}};
    for (const Clamp& c : clamps) {
        CMMInch v = millimetres(c.typedMm);
        ClampToLimits(v, 139.7, 215.9, 5.5, 8.5);
        EXPECT_NEAR(v.millimeters, c.heldMm, 1e-9) << c.typedMm;
    }
    // A value inside the range stays exactly as it was.
    CMMInch inside = inches(7.123456);
    ClampToLimits(inside, 0, 1000, 0, 100);
    // Compared exactly, without the tolerance used above: a clamp that rewrote an in-range value
    // from a rounded or converted one would fail here.
    EXPECT_EQ(inside.inches, 7.123456);

    // Just the decimal conversions take a value. Other specifiers such as %s and %n come through
    // as plain text, %% becomes one percent sign, and a conversion with no value left produces
    // nothing, so "%.1f %.1f" with one value ends in a space.
    struct Format {
        const char* format;
        std::vector<double> values;
        const char* expected;
    } formats[] = {
        {"(%.1f - %.1f mm)", {76.2, 215.9}, "(76.2 - 215.9 mm)"},
        {"(%.2f - %.2f in.)", {3, 8.5}, "(3.00 - 8.50 in.)"},
        {"%s %n %d 100%%", {1.0}, "%s %n %d 100%"},
        {"%.1f %.1f", {1.0}, "1.0 "},
    };
    for (const Format& f : formats) {
        EXPECT_EQ(FormatDecimals(f.format, f.values), f.expected) << f.format;
    }

    USERPAPERENTRY e{};
    std::strcpy(e.name, "Label");
    e.unit = 1;
    e.widthMm10 = 2159;
    e.lengthMm10 = 2794;
    e.widthIn100 = 850;
    e.lengthIn100 = 1100;
    // The entry's unit picks which stored pair is printed: 2159 tenths become 215.9 mm, while 850
    // hundredths become 8.50 in. once the unit is 0. The three %s take width, length and unit name
    // in that order, the separator replaces the decimal point, and a stray %n stays literal.
    EXPECT_EQ(PaperListLine(e, "   %s x %s %s", "in.", "mm", u"."), "Label   215.9 x 279.4 mm");
    EXPECT_EQ(PaperListLine(e, "   %s x %s %s %n", "in.", "mm", u","),
              "Label   215,9 x 279,4 mm %n");
    e.unit = 0;
    EXPECT_EQ(PaperListLine(e, "   %s x %s %s", "in.", "mm", u"."), "Label   8.50 x 11.00 in.");
}

// ---- the dialogs ----

class CustomPaperDialogs : public test::DialogSession {
protected:
    // A fatal assertion inside the base SetUp returns from that function alone, so the failure is
    // checked here before the session is used.
    void SetUp() override {
        DialogSession::SetUp();
        if (HasFatalFailure())
            return;
        // Message boxes are answered from the answer member instead of waiting for a person, and
        // their texts are kept in order. The hook captures this, so it must not outlive the
        // fixture.
        mfc::setMessageBoxHook([this](const mfc::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return answer;
        });
        ASSERT_NE(open(DM_IN_PROMPT | DM_OUT_BUFFER), nullptr);
        std::filesystem::create_directories(session->userFolder);
    }
    // The hook is removed first because it points at this fixture. TearDown also runs after a
    // failed SetUp, when the hook may never have been set.
    void TearDown() override {
        mfc::setMessageBoxHook({});
        DialogSession::TearDown();
    }
    // What UDPAPER.DAT holds now, read by a list of its own.
    std::vector<USERPAPERENTRY> saved() const {
        // A change held just in the session's own list would not appear here, which is how the
        // tests tell saved papers from edited ones. The entries are copied out because the list is
        // destroyed on return.
        CUserPaper fresh;
        fresh.SetFolder(session->userFolder);
        fresh.Load();
        std::vector<USERPAPERENTRY> out;
        for (std::size_t i = 0; i < fresh.Count(); ++i) {
            out.push_back(*fresh.At(i));
        }
        return out;
    }
    // Types into a number box and leaves it, as a person does.
    static void typeNumber(HWND editor, int id, const char* text) {
        // Setting the text does not move the focus, so the EN_KILLFOCUS notification is sent by
        // hand; that is what makes the editor read the number and hold it to its limits.
        HWND box = ::GetDlgItem(editor, id);
        ::SetWindowText(box, text);
        ::SendMessage(editor, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(box));
    }
    // Collects over the whole test unless it is cleared, so a count of messages covers every
    // dialog opened so far.
    std::vector<std::string> messages;
    int answer = IDYES;
};

std::vector<std::string> listLines(HWND dialog) {
    // LB_GETTEXT takes no buffer size, so a line must fit in 255 characters and its terminator. A
    // missing list gives a count of zero or less and an empty result.
    HWND list = ::GetDlgItem(dialog, 1062);
    std::vector<std::string> lines;
    const int count = int(::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char buffer[256] = {};
        ::SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
        lines.push_back(buffer);
    }
    return lines;
}

// LB_SETCURSEL sends no notification to the parent, so LBN_SELCHANGE is sent as well to let the
// dialog update its selection and buttons.
void selectFirst(HWND dialog) {
    HWND list = ::GetDlgItem(dialog, 1062);
    ::SendMessage(list, LB_SETCURSEL, 0, 0);
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(1062, LBN_SELCHANGE), LPARAM(list));
}

// New with a size typed below the minimum (held to it), Edit in the other unit (same id, name
// read-only), Delete (the tray loaded with it is cleared and "FormTrayEx" rewritten): each
// saved at once; the list's OK hands the selected paper back.
TEST_F(CustomPaperDialogs, NewEditAndDeleteAreSavedAtOnce) {
    session->working.priv.wUnits = 3; // metric
    std::vector<std::string> afterNew, afterEdit, afterDelete;
    std::string widthShown, editedWidth;
    // Both flags start at the opposite of the expected result, so a dialog step that never ran
    // makes the test fail.
    bool nameReadOnly = false, editOffered = true;
    std::uint16_t chosen = 0;
    {
        CCustomPaperlist list(session, nullptr, 0);
        // The steps must be registered before DoModal, which does not return until the dialog
        // closes. The list and the editor share one title, so the control id tells them apart:
        // 1062 for the list, 1012 for the editor.
        whenDialogWithShown("Custom Paper", 1062, [&](HWND l) {
            EXPECT_TRUE(listLines(l).empty());
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(l, 1064)));
            // With New disabled the click below would open no editor, so the list is cancelled
            // here to let DoModal return.
            if (!::IsWindowEnabled(::GetDlgItem(l, 1063))) {
                ADD_FAILURE() << "New is not offered";
                clickControl(l, IDCANCEL);
                return;
            }
            whenDialogWithShown("Custom Paper", 1012, [&](HWND e) {
                ::SetWindowText(::GetDlgItem(e, 1012), "Label");
                typeNumber(e, 1015, "50");
                widthShown = test::controlText(::GetDlgItem(e, 1015));
                typeNumber(e, 1018, "150");
                test::writeDialogPicture(e, "driver-custom-paper-edit.png");
                clickControl(e, IDOK);
            });
            clickControl(l, 1063);
            afterNew = listLines(l);
            if (afterNew.empty()) {
                clickControl(l, IDCANCEL);
                return;
            }
            whenDialogWithShown("Custom Paper", 1012, [&](HWND e) {
                nameReadOnly = ::GetWindowLongPtr(::GetDlgItem(e, 1012), GWL_STYLE) & ES_READONLY;
                // Switches the editor from millimetres to inches without retyping anything: the
                // held 76.2 mm must then read 3.00.
                clickControl(e, 1022);
                editedWidth = test::controlText(::GetDlgItem(e, 1015));
                clickControl(e, IDOK);
            });
            clickControl(l, 1064);
            afterEdit = listLines(l);
            test::writeDialogPicture(l, "driver-custom-paper-list.png");
            clickControl(l, IDOK);
        });
        EXPECT_EQ(list.DoModal(), IDOK);
        chosen = list.m_selectedId;
        EXPECT_TRUE(list.m_listChanged);
    }
    EXPECT_EQ(widthShown, "76.2") << "50 mm is below the model's 76.2 mm";
    ASSERT_EQ(afterNew, std::vector<std::string>{"Label   76.2 x 150.0 mm"});
    EXPECT_TRUE(nameReadOnly);
    EXPECT_EQ(editedWidth, "3.00");
    // 150 mm is 5.9055 in., shown and stored as 5.91.
    EXPECT_EQ(afterEdit, std::vector<std::string>{"Label   3.00 x 5.91 in."});
    const std::vector<USERPAPERENTRY> stored = saved();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].paperId, chosen) << "the edit kept the id the list handed back";
    EXPECT_GE(chosen, kFirstUserPaperId);
    EXPECT_EQ(stored[0].unit, 0);
    EXPECT_EQ(stored[0].widthIn100, 300);
    EXPECT_EQ(stored[0].widthMm10, 762);
    EXPECT_EQ(stored[0].lengthIn100, 591);
    // The metric length stays exact across the change of unit: converting the rounded 5.91 in.
    // back would give 1501 instead of 1500.
    EXPECT_EQ(stored[0].lengthMm10, 1500);

    // A tray loaded with the paper, then the paper deleted.
    ASSERT_TRUE(session->formTray);
    // The assignment is saved to the printer before the delete, so the later read can show that
    // the delete rewrote it.
    FORMTRAYENTRY tray{};
    tray.tray = 1;
    tray.paper = std::int16_t(chosen);
    session->formTray->SetEntry(tray);
    ASSERT_TRUE(session->formTray->Save());
    {
        // This time the list is opened with the paper's id, which must select its row so that
        // Delete has something to act on.
        CCustomPaperlist list(session, nullptr, chosen);
        whenDialogWithShown("Custom Paper", 1062, [&](HWND l) {
            EXPECT_EQ(::SendMessage(::GetDlgItem(l, 1062), LB_GETCURSEL, 0, 0), 0)
                << "the current paper is selected";
            clickControl(l, 1065);
            afterDelete = listLines(l);
            editOffered = ::IsWindowEnabled(::GetDlgItem(l, 1064)) ||
                          ::IsWindowEnabled(::GetDlgItem(l, 1065));
            clickControl(l, IDCANCEL);
        });
        EXPECT_EQ(list.DoModal(), IDCANCEL);
        EXPECT_TRUE(list.m_listChanged);
    }
    // One message in the whole test: the delete asked for confirmation, while New and Edit asked
    // nothing.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Are you sure to delete the selected item \"Label   3.00 x 5.91 in.\"?");
    EXPECT_TRUE(afterDelete.empty());
    EXPECT_FALSE(editOffered);
    EXPECT_TRUE(saved().empty()) << "Cancel undoes nothing that was saved";
    std::vector<FORMTRAYENTRY> trays(16);
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterData(printer, const_cast<LPSTR>("FormTrayEx"), &type,
                             reinterpret_cast<LPBYTE>(trays.data()),
                             DWORD(trays.size() * sizeof(FORMTRAYENTRY)), &needed),
              0u);
    ASSERT_GE(needed, sizeof(FORMTRAYENTRY));
    // The buffer starts zeroed, so the tray number is checked too; a paper of 0 alone would also
    // hold for an entry that was never read.
    EXPECT_EQ(trays[0].tray, 1);
    EXPECT_EQ(trays[0].paper, 0) << "the deleted paper's tray assignment is cleared";
}

// The editor's checks on OK, in their order: each refusal keeps it open with its message.
TEST_F(CustomPaperDialogs, TheEditorRefusesWhatCannotBeStored) {
    USERPAPERENTRY existing{};
    std::strcpy(existing.name, "Taken");
    existing.unit = 1;
    existing.widthMm10 = 1000;
    existing.lengthMm10 = 1500;
    ASSERT_TRUE(session->users->Add(&existing));
    struct Case {
        const char* name;
        const char* width;
        bool limits; // false: a model without limits, where a typed 0 stays 0
        int answer;
        bool closes;
        const char* message;
    } cases[] = {
        {"", "100", true, IDYES, false, "Type the name of the custom paper."},
        {"letter", "100", true, IDYES, false,
         "The same name as a fixed form paper cannot be used. Please change a name."},
        {"Label", "0", false, IDYES, false, "Input the Width of the custom paper."},
        {"Taken", "100", true, IDNO, false,
         "This name \"Taken\" already exist.\r\nDo you want to replace it ?"},
        {"a.b", "100", true, IDYES, false,
         "The following characters cannot be used. Please change.\r\n\t\t\\/*?:.;\"<>|."},
        {"Taken", "100", true, IDYES, true,
         "This name \"Taken\" already exist.\r\nDo you want to replace it ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        answer = c.answer;
        CCustomPaperEdit editor(session, nullptr);
        editor.m_unit = 1;
        editor.m_users = session->users.get();
        // Without this call the editor has no range to hold the width to. With it, a typed 0 would
        // be raised to 76.2 mm and the message about a missing width could not be reached.
        if (c.limits) {
            ReadCustomPaperLimits(&session->binding, kNormalPaperLimits, editor.m_normal);
        }
        bool stayed = false;
        whenDialogWithShown("Custom Paper", 1012, [&](HWND e) {
            ::SetWindowText(::GetDlgItem(e, 1012), c.name);
            ::SetWindowText(::GetDlgItem(e, 1015), c.width);
            ::SetWindowText(::GetDlgItem(e, 1018), "150");
            clickControl(e, IDOK);
            // A refused editor is still running its modal loop, so its visibility is noted first
            // and it is then cancelled; otherwise DoModal would not return.
            if (!c.closes) {
                stayed = ::IsWindowVisible(e);
                clickControl(e, IDCANCEL);
            }
        });
        EXPECT_EQ(editor.DoModal(), c.closes ? IDOK : IDCANCEL);
        EXPECT_EQ(stayed, !c.closes);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.message);
    }
}

// The long-paper box widens the length range; a length typed beyond the normal range is held
// to it until the box is checked.
TEST_F(CustomPaperDialogs, LongPaperWidensTheLengthRange) {
    CCustomPaperEdit editor(session, nullptr);
    editor.m_unit = 1;
    editor.m_name = "Banner";
    editor.m_width.SetMillimeters(200, true);
    editor.m_length.SetMillimeters(300, true);
    ReadCustomPaperLimits(&session->binding, kNormalPaperLimits, editor.m_normal);
    editor.m_hasLong = ReadCustomPaperLimits(&session->binding, kLongPaperLimits, editor.m_long);
    std::string caption, normalRange, longRange, heldNormal, heldLong;
    bool shown = false, checked = true;
    whenDialogWithShown("Custom Paper", 1012, [&](HWND e) {
        shown = ::IsWindowVisible(::GetDlgItem(e, 1020));
        checked = ::SendMessage(::GetDlgItem(e, 1020), BM_GETCHECK, 0, 0) == BST_CHECKED;
        caption = test::controlText(::GetDlgItem(e, 1020));
        normalRange = test::controlText(::GetDlgItem(e, 1019));
        // The same number is typed twice. Before the box is checked 500 is cut to 355.6, which
        // replaces the typed text, so it has to be entered again once the long range applies.
        typeNumber(e, 1018, "500");
        heldNormal = test::controlText(::GetDlgItem(e, 1018));
        clickControl(e, 1020);
        longRange = test::controlText(::GetDlgItem(e, 1019));
        typeNumber(e, 1018, "500");
        heldLong = test::controlText(::GetDlgItem(e, 1018));
        clickControl(e, IDOK);
    });
    EXPECT_EQ(editor.DoModal(), IDOK);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(checked) << "300 mm fits the normal range";
    EXPECT_EQ(caption, "Use Long &Paper   ( over 355.6 mm )");
    EXPECT_EQ(normalRange, "(127.0 - 355.6 mm)");
    EXPECT_EQ(heldNormal, "355.6");
    EXPECT_EQ(longRange, "(355.7 - 900.0 mm)");
    EXPECT_EQ(heldLong, "500.0");
    EXPECT_NEAR(editor.m_length.millimeters, 500, 1e-9);
}

// With the model's maximum of papers New is disabled; a Delete enables it again.
TEST_F(CustomPaperDialogs, NewIsOfferedBelowTheMaximumOnly) {
    // Ten papers fill the model's maximum exactly, so the list must open with New disabled.
    for (int i = 0; i < 10; ++i) {
        USERPAPERENTRY e{};
        std::snprintf(e.name, sizeof e.name, "Paper %d", i);
        e.widthMm10 = 1000;
        e.lengthMm10 = 1500;
        ASSERT_TRUE(session->users->Add(&e));
    }
    ASSERT_TRUE(session->users->Save());
    std::vector<bool> newOffered;
    CCustomPaperlist list(session, nullptr, 0);
    whenDialogWithShown("Custom Paper", 1062, [&](HWND l) {
        newOffered.push_back(::IsWindowEnabled(::GetDlgItem(l, 1063)));
        // The list was opened with id 0 rather than a paper's id, so a row is selected by hand
        // before Delete is clicked.
        selectFirst(l);
        clickControl(l, 1065);
        newOffered.push_back(::IsWindowEnabled(::GetDlgItem(l, 1063)));
        clickControl(l, IDOK);
    });
    list.DoModal();
    EXPECT_EQ(newOffered, (std::vector<bool>{false, true}));
    // Read back from the folder: the delete has to reach the saved papers as well as the button's
    // state.
    EXPECT_EQ(saved().size(), 9u);
}

} // namespace
} // namespace orvia::panel
