// The Font dialog and its substitution table offscreen on the delivered model: the font flags
// the dialog hands back, the table button only in the user's own defaults, and fontmap.DAT
// written on OK only, read back by the next run, restored to the defaults.
#include "driver/ui/panel/pages/font_dialogs.h"
#include "driver/ui/panel/pages/tests/dialog_session.h"

#include <cstring>
#include <fstream>

namespace orvia::panel {
namespace {

using test::clickControl;
namespace fs = std::filesystem;
using test::whenDialogShown;

constexpr DWORD kPromptMode = DM_IN_PROMPT | DM_OUT_BUFFER;
constexpr DWORD kUserDefaults = 0x40;

bool isChecked(HWND dialog, int id) {
    return ::SendMessage(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool isEnabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id));
}

class FontDialogs : public test::DialogSession {};

// Each choice clears bit 2, the two download kinds exclude each other, and Use Device Fonts is
// bit 3 cleared.
TEST(FontFlags, ChoicesOfTheDialog) {
    struct Case {
        std::uint16_t before;
        int control;
        bool checked;
        std::uint16_t after;
    } cases[] = {
        {kFontOutline | kFontChoiceClears, 362, true, kFontBitmap},
        {kFontBitmap, 363, true, kFontOutline},
        {kFontBitmap | kFontChoiceClears | kFontNoDeviceFonts, 362, false,
         kFontOutline | kFontNoDeviceFonts},
        {kFontOutline, 363, false, kFontBitmap},
        {kFontOutline | kFontChoiceClears, 364, false,
         kFontOutline | kFontChoiceClears | kFontNoDeviceFonts},
        {kFontOutline | kFontNoDeviceFonts, 364, true, kFontOutline},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseFontFlags(c.before, c.control, c.checked), c.after)
            << c.before << " " << c.control << " " << c.checked;
    }
    // Bitmap and then Outline: bit 0 set, bits 1 and 2 clear.
    EXPECT_EQ(ChooseFontFlags(ChooseFontFlags(kFontChoiceClears, 362, true), 363, true),
              kFontOutline);
}

// The delivered model downloads TrueType fonts as bitmaps only: Outline stays disabled; the
// dialog hands its flags back on OK only, and the devmode is the opener's to change.
TEST_F(FontDialogs, ChoicesSetTheFontFlagsHandedBackOnOk) {
    ASSERT_NE(open(kPromptMode), nullptr);
    const DRVDEVMODEW before = session->working;
    for (const int ok : {0, 1}) {
        SCOPED_TRACE(ok);
        CFontDlg dialog(session, nullptr);
        dialog.m_flags = kFontOutline | kFontChoiceClears;
        bool tableShown = true, outlineOffered = true;
        std::vector<std::uint16_t> flags;
        whenDialogShown("Font", [&](HWND d) {
            tableShown = ::IsWindowVisible(::GetDlgItem(d, 365));
            outlineOffered = isEnabled(d, 363);
            EXPECT_TRUE(isChecked(d, 363));
            EXPECT_TRUE(isChecked(d, 364));
            clickControl(d, 362);
            flags.push_back(dialog.m_flags);
            EXPECT_TRUE(isChecked(d, 362));
            EXPECT_FALSE(isChecked(d, 363));
            clickControl(d, 364);
            flags.push_back(dialog.m_flags);
            EXPECT_FALSE(isChecked(d, 364));
            if (ok) {
                test::writeDialogPicture(d, "driver-font.png");
            }
            clickControl(d, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), ok ? IDOK : IDCANCEL);
        EXPECT_FALSE(tableShown) << "an application's document sheet offers no table";
        EXPECT_FALSE(outlineOffered) << "item 39 allows bitmaps only";
        EXPECT_EQ(flags,
                  (std::vector<std::uint16_t>{kFontBitmap, kFontBitmap | kFontNoDeviceFonts}));
        EXPECT_EQ(std::memcmp(&before, &session->working, sizeof before), 0);
    }
}

// In the user's own defaults the table button follows Use Device Fonts.
TEST_F(FontDialogs, TheTableButtonFollowsUseDeviceFonts) {
    ASSERT_NE(open(kPromptMode | kUserDefaults), nullptr);
    CFontDlg dialog(session, nullptr);
    dialog.m_flags = kFontOutline;
    std::vector<bool> enabled;
    whenDialogShown("Font", [&](HWND d) {
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(d, 365)));
        enabled.push_back(isEnabled(d, 365));
        clickControl(d, 364);
        enabled.push_back(isEnabled(d, 365));
        clickControl(d, 364);
        enabled.push_back(isEnabled(d, 365));
        clickControl(d, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, true}));
}

// The list line of the first font that may be substituted; -1 when there is none.
int firstSubstitutableLine(HWND dialog, const FontTable& edited) {
    HWND list = ::GetDlgItem(dialog, 367);
    const int count = int(::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto position = std::uint32_t(::SendMessage(list, LB_GETITEMDATA, WPARAM(i), 0));
        for (const FONTRECORD& r : edited) {
            if (r.position == position && (r.flags & kFontSubstitutable)) {
                return i;
            }
        }
    }
    return -1;
}

