// Module resources: a language module loaded with LoadLibrary carries strings, a dialog, a menu,
// accelerators and bitmaps; the program's own tables stay behind it as the fallback.
#include "mfc_test_support.h"
#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/accel.h"
#include "platform/mfc/bitmap_button.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/resources.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <string>

namespace {

class ModuleResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        module = LoadLibrary(ORVIA_TEST_LANGUAGE_MODULE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        FreeLibrary(module);
    }
    std::string menuText(HMENU menu, int position) {
        char text[64] = {};
        GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
        return text;
    }
    HMODULE module{};
};

TEST_F(ModuleResourcesTest, StringsComeFromTheModuleGiven) {
    static const StringResource own[] = {{1, "Program one"}, {2, "Program two"}};
    AfxRegisterStringTable(own);
    char text[32];
    EXPECT_EQ(LoadString(module, 1, text, sizeof text), 10);
    EXPECT_STREQ(text, "Module one");
    EXPECT_EQ(LoadString(module, 2, text, sizeof text), 0); // not in the module
    EXPECT_EQ(LoadString(nullptr, 1, text, sizeof text), 11);
    EXPECT_STREQ(text, "Program one");

    // As the program's resource module it goes first; the program's tables fill the rest.
    CString s;
    AfxSetResourceHandle(module);
    EXPECT_TRUE(s.LoadString(1));
    EXPECT_EQ(std::string(s), "Module one");
    EXPECT_TRUE(s.LoadString(2));
    EXPECT_EQ(std::string(s), "Program two");
    AfxSetResourceHandle(nullptr);
    EXPECT_TRUE(s.LoadString(1));
    EXPECT_EQ(std::string(s), "Program one");
}

TEST_F(ModuleResourcesTest, FindResourceByKind) {
    EXPECT_NE(FindResource(module, MAKEINTRESOURCE(100), RT_DIALOG), nullptr);
    EXPECT_NE(FindResource(module, MAKEINTRESOURCE(210), RT_MENU), nullptr);
    EXPECT_NE(FindResource(module, MAKEINTRESOURCE(210), RT_ACCELERATOR), nullptr);
    EXPECT_NE(FindResource(module, MAKEINTRESOURCE(149), RT_BITMAP), nullptr);
    EXPECT_NE(FindResource(module, MAKEINTRESOURCE(2), RT_STRING), nullptr); // ids 16 to 31
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(3), RT_STRING), nullptr);
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(101), RT_DIALOG), nullptr);
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(210), RT_BITMAP), nullptr);
    EXPECT_EQ(FindResource(module, "named", RT_MENU), nullptr);

    // A data resource with a name: found by name and type whatever their case, never by a
    // number.
    HRSRC sound = FindResource(module, "rcv", "Wave");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(SizeofResource(module, sound), 6u);
    EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(module, sound))), "chime");
    EXPECT_EQ(FindResource(module, "RCV", "SOUND"), nullptr);
    EXPECT_EQ(FindResource(module, "OTHER", "WAVE"), nullptr);
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(0), "WAVE"), nullptr);
    EXPECT_EQ(FindResource(nullptr, "RCV", "WAVE"), nullptr); // the program has none
}

// Data resources by a type's name (any case) or number; their bytes as they were embedded.
TEST_F(ModuleResourcesTest, DataResourcesByTypeNameOrNumber) {
    HRSRC wave = FindResource(module, MAKEINTRESOURCE(147), "wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(SizeofResource(module, wave), 4u);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, wave)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, 4), "RIFF");
    HRSRC raw = FindResource(module, MAKEINTRESOURCE(3), MAKEINTRESOURCE(10));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(SizeofResource(module, raw), 2u);
    EXPECT_EQ(static_cast<const unsigned char*>(LoadResource(module, raw))[1], 9);
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(148), "WAVE"), nullptr);
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(147), "AVI"), nullptr);
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(3), MAKEINTRESOURCE(11)), nullptr);
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(3), "WAVE"), nullptr);
    // Not a record of the bundle: nothing to load.
    EXPECT_EQ(LoadResource(module, &raw), nullptr);
    EXPECT_EQ(SizeofResource(module, &raw), 0u);
}

