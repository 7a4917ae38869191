// The user's input from another process: one private message a click or a character, carrying
// numbers only, handed to the peer of the target on the window's own thread.
#include "platform/window/user_input.h"

#include "platform/base/text.h"
#include "platform/window/message.h"
#include "platform/window/window_internal.h"

#include <vector>

namespace orvia::window {

namespace {

constexpr WPARAM kClick = 1, kCharacter = 2;

// The control of that id among the window's descendants, breadth first.
HWND findControl(HWND topLevel, int id) {
    std::vector<HWND> level{topLevel};
    while (!level.empty()) {
        std::vector<HWND> next;
        for (HWND parent : level) {
            if (HWND found = GetDlgItem(parent, id)) {
                return found;
            }
            for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                next.push_back(c);
            }
        }
        level = std::move(next);
    }
    return nullptr;
}

} // namespace

BOOL ClickControl(HWND topLevel, int controlId) {
    if (!topLevel || controlId < 0 || controlId > 0xFFFF) {
        return FALSE;
    }
    return PostMessage(topLevel, kUserInputMessage, kClick | WPARAM(controlId) << 8, 0);
}

BOOL TypeText(HWND topLevel, const std::string& text) {
    if (!topLevel) {
        return FALSE;
    }
    for (char16_t c : base::utf8ToUtf16(text)) {
        if (!PostMessage(topLevel, kUserInputMessage, kCharacter, LPARAM(c))) {
            return FALSE;
        }
    }
    return TRUE;
}

void deliverUserInput(HWND topLevel, WPARAM wParam, LPARAM lParam) {
    if ((wParam & 0xFF) == kClick) {
        if (HWND control = findControl(topLevel, int(wParam >> 8))) {
            if (auto* peer = dynamic_cast<UserInputPeer*>(peerOf(control))) {
                peer->userClick();
            }
        }
    } else if (wParam == kCharacter && lParam > 0 && lParam <= 0xFFFF) {
        // Keys go to the focus; a window that has none of its controls focused takes them itself.
        HWND focus = GetFocus();
        if (!focus) {
            focus = topLevel;
        }
        if (focus == topLevel || IsChild(topLevel, focus)) {
            if (auto* peer = dynamic_cast<UserInputPeer*>(peerOf(focus))) {
                peer->userCharacter(char16_t(lParam));
            }
        }
    }
}

} // namespace orvia::window
