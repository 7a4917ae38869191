// The filtered edit fields: the rules as a table of fields, typed characters and texts, and the
// same fields as real edit controls in a dialog (offscreen), typed into and pasted into the way
// a person would, with the beeps they give and the change notices their owner sees.
#include "remote/devconsole/filter_edit.h"

#include "platform/mfc/control.h"
#include "platform/mfc/mfc.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using orvia::devconsole::FilterRules;

// The device shows these (a code page 1251 device's list would hold its Cyrillic letters).
const char kDeviceChars[] = "ABC abc\xC3\xA9\xD0\x91";

// Gives a FilterRules the two callbacks it asks for the device's characters and code type, with no
// dialog or device behind them. codeType is captured by value, so the rules stay usable after this
// call returns.
FilterRules rules(int kind, int grouped, int maximum, int codeType = 13) {
    FilterRules f;
    f.m_nKind = kind;
    f.m_bGroupedLength = grouped;
    f.m_nMaximum = maximum;
    f.charList = [] { return std::string(kDeviceChars); };
    f.codeType = [codeType] { return codeType; };
    return f;
}

TEST(FilterRules, TypedCharacters) {
    // selStart and selEnd bound the selection the typed character would replace; equal values mean
    // a bare caret.
    struct Case {
        const char* name;
        FilterRules f;
        const char* text;
        int selStart, selEnd;
        char32_t typed;
        bool accepted;
    };
    // With grouped length a typed hyphen counts two: "12-34-" is 4 digits plus 2 hyphens, 4 + 2 *
    // 2 = 8, and the 5 makes 9 of 8. In the selection case "1234" loses two characters and gains
    // one, 3 of 4. Backspace passes even with a maximum of 0.
    const Case cases[] = {
        {"12-34- then 5, grouped: 9 of 8", rules(11, 1, 8), "12-34-", 6, 6, U'5', false},
        {"12-34- then 5, plain: 7 of 8", rules(11, 0, 8), "12-34-", 6, 6, U'5', true},
        {"a selected middle is replaced", rules(22, 0, 4), "1234", 1, 3, U'9', true},
        {"nothing selected, full", rules(22, 0, 4), "1234", 4, 4, U'9', false},
        {"x in a number", rules(11, 1, 20), "", 0, 0, U'x', false},
        {"backspace always", rules(22, 0, 0), "1234", 4, 4, U'\b', true},
        {"+ in a signed number", rules(12, 0, 5), "1", 1, 1, U'+', true},
        {"# in a code", rules(21, 0, 5), "", 0, 0, U'#', true},
        {"# in a star code", rules(31, 0, 5), "", 0, 0, U'#', false},
        {"tilde in free text", rules(41, 0, 5), "", 0, 0, U'~', false},
        {"brace in free text", rules(41, 0, 5), "", 0, 0, U'}', true},
        {"a device character", rules(1, 0, 5), "", 0, 0, U'\u00E9', true},
        {"not a device character", rules(1, 0, 5), "", 0, 0, U'z', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Translation comes first because the check judges the character that would really be
        // entered: a typed p is accepted in a phone number as P.
        EXPECT_EQ(c.f.AcceptChar(c.f.TranslateChar(c.typed), c.text, c.selStart, c.selEnd),
                  c.accepted);
    }
}

TEST(FilterRules, UpperCasingAndWholeTexts) {
    FilterRules phone = rules(11, 1, 8);
    EXPECT_EQ(phone.TranslateChar(U'p'), U'P');
    FilterRules cyrillic = rules(1, 0, 8, 28);
    // The two letters need different steps: U+0431 lies 0x20 above its capital, U+0457 lies 0x50
    // above. One fixed offset would get one of them wrong.
    EXPECT_EQ(cyrillic.TranslateChar(U'\u0431'), U'\u0411'); // б to Б
    EXPECT_EQ(cyrillic.TranslateChar(U'\u0457'), U'\u0407'); // ї to Ї
    EXPECT_EQ(rules(1, 0, 8, 13).TranslateChar(U'\u0431'), U'\u0431');

    FilterRules digits = rules(22, 0, 4);
    EXPECT_FALSE(digits.IsValidText("12a"));
    EXPECT_FALSE(digits.IsValidText("12345")); // every character allowed, too long
    EXPECT_TRUE(digits.IsValidText("1234"));
    EXPECT_TRUE(digits.IsValidText(""));
    // Hyphens count one in a whole text.
    EXPECT_TRUE(rules(11, 1, 7).IsValidText("12-34-5"));
    // Only the first 63 characters are read; a multibyte character is never cut in two.
    FilterRules names = rules(1, 0, 63);
    EXPECT_TRUE(names.IsValidText(std::string(62, 'a') + "\xC3\xA9" + "zz"));
}

// ---------------------------------------------------------------------------------------
// The control.

constexpr int kField = 1028;

const DialogTemplate kFieldDialog = {
    WS_POPUP | WS_CAPTION,
    0,
    0,
    0,
    160,
    40,
    "Field",
    nullptr,
    0,
    {{kField, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 5, 5, 150, 14}}};

// The field's owner. It holds the filtered control and counts the change notices that reach it, so
// a test can tell how often the text changed as well as what it ended as.
class CFieldDialog : public CDialog {
public:
    CFieldDialog() : CDialog(&kFieldDialog) {}
    CFilterEdit m_field;
    int m_changes{0};

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The template creates a plain edit control; the filter takes effect once m_field is
        // attached to it, which has to wait until the dialog's controls exist.
        m_field.SubclassDlgItem(kField, this);
        return TRUE;
    }
    afx_msg void OnFieldChange() { ++m_changes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFieldDialog, CDialog)
ON_EN_CHANGE(kField, OnFieldChange)
END_MESSAGE_MAP()

class FilterEditControl : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        // The handler captures this fixture and replaces the audible beep with a count, which the
        // tests compare with the number of refusals.
        orvia::window::setBeepHandler([this](UINT type) {
            EXPECT_EQ(type, 0xFFFFFFFFu);
            ++m_beeps;
        });
        ASSERT_TRUE(m_dialog.CreateIndirect(&kFieldDialog));
        m_dialog.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        m_dialog.DestroyWindow();
        // The handler must not outlive the fixture it points to, so it is removed after the window
        // that could still call it is gone.
        orvia::window::setBeepHandler(nullptr);
    }

    // Sets the field up as an owner does, with a text already in it.
    void setUp(int kind, int grouped, int maximum, const char* text, int codeType = 13) {
        CFilterEdit& f = m_dialog.m_field;
        // Cases in a table share one control. Emptying it and letting any pending take-back finish
        // under the old rules keeps one case from leaking into the next.
        f.SetWindowText("");
        settle();
        f.m_nKind = kind;
        f.m_bGroupedLength = grouped;
        f.m_nMaximum = maximum;
        f.charList = [] { return std::string(kDeviceChars); };
        f.codeType = [codeType] { return codeType; };
        // This limit is separate from m_nMaximum: the edit control itself cuts a long paste to it,
        // while m_nMaximum is what the filter counts against.
        f.SendMessage(EM_LIMITTEXT, WPARAM(maximum));
        f.SetWindowText(text);
        settle();
        // Drops any selection and puts the caret at the end, so that typed keys append instead of
        // replacing the starting text.
        f.SetSel(-1, -1);
        line()->end(false);
        // Reset last, so beeps caused by the setup itself are not charged to the test.
        m_beeps = 0;
    }
    QLineEdit* line() { return qobject_cast<QLineEdit*>(m_dialog.m_field.GetWidget()); }
    // Each character as a key press; one without a key of its own (a Cyrillic letter) as
    // a press that carries only its text, as an input method gives it.
    void type(const char* keys) {
        // Walks UTF-16 units, so a character outside the basic plane would arrive as two presses.
        // A '\b' is below 0x80 and goes through keyClick as the Backspace key.
        for (QChar c : QString::fromUtf8(keys)) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(line(), c.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(line(), &press);
        }
    }
    void paste(const char* text) {
        // Goes through the clipboard and Ctrl+V so the text arrives in one piece by the control's
        // own paste, not key by key.
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        QTest::keyClick(line(), Qt::Key_V, Qt::ControlModifier);
    }
    // Lets posted messages (the take-back) arrive.
    void settle() {
        QElapsedTimer waited;
        waited.start();
        // Events are processed at least once, even with nothing pending. The 5 second cap lets a
        // take-back that never arrives show up as a failed expectation instead of a hang.
        do {
            QApplication::processEvents();
        } while (m_dialog.m_field.m_bUndoPending && waited.elapsed() < 5000);
        QApplication::processEvents();
    }
    std::string text() {
        CString t;
        m_dialog.m_field.GetWindowText(t);
        return std::string(LPCSTR(t));
    }

    CFieldDialog m_dialog;
    int m_beeps{0};
};

