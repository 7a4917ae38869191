// The numeric, length and text input controls in an English and a German locale (compiled
// into a private locale folder with localedef): what typing and pasting leave in the edit, and
// how lengths are shown and read.
#include "driver/ui/panel/pages/decimal_text.h"
#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/mm_inch.h"

#include "platform/base/text.h"
#include "platform/mfc/clipboard.h"
#include "platform/mfc/control.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvia::panel {
namespace {

using base::utf16ToUtf8;
using base::utf8ToUtf16;

// de_DE and en_US compiled once into a folder of this test; LOCPATH points the C library at it.
class Locales : public ::testing::Test {
protected:
    // localedef exits with 1 when it warned but still wrote its output, so 1 passes as long as the
    // locale's folder exists. One failed locale leaves available false, and the tests that need
    // the locales assert it first.
    static void SetUpTestSuite() {
        folder = orvia::testing::makeTempDirectory("locales");
        for (const char* l : {"de_DE", "en_US"}) {
            auto r = orvia::testing::runProgram({"/usr/bin/localedef", "-i", l, "-f", "UTF-8",
                                                 (folder / (std::string(l) + ".UTF-8")).string()});
            available = available && (r.exitCode == 0 || r.exitCode == 1) &&
                        std::filesystem::exists(folder / (std::string(l) + ".UTF-8"));
        }
        const char* before = std::getenv("LOCPATH");
        // The teardown has to tell an unset LOCPATH from an empty one, which the saved string
        // alone could not do.
        hadLocpath = before != nullptr;
        // The value is copied because the later setenv may invalidate the pointer that getenv
        // returned.
        locpathBefore = before ? before : "";
        setenv("LOCPATH", folder.c_str(), 1);
    }
    // The program runs other suites after this one: they get the locale folder they had.
    static void TearDownTestSuite() {
        if (hadLocpath) {
            setenv("LOCPATH", locpathBefore.c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }
    // Only the environment changes here, with no call to setlocale, so the code under test has to
    // look the locale up when it is called.
    static void use(const char* locale) { setenv("LC_ALL", locale, 1); }
    // LC_ALL outranks the other locale variables; left set, the last locale of one test would
    // carry over into the next.
    void TearDown() override { unsetenv("LC_ALL"); }
    static inline std::filesystem::path folder;
    static inline bool available = true;
    static inline bool hadLocpath = false;
    static inline std::string locpathBefore;
};

TEST_F(Locales, DecimalSeparatorAndLengths) {
    ASSERT_TRUE(available) << "localedef could not build the locales";
    struct Case {
        const char* locale;
        const char16_t* separator;
        const char* shown;  // 12.5 mm
        const char* inches; // the same length in inches
    } cases[] = {{"de_DE.UTF-8", u",", "12,5", "0,49"}, {"en_US.UTF-8", u".", "12.5", "0.49"}};
    // 12.5 / 25.4 is 0.4921, shown with two decimals as 0,49 or 0.49. For the way back,
    // CanonicalizeDecimalPoint first turns 12,5 into 12.5, the form ParseDecimal is given.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        use(c.locale);
        EXPECT_EQ(UserDecimalSeparator(), c.separator);
        CMMInch len;
        len.SetMillimeters(12.5, true);
        EXPECT_EQ(utf16ToUtf8(len.FormatMillimeters()), c.shown);
        EXPECT_EQ(utf16ToUtf8(len.FormatInches()), c.inches);
        EXPECT_DOUBLE_EQ(ParseDecimal(CanonicalizeDecimalPoint(utf8ToUtf16(c.shown), c.separator)),
                         12.5);
    }
    use("C.UTF-8");
    EXPECT_EQ(UserDecimalSeparator(), u".");
}

// Each text goes to the canonical form and from there to the displayed one. With a comma as
// separator 1,000,5 becomes 1.000.5, so each comma is replaced and not just the last. On the way
// back a point changes only before a digit, which leaves a.b alone.
TEST(DecimalText, CanonicalAndDisplayedForms) {
    struct Case {
        const char16_t* text;
        const char16_t* sep;
        const char16_t* canonical;
        const char16_t* displayed;
    } cases[] = {
        {u"12,5", u",", u"12.5", u"12,5"},
        {u"12.", u",", u"12.", u"12."}, // a point not followed by a digit stays
        {u"1,000,5", u",", u"1.000.5", u"1,000,5"},
        {u"12.5", u".", u"12.5", u"12.5"},
        {u"", u",", u"", u""},
        {u"a.b", u",", u"a.b", u"a.b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        const std::u16string canonical = CanonicalizeDecimalPoint(c.text, c.sep);
        EXPECT_EQ(canonical, c.canonical);
        EXPECT_EQ(LocalizeDecimalPoint(canonical, c.sep), c.displayed);
    }
    // The ASCII letters and the accented e count 1 each and the Chinese character 2: 3 + 1 + 2 =
    // 6, where UTF-8 would take 8 bytes.
    EXPECT_EQ(CountMultiByteLength(u"abc\u00e9\u4e2d"), 6u);
    // The second argument limits the count to the first two characters, 2 + 2 = 4; the whole text
    // would give 6.
    EXPECT_EQ(CountMultiByteLength(u"\u4e2d\u4e2dab", 2), 4u);
    // Starting at 9 proves that a text without a leading number sets the count to 0 instead of
    // leaving it untouched.
    std::size_t used = 9;
    EXPECT_EQ(ParseDecimal(u"mm12", &used), 0.0);
    EXPECT_EQ(used, 0u);
    // The skipped blank is part of the count: 1 + 4 characters are used and the unit is left over.
    EXPECT_EQ(ParseDecimal(u" 12.5mm", &used), 12.5);
    EXPECT_EQ(used, 5u);
}

TEST(MMInch, ConversionsAndCaps) {
    CMMInch l;
    // Values above the cap are cut to it. Both caps are the same length, as 3579139 x 25.4 =
    // 90910130.6.
    l.SetMillimeters(100000000, true);
    EXPECT_DOUBLE_EQ(l.millimeters, 90910130.6);
    l.SetInches(5e6, false);
    EXPECT_DOUBLE_EQ(l.inches, 3579139.0);
    struct Case {
        const char* what;
        bool mm;
        double value;
        std::int16_t resolution;
        std::uint32_t dots;
    } cases[] = {
        {"1 inch at resolution 0", false, 1.0, 0, 600},
        {"25.4 mm", true, 25.4, 600, 600},
        {"0.02 mm", true, 0.02, 600, 0},
        {"0.03 mm", true, 0.03, 600, 1},
        {"0.0009 inch, no rounding", false, 0.0009, 600, 0},
        {"1 inch at 1200 dpi", false, 1.0, 1200, 1200},
    };
    // Resolution 0 works like 600. Millimetres are rounded to whole dots: 0.02 mm is 0.47 dots and
    // gives 0, 0.03 mm is 0.71 and gives 1. Inches are cut off: 0.0009 x 600 = 0.54 gives 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMMInch m;
        m.resolution = c.resolution;
        c.mm ? m.SetMillimeters(c.value, true) : m.SetInches(c.value, true);
        EXPECT_EQ(m.dots, c.dots);
    }
    // UpdateFromDots goes the other way, from dots to both units. The resolution is left at its
    // default, and 1200 dots making 2 inches shows that it counts as 600.
    CMMInch d;
    d.dots = 1200;
    d.UpdateFromDots();
    EXPECT_DOUBLE_EQ(d.inches, 2.0);
    EXPECT_DOUBLE_EQ(d.millimeters, 50.8);
    // GetValue answers slightly more than the stored length, so its result must not be compared
    // for equality.
    EXPECT_GT(d.GetValue(true), 50.8);
    // Integer formats round and show 16-bit values, unless they say "l".
    CMMInch f;
    f.separator = u",";
    f.millimeterFormat = "%d";
    f.SetMillimeters(12.5, true);
    EXPECT_EQ(f.FormatMillimeters(), u"13");
    f.SetMillimeters(40000, true);
    // 40000 does not fit a signed 16-bit value and wraps to 40000 - 65536 = -25536.
    EXPECT_EQ(f.FormatMillimeters(), u"-25536");
    // The format is applied when the text is asked for, so changing it needs no new
    // SetMillimeters.
    f.millimeterFormat = "%ld";
    EXPECT_EQ(f.FormatMillimeters(), u"40000");
}

enum { IDC_DOUBLE = 500, IDC_INT, IDC_BYTES, IDC_PLAIN };

// None of the edits has ES_NUMBER, so the filtering seen in the tests comes from the edit classes
// or from SetupLimitEdit, not from the template.
const DialogTemplate kEdits = {
    WS_POPUP | WS_CAPTION,
    0,
    0,
    0,
    200,
    100,
    "Edits",
    nullptr,
    0,
    {
        {IDC_DOUBLE, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL, 5, 5, 80, 14},
        {IDC_INT, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL, 5, 25, 80, 14},
        {IDC_BYTES, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL, 5, 45, 80, 14},
        {IDC_PLAIN, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL, 5, 65, 80, 14},
    },
};

// A dialog with three subclassed edits and one plain edit. The suite setup inherited from Locales
// runs again for this suite, after the Locales tests have put LOCPATH back.
class Edits : public Locales {
protected:
    // The order matters: ensureMfc comes before the first window, and the dialog must exist before
    // its controls can be subclassed. A failed assertion here keeps the test body from running.
    void SetUp() override {
        orvia::mfc::ensureMfc();
        ASSERT_TRUE(dlg.CreateIndirect(&kEdits));
        dlg.ShowWindow(SW_SHOW);
        ASSERT_TRUE(number.SubclassDlgItem(IDC_DOUBLE, &dlg));
        ASSERT_TRUE(whole.SubclassDlgItem(IDC_INT, &dlg));
        ASSERT_TRUE(bytes.SubclassDlgItem(IDC_BYTES, &dlg));
    }
    // The window goes while the edit objects attached to its controls still exist. The base
    // TearDown has to be called by hand, or LC_ALL would stay set.
    void TearDown() override {
        dlg.DestroyWindow();
        Locales::TearDown();
    }
    static std::string text(CWnd& w) {
        CString s;
        w.GetWindowText(s);
        return LPCSTR(s);
    }
    // Keys go through the Qt widget behind the window handle, as real typing does. The assertion
    // only leaves this helper; the calling test goes on.
    static void type(CWnd& w, const char* keys) {
        auto* line = qobject_cast<QLineEdit*>(orvia::mfc::widgetOf(w.GetSafeHwnd()));
        ASSERT_NE(line, nullptr);
        line->setFocus();
        QTest::keyClicks(line, QString::fromUtf8(keys));
    }
    static void clipboard(const char16_t* t) {
        QGuiApplication::clipboard()->setText(QString::fromUtf16(t));
    }
    CDialog dlg;
    CDoubleEdit number;
    CIntEdit whole;
    CMultiByteLimitEdit bytes;
};

TEST_F(Edits, DoubleEditTakesDigitsAndTheUsersSeparator) {
    ASSERT_TRUE(available);
    struct Case {
        const char* locale;
        const char* typed;
        const char* kept;
        double value;
    } cases[] = {
        {"de_DE.UTF-8", "12,5", "12,5", 12.5}, {"de_DE.UTF-8", "12.5", "125", 125},
        {"en_US.UTF-8", "12.5", "12.5", 12.5}, {"en_US.UTF-8", "12,5", "125", 125},
        {"en_US.UTF-8", "1a2-b", "12", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " typed " + c.typed);
        use(c.locale);
        // The edit keeps its own separator, so it has to be set again after each change of locale.
        number.separator = UserDecimalSeparator();
        number.SetWindowText("");
        type(number, c.typed);
        EXPECT_EQ(text(number), c.kept);
        EXPECT_DOUBLE_EQ(number.GetValue(), c.value);
    }
    use("de_DE.UTF-8");
    number.separator = UserDecimalSeparator();
    // With integerOnly even the user's own separator is dropped, so 7,5 leaves 75.
    number.integerOnly = 1;
    number.SetWindowText("");
    type(number, "7,5");
    EXPECT_EQ(text(number), "75");
}

TEST_F(Edits, DoubleEditPasteTakesTheLeadingNumber) {
    ASSERT_TRUE(available);
    struct Case {
        const char* locale;
        const char16_t* clip;
        const char* before;
        int selStart, selEnd;
        unsigned limit;
        const char* after;
    } cases[] = {
        {"en_US.UTF-8", u"12.5mm", "", 0, 0, 0, "12.5"},
        {"de_DE.UTF-8", u"12,5mm", "", 0, 0, 0, "12,5"},
        {"de_DE.UTF-8", u"12.5", "", 0, 0, 0, "12,5"}, // a canonical number shows as the user's
        {"en_US.UTF-8", u"mm12", "7", 1, 1, 0, "7"},
        {"en_US.UTF-8", u"345", "1289", 1, 3, 0, "13459"},
        {"en_US.UTF-8", u"12.5", "1234", 4, 4, 4, "1234"}, // full: nothing fits
        {"en_US.UTF-8", u"12.5", "12", 2, 2, 4, "1212"},
    };
    // The pasted number replaces the selection: in 1289 the selected 28 gives way to 345, which
    // makes 13459. A number that is too long is cut to the room: with a limit of 4 and 12 in the
    // edit, only the 12 of 12.5 fits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        use(c.locale);
        number.separator = UserDecimalSeparator();
        number.SetLimitText(c.limit);
        number.SetWindowText(c.before);
        // The selection is set after the text, because new text resets it.
        number.SetSel(c.selStart, c.selEnd);
        clipboard(c.clip);
        number.SendMessage(WM_PASTE);
        EXPECT_EQ(text(number), c.after);
    }
}

TEST_F(Edits, IntEditMinusTogglesAndKeepsTheSelection) {
    whole.SetWindowText("");
    type(whole, "2-5x");
    EXPECT_EQ(text(whole), "25"); // without the flag the minus sign is dropped
    whole.negativeAllowed = 1;
    // Both digits are selected, yet the minus sign must not replace them. It is put in front, and
    // the selection moves from 0..2 to 1..3 to cover the same digits; a second minus undoes both.
    whole.SetSel(0, 2);
    whole.SendMessage(WM_CHAR, '-');
    EXPECT_EQ(text(whole), "-25");
    int s = 0, e = 0;
    whole.GetSel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
    whole.SendMessage(WM_CHAR, '-');
    EXPECT_EQ(text(whole), "25");
    whole.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 2);
    clipboard(u"42 pages");
    whole.SetSel(2, 2);
    whole.SendMessage(WM_PASTE);
    EXPECT_EQ(text(whole), "2542");
}

