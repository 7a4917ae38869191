// hubstart: the launcher.
#include "launcher/hubstart/ui/hubstart_app.h"

int main(int argc, char** argv) {
    static orvia::launcher::CHubstartApp theApp;
    theApp.SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
