/*
 * A timer tick advances the frame and invalidates the dialog, and the WM_PAINT that follows draws
 * it. Both messages come in through handle(), so the dialog must pass its messages there before
 * its own handling and stop where it returns true.
 */
#include "monitor/statlist/ui/search_animation.h"

#include "monitor/statlist/ui/pictures.h"

#include "platform/mfc/window_dc.h"
#include "platform/window/message.h"

namespace orvia::monitor::statlist {

namespace {
constexpr UINT kAnimationTimer = 1002;
constexpr UINT kAnimationMs = 500;
constexpr int kFrames = 6;
} // namespace

void SearchAnimation::start(CWnd& dialog) {
    dialog.SetTimer(kAnimationTimer, kAnimationMs);
}

void SearchAnimation::stop(CWnd& dialog) {
    dialog.KillTimer(kAnimationTimer);
}

bool SearchAnimation::handle(CWnd& dialog, UINT msg, WPARAM wParam) {
    switch (msg) {
    case WM_TIMER:
        if (wParam != kAnimationTimer) {
            return false;
        }
        m_frame = (m_frame + 1) % kFrames;
        // FALSE leaves the background unerased and avoids flicker; drawSearchFrame fills its own
        // square.
        dialog.Invalidate(FALSE);
        return true;
    case WM_PAINT:
        paint(dialog);
        return true;
    case WM_DESTROY:
        stop(dialog);
        return false;
    default:
        return false;
    }
}

void SearchAnimation::paint(CWnd& dialog) const {
    // Made even when the picture control is missing: it validates the window, without which
    // WM_PAINT would keep coming.
    CPaintDC dc(&dialog);
    if (CWnd* place = dialog.GetDlgItem(m_picture)) {
        RECT r{};
        place->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
        drawSearchFrame(dc.GetSafeHdc(), int(r.left), int(r.top), m_frame);
    }
}

} // namespace orvia::monitor::statlist
