// Dialog layout from the language INI, through the program's CResIni.
#include "remote/devconsole/ui/ini_layout.h"

#include "remote/devconsole/ui/console_app.h"

namespace orvia::devconsole {

void ApplyIniLayout(CDialog& dialog, const char* section,
                    std::initializer_list<IniControl> controls, CFont& font) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    CResIni& ini = app->GetResIni();
    CFont* useFont =
        ini.GetDlgFont({0, section, "ID_FONT"}, &font) && font.m_hObject ? &font : nullptr;
    ini.SetDlgMain({0, section, "ID_TITLE"}, useFont, useFont ? 1 : 0, &dialog);
    for (const IniControl& c : controls)
        ini.SetDlgCtrl({UINT(c.id), section, c.key}, useFont, useFont ? 1 : 0, &dialog);
}

} // namespace orvia::devconsole