TEST_F(ModuleResourcesTest, MenuIsBuiltWithPopupsSeparatorsAndStates) {
    HMENU bar = LoadMenu(module, MAKEINTRESOURCE(210));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(menuText(bar, 0), "&Datei");
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), 57601u);
    EXPECT_EQ(menuText(file, 0), "&Öffnen");
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(bar, 21032, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(bar, 21033, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(bar);
    EXPECT_EQ(LoadMenu(module, MAKEINTRESOURCE(211)), nullptr);
}

TEST_F(ModuleResourcesTest, AcceleratorsAndBitmaps) {
    HACCEL accel = LoadAccelerators(module, MAKEINTRESOURCE(210));
    ASSERT_NE(accel, nullptr);
    ACCEL entries[2]{};
    ASSERT_EQ(CopyAcceleratorTable(accel, entries, 2), 1);
    EXPECT_EQ(entries[0].cmd, 57601);
    EXPECT_EQ(entries[0].key, 'O');
    DestroyAcceleratorTable(accel);

    HBITMAP bitmap = LoadBitmap(module, MAKEINTRESOURCE(149));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255)); // the file's last row is the top row
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    // A BMP cut short is refused, not read past its end.
    EXPECT_EQ(LoadBitmap(module, MAKEINTRESOURCE(150)), nullptr);
}

INT_PTR endWithParam(HWND dialog, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        char text[32] = {};
        ::GetWindowText(::GetDlgItem(dialog, 1001), text, sizeof text);
        EndDialog(dialog, std::string(text) == "Text" ? lParam : -2);
        return TRUE;
    }
    return FALSE;
}

TEST_F(ModuleResourcesTest, DialogsFromTheModuleTemplate) {
    EXPECT_EQ(DialogBoxParam(module, MAKEINTRESOURCE(100), nullptr, endWithParam, 42), 42);
    EXPECT_EQ(DialogBoxParam(module, MAKEINTRESOURCE(101), nullptr, endWithParam, 42), -1);
    HWND modeless = CreateDialogParam(
        module, MAKEINTRESOURCE(100), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(modeless, nullptr);
    char caption[32] = {};
    ::GetWindowText(modeless, caption, sizeof caption);
    EXPECT_STREQ(caption, "Frage");
    ::DestroyWindow(modeless);
}

} // namespace

// A bitmap button shows the resource module's bitmaps by its state, sized to the normal one;
// a state without a bitmap of its own shows the normal bitmap.
TEST_F(ModuleResourcesTest, BitmapButtonShowsTheBitmapOfItsState) {
    AfxSetResourceHandle(module);
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Bitmap button"));
    frame->MoveWindow(0, 0, 200, 100);
    CBitmapButton button;
    ASSERT_TRUE(button.Create("", BS_OWNERDRAW | WS_VISIBLE, CRect(10, 10, 60, 40), frame, 7));
    EXPECT_FALSE(button.LoadBitmaps(152)); // no such bitmap
    ASSERT_TRUE(button.LoadBitmaps(149, 151, 0, 0));
    button.SizeToContent();
    CRect r;
    button.GetClientRect(&r);
    EXPECT_EQ(r.Width(), 2);
    EXPECT_EQ(r.Height(), 2);
    frame->ShowWindow(SW_SHOW);
    auto picture = [&] {
        QApplication::processEvents();
        return button.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    QImage normal = picture();
    EXPECT_EQ(normal.pixel(0, 0) & 0xFFFFFF, 0x0000FFu); // blue, as the bitmap's top row
    EXPECT_EQ(normal.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    QTest::mousePress(button.GetWidget(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(picture().pixel(0, 0) & 0xFFFFFF, 0u); // pressed: the black bitmap
    QTest::mouseRelease(button.GetWidget(), Qt::LeftButton, {}, QPoint(1, 1));
    button.EnableWindow(FALSE); // no disabled bitmap: the normal one
    EXPECT_EQ(picture().pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    frame->DestroyWindow();
}
