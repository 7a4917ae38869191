// consoleswap: the remote control's restart program.
#include "launcher/consoleswap/consoleswap.h"

int main(int argc, char** argv) {
    static orvia::launcher::CConsoleSwapApp theApp;
    return AfxWinMain(argc, argv);
}
