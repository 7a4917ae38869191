// One window at a time: a second request while one is open does nothing.
#include "launcher/hubstart/ui/splash_about.h"

#include "common/OrvInfo.h"
#include "launcher/hubstart/texts.h"
#include "launcher/hubstart/ui/skin_art.h"
#include "platform/base/profile.h"
#include "platform/window/message.h"

#include <cstdio>
#include <vector>

namespace orvia::launcher {
namespace {

constexpr const char* kClass = "OrviaSplashAbout";
constexpr UINT kCloseTimer = 1;
constexpr int kTitleId = 560;
constexpr int kLegalId = 561;
constexpr int kVersionsId = 570;

CSplashAboutWnd* g_open = nullptr; // the one window, while it is open
int g_lastKind = 0;

std::string profileString(const std::string& file, const char* section, const char* key,
                          DWORD size) {
    // The size counts the closing zero, so 8 yields at most 7 characters. A missing file, section
    // or key gives an empty string.
    std::vector<char> buffer(size, 0);
    GetPrivateProfileString(section, key, "", buffer.data(), size, file.c_str());
    return buffer.data();
}

SIZE measure(HWND hwnd, HFONT font, const std::string& text) {
    HDC dc = GetDC(hwnd);
    // The extent is that of a single line; line breaks are not taken into account, so callers pass
    // one line. The old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size;
}

} // namespace

CSplashAboutWnd* CSplashAboutWnd::Current() {
    return g_open;
}

int CSplashAboutWnd::LastKind() {
    return g_lastKind;
}

std::string CSplashAboutWnd::VersionList(const std::string& installFolder,
                                         const std::string& appVersion) {
    // The file name is appended directly, so installFolder must end with its separator.
    std::string file = installFolder + "OrvVersion.ini";
    // A missing file or CNT counts as 1, so the loop still runs once and gives the fallback line
    // with the program's own version. A count of 0 gives an empty list.
    int count = int(GetPrivateProfileInt("Product", "CNT", 1, file.c_str()));
    std::string lines;
    for (int i = 1; i <= count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "DEVICE%d", i);
        // The value of DEVICE1, DEVICE2 and so on is both the name shown and the section that
        // holds that device's versions. Installer and language come from a shared section and are
        // the same for every device.
        std::string section = profileString(file, "Product", key, 32);
        std::string name, product, installer, language, driver;
        if (section.empty()) {
            name = "QV-MRW410/610/MRT560";
            product = appVersion;
        } else {
            name = section;
            product = profileString(file, section.c_str(), "Product", 12);
            installer = profileString(file, "AppInstaller", "Version", 12);
            language = profileString(file, "AppInstaller", "LangVer", 8);
            driver = profileString(file, section.c_str(), "Driver", 8);
        }
        // With a driver the line reads like "X", tab, "1.0 (2.0, EN, 3.1)"; without one it is "X
        // 1.0", and installer and language are left out.
        if (!driver.empty()) {
            lines += name + "\t" + product + " (" + installer + ", " + language + ", " + driver +
                     ")\r\n";
        } else {
            lines += name + " " + product + "\r\n";
        }
    }
    return lines;
}

std::string CSplashAboutWnd::LegalNotice(const std::string& copyright, const std::string& years) {
    // The notice is a format with the years as its one argument; only "%s" is taken, so a
    // stored text cannot read beyond it.
    std::string text;
    // "%s" becomes the years and "%%" a single percent sign; another percent sign, or one at the
    // very end, is copied as it stands. "(c) %s, 5%%" with 2007-2008 gives "(c) 2007-2008, 5%".
    for (std::size_t i = 0; i < copyright.size(); ++i) {
        if (copyright[i] == '%' && i + 1 < copyright.size() && copyright[i + 1] == 's') {
            text += years;
            ++i;
        } else if (copyright[i] == '%' && i + 1 < copyright.size() && copyright[i + 1] == '%') {
            text += '%';
            ++i;
        } else {
            text += copyright[i];
        }
    }
    // The break follows the maker's name ("Ltd."), else the first sentence, else the text.
    std::size_t ltd = text.find("Ltd.");
    std::size_t sentence = text.find(". ");
    std::size_t at = ltd != std::string::npos        ? ltd + 4
                     : sentence != std::string::npos ? sentence + 1
                                                     : text.size();
    // "A Ltd. All rights" breaks at 6, just after the full stop, and the space stays at the start
    // of the second line. A text with neither mark gets the break at its end, so the result
    // contains one in every case, and onCreate looks for it.
    return text.substr(0, at) + "\r\n" + text.substr(at);
}

