// The English language module beside the program: chosen by the table, loaded with LoadLibrary,
// and holding a text for every id the message table and the frame name.
#include "VIEWER/Viewer/language.h"
#include "VIEWER/Viewer/message_table.h"
#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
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

} // namespace
} // namespace orvia::viewer
