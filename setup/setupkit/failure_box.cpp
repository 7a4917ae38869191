// The failure message box of the printer functions.
#include "setup/setupkit/failure_box.h"

#include "platform/base/errors.h"
#include "platform/mfc/msgbox.h"

#include <cstdio>

namespace orvia::setupkit {

std::string composeFailure(const std::string& text) {
    char code[32];
    // The error is read before the message is put together, so nothing done for that can change
    // it. Error 5 gives " (0x00000005)", 13 characters of the 32.
    std::snprintf(code, sizeof code, " (0x%08x)", unsigned(GetLastError()));
    return text + code;
}

void showFailure(HWND owner, const std::string& text) {
    std::string message = composeFailure(text);
    MessageBox(owner, message.c_str(), "Setup", MB_ICONINFORMATION);
}

} // namespace orvia::setupkit
