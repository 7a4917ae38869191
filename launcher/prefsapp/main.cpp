// prefsapp: the settings program.
#include "launcher/prefsapp/ui/setting_app.h"

int main(int argc, char** argv) {
    static orvia::launcher::CSettingApp theApp;
    theApp.SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
