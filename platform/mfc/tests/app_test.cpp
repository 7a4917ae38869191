// The program object's profile (INI file or registry), accelerators, VkKeyScan and the wait
// cursor.
#include "mfc_test_support.h"

#include "platform/mfc/wait_cursor.h"

#include <QApplication>
#include <QCursor>
#include <gtest/gtest.h>

namespace {

class ProfileTest : public ::testing::Test {
protected:
    // Runs before the test body, so the setup is done by the time the body constructs its CWinApp.
    void SetUp() override { orvia::mfc::ensureMfc(); }
};

TEST_F(ProfileTest, IniAndRegistryKeepValues) {
    CWinApp app("Orvia Test");
    // argv needs writable char pointers, hence an array and not a literal. The expected program
    // name is the path's last component.
    char exe[] = "/opt/orvia/scanapp";
    char* argv[] = {exe, nullptr};
    app.ParseCommandLineArgs(1, argv);
    EXPECT_STREQ(app.m_pszExeName, "scanapp");

    app.m_pszProfileName = "scanapp-test.ini";
    // Runs before the first write, so it passes only if the store holds no Port value from
    // earlier.
    EXPECT_EQ(app.GetProfileString("Settings", "Port", "none"), "none");
    EXPECT_TRUE(app.WriteProfileString("Settings", "Port", "USB001"));
    EXPECT_TRUE(app.WriteProfileInt("Settings", "Copies", 3));
    // Section and key were written as "Settings" and "Port"; the lower-case lookup has to find
    // them all the same.
    EXPECT_EQ(app.GetProfileString("settings", "port"), "USB001");
    EXPECT_EQ(app.GetProfileInt("Settings", "Copies", 0), 3u);
    EXPECT_EQ(app.GetProfileInt("Settings", "Missing", 9), 9u);

    // The same calls now go to the other store. The values written next differ from the INI ones
    // (LPT1 for USB001, 5 for 3), so a read from the wrong store would show.
    app.SetRegistryKey("Orvia");
    EXPECT_EQ(app.GetProfileString("Settings", "Port", "none"), "none"); // a separate store
    EXPECT_TRUE(app.WriteProfileString("Settings", "Port", "LPT1"));
    EXPECT_TRUE(app.WriteProfileInt("Settings", "Copies", 5));
    EXPECT_EQ(app.GetProfileString("Settings", "Port"), "LPT1");
    EXPECT_EQ(app.GetProfileInt("Settings", "Copies", 0), 5u);
}

TEST(AcceleratorTest, KeysBecomeCommands) {
    orvia::mfc::ensureMfc();
    // Keeps the whole WPARAM of each command: the id in the low word and the notification code in
    // the high word, which is 1 for an accelerator.
    struct CTarget : CWnd {
        std::vector<UINT> commands;
        BOOL OnCommand(WPARAM wParam, LPARAM) override {
            commands.push_back(LOWORD(wParam) | (HIWORD(wParam) << 16));
            return TRUE;
        }
    } target;
    ASSERT_TRUE(target.CreateEx(0, nullptr, "target", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The FVIRTKEY entries match a key code in WM_KEYDOWN; the last one, without the flag, matches
    // the character in WM_CHAR.
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'S', 100}, {FVIRTKEY, VK_F1, 101}, {0, 'q', 102}};
    HACCEL table = CreateAcceleratorTable(keys, 3);
    MSG ctrlS{target.m_hWnd, WM_KEYDOWN, 'S', 0, 0, {}};
    EXPECT_FALSE(TranslateAccelerator(target.m_hWnd, table, &ctrlS)); // Ctrl is not down
    // The message carries no modifiers, so the identical ctrlS is refused or accepted by the key
    // state alone.
    orvia::mfc::setKeyState(VK_CONTROL, true);
    EXPECT_TRUE(TranslateAccelerator(target.m_hWnd, table, &ctrlS));
    // The F1 entry asks for no modifier, so Ctrl has to be up before it is tried.
    orvia::mfc::setKeyState(VK_CONTROL, false);
    MSG f1{target.m_hWnd, WM_KEYDOWN, VK_F1, 0, 0, {}};
    EXPECT_TRUE(TranslateAccelerator(target.m_hWnd, table, &f1));
    MSG q{target.m_hWnd, WM_CHAR, 'q', 0, 0, {}};
    EXPECT_TRUE(TranslateAccelerator(target.m_hWnd, table, &q));
    // Three entries and not four: the refused first try sent no command. The first is 100 + 65536
    // = 65636.
    EXPECT_EQ(target.commands, (std::vector<UINT>{100 | 1 << 16, 101 | 1 << 16, 102 | 1 << 16}));
    // A null buffer asks only for the number of entries.
    EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 3);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    // target is a local object, so its window is destroyed while the object still exists.
    target.DestroyWindow();
}

TEST(AcceleratorTest, VkKeyScanUsesTheUsLayout) {
    // The low byte is the key code and 0x100 means Shift: 'A' is 0x41 with Shift, 0x141, and '&'
    // is Shift with the 7 key, 0x137. A character without a key gives -1.
    struct Case {
        char ch;
        SHORT expected;
    } cases[] = {{'a', 0x41},  {'A', 0x141}, {'7', 0x37},  {'&', 0x137}, {' ', 0x20},
                 {'?', 0x1BF}, {'-', 0xBD},  {'\r', 0x0D}, {'\x01', -1}};
    for (const auto& c : cases) {
        // Printed as a number, since a control character would be unreadable in the failure
        // message.
        EXPECT_EQ(VkKeyScan(c.ch), c.expected) << int(c.ch);
    }
}

TEST(FontTest, LogicalFontsKeepTheirDescription) {
    orvia::mfc::ensureMfc();
    CFont font;
    // The size is in tenths of a point: 100 is 10 pt, and 10 * 96 / 72 = 13.3 becomes 13 pixels.
    // The negative lfHeight below marks a character height, not a cell height.
    ASSERT_TRUE(font.CreatePointFont(100, "Arial"));
    LOGFONT lf{};
    ASSERT_EQ(font.GetLogFont(&lf), int(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -13); // 10 pt at 96 dpi
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(orvia::mfc::qfontOf(font).pixelSize(), 13);
    CFont bold;
    bold.CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS Gothic");
    bold.GetLogFont(&lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_TRUE(orvia::mfc::qfontOf(bold).bold());
    HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    EXPECT_EQ(stock, GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_TRUE(DeleteObject(stock)); // stock objects survive deleting
    // Reading the description through the same handle shows that the object outlived the delete.
    EXPECT_EQ(GetObject(stock, sizeof lf, &lf), int(sizeof lf));
}

} // namespace

// The hourglass stays while any wait cursor lives and goes with the last.
TEST(WaitCursorTest, NestedWaitCursorsRestoreThePointer) {
    orvia::mfc::ensureMfc();
    // The override cursor belongs to the whole application, so one left set by earlier code would
    // spoil the checks below.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        CWaitCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CWaitCursor inner;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The inner cursor's destructor has run here and must have undone only its own override.
        // The pointer is asserted first because the next line dereferences it.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
