// pagesend: converts the pages of one scan (page count and hand-off file on the command line)
// and tells the user, or acts at once. No visible main window; the program ends when the last
// notice has closed.
#include "platform/base/usage.h"
#include "platform/mfc/app.h"
#include "platform/mfc/offscreen.h"
#include "scan/pagesend/frame.h"
#include "scan/pagesend/handoff.h"
#include "scan/pagesend/texts.h"

namespace {

constexpr const char* kUsage =
    "usage: pagesend PAGES HANDOFF.psh\n"
    "Converts the scanned pages beside the hand-off file into its save folder (TIFF, PDF, JPEG\n"
    "or BMP), deletes them and performs the hand-off file's action.\n";

class CPagesendApp : public CWinApp {
public:
    BOOL InitInstance() override {
        auto* frame = new CPagesendFrame;
        if (!frame->CreateHidden()) {
            delete frame;
            return FALSE;
        }
        m_pMainWnd = frame;
        LoadPagesendTexts(PagesendIniPath());
        unsigned pages = 0;
        std::string psh;
        if (!ParsePagesendCommandLine(m_lpCmdLine ? m_lpCmdLine : "", pages, psh) ||
            ProcessHandoff(frame->m_hWnd, pages, psh.c_str(),
                           [frame](const NOTICE_PARAM& p) { frame->OpenNotice(p); }) != 0) {
            frame->DestroyWindow();
        }
        return TRUE;
    }
};

CPagesendApp theApp;

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // Without a display the notice is drawn offscreen.
    orvia::mfc::useOffscreenWithoutDisplay();
    return AfxWinMain(argc, argv);
}
