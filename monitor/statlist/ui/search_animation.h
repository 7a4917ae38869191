// The animation of the searching dialogs (statlist's and sitecfg's): the six frames of the
// search picture in turn, every half second, drawn where the dialog's hidden picture control
// marks the place.
#pragma once

#include "platform/mfc/wnd.h"

namespace orvia::monitor::statlist {

class SearchAnimation {
public:
    explicit SearchAnimation(int picture) : m_picture(picture) {}

    int frame() const { return m_frame; }
    // Starts the frames on the dialog's timer; stop() holds the current one.
    void start(CWnd& dialog);
    void stop(CWnd& dialog);
    // The dialog's messages that are the animation's: its timer (the next frame) and WM_PAINT
    // (the frame drawn). True where the message was the animation's alone; on WM_DESTROY it
    // stops and leaves the message to the dialog.
    bool handle(CWnd& dialog, UINT msg, WPARAM wParam);

private:
    void paint(CWnd& dialog) const;

    int m_picture;
    int m_frame{0};
};

} // namespace orvia::monitor::statlist
