// The demo program: shows the demo dialog (run it on a desktop or under Xvfb to look at it).
#include "demo_dialog.h"

namespace {
class CDemoApp : public CWinApp {
public:
    CDemoApp() : CWinApp("Orvia demo") {}
    BOOL InitInstance() override {
        demo::CDemoDialog dlg;
        m_pMainWnd = nullptr;
        dlg.DoModal();
        return FALSE; // no message loop after the dialog
    }
};
CDemoApp theApp;
} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
