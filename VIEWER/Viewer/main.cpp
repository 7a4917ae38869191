// The Viewer program.
#include "VIEWER/Viewer/ui/viewer_app.h"

int main(int argc, char** argv) {
    static CViewerApp theApp;
    theApp.SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
