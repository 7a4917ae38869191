// The one report of a failed printer installation or removal: the failure text, the system's
// last error in hexadecimal, caption "Setup", the information icon, owned by the script's window.
#pragma once

#include "setup/setupkit/setupkit.h"

#include <string>

namespace orvia::setupkit {

// "<text> (0x%08x)" with the last error as it is now.
std::string composeFailure(const std::string& text);

// Shows composeFailure(text); the last error is read before anything else runs.
void showFailure(HWND owner, const std::string& text);

} // namespace orvia::setupkit
