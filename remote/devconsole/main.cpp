// The remote control program.
#include "remote/devconsole/ui/console_app.h"

int main(int argc, char** argv) {
    static CDevconsoleApp theApp(orvia::devconsole::UnitlinkApi());
    theApp.SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
