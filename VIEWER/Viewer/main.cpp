// The Viewer program.
#include "VIEWER/Viewer/ui/viewer_app.h"
#include "platform/base/usage.h"

namespace {
constexpr const char* kUsage =
    "usage: Viewer [-V|-C|-U|-P|-F] [FILE...]\n"
    "The document viewer: opens the TIFF and DCX files given (a running Viewer takes them).\n"
    "  -V -C -U -P -F   how it was started (by a user, or by the program the letter names)\n";
} // namespace

int main(int argc, char** argv) {
    // A negative status means that no usage answer was given and the program goes on.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // The application object must exist before AfxWinMain runs, which is not handed the object and
    // finds it by itself.
    static CViewerApp theApp;
    theApp.SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
