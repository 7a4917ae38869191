// The scan application's start: the command line (-S push-scan file, -D device), the one
// interactive instance, the texts and the window, shown or (for a push scan) hidden.
#pragma once

#include "common/ProductKey.h"
#include "platform/mfc/app.h"
#include "scan/capturer/main_frame.h"

#include <string>
#include <vector>

using orvia::common::kSourceDialogClass;

// What the command line asks for; false when a push-scan file could not be used (the program
// then ends). The push-scan file is deleted in every case.
bool ParseScanCommandLine(const std::vector<std::string>& args, CapturerStart& start);

class CCapturerApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
