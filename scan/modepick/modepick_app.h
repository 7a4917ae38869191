// CModepickApp: reads the switches, runs the choice dialog and ends when it closes.
#pragma once

#include "platform/mfc/app.h"
#include "scan/modepick/modepick_options.h"

#include <string>

namespace orvia::modepick {

class CModepickApp : public CWinApp {
public:
    CModepickApp() : CWinApp("modepick") {}
    BOOL InitInstance() override;

    std::string m_szInfoPath; // OIInstInfo.ini
    ModepickOptions m_options;
};

} // namespace orvia::modepick