std::string lineText(HWND dialog, int line) {
    char buffer[256] = {};
    ::SendMessage(::GetDlgItem(dialog, 367), LB_GETTEXT, WPARAM(line),
                  reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

void selectLine(HWND dialog, int line) {
    HWND list = ::GetDlgItem(dialog, 367);
    ::SendMessage(list, LB_SETCURSEL, WPARAM(line), 0);
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(367, LBN_SELCHANGE), LPARAM(list));
}

int comboIndexOf(HWND dialog, const std::string& text) {
    HWND combo = ::GetDlgItem(dialog, 368);
    const int count = int(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char buffer[128] = {};
        ::SendMessage(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
        if (text == buffer) {
            return i;
        }
    }
    return -1;
}

std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A device font chosen for an installed font is stored on OK and shown by the next run; Cancel
// leaves the file as it was; Restore Default brings every font back to its default, and the
// file then holds nothing.
TEST_F(FontDialogs, TheSubstitutionTableStoresItsChoicesOnOkOnly) {
    ASSERT_NE(open(kPromptMode | kUserDefaults), nullptr);
    const std::string path = FontMapPath(&session->binding);
    fs::remove_all(fs::path(path).parent_path()); // the first OK makes the user's folder
    std::string font;

    // 1: Courier New for the first font that may be substituted, then OK.
    {
        CFontSubDlg dialog(session, nullptr);
        whenDialogShown("Edit Substitution Table", [&](HWND d) {
            const int line = firstSubstitutableLine(d, dialog.Edited());
            ASSERT_GE(line, 0) << "no installed TrueType font in an ANSI set";
            EXPECT_EQ(comboIndexOf(d, "Don't Substitute"), 0);
            selectLine(d, line);
            EXPECT_TRUE(isEnabled(d, 368));
            const std::string shown = lineText(d, line);
            font = shown.substr(0, shown.find('\t'));
            EXPECT_EQ(shown, font + "\tDon't Substitute") << "no device font of that name";
            ASSERT_TRUE(test::chooseIndex(d, 368, comboIndexOf(d, "Courier New")));
            EXPECT_EQ(lineText(d, line), font + "\tCourier New");
            test::writeDialogPicture(d, "driver-font-substitution.png");
            clickControl(d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    FontMapFile stored = ReadFontMapFile(path);
    ASSERT_EQ(stored.records.size(), 1u);
    EXPECT_EQ(FontName(stored.records[0]), font);
    EXPECT_EQ(FontSubstitute(stored.records[0]), "Courier New");

    // 2: the next run shows it; another choice cancelled leaves the file alone.
    const std::vector<char> before = bytesOf(path);
    {
        CFontSubDlg dialog(session, nullptr);
        whenDialogShown("Edit Substitution Table", [&](HWND d) {
            const int line = firstSubstitutableLine(d, dialog.Edited());
            ASSERT_GE(line, 0);
            EXPECT_EQ(lineText(d, line), font + "\tCourier New");
            selectLine(d, line);
            EXPECT_EQ(::SendMessage(::GetDlgItem(d, 368), CB_GETCURSEL, 0, 0),
                      comboIndexOf(d, "Courier New"));
            ASSERT_TRUE(test::chooseIndex(d, 368, comboIndexOf(d, "Times New Roman")));
            clickControl(d, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(bytesOf(path), before) << "Cancel leaves the file untouched";

    // 3: Restore Default, then OK: nothing differs from the defaults any more.
    {
        CFontSubDlg dialog(session, nullptr);
        whenDialogShown("Edit Substitution Table", [&](HWND d) {
            const int line = firstSubstitutableLine(d, dialog.Edited());
            ASSERT_GE(line, 0);
            clickControl(d, 369);
            EXPECT_EQ(lineText(d, line), font + "\tDon't Substitute");
            clickControl(d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_TRUE(ReadFontMapFile(path).records.empty());
}

// Fonts outside the ANSI and symbol sets show no substitute and their combo is disabled.
TEST_F(FontDialogs, FontsOutsideTheAnsiSetsCannotBeSubstituted) {
    ASSERT_NE(open(kPromptMode | kUserDefaults), nullptr);
    CFontSubDlg dialog(session, nullptr);
    int checked = 0;
    whenDialogShown("Edit Substitution Table", [&](HWND d) {
        HWND list = ::GetDlgItem(d, 367);
        const int count = int(::SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const auto position = std::uint32_t(::SendMessage(list, LB_GETITEMDATA, WPARAM(i), 0));
            for (const FONTRECORD& r : dialog.Edited()) {
                if (r.position != position) {
                    continue;
                }
                selectLine(d, i);
                const bool substitutable = r.flags & kFontSubstitutable;
                EXPECT_EQ(isEnabled(d, 368), substitutable) << lineText(d, i);
                if (!substitutable) {
                    EXPECT_EQ(lineText(d, i), FontName(r) + "\tDon't Substitute");
                }
                ++checked;
            }
        }
        clickControl(d, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_GT(checked, 0);
}

} // namespace
} // namespace orvia::panel
