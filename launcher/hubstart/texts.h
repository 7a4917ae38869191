// The launcher's texts: the language INI's section "Message" bound to the string ids, with the
// program's own texts where the INI has none.
#pragma once

#include "common/ResIni.h"

#include <string>

namespace orvia::launcher {

struct LauncherText {
    UINT id;
    const char* key;
    const char* text;
};

// The bound ids in table order.
const LauncherText* launcherTexts(int* count);
// The program's own text of an id; empty for an id it does not have.
const char* defaultLauncherText(UINT id);

// Binds the table in `ini`; texts missing there fall back to the program's own.
void bindLauncherTexts(CResIni& ini);
// The bound text of an id, or the program's own when `ini` is null or has none.
std::string launcherText(CResIni* ini, UINT id);

} // namespace orvia::launcher
