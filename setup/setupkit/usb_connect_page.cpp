// The "Connect Device" page: polls for the suite's USB device every 100 ms until it is found
// and readied, with a wait box while a found device is being configured.
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/usb_detection.h"
#include "setup/setupkit/wizard_page.h"

#include "platform/mfc/resources.h"
#include "platform/window/message.h"

#include <cstdio>
#include <string>

namespace orvia::setupkit {
namespace {

// Shows the waiting page and hands its outcome to the caller's buffers. Orv_FindPrinterUSB holds a
// ConnectState, a hidden wait box and the page in its own frame, then runs the page. The page's
// timer drives poll(), one FindPrinterUSB pass at a time; at the first supported node the pass
// calls back, the page is disabled and the wait box is shown. Both windows write to the same
// ConnectState. A non-empty port name in it is the sign of success, so Back and Cancel clear it.
// The wait box's back pointer must be set before the page runs, because its Cancel closes both
// windows.
constexpr UINT kConnectPageId = 30101;
constexpr UINT kWaitBoxId = 127;
constexpr int kNextButton = 1049;
constexpr int kBackButton = 1050;
constexpr int kCancelButton = 1051;
constexpr int kMessageText = 25022;
constexpr int kPicture = 1002;
constexpr int kWaitText = 1093;
constexpr UINT_PTR kPollTimer = 15;
constexpr UINT kPollMs = 100;

const DialogTemplate kConnectTemplate{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    333,
    218,
    "Connect Device",
    "Arial",
    9,
    {{kPicture, WC_STATIC, "", SS_OWNERDRAW, 8, 8, 120, 170},
     {kMessageText, WC_STATIC,
      "Please turn on the power of the QV-MRWxxx Series and connect it to your PC with a USB "
      "cable, and click 'Next' button to continue this installation.\nIf you cannot select "
      "'Next' button even though you have already connected it, please plug off and on.",
      0, 136, 8, 188, 120},
     {7, WC_STATIC, "", SS_ETCHEDHORZ, 0, 190, 333, 1},
     {kBackButton, WC_BUTTON, "< &Back", WS_TABSTOP, 160, 197, 50, 14},
     {kNextButton, WC_BUTTON, "&Next >", BS_DEFPUSHBUTTON | WS_TABSTOP, 210, 197, 50, 14},
     {kCancelButton, WC_BUTTON, "Cancel", WS_TABSTOP, 274, 197, 50, 14}}};
const DialogTemplate kWaitTemplate{
    WS_POPUP | WS_CAPTION | DS_MODALFRAME,
    0,
    0,
    0,
    200,
    60,
    "Configuring USB Port",
    "Arial",
    9,
    {{kWaitText, WC_STATIC, "Please wait ...", 0, 10, 10, 180, 12},
     {kCancelButton, WC_BUTTON, "Cancel", WS_TABSTOP, 75, 36, 50, 14}}};
const DialogResource kConnectDialogs[] = {{kConnectPageId, &kConnectTemplate},
                                          {kWaitBoxId, &kWaitTemplate}};

void registerConnectDialogs() {
    static const bool registered = [] {
        AfxRegisterDialogs(kConnectDialogs);
        return true;
    }();
    (void)registered;
}

// What the page hands back; the texts are written to the caller only when a port was found.
struct ConnectState {
    bool found = false;
    std::string button;
    UsbDetection device;
};

class CConnectPage;

class CWaitBox : public CDialog {
public:
    CWaitBox(ConnectState& state) : CDialog(kWaitBoxId), m_state(state) {}
    CConnectPage* page = nullptr;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        applyPageLayout(this, "IDD_WAITING_MSG", &m_font,
                        {{kWaitText, "IDC_WAIT_TEXT"}, {kCancelButton, "ID_CANCEL"}});
        centreOnScreen(this);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // This button has its own id, 1051, and not IDCANCEL, so CDialog would not route it to
        // OnCancel; Esc does arrive there. Both roads end in cancel().
        if (LOWORD(wParam) == kCancelButton) {
            cancel();
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    // Enter must not end the box: the MFC default would call EndDialog.
    void OnOK() override {}
    void OnCancel() override { cancel(); }

private:
    void cancel();
    ConnectState& m_state;
    CFont m_font;
};

class CConnectPage : public CWizardPage {
public:
    CConnectPage(const char* bitmap, ConnectState& state, CWaitBox& wait)
        : CWizardPage(kConnectPageId, bitmap, kPicture), m_state(state), m_wait(wait) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        applyPageLayout(this, "IDD_CONNECT_USB", &m_font,
                        {{kNextButton, "ID_NEXT"},
                         {kCancelButton, "ID_CANCEL"},
                         {kBackButton, "ID_BACK"},
                         {kMessageText, "IDC_S_MSG"},
                         {kPicture, "IDC_USB_IMG"}});
        setUpPage(nullptr);
        centreOnScreen(this);
        GetDlgItem(kNextButton)->EnableWindow(FALSE);
        SetTimer(kPollTimer, kPollMs);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
        case kNextButton:
            KillTimer(kPollTimer);
            // Next leaves the port name in place, unlike leave(), and so the export copies the
            // device texts out. The button is disabled from OnInitDialog until a pass has found
            // the device.
            m_state.button = "NEXT";
            DestroyWindow();
            return TRUE;
        case kBackButton:
            leave("BACK");
            return TRUE;
        case kCancelButton:
            leave("CANCEL");
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
        }
    }
    void OnOK() override {}
    void OnCancel() override { leave("CANCEL"); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_TIMER && wParam == kPollTimer) {
            poll();
            return 0;
        }
        return CWizardPage::WindowProc(msg, wParam, lParam);
    }

private:
    // The way out for Back and Cancel. Clearing the port name matters when the device was already
    // found: Back then gives "BACK" and an empty port, and the caller's three device buffers stay
    // untouched.
    void leave(const char* button) {
        destroyWait();
        KillTimer(kPollTimer);
        m_state.button = button;
        m_state.device.portName.clear();
        DestroyWindow();
    }
    void destroyWait() {
        if (m_wait.GetSafeHwnd()) {
            m_wait.DestroyWindow();
        }
    }
    void poll() {
        // KillTimer does not remove a WM_TIMER that is already queued, so a late tick can still
        // come in after success.
        if (m_state.found) {
            return;
        }
        // The timer rests during the pass and is set again only after a pass without success, so
        // passes cannot pile up: the next one starts at least kPollMs after this one ended.
        KillTimer(kPollTimer);
        const HWND self = GetSafeHwnd();
        UsbDetection device = FindPrinterUSB(addDrvInfoIniPath(), [&] {
            // An enabled page means the wait box has not been shown yet. If a pass ends with the
            // device only partly ready, the page stays disabled and the box stays up, and later
            // passes skip this block.
            if (IsWindowEnabled()) {
                EnableWindow(FALSE);
                if (m_wait.GetSafeHwnd()) {
                    m_wait.ShowWindow(SW_SHOW);
                    // Paints the box at once; the pass goes on in this thread and would hold back
                    // an ordinary paint message.
                    m_wait.UpdateWindow();
                }
            }
        });
        // The window may be gone once the pass returns, though this object still lives in
        // Orv_FindPrinterUSB. The test has to come before the result is stored, or a cancelled
        // page would get a port name again.
        if (!::IsWindow(self)) {
            return;
        }
        if (device.found) {
            m_state.device = device;
        }
        if (!m_state.device.portName.empty()) {
            destroyWait();
            EnableWindow(TRUE);
            m_state.found = true;
            CWnd* next = GetDlgItem(kNextButton);
            // Enabled before the focus moves to it, since a disabled control cannot take the
            // focus.
            next->EnableWindow(TRUE);
            GotoDlgCtrl(next);
            return;
        }
        SetTimer(kPollTimer, kPollMs);
    }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(GetSafeHwnd()); }

    ConnectState& m_state;
    CWaitBox& m_wait;
    CFont m_font;
};

