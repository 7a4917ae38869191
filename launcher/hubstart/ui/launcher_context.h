// What the launcher's windows share with the application object: its texts, folders, command
// line and help, and the number of installed suite printers of the last device choice.
#pragma once

#include "common/HtmlHelpCtrl.h"
#include "common/ResIni.h"

#include <string>

namespace orvia::launcher {

// CResIni with its layout-value parser open to the launcher ("text, x, y, cx, cy").
class CLauncherIni : public CResIni {
public:
    // The x and y of a layout value of the INI; (0, 0) when it is missing or malformed.
    POINT offset(const char* section, const char* key);
};

struct LauncherContext {
    CLauncherIni* texts{nullptr}; // null: the program's own texts
    std::string installFolder;    // ends in a backslash
    std::string commandLineDevice;
    bool helpAtStart{false};
    CHtmlHelpCtrl* help{nullptr};
    unsigned installedCount{0};
    int builds{0}; // views built so far: the frame's height alternates by one pixel
};

} // namespace orvia::launcher
