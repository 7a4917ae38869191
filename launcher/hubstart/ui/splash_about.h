// CSplashAboutWnd: the launcher's splash (kind 1, closed after 1.5 s) and its About window
// (kind 2, with the version list of OrvVersion.ini): a bitmap with two centred white lines.
// Each runs in a message loop of its own until it is closed.
#pragma once

#include "launcher/hubstart/ui/launcher_context.h"
#include "launcher/hubstart/ui/skin_controls.h"
#include "platform/mfc/controls.h"

#include <memory>
#include <string>

namespace orvia::launcher {

class CSplashAboutWnd : public CWnd {
public:
    // Shows the window of `kind` and runs it to its end; does nothing while one is open.
    static void ShowSplashAbout(LauncherContext& context, CWnd* owner, int kind);
    // The window open now, or null.
    static CSplashAboutWnd* Current();
    static int LastKind();

    // The version list's text for an install folder ("\"-terminated) and the application
    // version used when a device has no section.
    static std::string VersionList(const std::string& installFolder, const std::string& appVersion);
    // The legal notice with its line break after the first "Ltd." (else at character 3).
    static std::string LegalNotice(const std::string& copyright, const std::string& years);

    int kind() const { return m_kind; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    CSplashAboutWnd(LauncherContext& context, int kind);
    BOOL CreateWindowFor(CWnd* owner);
    void onCreate();
    void close();
    std::string text(UINT id) const;

    LauncherContext& m_context;
    int m_kind;
    UINT m_bitmap;
    CFont m_font;
    CColorLabel m_title;
    CColorLabel m_legal;
    CButton m_ok;
    CEdit m_versions;
};

} // namespace orvia::launcher