CSplashAboutWnd::CSplashAboutWnd(LauncherContext& context, int kind)
    : m_context(context), m_kind(kind), m_bitmap(kind == 1 ? IDB_SPLASH : IDB_ABOUT) {}

std::string CSplashAboutWnd::text(UINT id) const {
    if (id == 6101) {
        return "2007-2008"; // the years of the notice: the program's own text
    }
    return launcherText(m_context.texts, id);
}

void CSplashAboutWnd::ShowSplashAbout(LauncherContext& context, CWnd* owner, int kind) {
    // Recorded before the test below, so LastKind also reports a request that was turned down.
    g_lastKind = kind;
    if (g_open != nullptr) {
        return;
    }
    auto* wnd = new CSplashAboutWnd(context, kind);
    if (!wnd->CreateWindowFor(owner)) {
        delete wnd;
        return;
    }
    // The loop blocks the caller until close posts the quit message, while messages for the
    // thread's other windows are still dispatched. By then the object has deleted itself, so wnd
    // must not be used after the loop.
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

BOOL CSplashAboutWnd::CreateWindowFor(CWnd* owner) {
    // Without its picture the window is not made, and ShowSplashAbout returns at once.
    SIZE size = dibSize(lockDib(m_bitmap));
    if (size.cx == 0) {
        return FALSE;
    }
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, kClass, &wc)) {
        if (!GetClassInfo(nullptr, "AfxWnd", &wc)) {
            return FALSE;
        }
        wc.lpszClassName = kClass;
        RegisterClass(&wc);
    }
    DWORD style = WS_VISIBLE | WS_POPUP | (m_kind == 2 ? WS_CAPTION : 0);
    // The about box has a caption, so its height is added to the picture's: 326 with a caption of
    // 20 makes 346.
    int height = int(size.cy) + (m_kind == 2 ? GetSystemMetrics(SM_CYCAPTION) : 0);
    std::string title = m_kind == 2 ? text(2004) : "";
    // Set before CreateEx, because WM_CREATE is handled inside that call and a request made
    // meanwhile must find the window open.
    g_open = this;
    if (!CreateEx(0, kClass, title.c_str(), style, 0, 0, int(size.cx), height,
                  owner ? owner->m_hWnd : nullptr, nullptr)) {
        g_open = nullptr;
        return FALSE;
    }
    return TRUE;
}

