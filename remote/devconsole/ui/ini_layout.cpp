// Dialog layout from the language INI, through the program's CResIni.
#include "remote/devconsole/ui/ini_layout.h"

#include "remote/devconsole/ui/console_app.h"

namespace orvia::devconsole {

void ApplyIniLayout(CDialog& dialog, const char* section,
                    std::initializer_list<IniControl> controls, CFont& font) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    orvia::common::ApplyDialogTexts(app->GetResIni(), section,
                                    std::span(controls.begin(), controls.size()), font, &dialog);
}

} // namespace orvia::devconsole