TEST_F(FilterEditControl, TypedCharactersAreFilteredAsTheyArrive) {
    struct Case {
        const char* name;
        int kind, grouped, maximum;
        const char* before;
        const char* keys;
        const char* after;
        int beeps;
        int codeType;
    };
    // One beep is expected for each refused key. In "1a2345" the a is no digit and the 5 would be
    // a fifth character, so 1234 remains after two beeps.
    const Case cases[] = {
        {"phone, grouped: the last digit would count 9 of 8", 11, 1, 8, "", "12-34-5", "12-34-", 1,
         13},
        {"phone, plain length: 7 of 8", 11, 0, 8, "", "12-34-5", "12-34-5", 0, 13},
        {"phone: p and f become capitals, x is refused", 11, 1, 20, "", "1pxf*#", "1PF*#", 1, 13},
        {"signed number", 12, 0, 8, "", "+1 2-3*", "+1 2-3", 1, 13},
        {"code", 21, 0, 8, "", "12*#P", "12*#", 1, 13},
        {"password: digits only, four at most", 22, 0, 4, "", "1a2345", "1234", 2, 13},
        {"star code", 31, 0, 8, "", "9*#", "9*", 1, 13},
        {"free text: everything printable but the tilde", 41, 0, 10, "", "Az {}|~!", "Az {}|!", 1,
         13},
        {"name: the device's characters only", 1, 0, 10, "", "Ab \xC3\xA9z", "Ab \xC3\xA9", 1, 13},
        {"name on a Cyrillic device: small letters become capitals", 1, 0, 10, "", "\xD0\xB1",
         "\xD0\x91", 0, 28},
        {"backspace is never refused", 22, 0, 4, "1234", "\b\b", "12", 0, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(c.kind, c.grouped, c.maximum, c.before, c.codeType);
        type(c.keys);
        settle();
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(m_beeps, c.beeps);
    }
}

TEST_F(FilterEditControl, TypingOverASelectionCountsWhatStays) {
    setUp(22, 0, 4, "1234");
    // Selects "23". The 9 replaces both, leaving three characters; counting it on top of the full
    // "1234" would refuse it.
    m_dialog.m_field.SetSel(1, 3);
    type("9");
    EXPECT_EQ(text(), "194");
    EXPECT_EQ(m_beeps, 0);
}

TEST_F(FilterEditControl, AnInvalidPasteIsTakenBackToTheTextTypedBeforeIt) {
    struct Case {
        const char* name;
        int kind, grouped, maximum;
        const char* typed;
        const char* pasted;
        const char* after;
        int beeps;
    };
    // A refused paste goes as a whole: of "Cz" the C would be allowed, yet "Ab" comes back.
    // "12-34-56" is 8 of 8 here, though typed it would count 10. "123456" is already cut to four
    // digits when it is checked, so it gives no beep.
    const Case cases[] = {
        {"a letter into a password", 22, 0, 4, "12", "a", "12", 1},
        {"allowed digits stay", 22, 0, 4, "12", "34", "1234", 0},
        {"a longer paste is cut at the text limit", 22, 0, 4, "", "123456", "1234", 0},
        {"a character the device cannot show", 1, 0, 10, "Ab", "Cz", "Ab", 1},
        {"a whole number counts its hyphens once", 11, 1, 8, "", "12-34-56", "12-34-56", 0},
        {"lower-case letters in a number are not upper-cased", 11, 1, 20, "1", "p", "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(c.kind, c.grouped, c.maximum, "");
        // The earlier text is typed rather than set, so the take-back has to stop at it and not
        // undo the typing as well.
        type(c.typed);
        m_beeps = 0;
        paste(c.pasted);
        settle();
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(m_beeps, c.beeps);
        EXPECT_EQ(m_dialog.m_field.m_bUndoPending, 0);
    }
}

TEST_F(FilterEditControl, AfterATakeBackTypingGoesOnAndTheOwnerSeesEveryChange) {
    setUp(22, 0, 4, "");
    type("12");
    m_dialog.m_changes = 0;
    paste("x");
    // The paste shows until the posted take-back arrives.
    EXPECT_EQ(text(), "12x");
    // Checked before settle() runs any events, while the take-back is still only posted.
    EXPECT_EQ(m_dialog.m_field.m_bUndoPending, 1);
    settle();
    EXPECT_EQ(text(), "12");
    EXPECT_EQ(m_dialog.m_changes, 2); // the paste and its take-back
    // Nothing is left to undo, so the refused text cannot be brought back that way.
    EXPECT_FALSE(m_dialog.m_field.SendMessage(EM_CANUNDO));

    type("3");
    EXPECT_EQ(text(), "123");
    // A take-back with nothing to undo (the owner set an invalid text) leaves the next change
    // checked again.
    m_dialog.m_field.SetWindowText("1a");
    settle();
    EXPECT_EQ(text(), "1a");
    // If the flag had stayed set after the owner's "1a", this paste would go unchecked and leave
    // the b in the field.
    paste("b");
    settle();
    EXPECT_EQ(m_dialog.m_field.m_bUndoPending, 0);
    EXPECT_EQ(text(), "1a");
}

} // namespace
