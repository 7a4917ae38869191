// Which messages from another process are safe to deliver. A parameter that is an address
// means nothing in this process, so a message whose parameter is one (and that did not come
// with its data marshalled) is refused rather than let a handler read or write there.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::window {

// True if `msg`, sent to a window of class `className`, takes an address in wParam or lParam.
bool carriesAddress(const std::string& className, UINT msg, WPARAM wParam, LPARAM lParam);

// True if a message from another process to a window of class `className` must be refused.
// Below WM_USER the system's meaning decides. From WM_USER up the number means what the
// receiving program (or common control) makes of it, and programs hand their own windows
// records by address this way: such a message is delivered only if the window declared it
// as carrying only numbers (`accepted`), or if it is one of a common control's own messages
// that take only numbers.
bool windowMessageRefused(const std::string& className, UINT msg, WPARAM wParam, LPARAM lParam,
                          bool accepted);

// True if a thread message from another process must be refused. A thread message has no
// class to tell what its parameters mean: system messages that take an address are refused,
// and so is every message of the program's range (WM_USER and up) unless the receiving thread
// declared it as carrying only numbers (`declaredNumeric`), since programs hand their own
// threads records by address this way.
bool threadMessageRefused(UINT msg, WPARAM wParam, LPARAM lParam, bool declaredNumeric);

// True if lParam of `msg` is a NUL-terminated string that is copied to the other process
// (as Windows marshals these standard messages).
bool takesStringLParam(UINT msg);

} // namespace orvia::window
