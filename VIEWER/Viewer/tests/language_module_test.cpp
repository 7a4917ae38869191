// The English language module beside the program: chosen by the table, loaded with LoadLibrary,
// and holding a text for every id the message table and the frame name.
#include "VIEWER/Viewer/language.h"
#include "VIEWER/Viewer/message_table.h"
#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/cursor.h"
#include "platform/mfc/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace orvia::viewer {
namespace {

TEST(EnglishModule, FoundBesideTheProgramAndComplete) {
    const char* bin = std::getenv("ORVIA_BIN");
    ASSERT_NE(bin, nullptr);
    auto available = AvailableLanguageModules(bin);
    EXPECT_TRUE(available[0]);
    EXPECT_EQ(ChooseLanguageModule(available, MAKELANGID(0x09, 1)), 0);

    HMODULE module = LoadLibrary((std::string(bin) + "/" + GetResourceDllName(0)).c_str());
    ASSERT_NE(module, nullptr);
    std::set<UINT> ids{3000,  3027,  3030, 3031, 3035, 22002, 22004, 22008,
                       22016, 57616, 101,  118,  119,  120,   123,   136};
    for (const auto& category : ViewerMessageTable())
        for (int i = 0; i < category.nCount; ++i)
            ids.insert(category.pEntries[i].nStringId);
    char text[512];
    for (UINT id : ids) {
        SCOPED_TRACE(id);
        EXPECT_GT(LoadString(module, id, text, sizeof text), 0);
    }
    for (UINT menu : {210u, 220u, 221u})
        EXPECT_NE(FindResource(module, MAKEINTRESOURCE(WORD(menu)), RT_MENU), nullptr);
    for (UINT dialog : {100u, 217u})
        EXPECT_NE(FindResource(module, MAKEINTRESOURCE(WORD(dialog)), RT_DIALOG), nullptr);
    EXPECT_NE(FindResource(module, MAKEINTRESOURCE(149), RT_BITMAP), nullptr);
    HBITMAP placeholder = LoadBitmap(module, MAKEINTRESOURCE(149));
    EXPECT_NE(placeholder, nullptr);
    DeleteObject(placeholder);
    FreeLibrary(module);
}

// The toolbars' strips hold one 28 x 28 picture per button (table A: 20 with the OCR button,
// table C: 19 without, the page bar: 7), each drawn on the magenta the bars take as clear and
// the two placeholder pictures under the zoom box blank; the disabled strips are greys of the
// same pictures; the cursors are 32 x 32 with their hot spot on the picture.
TEST(EnglishModule, ToolbarPicturesAndCursors) {
    const char* bin = std::getenv("ORVIA_BIN");
    ASSERT_NE(bin, nullptr);
    HMODULE module = LoadLibrary((std::string(bin) + "/" + GetResourceDllName(0)).c_str());
    ASSERT_NE(module, nullptr);
    struct Strip {
        UINT normal;
        int pictures;
        std::set<int> blank;
    };
    const Strip strips[] = {{224, 20, {12, 13}}, {226, 19, {11, 12}}, {222, 7, {}}};
    for (const Strip& strip : strips) {
        for (UINT id : {strip.normal, strip.normal + 1}) {
            SCOPED_TRACE(id);
            HBITMAP bitmap = LoadBitmap(module, MAKEINTRESOURCE(id));
            ASSERT_NE(bitmap, nullptr);
            BITMAP info{};
            GetObject(bitmap, sizeof info, &info);
            EXPECT_EQ(info.bmWidth, 28 * strip.pictures);
            EXPECT_EQ(info.bmHeight, 28);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, bitmap);
            for (int k = 0; k < strip.pictures; ++k) {
                int drawn = 0, coloured = 0;
                for (int y = 0; y < 28; ++y)
                    for (int x = 0; x < 28; ++x) {
                        const COLORREF c = GetPixel(dc, 28 * k + x, y);
                        if (c == RGB(255, 0, 255))
                            continue;
                        ++drawn;
                        coloured += std::abs(int(GetRValue(c)) - int(GetBValue(c))) > 30 ||
                                    std::abs(int(GetGValue(c)) - int(GetBValue(c))) > 30;
                    }
                if (strip.blank.count(k)) {
                    EXPECT_EQ(drawn, 0) << "picture " << k;
                } else {
                    EXPECT_GT(drawn, 40) << "picture " << k;
                }
                if (id != strip.normal) {
                    EXPECT_EQ(coloured, 0) << "disabled picture " << k;
                }
            }
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(bitmap);
        }
    }
    for (UINT cursor : {137u, 138u, 168u}) {
        SCOPED_TRACE(cursor);
        EXPECT_NE(LoadCursor(module, MAKEINTRESOURCE(cursor)), nullptr);
        const auto* r = static_cast<const CursorResource*>(nullptr);
        for (const CursorResource& c : orvia::mfc::bundleOf(module)->cursors)
            if (c.id == cursor)
                r = &c;
        ASSERT_NE(r, nullptr);
        // A cursor file of one 32 x 32 image whose hot spot lies on it.
        ASSERT_GE(r->curFile.size(), 22u);
        EXPECT_EQ(r->curFile[2], 2);
        EXPECT_EQ(r->curFile[4], 1);
        EXPECT_EQ(r->curFile[6], 32);
        EXPECT_EQ(r->curFile[7], 32);
        EXPECT_LT(r->curFile[10], 32);
        EXPECT_LT(r->curFile[12], 32);
    }
    FreeLibrary(module);
}

} // namespace
} // namespace orvia::viewer
