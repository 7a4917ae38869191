// Message boxes with the MB_ styles and ID results. Tests (and automation) answer them
// through a hook instead of a person.
#pragma once

#include "platform/mfc/control_ids.h"

#include <functional>
#include <string>

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = UINT(-1));

namespace orvia::mfc {
struct MessageBoxRequest {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
// While set, every message box asks the hook for its answer (an ID value) and shows nothing.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
void setMessageBoxHook(MessageBoxHook hook);
} // namespace orvia::mfc