// Defined down here because it needs the complete CConnectPage. It records the same outcome as the
// page's own Cancel and then closes both windows; the page's timer goes with its window.
void CWaitBox::cancel() {
    m_state.button = "CANCEL";
    m_state.device.portName.clear();
    DestroyWindow();
    if (page && page->GetSafeHwnd()) {
        page->DestroyWindow();
    }
}

// A null buffer means the caller does not want that text. Any other must hold MAX_PATH bytes;
// longer text is cut and still terminated.
void copyFoundText(char* out, const std::string& text) {
    if (out) {
        std::snprintf(out, MAX_PATH, "%s", text.c_str());
    }
}

} // namespace
} // namespace orvia::setupkit

using namespace orvia::setupkit;

extern "C" {

// The return value is 1 whether or not a device was found; the caller tells the outcome from the
// button text and the port name.
int Orv_FindPrinterUSB(HWND owner, char* button, char* modelName, char* portName, char* scannerId,
                       const char* bitmap) {
    guarded([&]() -> int {
        SetupLog(0, "Orv_FindPrinterUSB() start.", 0);
        registerConnectDialogs();
        // Declared first so that it outlives the two windows, which hold references to it.
        ConnectState state;
        CWaitBox wait(state);
        CConnectPage page(bitmap, state, wait);
        wait.page = &page;
        // Created in advance so that poll() only has to show it. If creation fails the page still
        // runs, as each use of the box tests its handle first.
        if (wait.Create(kWaitBoxId, owner ? CWnd::FromHandle(owner) : nullptr)) {
            wait.ShowWindow(SW_HIDE);
        }
        runPage(page, kConnectPageId, owner);
        if (wait.GetSafeHwnd()) {
            wait.DestroyWindow();
        }
        copyFoundText(button, state.button);
        if (!state.device.portName.empty()) {
            copyFoundText(portName, state.device.portName);
            copyFoundText(scannerId, state.device.scannerId);
            copyFoundText(modelName, state.device.modelName);
        }
        return 1;
    });
    return 1;
}

} // extern "C"
