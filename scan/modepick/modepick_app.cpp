/*
 * Runs the program as a single modal dialog: InitInstance registers the resources, parses the
 * switches, finds the program's folder and shows the choice dialog.
 */
#include "scan/modepick/modepick_app.h"

#include "platform/base/system.h"
#include "scan/modepick/modepick_dlg.h"
#include "scan/modepick/modepick_resources.h"

#include <filesystem>

namespace orvia::modepick {

BOOL CModepickApp::InitInstance() {
    RegisterModepickResources();
    m_options = ParseModepickCommandLine(m_lpCmdLine ? m_lpCmdLine : "");
    char own[MAX_PATH] = {};
    const DWORD n = GetModuleFileName(nullptr, own, sizeof own);
    // A length that fills the buffer means the path was cut, so it counts as a failure like zero.
    if (n == 0 || n >= sizeof own)
        return FALSE;
    std::string folder = std::filesystem::path(own).parent_path().string();
    if (folder.empty())
        return FALSE;
    // The dialog appends file names directly to the folder, so the separator must be there.
    folder += '/';
    m_szInfoPath = folder + "OIInstInfo.ini";
    CModepickDlg dialog(folder, m_options);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // FALSE skips the application's message loop, as the work ended with the dialog.
    return FALSE;
}

} // namespace orvia::modepick
