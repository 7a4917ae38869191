// sweeper's windows: the main dialog that asks the user to close the suite and cleans on Clean,
// the cleaning notice shown meanwhile, and the restart question.
#pragma once

#include <filesystem>

namespace orvia::sweeper {

// The interactive run for the program's folder (sweeper.ini and the model file there); 0.
int runInteractive(const std::filesystem::path& programFolder);

// The user may clean: root, or the owner of the sysroot whose records go.
bool mayClean();

} // namespace orvia::sweeper
