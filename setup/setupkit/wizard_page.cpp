#include "setup/setupkit/wizard_page.h"

#include "setup/setupkit/library.h"

#include "common/ResIni.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

namespace orvia::setupkit {

void applyPageLayout(CDialog* page, const char* section, CFont* font,
                     const std::vector<std::pair<int, const char*>>& controls) {
    CResIni ini;
    if (ini.InitIniFile(setupkitIniPath().c_str()) != 0) {
        return;
    }
    const bool haveFont =
        ini.GetDlgFont(_res_def{0, section, "ID_FONT"}, font) && font->GetSafeHandle() != nullptr;
    CFont* used = haveFont ? font : nullptr;
    ini.SetDlgMain(_res_def{0, section, "ID_TITLE"}, used, haveFont ? 1 : 0, page);
    for (const auto& [id, key] : controls) {
        ini.SetDlgCtrl(_res_def{UINT(id), section, key}, used, haveFont ? 1 : 0, page);
    }
}

void centreOnScreen(CWnd* window) {
    RECT r{};
    ::GetWindowRect(window->GetSafeHwnd(), &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    ::SetWindowPos(window->GetSafeHwnd(), nullptr, (screenWidth - width) / 2,
                   (screenHeight - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

bool runPage(CDialog& page, UINT templateId, HWND owner) {
    if (!page.Create(templateId, owner ? CWnd::FromHandle(owner) : nullptr)) {
        return false;
    }
    centreOnScreen(&page);
    page.ShowWindow(SW_SHOW);
    ::SetForegroundWindow(page.GetSafeHwnd());
    // The page's own loop: it ends when the page is gone (nothing else may post a quit
    // message to the script's thread).
    const HWND hwnd = page.GetSafeHwnd();
    MSG msg;
    while (::IsWindow(hwnd)) {
        while (::IsWindow(hwnd) && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (::IsWindow(hwnd)) {
            WaitMessage();
        }
    }
    return true;
}

} // namespace orvia::setupkit