void CSplashAboutWnd::onCreate() {
    CenterWindow();
    if (m_kind == 1) {
        // The splash stays for 1.5 seconds; WM_TIMER then closes it.
        SetTimer(kCloseTimer, 1500);
    }
    _res_def fontDef{0, "IDW_SPLASHABOUT", "ID_FONT"};
    // Arial stands in when there is no text table, it has no such font, or the font came back
    // without a handle. The measuring below needs a real font.
    if (!m_context.texts || !m_context.texts->GetDlgFont(fontDef, &m_font) ||
        !m_font.GetSafeHandle()) {
        m_font.DeleteObject();
        m_font.CreateFont(-12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    }
    RECT client{};
    GetClientRect(&client);
    const int width = client.right;

    std::string title = text(m_kind == 1 ? 2004 : 6100);
    SIZE ts = measure(m_hWnd, m_font, title);
    // The splash title is centred: in a width of 306, a text of 100 starts at 103. The about box
    // has it at a fixed left edge.
    int x = m_kind == 1 ? (width - ts.cx) / 2 : 18;
    int y = m_kind == 1 ? 210 : 215;
    m_title.SetTextColor(RGB(255, 255, 255));
    m_title.AddTextFormat(DT_CENTER);
    m_title.Create(title.c_str(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW,
                   RECT{x, y, x + ts.cx, y + ts.cy}, this, kTitleId);
    m_title.SetFont(&m_font);

    COrvInfo info;
    std::string legal = LegalNotice(std::string(info.GetCopyright()), text(6101));
    // The first line alone sets the label's width and position, and the height allows for two
    // lines. A longer second line is still drawn, since the label does not clip.
    SIZE ls = measure(m_hWnd, m_font, legal.substr(0, legal.find("\r\n")));
    x = (width - ls.cx) / 2;
    y = m_kind == 1 ? 225 : 275;
    m_legal.SetTextColor(RGB(255, 255, 255));
    m_legal.AddTextFormat(DT_CENTER);
    m_legal.Create(legal.c_str(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW,
                   RECT{x, y, x + ls.cx, y + 2 * ls.cy}, this, kLegalId);
    m_legal.SetFont(&m_font);

    if (m_kind == 2) {
        // The button carries IDOK, which WM_COMMAND turns into close.
        m_ok.Create(text(6000).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                    RECT{218, 13, 218 + 70, 13 + 25}, this, IDOK);
        m_ok.SetFocus();
        m_versions.Create(ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_VISIBLE,
                          RECT{18, 235, 288, 265}, this, kVersionsId);
        m_versions.SetFont(&m_font);
        // The list ends its lines with a carriage return and line feed, as a multi-line edit
        // control needs. Lines beyond the 30 pixels of height are reached with the scroll bar.
        m_versions.SetWindowText(
            VersionList(m_context.installFolder, std::string(info.GetAppVersionStr())).c_str());
        m_versions.ShowWindow(SW_SHOW);
    }
}

void CSplashAboutWnd::close() {
    if (m_hWnd) {
        // Destroying the window ends in PostNcDestroy, which deletes this object, so no member may
        // be touched afterwards. The quit message needs none.
        DestroyWindow();
    }
    PostQuitMessage(0);
}

void CSplashAboutWnd::PostNcDestroy() {
    // Cleared before the object goes, so Current does not return a deleted window and the next
    // request can open a new one.
    g_open = nullptr;
    delete this;
}

LRESULT CSplashAboutWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        if (CWnd::WindowProc(msg, wParam, lParam) == -1) {
            return -1;
        }
        onCreate();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        // The picture starts one pixel left of the client area; the label background below has to
        // use the same offset.
        drawDib(dc, -1, 0, lockDib(m_bitmap));
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        CColorLabel* label = draw->CtlID == UINT(kTitleId)   ? &m_title
                             : draw->CtlID == UINT(kLegalId) ? &m_legal
                                                             : nullptr;
        if (label) {
            // The picture under the label, then the white text.
            RECT r{};
            ::GetWindowRect(draw->hwndItem, &r);
            POINT at{r.left, r.top};
            ScreenToClient(&at);
            // The picture is moved back by the label's own position so that it continues without a
            // seam: for a label at (103, 210) it is drawn at (-104, -210), and the label's DC
            // shows just the part behind it.
            drawDib(draw->hDC, -1 - at.x, -at.y, lockDib(m_bitmap));
            label->SetTextColor(RGB(255, 255, 255));
            label->DrawItem(draw);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            close();
            return 0;
        }
        break;
    case WM_CLOSE:
    // The timer is set for the splash alone, so the about box stays until OK or WM_CLOSE.
    case WM_TIMER:
        close();
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

} // namespace orvia::launcher
