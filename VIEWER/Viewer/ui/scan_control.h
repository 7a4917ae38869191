// What the frame uses of the scan library's scan control: starting a scan through the TWAIN
// source, and the source's engine seeing the owner's messages first. The control posts
// WM_SCANPAGE for each page it stored and WM_SCANEND when the scan is over.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/mfc/wnd.h"

#include <functional>
#include <memory>

namespace orvia::viewer {

inline constexpr UINT WM_SCANPAGE = 0x1403;
inline constexpr UINT WM_SCANEND = 0x1404;

class ScanControl {
public:
    virtual ~ScanControl() = default;
    // 0 when the control's window or its TWAIN engine cannot be made.
    virtual int InitScanCtl(CWnd* owner) = 0;
    // 1 when the scan started; 0 when it could not (the control reported why and posted
    // WM_SCANEND without a file).
    virtual int ExecContScan(CWnd* owner, CDIB* image, int append, int pagesSoFar, int mode) = 0;
    // True when the TWAIN engine took the message.
    virtual bool PreTranslate(MSG* msg) { return false; }
};

using ScanControlFactory = std::function<std::unique_ptr<ScanControl>()>;

} // namespace orvia::viewer
