// Input a user gives a window of any process of the sysroot, as SendInput gives it to the
// window in front: a left click on a control of a top-level window, characters typed at that
// window's keyboard focus. The window's own process turns it into the toolkit's input events
// on the widget, so a click runs every path a click of the mouse runs, and a click on a
// control that is hidden, disabled or behind a modal dialog does nothing, as for the user.
#pragma once

#include "platform/window/window.h"

#include <string>

namespace orvia::window {

// A click at the centre of the control `controlId` (a child, at any depth) of `topLevel`.
// FALSE when the window does not exist; whether the click landed shows in what the program
// does, as it would on a screen.
BOOL ClickControl(HWND topLevel, int controlId);
// Each character of the UTF-8 text typed in turn ("\b" backspace, "\r" Enter) at the keyboard
// focus, when it lies in `topLevel`. FALSE when the window does not exist.
BOOL TypeText(HWND topLevel, const std::string& text);

// What a window's peer does with that input, when it takes it: a left click at the window's
// centre; a character typed while the window has the keyboard focus (a UTF-16 unit).
class UserInputPeer {
public:
    virtual ~UserInputPeer() = default;
    virtual void userClick() = 0;
    virtual void userCharacter(char16_t c) = 0;
};

} // namespace orvia::window
