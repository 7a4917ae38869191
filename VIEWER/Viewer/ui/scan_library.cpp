/*
 * Adapts the scan library's CScanCtl to the frame's ScanControl: calls pass straight through to
 * the owned m_ctl, and the factory hands the caller sole ownership.
 */
#include "VIEWER/Viewer/ui/scan_library.h"

#include "scan/acquirelib/scan_ctl.h"
#include "scan/acquirelib/twain_ctl.h"

namespace orvia::viewer {
namespace {

class ScanLibraryControl : public ScanControl {
public:
    int InitScanCtl(CWnd* owner) override { return m_ctl.InitScanCtl(owner); }
    int ExecContScan(CWnd* owner, CDIB* image, int append, int pagesSoFar, int mode) override {
        return m_ctl.ExecContScan(owner, image, append, pagesSoFar, mode);
    }
    bool PreTranslate(MSG* msg) override {
        // The engine gets the message only once it exists and has a window; otherwise the frame
        // handles it.
        CTwainCtl* engine = m_ctl.m_pTwain;
        return engine != nullptr && engine->GetSafeHwnd() != nullptr &&
               engine->PreTranslateMessage(msg);
    }

private:
    CScanCtl m_ctl;
};

} // namespace

std::unique_ptr<ScanControl> MakeScanLibraryControl() {
    return std::make_unique<ScanLibraryControl>();
}

} // namespace orvia::viewer