TEST_F(Edits, ByteLimitCountsWideCharactersTwice) {
    // The limit counts a Chinese character as 2, not as its 3 bytes in UTF-8: 6 + 2 = 8 fills the
    // edit, although the text read back is 9 bytes long. The next one is refused.
    bytes.SetLimitText(8);
    bytes.SetWindowText("abcdef");
    bytes.SetSel(6, 6);
    bytes.SendMessage(WM_CHAR, 0x4e2d);
    EXPECT_EQ(text(bytes), "abcdef\xe4\xb8\xad");
    bytes.SendMessage(WM_CHAR, 0x4e2d);
    EXPECT_EQ(text(bytes), "abcdef\xe4\xb8\xad");
    // Paste: the longest start that fits the room.
    bytes.SetWindowText("abcde");
    // Five of 8 are taken, so the room is 3: x and one Chinese character fit, the second does not.
    // WM_PASTE answers 1 when something went in and 0 when the edit is full.
    bytes.SetSel(5, 5);
    clipboard(u"x\u4e2d\u4e2d");
    EXPECT_EQ(bytes.SendMessage(WM_PASTE), 1);
    EXPECT_EQ(text(bytes), "abcdex\xe4\xb8\xad");
    clipboard(u"yz");
    EXPECT_EQ(bytes.SendMessage(WM_PASTE), 0);
}

