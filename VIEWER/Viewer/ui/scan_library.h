// The frame's scan control made of the scan library's CScanCtl.
#pragma once

#include "VIEWER/Viewer/ui/scan_control.h"

namespace orvia::viewer {

std::unique_ptr<ScanControl> MakeScanLibraryControl();

} // namespace orvia::viewer
