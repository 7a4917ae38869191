// browsego's whole run: the support address from the installation, opened by the desktop.
#pragma once

#include <string>

namespace orvia::launcher {

// Loads the texts from `iniPath` (may be missing), opens the support page and tells the user
// when it cannot. Always 0, the program's exit code.
int RunBrowsego(const std::string& iniPath);

// Only a web address is handed to the desktop: an installation value naming a file or a
// program must not be opened or started from here.
bool isWebAddress(const std::string& url);

} // namespace orvia::launcher