TEST_F(Edits, LimitEditFilterAndStyle) {
    HWND plain = ::GetDlgItem(dlg.GetSafeHwnd(), IDC_PLAIN);
    LimitEditState st;
    SetupLimitEdit(plain, kLimitFilter | kLimitDigits, 4, nullptr, 0, &st);
    EXPECT_TRUE(GetWindowLongPtr(plain, GWL_STYLE) & ES_NUMBER);
    EXPECT_EQ(SendMessage(plain, EM_GETLIMITTEXT, 0, 0), 4);
    // A second setup replaces the first: with letters allowed ES_NUMBER has to go, as it would
    // block them. A limit of 0 gives 8 here, not the 4 set before.
    SetupLimitEdit(plain, kLimitFilter | kLimitDigits | kLimitLetters, 0, nullptr, 0, &st);
    EXPECT_FALSE(GetWindowLongPtr(plain, GWL_STYLE) & ES_NUMBER);
    EXPECT_EQ(SendMessage(plain, EM_GETLIMITTEXT, 0, 0), 8);
    EXPECT_TRUE(IsLimitEditCharAllowed(u'q', false, st));
    EXPECT_FALSE(IsLimitEditCharAllowed(u'-', false, st));

    SetupLimitEdit(plain, kLimitFilter | kLimitAllButForbidden, 10, nullptr, 0, &st);
    SetWindowText(plain, "");
    // The paste stops at the first forbidden character instead of skipping it, so cd is lost too.
    clipboard(u"ab/cd");
    EXPECT_TRUE(LimitEditOnPaste(plain, st));
    char buf[32];
    GetWindowText(plain, buf, sizeof buf);
    EXPECT_STREQ(buf, "ab");
    EXPECT_FALSE(LimitEditOnChar(plain, u'*', st));
    EXPECT_TRUE(LimitEditOnChar(plain, u'\u00e9', st));
    // Code 8 is the backspace, which has to pass the filter or the user could not delete.
    EXPECT_TRUE(LimitEditOnChar(plain, 8, st));

    // With kLimitExtra alone just the listed characters pass; letters need a flag of their own.
    SetupLimitEdit(plain, kLimitFilter | kLimitExtra, 3, "-_", 0, &st);
    EXPECT_TRUE(IsLimitEditCharAllowed(u'_', false, st));
    EXPECT_FALSE(IsLimitEditCharAllowed(u'a', false, st));
    SetWindowText(plain, "--");
    SendMessage(plain, EM_SETSEL, 2, 2);
    EXPECT_TRUE(LimitEditOnChar(plain, u'-', st));
    SetWindowText(plain, "---");
    SendMessage(plain, EM_SETSEL, 3, 3);
    EXPECT_FALSE(LimitEditOnChar(plain, u'-', st)); // no room
}

} // namespace
} // namespace orvia::panel
