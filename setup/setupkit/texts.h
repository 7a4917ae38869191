// The texts of setupkit.ini, the library's language file: section "Message", one key per text,
// the library's own string resources as the defaults. Every function that shows text loads the
// file afresh.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <span>
#include <string>

class CResIni;
struct _res_def;

namespace orvia::setupkit {

// String ids the families name.
inline constexpr UINT IDS_CLOSE_DESKTOP_UNINST_MSG = 25004;
inline constexpr UINT IDS_CLOSE_DESKTOP_INST_MSG = 25005;
inline constexpr UINT IDS_TITLE_VIEWER = 25013;
inline constexpr UINT IDS_PRTERRMSG_TITLE02 = 25015;
inline constexpr UINT IDS_PRTERRMSG08 = 25016;
inline constexpr UINT IDS_TITLE_PCFAX = 25056;
inline constexpr UINT IDS_TITLE_DEVCONSOLE = 25059;

// One entry of the table: id, key in section "Message", the built-in text.
struct SetupkitText {
    UINT id;
    const char* key;
    const char* text;
};

// The table in its order (79 entries; 25053 stands twice).
std::span<const SetupkitText> setupkitTexts();

// Loads setupkit.ini into `ini` and builds its string table: 0 after a successful load, -1
// without an object, or the load's error (the texts then come from the string resources).
int LoadSetupkitTexts(CResIni* ini);
// The same with the language file at `path`.
int LoadSetupkitTexts(CResIni* ini, const std::filesystem::path& path);

// One text as a fresh load of setupkit.ini gives it.
std::string setupkitText(UINT id);

} // namespace orvia::setupkit
