// The frame's commands that hand work to outside programs: the image editor, the OCR program and
// the support web page.
#include "VIEWER/Viewer/file_replace.h"
#include "VIEWER/Viewer/outside_programs.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_view.h"
#include "VIEWER/Viewer/ui/thumbnail_view.h"
#include "VIEWER/Viewer/ui/viewer_app.h"
#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/message.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"

using namespace orvia::viewer;

// Sends the current work to an image editor, an OCR program or the web browser and puts the view
// right afterwards. The editor command passes the document, this frame and a paint-only message
// pump to the helper; then it takes the foreground back and redraws the thumbnails if they exist,
// else the page. The OCR command collects its work files in m_ocrFiles, which RemoveOcrFiles
// deletes and empties.
void CMainFrame::OnOutsideEditor() {
    ActivatePagePane();
    // While the editor runs only painting goes on; input to the Viewer is dropped.
    auto paintOnly = [] {
        MSG msg{};
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_PAINT)
                ::DispatchMessage(&msg);
    };
    EditInOutsideEditor(m_doc, *this, paintOnly);
    ::SetForegroundWindow(m_hWnd);
    if (m_thumbView)
        m_thumbView->Invalidate();
    else
        ShowCurrentPage();
}

std::string CMainFrame::OcrProgram() const {
    COrvCfgInfo config;
    char path[260] = {};
    DWORD size = sizeof path;
    if (!config.GetOcrPath(path, &size))
        return {};
    // Ends the text even when the path fills all 260 bytes, so the conversion to a string stops
    // inside the buffer.
    path[sizeof path - 1] = '\0';
    return path;
}

void CMainFrame::OnOcr() {
    const std::string program = OcrProgram();
    bool started = false;
    const std::string file = RunOcr(m_doc, *this, program, started);
    if (!started) {
        COrvInfo info;
        // Text 23000 is for the default OCR setting, 23001 for its absence.
        Box(m_hWnd, LoadText(info.GetUseDefaultOCR() ? 23000 : 23001), "", 0);
    }
    // A returned file is remembered even when nothing started, so it is still deleted later.
    if (!file.empty())
        m_ocrFiles.push_back(file);
}

void CMainFrame::OnSupportPage() {
    COrvInfo info;
    const CString url = info.GetSupportUrl();
    // ShellExecute reports success with a value above 32; 32 and below are error codes.
    if (reinterpret_cast<INT_PTR>(
            ::ShellExecute(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL)) <= 32)
        Box(m_hWnd, "Exec Error", "Viewer", 0x40 | 0x1000);
}

// Help > Contents and F1 open the help file's contents; command 1053 its topic 1053.
void CMainFrame::OnHelpContents() {
    if (auto* app = dynamic_cast<CViewerApp*>(AfxGetApp()))
        app->ShowHelpContents();
}

void CMainFrame::OnHelpTopic() {
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(1053);
}

LRESULT CMainFrame::OnHelpInfo(WPARAM, LPARAM) {
    OnHelpContents();
    return TRUE;
}

void CMainFrame::RemoveOcrFiles() {
    // Files that are already gone are skipped, and the emptied list makes a second call harmless.
    for (const auto& file : m_ocrFiles)
        if (FileExists(file))
            DeleteFile(file.c_str());
    m_ocrFiles.clear();
}
