// A program whose frame takes its time over WM_DESTROY, for the tests that look at the display
// while a closed window's program is still busy. It talks on its standard input and output:
//   argument: "normal" or "maximized", the state the frame is created in, or "showmaximized":
//       created normal and shown with SW_SHOWMAXIMIZED;
//   out "shown <left> <top> <right> <bottom> <iconic> <zoomed> <toolkit maximized>" once the
//       frame is on the screen;
//   in  "close": the frame gets WM_CLOSE, as from its close box (the input's end does the same);
//   out "destroying <visible> <left> <top> <right> <bottom> <iconic> <zoomed> <toolkit maximized>"
//       from WM_DESTROY,
//       which then waits for "go" on the input before it returns.
#include "platform/mfc/mfc.h"

#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// One line of the standard input, read without buffering so that the event loop's notifier
// and the blocking read share the stream; none once the input has ended (the test is gone).
std::optional<std::string> readLine() {
    std::string line;
    char c;
    for (;;) {
        ssize_t n = ::read(0, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 1 && c != '\n') {
            line += c;
            continue;
        }
        if (n == 1 || !line.empty()) {
            return line;
        }
        return std::nullopt;
    }
}

void report(const char* what, HWND hwnd, const char* prefix) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    const bool zoomed = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZE) != 0;
    QWidget* widget = CWnd::FromHandle(hwnd)->GetWidget();
    const bool toolkitMaximized = widget && (widget->windowState() & Qt::WindowMaximized);
    std::printf("%s%s%ld %ld %ld %ld %d %d %d\n", what, prefix, long(r.left), long(r.top),
                long(r.right), long(r.bottom), IsIconic(hwnd) ? 1 : 0, zoomed ? 1 : 0,
                toolkitMaximized ? 1 : 0);
    std::fflush(stdout);
}

class CClosingFrame : public CFrameWnd {
protected:
    afx_msg void OnDestroy() {
        const std::string visible = ::IsWindowVisible(m_hWnd) ? " 1 " : " 0 ";
        report("destroying", m_hWnd, visible.c_str());
        // As a program storing its settings or joining its threads here: busy, the event loop
        // not running.
        for (auto line = readLine(); line && *line != "go"; line = readLine()) {
        }
        CFrameWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClosingFrame, CFrameWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

class CClosingApp : public CWinApp {
public:
    CClosingApp() : CWinApp("Closing frame") {}
    BOOL InitInstance() override {
        const bool maximized = std::string(m_lpCmdLine) == "maximized";
        auto* frame = new CClosingFrame;
        const DWORD style = WS_OVERLAPPEDWINDOW | (maximized ? WS_MAXIMIZE : 0);
        const RECT at{100, 120, 500, 420};
        if (!frame->Create(nullptr, "Closing frame", style, at)) {
            return FALSE;
        }
        m_pMainWnd = frame;
        frame->ShowWindow(std::string(m_lpCmdLine) == "showmaximized" ? SW_SHOWMAXIMIZED : SW_SHOW);
        frame->UpdateWindow();
        report("shown", frame->m_hWnd, " ");
        HWND hwnd = frame->m_hWnd;
        auto* input = new QSocketNotifier(0, QSocketNotifier::Read, frame->GetWidget());
        QObject::connect(input, &QSocketNotifier::activated, [input, hwnd] {
            // The input's end (the test went away) closes the frame too.
            const std::optional<std::string> line = readLine();
            if (!line || *line == "close") {
                input->setEnabled(false);
                ::PostMessage(hwnd, WM_CLOSE, 0, 0);
            }
        });
        return TRUE;
    }
};
CClosingApp theApp;

} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
